/*
 * Builds the Goto dialog, in which a date picker and a time picker together hold one instant.
 * DoDocChanged presets them to the time of the active view's row. GotoClick checks the picked
 * instant against the file with CheckGotoTime. If the check passes, it moves the active view to
 * the matching row and accepts the dialog.
 */
#include "frmGotoSet.h"

#include "uGuiText.h"
#include "uPickers.h"
#include "uRecFile.h"
#include "uRecFind.h"
#include "uRecView.h"
#include "uTimeRangeBox.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

TGotoSet::TGotoSet(QWidget* aParent, TRecDocMgr* aDoc) : TDocForm(aParent) {
    if (aDoc != nullptr)
        BindDoc(aDoc);
    setObjectName("GotoSet");
    setWindowTitle(Tr("Goto..."));
    setMinimumWidth(280);

    FDate = NewDatePicker(this);
    FDate->setObjectName("Date");
    FTime = NewTimePicker(this);
    FTime->setObjectName("Time");
    // FitPickers is given both pickers, so they are sized as a pair.
    FitPickers(FDate, FTime);
    auto* go = new QPushButton(Tr("&Goto"), this);
    go->setObjectName("GotoButton");
    go->setDefault(true);
    auto* close = new QPushButton(Tr("&Close"), this);
    close->setObjectName("CloseButton");
    close->setAutoDefault(false);

    auto* pickers = new QHBoxLayout;
    pickers->addWidget(FDate);
    pickers->addWidget(FTime);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(go);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(pickers);
    layout->addLayout(buttons);

    connect(go, &QPushButton::clicked, this, &TGotoSet::GotoClick);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    DoDocChanged();
}

void TGotoSet::DoDocChanged() {
    const TRecFile* file = RecDoc();
    if (file == nullptr)
        return;
    // Without an active view the dialog starts at the first row.
    TChildView* view = DocMgr()->ActiveView();
    // If RowToTime throws EConvertError, the pickers fall back to a default-constructed TDateTime
    // instead of leaving the dialog unset.
    try {
        SetInstant(file->RowToTime(view != nullptr ? view->GetRow() : 0));
    } catch (const EConvertError&) {
        SetInstant(TDateTime());
    }
}

TDateTime TGotoSet::Instant() const {
    return PickerDateTime(FDate, FTime);
}

void TGotoSet::SetInstant(TDateTime aValue) {
    SetPickerDateTime(FDate, FTime, aValue);
}

void TGotoSet::GotoClick() {
    TRecFile* file = RecDoc();
    if (file == nullptr)
        return;
    const TDateTime instant = Instant();
    std::string failure;
    // A conversion error inside the check is reported as a start-time failure, like an instant
    // before the file.
    try {
        failure = CheckGotoTime(*file, instant);
    } catch (const EConvertError&) {
        failure = "Out of start time!";
    }
    if (!failure.empty()) {
        MsgBox(TranslateText(failure), mbOK);
        FDate->setFocus();
        return;
    }
    // With no active view the dialog still closes, but no row changes.
    if (TChildView* view = DocMgr()->ActiveView())
        view->SetRow(file->TimeToRow(instant));
    accept();
}
