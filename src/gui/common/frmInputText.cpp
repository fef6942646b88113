/*
 * Lays out the input dialog by hand: the prompt's width sets the window's width, the edit and the
 * two buttons follow below it in fixed steps, and the window is fixed at that size and centred on
 * the primary screen.
 */
#include "frmInputText.h"

#include "uGuiText.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

TInputTextDlg::TInputTextDlg(const QString& aCaption, const QString& aPrompt, const QString& aValue,
                             QWidget* aParent)
    : QDialog(aParent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint) {
    setWindowTitle(aCaption);
    // The font is set before the metrics are taken, so the measured prompt width matches the
    // label's.
    QFont f = font();
    f.setFamilies({"Tahoma", "DejaVu Sans", "WenQuanYi Micro Hei"});
    f.setPointSize(9);
    setFont(f);
    const QFontMetrics fm(f);

    FPrompt = new QLabel(aPrompt, this);
    FPrompt->move(8, 8);
    FPrompt->adjustSize();
    // At least 300 wide, else the prompt's width plus 10: a 400-pixel prompt gives 410, with the
    // edit 394 wide between 8-pixel margins.
    const int clientWidth = std::max(300, fm.horizontalAdvance(aPrompt) + 10);

    FEdit = new QLineEdit(aValue, this);
    FEdit->setMaxLength(255);
    const int editHeight = FEdit->sizeHint().height();
    FEdit->setGeometry(8, FPrompt->y() + FPrompt->height() + 5, clientWidth - 16, editHeight);
    FEdit->selectAll();

    const int buttonTop = FEdit->y() + editHeight + 15;
    const int centre = clientWidth / 2;
    FOk = new QPushButton(Tr("&OK"), this);
    // The 75-wide buttons sit on either side of the centre with a 40-pixel gap: OK ends 20 left of
    // it, Cancel starts 20 right of it.
    FOk->setGeometry(centre - 95, buttonTop, 75, 25);
    FOk->setDefault(true);
    FCancel = new QPushButton(Tr("&Cancel"), this);
    FCancel->setGeometry(centre + 20, buttonTop, 75, 25);
    connect(FOk, &QPushButton::clicked, this, &QDialog::accept);
    // QDialog already answers Escape with reject, the Cancel button's job.
    connect(FCancel, &QPushButton::clicked, this, &QDialog::reject);

    setFixedSize(clientWidth, buttonTop + 25 + 13);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect avail = screen->availableGeometry();
        move(avail.center() - rect().center());
    }
    FEdit->setFocus();
}

QString TInputTextDlg::Value() const {
    return FEdit->text();
}
