/*
 * Builds the three time-range rows that the data tool dialogs share and keeps the file the range
 * refers to. The constructor creates the read-only record-range text, a date and time picker pair
 * for each end and the two jump buttons, then places them in the caller's grid. SetFile supplies
 * the file that the buttons and Check read; until it is called, FFile is null and FileTimeRange
 * gives default times. Start and End read the pickers back, and Check compares them with the
 * file's first and last times through CheckTimeRange, reporting only the first failure.
 */
#include "uTimeRangeBox.h"

#include "frmDocForm.h"
#include "uGuiText.h"
#include "uPickers.h"
#include "uRangeCheck.h"
#include "uRecFile.h"

#include <QDateEdit>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeEdit>

// Both outputs are reset first, so a null file leaves defaults rather than whatever the caller
// passed in.
void FileTimeRange(const TRecFile* aFile, TDateTime& aStart, TDateTime& aEnd) {
    aStart = aEnd = TDateTime();
    if (aFile == nullptr)
        return;
    try {
        aStart = aFile->GetStartTime();
        aEnd = aFile->GetEndTime();
    } catch (const EConvertError&) {
        // If either getter throws, both ends are reset, so a valid start is never paired with a
        // default end.
        aStart = aEnd = TDateTime();
    }
}

// Widths are measured on a sample text in the date picker's font, so they follow the font size;
// the time picker is measured with the same font.
void FitPickers(QDateEdit* aDate, QTimeEdit* aTime) {
    const QFontMetrics metrics(aDate->font());
    aDate->setMinimumWidth(metrics.horizontalAdvance("0000-00-00") + 48);
    aTime->setMinimumWidth(metrics.horizontalAdvance("00:00:00") + 40);
}

TTimeRangeBox::TTimeRangeBox(QWidget* aParent, QGridLayout* aGrid, int aRow) : QObject(aParent) {
    FRangeText = new QLineEdit(aParent);
    FRangeText->setObjectName("RangeText");
    FRangeText->setReadOnly(true);
    FStartDate = NewDatePicker(aParent);
    FStartDate->setObjectName("StartDate");
    FStartTime = NewTimePicker(aParent);
    FStartTime->setObjectName("StartTime");
    FEndDate = NewDatePicker(aParent);
    FEndDate->setObjectName("EndDate");
    FEndTime = NewTimePicker(aParent);
    FEndTime->setObjectName("EndTime");
    // The buttons are owned by aParent and not kept as members; they are reached only through the
    // lambdas connected below.
    auto* first = new QPushButton("|<-", aParent);
    first->setObjectName("FirstButton");
    auto* last = new QPushButton("->|", aParent);
    last->setObjectName("LastButton");
    // Wide enough for the whole record range and the pickers' texts in either language.
    const QFontMetrics metrics(FRangeText->font());
    FRangeText->setMinimumWidth(metrics.horizontalAdvance("00-00-00 00:00:00 ==> 00-00-00 00:00:00") + 16);
    FitPickers(FStartDate, FStartTime);
    FitPickers(FEndDate, FEndTime);
    for (QPushButton* b : {first, last}) {
        // With autoDefault off, pressing Enter in a dialog does not press a jump button.
        b->setAutoDefault(false);
        b->setMaximumWidth(40);
    }

    // Column 0 holds the labels, column 1 the dates, column 2 the times and column 3 the buttons;
    // the range text spans columns 1 to 3.
    aGrid->addWidget(new QLabel(Tr("Time Range:"), aParent), aRow, 0);
    aGrid->addWidget(FRangeText, aRow, 1, 1, 3);
    aGrid->addWidget(new QLabel(Tr("Start Time:"), aParent), aRow + 1, 0);
    aGrid->addWidget(FStartDate, aRow + 1, 1);
    aGrid->addWidget(FStartTime, aRow + 1, 2);
    aGrid->addWidget(first, aRow + 1, 3);
    aGrid->addWidget(new QLabel(Tr("End Time:"), aParent), aRow + 2, 0);
    aGrid->addWidget(FEndDate, aRow + 2, 1);
    aGrid->addWidget(FEndTime, aRow + 2, 2);
    aGrid->addWidget(last, aRow + 2, 3);

    // FFile is read when the button is clicked, so a later SetFile changes where it jumps. Only
    // the start pickers change, and the end is ignored.
    connect(first, &QPushButton::clicked, this, [this] {
        TDateTime start, end;
        FileTimeRange(FFile, start, end);
        SetPickerDateTime(FStartDate, FStartTime, start);
    });
    connect(last, &QPushButton::clicked, this, [this] {
        TDateTime start, end;
        FileTimeRange(FFile, start, end);
        SetPickerDateTime(FEndDate, FEndTime, end);
    });
}

void TTimeRangeBox::SetFile(const TRecFile* aFile) {
    FFile = aFile;
    FRangeText->setText(aFile != nullptr ? QStr(aFile->RecordRange()) : QString());
    // Puts the cursor at the start so that a range text too long for the field shows its
    // beginning.
    FRangeText->setCursorPosition(0);
}

void TTimeRangeBox::SetRange(TDateTime aStart, TDateTime aEnd) {
    SetPickerDateTime(FStartDate, FStartTime, aStart);
    SetPickerDateTime(FEndDate, FEndTime, aEnd);
}

TDateTime TTimeRangeBox::Start() const {
    return PickerDateTime(FStartDate, FStartTime);
}

TDateTime TTimeRangeBox::End() const {
    return PickerDateTime(FEndDate, FEndTime);
}

bool TTimeRangeBox::Check(TDocForm& aForm) const {
    TDateTime first, last;
    FileTimeRange(FFile, first, last);
    const std::string failure = CheckTimeRange(Start(), End(), first, last);
    if (failure.empty())
        return true;
    aForm.MsgBox(TranslateText(failure), mbOK);
    (failure == "Out of end time!" ? FEndDate : FStartDate)->setFocus();
    return false;
}
