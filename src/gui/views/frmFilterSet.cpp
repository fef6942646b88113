/*
 * A modal dialog that asks for a row step: one edit preset with the current interval, OK and
 * Cancel. OK keeps the dialog open until the text parses, and only then stores the value and
 * accepts. FilterExecute builds the dialog on the stack, runs it, and copies the value back only
 * on acceptance.
 */
#include "frmFilterSet.h"

#include "frmChildView.h"
#include "uGuiText.h"
#include "uRangeCheck.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFilterSet::TFilterSet(int aInterval, QWidget* aParent)
    : QDialog(aParent != nullptr ? aParent : MainWindowWidget()), FValue(aInterval) {
    setObjectName("FilterSet");
    setWindowTitle(Tr("Filter"));
    FEdit = new QLineEdit(QString::number(aInterval), this);
    FEdit->setObjectName("Interval");
    auto* ok = new QPushButton(Tr("&OK"), this);
    ok->setObjectName("OkButton");
    ok->setDefault(true);
    auto* cancel = new QPushButton(Tr("&Cancel"), this);
    cancel->setObjectName("CancelButton");

    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(Tr("The intervening time:"), this));
    row->addWidget(FEdit);
    row->addWidget(new QLabel(Tr("interval"), this));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addLayout(buttons);

    connect(ok, &QPushButton::clicked, this, &TFilterSet::OkClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TFilterSet::OkClick() {
    std::string text = StdStr(FEdit->text());
    int value = 0;
    // On rejected text, FValue keeps its last good value and the text is selected so the next
    // keystroke replaces it.
    if (!ParseInterval(text, value)) {
        ShowMsg(this, TranslateText(cMsgIntervalInvalid), mbOK);
        FEdit->selectAll();
        FEdit->setFocus();
        return;
    }
    FValue = value;
    accept();
}

bool FilterExecute(int& aInterval, QWidget* aParent) {
    TFilterSet dialog(aInterval, aParent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    aInterval = dialog.Interval();
    return true;
}
