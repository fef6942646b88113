// TRangeSet ("Range Setting"): restricts a document's view to a time range and sets the view's row
// step. It acts on the active view of the active document (the main window's "&Range Setting..."),
// or on the view it is given (the grid view before it prints a long table). A document without an
// active view starts from its whole range and interval 1, and OK then only closes the dialog.
#pragma once

#include "frmDocForm.h"
#include "uDateTime.h"

class QLineEdit;
class TChildView;
class TTimeRangeBox;

class TRangeSet : public TDocForm {
    Q_OBJECT
public:
    explicit TRangeSet(QWidget* aParent = nullptr, TChildView* aView = nullptr);

    void SetRange(TDateTime aStart, TDateTime aEnd);
    void GetRange(TDateTime& aStart, TDateTime& aEnd) const;
    // The view the dialog acts on, or null.
    TChildView* TargetView() const;

    // "&OK": the checks in order, each failure reported and the dialog kept open; then the view's
    // time range and interval.
    void OkClick();

protected:
    void DoDocChanged() override;

private:
    TChildView* FView;
    TTimeRangeBox* FRange;
    QLineEdit* FInterval;
};
