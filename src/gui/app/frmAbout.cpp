/*
 * Builds a fixed-size About dialog whose widgets are placed at absolute positions below a banner
 * strip. All of its texts are filled in Retranslate. The constructor calls Retranslate once, and
 * event calls it again whenever the language-change event arrives, so the title, banner and
 * captions follow the current language without the dialog being rebuilt.
 */
#include "frmAbout.h"

#include "uBanners.h"
#include "uCmdIcons.h"
#include "uGuiText.h"
#include "uKroEvents.h"
#include "uVersion.h"

#include <QLabel>
#include <QPushButton>

TAboutBox::TAboutBox(QWidget* aParent)
    : QDialog(aParent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint) {
    setObjectName("AboutBox");
    FBanner = new QLabel(this);
    FBanner->setGeometry(0, 0, cAboutBannerWidth, cAboutBannerHeight);
    FIcon = new QLabel(this);
    FIcon->setPixmap(CommandIcon(ciApp).pixmap(32, 32));
    FIcon->setGeometry(14, cAboutBannerHeight + 14, 32, 32);
    FProductName = new QLabel(this);
    FProductName->setGeometry(60, cAboutBannerHeight + 10, cAboutBannerWidth - 70, 20);
    QFont bold = FProductName->font();
    bold.setBold(true);
    FProductName->setFont(bold);
    FVersion = new QLabel(this);
    FVersion->setGeometry(60, cAboutBannerHeight + 32, cAboutBannerWidth - 70, 20);
    FNotice = new QLabel(this);
    FNotice->setWordWrap(true);
    FNotice->setGeometry(14, cAboutBannerHeight + 58, cAboutBannerWidth - 28, 36);
    FOk = new QPushButton(this);
    FOk->setDefault(true);
    FOk->setGeometry(cAboutBannerWidth - 14 - 75, cAboutBannerHeight + 102, 75, 25);
    connect(FOk, &QPushButton::clicked, this, &QDialog::accept);
    // The height is the banner plus 140 px, which leaves room for the OK button: it sits at banner
    // height + 102 and is 25 px high, plus a margin below it.
    setFixedSize(cAboutBannerWidth, cAboutBannerHeight + 140);
    Retranslate();
}

bool TAboutBox::event(QEvent* aEvent) {
    // The custom event is consumed here by returning true, so the base dialog never receives it.
    if (aEvent->type() == WM_LANG_CHANGED) {
        Retranslate();
        return true;
    }
    return QDialog::event(aEvent);
}

void TAboutBox::Retranslate() {
    const QString product = Tr("KRO");
    const QString version = QString::fromUtf8(cKroVersion);
    setWindowTitle(FormatText(Tr("About %s %s"), {product, version}));
    // The banner image is drawn from the translated product name, so it is rebuilt on every
    // language change.
    FBanner->setPixmap(AboutBanner(product));
    FProductName->setText(product);
    FVersion->setText(FormatText(Tr("Version %s"), {version}));
    FNotice->setText(Tr("Management station for paperless recorders"));
    FOk->setText(Tr("&OK"));
}
