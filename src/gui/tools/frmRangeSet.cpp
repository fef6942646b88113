/*
 * Builds the range dialog for one view: start and end date-times, a sample interval, and |<- / ->|
 * buttons that fill one end from the file's first or last time. TargetView picks the view given at
 * construction, else the document's active view. DoDocChanged fills the fields from that view, or
 * from the document's dialog range when there is no view. OkClick checks the range against the
 * file's span and then the interval, writes both into the view and accepts.
 */
#include "frmRangeSet.h"

#include "uGuiText.h"
#include "uPickers.h"
#include "uRangeCheck.h"
#include "uRecFile.h"
#include "uRecView.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeEdit>

namespace {

// The document's first and last time; the default date-time for a file without valid times.
void FileRange(const TRecFile* aFile, TDateTime& aStart, TDateTime& aEnd) {
    // Both outputs are reset first. A null file or an EConvertError then leaves defaults, except
    // that a throw from GetEndTime keeps the start time already read.
    aStart = aEnd = TDateTime();
    if (aFile == nullptr)
        return;
    try {
        aStart = aFile->GetStartTime();
        aEnd = aFile->GetEndTime();
    } catch (const EConvertError&) {
    }
}

} // namespace

// With a null aView no document is bound here, and TargetView falls back to the active view.
TRangeSet::TRangeSet(QWidget* aParent, TChildView* aView) : TDocForm(aParent), FView(aView) {
    if (aView != nullptr)
        BindDoc(aView->DocMgr());
    setObjectName("RangeSet");
    setWindowTitle(Tr("Range Setting"));

    FRangeText = new QLineEdit(this);
    FRangeText->setObjectName("RangeText");
    // Shows the file's record range as text only; it is refreshed by DoDocChanged.
    FRangeText->setReadOnly(true);
    FStartDate = NewDatePicker(this);
    FStartDate->setObjectName("StartDate");
    FStartTime = NewTimePicker(this);
    FStartTime->setObjectName("StartTime");
    FEndDate = NewDatePicker(this);
    FEndDate->setObjectName("EndDate");
    FEndTime = NewTimePicker(this);
    FEndTime->setObjectName("EndTime");
    FInterval = new QLineEdit(this);
    FInterval->setObjectName("Interval");
    auto* first = new QPushButton("|<-", this);
    first->setObjectName("FirstButton");
    auto* last = new QPushButton("->|", this);
    last->setObjectName("LastButton");
    // These two buttons are not auto-default, so Enter in the dialog presses OK, not an arrow
    // button.
    for (QPushButton* b : {first, last})
        b->setAutoDefault(false);

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(Tr("Time Range:"), this), 0, 0);
    grid->addWidget(FRangeText, 0, 1, 1, 3);
    grid->addWidget(new QLabel(Tr("Start Time:"), this), 1, 0);
    grid->addWidget(FStartDate, 1, 1);
    grid->addWidget(FStartTime, 1, 2);
    grid->addWidget(first, 1, 3);
    grid->addWidget(new QLabel(Tr("End Time:"), this), 2, 0);
    grid->addWidget(FEndDate, 2, 1);
    grid->addWidget(FEndTime, 2, 2);
    grid->addWidget(last, 2, 3);
    grid->addWidget(new QLabel(Tr("The intervening time:"), this), 3, 0);
    grid->addWidget(FInterval, 3, 1);
    grid->addWidget(new QLabel(Tr("interval"), this), 3, 2);

    auto* ok = new QPushButton(Tr("&OK"), this);
    ok->setObjectName("OkButton");
    ok->setDefault(true);
    auto* close = new QPushButton(Tr("&Close"), this);
    close->setObjectName("CloseButton");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    // |<- replaces only the start; the end pickers keep whatever they held.
    connect(first, &QPushButton::clicked, this, [this] {
        TDateTime start, end;
        FileRange(RecDoc(), start, end);
        SetPickerDateTime(FStartDate, FStartTime, start);
    });
    connect(last, &QPushButton::clicked, this, [this] {
        TDateTime start, end;
        FileRange(RecDoc(), start, end);
        SetPickerDateTime(FEndDate, FEndTime, end);
    });
    connect(ok, &QPushButton::clicked, this, &TRangeSet::OkClick);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    DoDocChanged();
}

// A view passed in takes precedence for the dialog's whole life, even when another view becomes
// active.
TChildView* TRangeSet::TargetView() const {
    if (FView != nullptr)
        return FView;
    return DocMgr() != nullptr ? DocMgr()->ActiveView() : nullptr;
}

void TRangeSet::DoDocChanged() {
    TDateTime start, end;
    // Stays 1 when there is neither a view nor a document.
    int interval = 1;
    if (TChildView* view = TargetView()) {
        interval = view->Interval();
        try {
            // If the selection cannot be converted, both ends become the default date-time.
            view->GetSelectRange(start, end);
        } catch (const EConvertError&) {
            start = end = TDateTime();
        }
    } else if (DocMgr() != nullptr) {
        DocMgr()->GetDialogRange(start, end, interval);
    }
    FRangeText->setText(RecDoc() != nullptr ? QStr(RecDoc()->RecordRange()) : QString());
    SetRange(start, end);
    FInterval->setText(QString::number(interval));
}

void TRangeSet::SetRange(TDateTime aStart, TDateTime aEnd) {
    SetPickerDateTime(FStartDate, FStartTime, aStart);
    SetPickerDateTime(FEndDate, FEndTime, aEnd);
}

void TRangeSet::GetRange(TDateTime& aStart, TDateTime& aEnd) const {
    aStart = PickerDateTime(FStartDate, FStartTime);
    aEnd = PickerDateTime(FEndDate, FEndTime);
}

void TRangeSet::OkClick() {
    TDateTime start, end, first, last;
    GetRange(start, end);
    FileRange(RecDoc(), first, last);
    // An empty string means the range passed. Only "Out of end time!" sends focus to the end date;
    // every other message sends it to the start date.
    const std::string failure = CheckTimeRange(start, end, first, last);
    if (!failure.empty()) {
        MsgBox(TranslateText(failure), mbOK);
        (failure == "Out of end time!" ? FEndDate : FStartDate)->setFocus();
        return;
    }
    // The text is passed by reference to ParseInterval and written back to the field whether or
    // not it parsed.
    std::string text = StdStr(FInterval->text());
    int interval = 0;
    const bool valid = ParseInterval(text, interval);
    FInterval->setText(QStr(text));
    if (!valid) {
        MsgBox(TranslateText(cMsgIntervalInvalid), mbOK);
        FInterval->selectAll();
        FInterval->setFocus();
        return;
    }
    // The range is set before the interval. Without any view the dialog still accepts.
    if (TChildView* view = TargetView()) {
        view->SetTimeRange(start, end);
        view->SetInterval(interval);
    }
    accept();
}
