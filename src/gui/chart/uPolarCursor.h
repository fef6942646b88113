// TPolarCursorTool: a cursor on a polar series, a line from the circle's centre to its edge at the
// angle of the cursor point (pcsRadial), the series' circle (pcsCircle), or both with the circle
// through the cursor point (pcsBoth).
//
// A click places it: the button's release inside the click rectangle (the chart's rectangle with
// UseChartRect, else the circle's bounding square that the series' axes span; offered to
// OnGetAxisRect, then narrowed around the current point by HorizSize and VertSize where those are
// not 0) moves the point there and fires OnChange. The cursor is not dragged and never snaps to a
// point of the series: Clicked answers ccNone and SnapToPoint −1. Until a click, the point is the
// circle's centre, set when the chart is first drawn.
//
// The cursor keeps the drawing angle of its point and draws at that angle on the screen, on a
// bitmap and on paper alike; on the screen its pixel point moves with the circle when the circle
// changes (the chart was resized). It is drawn over the chart's stored picture (no exclusive-or drawing: the
// chart has no such canvas, so FullRepaint makes no difference).
#pragma once

#include "uChartTools.h"

#include <QPoint>

#include <functional>
#include <memory>

class TChartSeries;
class TCustomPolarSeries;

enum TPolarCursorStyle { pcsCircle, pcsRadial, pcsBoth };
enum TPolarCursorClicked { ccNone, ccCircle, ccRadial, ccBoth };
enum TCursorScopeStyle { scsRectangle, scsCircle, scsDiamond, scsEmpty, scsCamera };
enum TCursorSnapStyle { ssDefault, ssHorizontal, ssVertical };

class TPolarCursorTool;
// The cursor point (pixels), the series and the snapped point's index (−1: none).
using TPolarCursorChangeEvent =
    std::function<void(TPolarCursorTool* aSender, int aX, int aY, TChartSeries* aSeries, int aValueIndex)>;
using TPolarCursorGetAxisRect = std::function<void(TPolarCursorTool* aSender, QRect& aRect)>;

class TPolarCursorTool : public TChartTool {
public:
    TPolarCursorTool();
    ~TPolarCursorTool() override;

    QString Description() const override { return "TPolarCursorTool"; }
    QString LongDescription() const { return "TPolarCursorTool"; }
    static QString EditorClassName() { return "TCursorToolEditor"; }
    bool Overlay() const override { return true; }

    TCustomPolarSeries* Series() const { return FSeries; }
    void SetSeries(TCustomPolarSeries* aSeries);

    // Settings; each setter repaints when the value changes.
    bool UseChartRect() const { return FUseChartRect; }
    void SetUseChartRect(bool aValue) { Change(FUseChartRect, aValue); }
    int Click() const { return FClick; }
    void SetClick(int aValue) { Change(FClick, aValue); }
    bool FollowMouse() const { return FFollowMouse; }
    void SetFollowMouse(bool aValue) { Change(FFollowMouse, aValue); }
    bool FullRepaint() const { return FFullRepaint; }
    void SetFullRepaint(bool aValue) { Change(FFullRepaint, aValue); }
    int HorizSize() const { return FHorizSize; }
    void SetHorizSize(int aValue) { Change(FHorizSize, aValue); }
    int VertSize() const { return FVertSize; }
    void SetVertSize(int aValue) { Change(FVertSize, aValue); }
    int ScopeSize() const { return FScopeSize; }
    void SetScopeSize(int aValue) { Change(FScopeSize, aValue); }
    TCursorScopeStyle ScopeStyle() const { return FScopeStyle; }
    void SetScopeStyle(TCursorScopeStyle aValue) { Change(FScopeStyle, aValue); }
    bool Snap() const { return FSnap; }
    void SetSnap(bool aValue) { Change(FSnap, aValue); }
    TCursorSnapStyle SnapStyle() const { return FSnapStyle; }
    void SetSnapStyle(TCursorSnapStyle aValue) { Change(FSnapStyle, aValue); }
    TPolarCursorStyle Style() const { return FStyle; }
    void SetStyle(TPolarCursorStyle aValue) { Change(FStyle, aValue); }
    bool UseSeriesZ() const { return FUseSeriesZ; }
    void SetUseSeriesZ(bool aValue) { Change(FUseSeriesZ, aValue); }
    double CustomZ = 0; // depth of a three-dimensional chart; this chart is flat

    TPolarCursorChangeEvent OnChange;
    TPolarCursorChangeEvent OnSnapChange;
    TPolarCursorGetAxisRect OnGetAxisRect;

    // Copies the annotation and the settings of aSource, then the tool's own (active, pen).
    void Assign(const TPolarCursorTool& aSource);

    // The cursor point in pixels and whether it has been set; its drawing angle (radians).
    QPoint Point() const { return IPoint; }
    bool PointValid() const { return IValidXPoint && IValidYPoint; }
    double Angle() const { return FAngle; }
    TPolarCursorClicked Dragging() const { return IDragging; }

    // Makes the point valid, fires OnChange with no snapped point and repaints.
    void DoChange();
    TPolarCursorClicked Clicked(int aX, int aY) const;
    int NearestPoint(TCursorSnapStyle aStyle, double& aDifference) const;
    int SnapToPoint() const;
    // The rectangle inside which a release places the cursor.
    QRect ClickRect() const;
    void RedrawCursor(QPainter& aPainter) const;

    // The tool's text box, created on first use and drawn with the cursor.
    TChartAnnotation* GetAxisAnnotation();
    bool HasAxisAnnotation() const { return FAxisAnnotation != nullptr; }
    void SetAxisAnnotation(const TChartAnnotation* aValue); // copies; null frees it

    void ChartEvent(TChartToolPass aPass, QPainter& aPainter) override;
    bool ChartMouseEvent(TChartMouseAction aAction, Qt::MouseButton aButton, int aX, int aY) override;

private:
    template <class T>
    void Change(T& aField, T aValue) {
        if (aField == aValue)
            return;
        aField = aValue;
        Repaint();
    }
    // The axes count as valid once the chart has been laid out for the screen; an unset
    // coordinate becomes the centre of its axis. Answers whether a coordinate was set.
    bool ValidatePoint();
    // Takes the drawing angle and the share of the radius of the pixel point.
    void TakeAngle();
    void FireChange(int aValueIndex);

    std::unique_ptr<TChartAnnotation> FAxisAnnotation;
    int FClick = 3;
    bool FFollowMouse = false;
    bool FFullRepaint = false;
    int FHorizSize = 0, FVertSize = 0;
    int FScopeSize = 4;
    TCursorScopeStyle FScopeStyle = scsRectangle;
    bool FSnap = false;
    TCursorSnapStyle FSnapStyle = ssDefault;
    TPolarCursorStyle FStyle = pcsBoth;
    bool FUseChartRect = false;
    bool FUseSeriesZ = false;
    bool IValidXPoint = false, IValidYPoint = false, IAxisValid = false;
    TPolarCursorClicked IDragging = ccNone;
    int IOldSnap = -1;
    QPoint IPoint;
    TCustomPolarSeries* FSeries = nullptr;
    double FAngle = 0;      // the drawing angle of the point, radians
    double FRadiusPart = 0; // the point's distance from the centre, in parts of the circle's radius
    QRect FCircle;          // the circle the point was taken on
};
