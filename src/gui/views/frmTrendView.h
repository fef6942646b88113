// TTrendView ("Trend View"): a document as curves over time, one per channel in channel order,
// time on the horizontal axis and engineering units (or percent of each channel's range) on the
// vertical one, with up to four ruler axes and eight assistant lines from the display settings.
// A range bar above the chart selects the visible time window, one beside it the visible value
// range; a cursor follows the mouse and a value box lists every shown channel's value under it.
// While a recorder writes into the document, new rows extend the curves and, in roll mode, the
// window follows the newest row.
//
// Loads read only the rows of the visible window and keep a few points per pixel column (see
// TTrendPoints); a window of many rows per column costs its pixels, not its rows. Range changes are posted to
// the view itself and coalesced, so dragging the range bar costs at most one reload per turn of the event
// loop, and a reload only when the zoom changed by 5 % or more since the last one (or the drag has ended).
#pragma once

#include "frmChildView.h"
#include "uTrendPoints.h"

#include <QEvent>
#include <QPixmap>

#include <array>
#include <vector>

class QAction;
class QScrollArea;
class TChart;
class TChartAxis;
class TChartListBox;
class TCursorTool;
class TLineSeries;
class TRangeBar;
class TRecFile;
class TRulerLineTool;

// The notifications a trend view posts to itself.
inline constexpr QEvent::Type WM_TREND_LAYOUT = QEvent::Type(0x41F);
inline constexpr QEvent::Type WM_TREND_CURSOR = QEvent::Type(0x420);
inline constexpr QEvent::Type WM_TREND_UPDATED = QEvent::Type(0x421);
inline constexpr QEvent::Type WM_TREND_RANGE = QEvent::Type(0x422);

class TTrendView : public TChildViewForm {
    Q_OBJECT
public:
    explicit TTrendView(TRecDocMgr* aDocMgr, QWidget* aParent = nullptr);
    ~TTrendView() override;

    // The child-view contract.
    int GetRow() override; // the row under the cursor
    void SetRow(int aValue) override;
    void WriteRow(int aRow, const TDataRow& aData) override;
    void UpdateView() override;
    void Copy() override;
    void Print(bool aPreview) override;
    void SetTimeRange(TDateTime aX1, TDateTime aX2) override;
    bool GetSelectRange(TDateTime& aX1, TDateTime& aX2) override;

    // Applies the display settings to the chart.
    void LoadChartSet();
    // Rebuilds curves, ranges and buffers from aFile, then loads the visible window: at once when
    // the view is hidden, else when the event loop turns (once, at the size the view settles on).
    void DataToCurve(const TRecFile& aFile);
    // Reloads the points of the visible window when the zoom has changed by 5 % or more. A window of
    // many rows per pixel column is loaded column by column from the envelopes of the rows (the
    // same picture as every row, at the cost of the pixels), others row by row.
    void RangeToCurve(const TRecFile& aFile);

    // The curve commands of the main window and the context menu.
    void SetAllCurveVisible(bool aValue) override;
    void SetGroupCurveVisible(bool aPrior) override;
    // "Whole Range" (Curve menu, Home): the time window back to the whole file.
    void WholeRange() override;
    // The mouse wheel over the chart at pixel aX: aSteps notches (positive: away from the user)
    // narrow the time window around the time under the pointer, or with aPan move it earlier by a
    // tenth of its width each. Through the range bar, so its thumbs, the cursor and the reload
    // follow; a recording's window, which cannot be resized, only pans.
    void WheelTimeRange(int aX, double aSteps, bool aPan);
    // "&Curve Setting": toggles its check mark; the curve list shows exactly while it is set.
    void ToggleCurveSetting() override;
    void SyncCurveVisible();

    void MoveCursor(TDateTime aX);
    void LayoutValueBox();
    void DrawValueBox();

    // For the main window, tests and tools.
    TChart* Chart() const { return FChart; }
    TRangeBar* BarX() const { return FBarX; }
    TRangeBar* BarY() const { return FBarY; }
    TRulerLineTool* RulerLine() const { return FRulerLine; }
    TCursorTool* Cursor() const { return FCursor; }
    TChartListBox* CurveList() const { return FCurveList; }
    QScrollArea* ValueBox() const { return FScrollBox; }
    QAction* CurveSettingAction() const { return FCurveSetting; }
    TLineSeries* Curve(int aIndex) const;
    int CurveCount() const { return int(FCurves.size()); }
    TChartAxis* VertAxis(int aIndex) const { return FVertAxes[size_t(aIndex)]; }
    TDateTime CursorTime() const { return FX; }
    int ShowIdx() const { return FShowIdx; }
    int VisibleCount() const { return FVisibleCount; }
    bool YInEU() const { return FY_EU; }
    TColor BackColor() const { return FBackColor; }
    double ZoomX() const { return FZoomX; }
    const TTrendPoints& Points() const { return FPoints; }
    // Loads since the view was created (each one a walk over the visible window's rows).
    int LoadCount() const { return FLoadCount; }

    // The window's client size as the station has always opened it.
    QSize sizeHint() const override;

protected:
    bool event(QEvent* aEvent) override;
    bool eventFilter(QObject* aWatched, QEvent* aEvent) override;

private:
    void BarXChange();
    void BarYChange();
    void Post(QEvent::Type aType);
    void ShowContextMenu(const QPoint& aPos);
    void ChartMouseDown(Qt::MouseButton aButton, int aX, int aY);
    void ChartMouseMove(int aX);
    void DrawLegendSymbol(QPainter& aPainter, int aSeries, const QRect& aRect);
    // The value of channel aIdx as its curve draws it (percent on the left axis when not in EU).
    bool CurveInPercent(const TRecFile& aFile, int aIdx) const;
    QString PreviewCaption() const;
    // Rows aLo ... aHi of a window of many rows per pixel column, one column at a time.
    void LoadColumns(const TRecFile& aFile, int aLo, int aHi);

    TChart* FChart;
    TCursorTool* FCursor;
    QScrollArea* FScrollBox;
    QWidget* FPaintBox;
    QWidget* FPanel1;
    QWidget* FPanel2;
    TChartListBox* FCurveList;
    QAction* FCurveSetting;

    TRulerLineTool* FRulerLine;
    TRangeBar* FBarX; // its least span: two record intervals
    TRangeBar* FBarY;
    int FVisibleCount = 0;
    int FShowIdx = -1;
    TDateTime FX;
    bool FTracing = false;
    TTrendPoints FPoints;
    bool FY_EU = true;
    TColor FBackColor = 0;
    QPixmap FBmpPanel;
    double FZoomX = 0;
    double FSpanY = 100; // the left axis' span when the file was loaded
    QSize FTolSize;      // the chart's size the tolerances were taken for
    std::array<TChartAxis*, 5> FVertAxes{};
    std::vector<TLineSeries*> FCurves;
    int FLoadCount = 0;
};
