// TSumDataView ("Accumulation Report"): the running totals that its document's history file
// carries (flow and heat per accumulator), with the time they were taken, and Copy as
// tab-separated text.
#pragma once

#include "frmDocForm.h"
#include "uRecTypes.h"

class QLabel;
class QTreeWidget;

class TSumDataView : public TDocForm {
    Q_OBJECT
public:
    // aDoc null: the main window's active document.
    explicit TSumDataView(QWidget* aParent = nullptr, TRecDocMgr* aDoc = nullptr);

    void ShowSumData(const TSumData& aData);
    void CopyToClipboard(const TSumData& aData);

protected:
    void DoDocChanged() override;

private:
    QLabel* FTime;
    QTreeWidget* FList;
};
