// TReplaceSet ("Find & Replace"): clamps the values of one channel over a time range. "High
// Replace" replaces every value above the entered value by it, "Low Replace" every value below
// it; each change is written into the history file at once.
#pragma once

#include "frmDocForm.h"

class QComboBox;
class QLineEdit;
class QRadioButton;
class TTimeRangeBox;

class TReplaceSet : public TDocForm {
    Q_OBJECT
public:
    // aDoc null: the main window's active document.
    explicit TReplaceSet(QWidget* aParent = nullptr, TRecDocMgr* aDoc = nullptr);

    void SetRange(TDateTime aStart, TDateTime aEnd);
    void GetRange(TDateTime& aStart, TDateTime& aEnd) const;
    // Replaces in channel aChan from aStart to aEnd (both rows included) and reports the number of
    // cells written; answers it.
    int Replace(int aChan, bool aLow, double aValue, TDateTime aEnd, TDateTime aStart);
    // "&Replace": the checks in order (time range, value), each failure reported; then Replace,
    // the active view updates and the dialog closes.
    void ReplaceClick();

protected:
    void DoDocChanged() override;
    void showEvent(QShowEvent* aEvent) override;

private:
    TTimeRangeBox* FRange;
    QComboBox* FChannel;
    QLineEdit* FValue;
    QRadioButton* FHigh;
    QRadioButton* FLow;
};
