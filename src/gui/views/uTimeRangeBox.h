// The time range rows that the data tool dialogs share: "Time Range:" with the document's record
// range, then "Start Time:" and "End Time:", each a date picker beside a time picker with a
// button that jumps to the file's start ("|<-") or end ("->|").
#pragma once

#include "uDateTime.h"

#include <QObject>

class QDateEdit;
class QGridLayout;
class QLineEdit;
class QPushButton;
class QTimeEdit;
class QWidget;
class TDocForm;
class TRecFile;

// The file's first and last time; the default date-time for a file without valid times.
void FileTimeRange(const TRecFile* aFile, TDateTime& aStart, TDateTime& aEnd);

// Widens a date picker and a time picker so that their texts are never cut.
void FitPickers(QDateEdit* aDate, QTimeEdit* aTime);

class TTimeRangeBox : public QObject {
public:
    // Adds three rows of four columns to aGrid, from aRow on; the controls belong to aParent.
    TTimeRangeBox(QWidget* aParent, QGridLayout* aGrid, int aRow);

    // The file the range lies in: its record range is shown and the jump buttons go to its ends.
    void SetFile(const TRecFile* aFile);
    void SetRange(TDateTime aStart, TDateTime aEnd);
    TDateTime Start() const;
    TDateTime End() const;

    // The checks of the range against the file in order ("Be sure start time less than end time!",
    // "Out of start time!", "Out of end time!"): the first failure is shown in aForm's message box
    // and its picker focused. True when the range passes.
    bool Check(TDocForm& aForm) const;

    QLineEdit* RangeText() const { return FRangeText; }

private:
    const TRecFile* FFile = nullptr;
    QLineEdit* FRangeText;
    QDateEdit* FStartDate;
    QTimeEdit* FStartTime;
    QDateEdit* FEndDate;
    QTimeEdit* FEndTime;
};
