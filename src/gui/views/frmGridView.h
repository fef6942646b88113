// TGridView ("Grid View"): a document as a table, one line per shown row of the record file with
// the row's ordinal, its time and one cell per channel, alarm values in red.
//
// The table is virtual: the model holds nothing per row, only the line count; every cell is
// formatted from the record file when it is drawn, so a file of a million rows opens at once.
//
// Lines and rows: line n shows row FRowLo + n × Interval. Whatever order ranges, intervals and
// new rows arrive in, no line maps past FRowHi or past the file's last row: every change of the
// line count goes through one clamp.
#pragma once

#include "frmChildView.h"

#include <QStringList>

class QTableView;
class TCrossTable;
class TGridModel;
class TGridReport;

class TGridView : public TChildViewForm {
    Q_OBJECT
public:
    // The report prints at most this many lines; a longer range asks for a shorter one first.
    static constexpr int cMaxReportLines = 1350;

    explicit TGridView(TRecDocMgr* aDocMgr, QWidget* aParent = nullptr);
    ~TGridView() override;

    // The child-view contract.
    int GetRow() override; // the focused line's row; FRowLo when no line is focused
    void SetRow(int aValue) override;
    void WriteRow(int aRow, const TDataRow& aData) override;
    void UpdateView() override;
    void Copy() override;
    void Print(bool aPreview) override;
    void SetTimeRange(TDateTime aX1, TDateTime aX2) override;
    bool GetSelectRange(TDateTime& aX1, TDateTime& aX2) override;
    // Recounts the lines of the range with the new step.
    void SetInterval(int aValue) override;

    // Rebuilds columns and lines for the whole file (the interval stays).
    void DataToGrid();
    void SelectAll() override;
    // "Filter Data(&T)": a new interval from the filter dialog, the table rebuilt over the range.
    void FilterData();
    // The same without the dialog: every aInterval-th row of the range.
    void ApplyFilter(int aInterval);

    int RowHi() const { return FRowHi; }
    int LineCount() const;
    int LastSel() const { return FLastSel; }
    int LineToRow(int aLine) const { return FRowLo + aLine * FInterval; }
    // The text of the selected lines as Copy puts it on the clipboard.
    QString CopyText() const;
    // The column headers: "Index", "Time", then "name(unit)" per channel.
    const QStringList& Headers() const;
    QTableView* Grid() const { return FGrid; }
    // Loads the report template and fills its objects: "ReportTitle", "PrintTime" and the rows of
    // the range in "CrossChannel". False with a message when the template cannot be loaded.
    bool BuildReport(TGridReport& aReport, QString& aError);

private:
    // The most lines the range can show: rows FRowLo … min(FRowHi, last row) at the interval.
    int MaxLines() const;
    // Sets the line count, clamped to MaxLines, forgetting FLastSel when its line goes.
    void SetLineCount(int aCount);
    void ShowContextMenu(const QPoint& aPos);
    void ShowReport();
    void FillCross(TCrossTable& aCross) const;

    QTableView* FGrid;
    TGridModel* FModel;
    int FRowLo = 0;
    int FRowHi = -1;
    int FLastSel = -1; // the line added to the selection last, -1 none
};
