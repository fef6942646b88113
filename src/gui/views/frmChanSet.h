// TChanSet ("Channel Hide"): which channels of the active document the views show. A list of all
// channels with a check box each; "&Show All" and "&Hide All" set every box; only "&OK" changes
// the channels (in memory) and refreshes every view.
#pragma once

#include "frmDocForm.h"

class QTreeWidget;

class TChanSet : public TDocForm {
    Q_OBJECT
public:
    explicit TChanSet(QWidget* aParent = nullptr);

    // Every line's box checked (true) or cleared; the channels are not changed yet.
    void SetAllChecked(bool aValue);
    void OkClick();
    QTreeWidget* PropGrid() const { return FPropGrid; }

protected:
    void DoDocChanged() override;

private:
    QTreeWidget* FPropGrid;
};
