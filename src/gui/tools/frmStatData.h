// TStatData ("Statistic Data"): for every channel of its document, over a chosen time range, the
// minimum, maximum and mean of the valid samples and the seconds spent below a lower and above an
// upper limit, as a list that Copy puts on the clipboard as tab-separated text.
#pragma once

#include "frmDocForm.h"
#include "uRecStatistics.h"

class QCheckBox;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTreeWidget;
class TTimeRangeBox;

class TStatData : public TDocForm {
    Q_OBJECT
public:
    // aDoc null: the main window's active document.
    explicit TStatData(QWidget* aParent = nullptr, TRecDocMgr* aDoc = nullptr);

    void SetRange(TDateTime aX1, TDateTime aX2);
    // "&Statistic": the checks in order (row step, time range, limits), each failure reported and
    // nothing computed; then the computation and the list.
    void StatisticClick();
    // "&Copy": every column the list shows, under a line of their captions.
    void CopyClick();

    const TStatResult& Result() const { return FResult; }
    int Lo() const { return FLo; }
    int Hi() const { return FHi; }

protected:
    void DoDocChanged() override;

private:
    bool ReadLimit(QCheckBox* aBox, QLineEdit* aEdit, double& aLimit, const char* aMessage);
    void ShowResult();

    TStatResult FResult;
    TStatColumns FShown; // the columns of the last computation
    int FLo = 0;
    int FHi = 0;
    double FLoLimit = 0;
    double FHiLimit = 0;

    TTimeRangeBox* FRange;
    QCheckBox* FMin;
    QCheckBox* FMax;
    QCheckBox* FAvg;
    QCheckBox* FLoLimitBox;
    QLineEdit* FLoVal;
    QCheckBox* FHiLimitBox;
    QLineEdit* FHiVal;
    QLineEdit* FStep; // hidden: the row step of the document's view
    QTreeWidget* FList;
    QProgressBar* FProgress;
    QPushButton* FCopy;
    QPushButton* FStatistic;
};
