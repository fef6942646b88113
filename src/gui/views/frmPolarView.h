// TPolarView ("Polar View"): one channel of a document on a circle, the way a circular chart
// recorder draws it: time runs once around the circle, clockwise from the top, and the value is
// the distance from the centre. For a history file one revolution is the whole file; for a
// real-time document it is the chosen span (1 to 24 hours) ending at the newest row, and the
// curve follows new rows as they are recorded. The list beside the chart chooses the channel; a
// click on the chart places a radial cursor whose hint shows the time under it and the channel's
// value at that time.
//
// Rows are thinned while the curve is built: from row 12 on, a row that lands on the pixel of the
// point added last adds nothing, and within one pixel of arc on the full-scale circle the points
// are kept down to the first, the lowest, the highest and the last, which draws the same picture.
// The curve is thinned for the chart's size and built again when the chart grows by 5 % or more.
#pragma once

#include "frmChildView.h"
#include "uPolarChart.h"
#include "uRecBreakTest.h"

#include <QPoint>

#include <array>
#include <optional>

class QAction;
class QActionGroup;
class QListWidget;
class QMenu;
class QSplitter;
class TChart;
class TChartAnnotation;
class TChartSeries;
class TPolarCursorTool;
class TRecFile;

class TPolarView : public TChildViewForm {
    Q_OBJECT
public:
    explicit TPolarView(TRecDocMgr* aDocMgr, QWidget* aParent = nullptr);
    ~TPolarView() override;

    // The child-view contract.
    void ExecEvt(int aEvt) override;
    void WriteRow(int aRow, const TDataRow& aData) override;
    void UpdateView() override;
    void Copy() override;
    void Print(bool aPreview) override;
    // The span of one revolution of a real-time document from now on, taken at the next
    // ShowChannel (a history file's revolution stays the whole file).
    void SetTimeRange(TDateTime aX1, TDateTime aX2) override;

    // Lists the visible channels; answers the first one's index, −1 when none is visible.
    int FillChannelList(const TRecFile& aFile);
    // Span, start, axes and colour for channel aIdx, then the curve.
    void ShowChannel(const TRecFile& aFile, int aIdx);
    // Rebuilds the curve from the rows of the revolution.
    void DataToCurve(const TRecFile& aFile);
    // The row visitor that adds one row's point.
    void AddRowPoint(int aRow, int aLen, TDateTime aX, const double* aYs);
    // (row − StartRow) × record interval / span × 360 degrees.
    double RowToAngle(int aRow) const;
    // The cursor's change handler: the hint shows the time and value at the cursor.
    void CursorChange(TPolarCursorTool* aSender, int aX, int aY, TChartSeries* aSeries, int aValueIndex);
    // Enables the time-axis items for a real-time document only (the menu is about to open).
    void UpdateMenu();
    // The time-axis item of aHours was chosen.
    void SetSpanHours(int aHours);
    // "&Hide Channel": the channel settings of this document.
    void HideChannel();

    // For the main window, tests and tools.
    TChart* Chart() const { return FChart; }
    TPolarSeries* Series() const { return FSeries; }
    TPolarCursorTool* Cursor() const { return FCursor; }
    TChartAnnotation* CursorHint() const { return FCursorHint; }
    QListWidget* ChannelList() const { return FListBox; }
    QMenu* PopupMenu() const { return FPopup; }
    QAction* TimeAxisItem(int aIndex) const { return FTimeItems[size_t(aIndex)]; }
    QAction* HideChannelItem() const { return FHideChannel; }
    int ChIdx() const { return FChIdx; }
    int StartRow() const { return FStartRow; }
    int MaxRows() const { return FMaxRows; }
    int SpanSetting() const { return FSpanSetting; }

    QSize sizeHint() const override;

protected:
    bool event(QEvent* aEvent) override;
    bool eventFilter(QObject* aWatched, QEvent* aEvent) override;
    void showEvent(QShowEvent* aEvent) override;

private:
    void Retranslate();
    void ShowContextMenu(const QPoint& aPos);
    void ListRowChanged(int aRow);
    // The series holds at most one revolution of at most FMaxRows points.
    void TrimToRevolution();
    void ClearCurve();
    QString PreviewCaption() const;

    // The rows of one pixel of arc (a column) kept for the curve: the first, the lowest, the
    // highest and the last row's point. The column goes to the series' tail when the next one
    // begins, at the end of a build and after each recorded row.
    struct TPolarPt {
        double Angle = 0, Value = 0;
    };
    struct TColumn {
        long long Index = -1;
        int Stored = 0; // points of the column at the series' tail
        TPolarPt First, Low, High, Last;
    };
    void FlushColumn();

    TChart* FChart;
    TPolarSeries* FSeries;
    TPolarCursorTool* FCursor;
    TChartAnnotation* FCursorHint;
    QSplitter* FSplitter;
    QListWidget* FListBox;
    QMenu* FPopup;
    QAction* FCopy;
    QAction* FHideChannel;
    QMenu* FTimeAxis;
    QActionGroup* FTimeGroup;
    std::array<QAction*, 5> FTimeItems{};

    int FChIdx = 0;
    int FStartRow = 0;
    int FMaxRows = 0;
    int FLastX = 0, FLastY = 0;
    int FSpanSetting = 3600; // the span chosen for a real-time document, seconds
    bool FShown = false;     // a channel has been set up (the curve belongs to FChIdx)
    bool FFilled = false;    // filled at least once (the first showing need not fill again)
    bool FFilling = false;   // the list is being filled: its selection changes are not the user's
    double FDegreesPerRow = 0;
    std::optional<TPolarSeries::TRowPos> FRowPos;
    TBreakTest FBreak;
    double FBreakValue = 0; // what a break sample is drawn as: the channel's value of raw code 0
    int FThinRadius = 0;    // the full-scale radius the curve was thinned at
    bool FRebuildPosted = false;
    TColumn FColumn;
};
