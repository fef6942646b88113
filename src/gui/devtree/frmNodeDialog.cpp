/*
 * Builds the common frame of the port and device dialogs. The constructor sets the parent and the
 * caption. Arrange lays out the subclass's fields beside a banner, adds OK and Cancel, and makes
 * this dialog the event filter of the name field. When that field loses the focus to another field
 * of the dialog, eventFilter calls the subclass's CheckName. Refuse shows a message and sends the
 * user back to the refused field through SelectAndFocus. A subclass calls Arrange after making its
 * fields, because the filter and the fixed size depend on that call.
 */
#include "frmNodeDialog.h"

#include "frmChildView.h"
#include "uAppUtils.h"
#include "uDataTools.h"
#include "uGuiText.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TNodeDialog::TNodeDialog(QWidget* aParent, const char* aObjectName, const char* aCaption)
    : QDialog(aParent != nullptr ? aParent : MainWindowWidget()) {
    setObjectName(aObjectName);
    setWindowTitle(Tr(aCaption));
}

void TNodeDialog::Arrange(std::initializer_list<QWidget*> aParts, QLineEdit* aName) {
    auto* banner = new QLabel(this);
    banner->setObjectName("Image1");
    banner->setFixedWidth(80);

    auto* ok = new QPushButton(Tr("&OK"), this);
    ok->setObjectName("OkButton");
    ok->setDefault(true);
    auto* cancel = new QPushButton(Tr("&Cancel"), this);
    cancel->setObjectName("CancelButton");
    cancel->setAutoDefault(false);
    // A click on a button leaves the name where it is: Cancel does not check it, OK checks it once.
    ok->setFocusPolicy(Qt::TabFocus);
    cancel->setFocusPolicy(Qt::TabFocus);
    connect(ok, &QPushButton::clicked, this, &TNodeDialog::OkClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    auto* body = new QVBoxLayout;
    for (QWidget* part : aParts)
        body->addWidget(part);
    body->addStretch();
    body->addLayout(buttons);
    auto* main = new QHBoxLayout(this);
    main->addWidget(banner);
    main->addLayout(body, 1);

    FNameEdit = aName;
    FNameEdit->installEventFilter(this);
    // The size is fixed to the layout's hint as it stands once every part is added, so the user
    // cannot resize the dialog.
    setFixedSize(sizeHint());
    ShowSideBanner(banner);
}

void TNodeDialog::SelectAndFocus(QWidget* aField) {
    if (auto* edit = qobject_cast<QLineEdit*>(aField))
        edit->selectAll();
    else if (auto* list = qobject_cast<QComboBox*>(aField); list && list->lineEdit())
        list->lineEdit()->selectAll();
    else if (auto* spin = qobject_cast<QAbstractSpinBox*>(aField))
        spin->selectAll();
    aField->setFocus();
}

void TNodeDialog::Refuse(QWidget* aField, const char* aText, unsigned aFlags) {
    ShowMsg(static_cast<QWidget*>(this), TranslateText(aText), aFlags);
    SelectAndFocus(aField);
}

bool TNodeDialog::eventFilter(QObject* aWatched, QEvent* aEvent) {
    // Leaving the name for another field of the dialog; not the dialog losing the focus to another
    // window or a message box.
    if (aWatched == FNameEdit && aEvent->type() == QEvent::FocusOut) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(aEvent)->reason();
        // The isVisible test skips the focus loss that comes while the dialog is being hidden
        // after OK or Cancel.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason && isVisible())
            CheckName();
    }
    // The event is always passed on and never consumed, so the name field still handles its own
    // focus loss.
    return QDialog::eventFilter(aWatched, aEvent);
}
