/*
 * Keeps a pixel point on a polar series and, from it, the point's drawing angle and its share of
 * the circle's radius, so the point can be rebuilt at the same angle when the circle changes.
 * ValidatePoint lays the chart out once and fills unset coordinates, after which TakeAngle takes
 * the angle. ChartEvent does this after each screen drawing, then draws the cursor and the
 * annotation. A left-button release inside ClickRect moves the point, takes its angle and fires
 * OnChange.
 */
#include "uPolarCursor.h"

#include "uChart.h"
#include "uPolarChart.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

TPolarCursorTool::TPolarCursorTool() = default;
TPolarCursorTool::~TPolarCursorTool() = default;

// An unchanged series causes no repaint.
void TPolarCursorTool::SetSeries(TCustomPolarSeries* aSeries) {
    if (FSeries == aSeries)
        return;
    FSeries = aSeries;
    Repaint();
}

void TPolarCursorTool::Assign(const TPolarCursorTool& aSource) {
    // A source without an annotation frees this tool's annotation too.
    SetAxisAnnotation(aSource.FAxisAnnotation.get());
    FUseChartRect = aSource.FUseChartRect;
    FClick = aSource.FClick;
    FFollowMouse = aSource.FFollowMouse;
    FFullRepaint = aSource.FFullRepaint;
    FHorizSize = aSource.FHorizSize;
    FScopeSize = aSource.FScopeSize;
    FScopeStyle = aSource.FScopeStyle;
    FSnap = aSource.FSnap;
    FSnapStyle = aSource.FSnapStyle;
    FStyle = aSource.FStyle;
    FUseSeriesZ = aSource.FUseSeriesZ;
    FVertSize = aSource.FVertSize;
    Active = aSource.Active;
    Pen = aSource.Pen;
}

// ---- the point ----

bool TPolarCursorTool::ValidatePoint() {
    TChart* chart = ParentChart();
    if (chart == nullptr || FSeries == nullptr)
        return false;
    if (!IAxisValid) {
        // Before the first drawing the chart is laid out for its size now, which places the axes
        // over the circle.
        chart->UpdateLayout();
        // Set once, so the chart is laid out by this tool only before its first point.
        IAxisValid = true;
    }
    const TChartAxis* h = FSeries->HorizAxis();
    const TChartAxis* v = FSeries->VertAxis();
    bool set = false;
    if (!IValidXPoint && h != nullptr) {
        // The midpoint of the axis' pixels is the circle's centre, since the axes span its
        // bounding square: from 100 to 300 it gives 200. With FollowMouse the coordinate becomes 0
        // instead.
        IPoint.setX(FFollowMouse ? 0 : (h->IStartPos() + h->IEndPos()) / 2);
        IValidXPoint = set = true;
    }
    if (!IValidYPoint && v != nullptr) {
        IPoint.setY(FFollowMouse ? 0 : (v->IStartPos() + v->IEndPos()) / 2);
        IValidYPoint = set = true;
    }
    // Only a newly set coordinate retakes the angle; a point set before keeps the angle it has.
    if (set)
        TakeAngle();
    return set;
}

void TPolarCursorTool::TakeAngle() {
    if (FSeries == nullptr)
        return;
    double radius = 0;
    FSeries->PointToAngleRadius(IPoint.x(), IPoint.y(), FAngle, radius);
    // A point 50 pixels from the centre of a circle of radius 200 gives 0.25; a radius of 0,
    // before any layout, gives 0 rather than a division by zero.
    FRadiusPart = FSeries->XRadius() > 0 ? radius / FSeries->XRadius() : 0;
    // Recorded so that ChartEvent can tell when the circle has moved or been resized.
    FCircle = FSeries->CircleRect();
}

void TPolarCursorTool::FireChange(int aValueIndex) {
    if (OnChange)
        OnChange(this, IPoint.x(), IPoint.y(), FSeries, aValueIndex);
}

void TPolarCursorTool::DoChange() {
    ValidatePoint();
    FireChange(-1);
    Repaint();
}

TPolarCursorClicked TPolarCursorTool::Clicked(int, int) const {
    // The cursor is placed by clicks only; no part of it can be taken and dragged.
    return ccNone;
}

int TPolarCursorTool::NearestPoint(TCursorSnapStyle, double& aDifference) const {
    aDifference = -1;
    return -1;
}

int TPolarCursorTool::SnapToPoint() const {
    // With snapping off or no series the answer is −1 without asking NearestPoint, which answers
    // −1 as well.
    if (FSeries == nullptr || !FSnap)
        return -1;
    double difference;
    return NearestPoint(FSnapStyle, difference);
}

QRect TPolarCursorTool::ClickRect() const {
    const TChart* chart = ParentChart();
    QRect rect;
    if (FUseChartRect && chart != nullptr) {
        rect = chart->rect();
    } else if (FSeries != nullptr && FSeries->HorizAxis() != nullptr && FSeries->VertAxis() != nullptr) {
        const TChartAxis& h = *FSeries->HorizAxis();
        const TChartAxis& v = *FSeries->VertAxis();
        // Minimum and maximum, since an axis' start pixel may lie after its end pixel.
        rect = QRect(QPoint(std::min(h.IStartPos(), h.IEndPos()), std::min(v.IStartPos(), v.IEndPos())),
                     QPoint(std::max(h.IStartPos(), h.IEndPos()), std::max(v.IStartPos(), v.IEndPos())));
    }
    // The handler may replace the rectangle; HorizSize and VertSize narrow whatever it leaves.
    if (OnGetAxisRect)
        OnGetAxisRect(const_cast<TPolarCursorTool*>(this), rect);
    // With HorizSize 20 and the point at x 150, the rectangle keeps at most the columns 130 to
    // 170.
    if (FHorizSize != 0) {
        rect.setLeft(std::max(rect.left(), IPoint.x() - FHorizSize));
        rect.setRight(std::min(rect.right(), IPoint.x() + FHorizSize));
    }
    if (FVertSize != 0) {
        rect.setTop(std::max(rect.top(), IPoint.y() - FVertSize));
        rect.setBottom(std::min(rect.bottom(), IPoint.y() + FVertSize));
    }
    return rect;
}

// ---- drawing ----

void TPolarCursorTool::RedrawCursor(QPainter& aPainter) const {
    if (FSeries == nullptr || !PointValid())
        return;
    const int r = FSeries->XRadius();
    const QPoint centre(FSeries->CircleXCenter(), FSeries->CircleYCenter());
    // Saving and restoring leaves the painter's pen and brush as they were for the chart's later
    // drawing.
    aPainter.save();
    aPainter.setBrush(Qt::NoBrush);
    aPainter.setPen(Pen);
    // pcsCircle draws the series' whole circle, pcsBoth a circle through the point at FRadiusPart
    // of the radius; pcsRadial and pcsBoth draw a line from the centre to the circle's edge at the
    // point's angle.
    if (FStyle == pcsCircle)
        aPainter.drawEllipse(QPointF(centre), r, r);
    if (FStyle == pcsBoth)
        aPainter.drawEllipse(QPointF(centre), FRadiusPart * r, FRadiusPart * r);
    if (FStyle == pcsRadial || FStyle == pcsBoth)
        aPainter.drawLine(centre, FSeries->AngleToPos(FAngle, r, FSeries->YRadius()));
    aPainter.restore();
}

TChartAnnotation* TPolarCursorTool::GetAxisAnnotation() {
    if (!FAxisAnnotation) {
        FAxisAnnotation = std::make_unique<TChartAnnotation>();
        FAxisAnnotation->ShapeVisible = true;
        FAxisAnnotation->TextAlignment = TChartAnnotation::taCenter;
        FAxisAnnotation->Text = "aaaaaaa";
        FAxisAnnotation->Left = 100;
        FAxisAnnotation->Top = 10;
        FAxisAnnotation->Active = true;
    }
    return FAxisAnnotation.get();
}

void TPolarCursorTool::SetAxisAnnotation(const TChartAnnotation* aValue) {
    if (aValue == nullptr)
        FAxisAnnotation.reset();
    else
        GetAxisAnnotation()->AssignSettings(*aValue);
}

void TPolarCursorTool::ChartEvent(TChartToolPass aPass, QPainter& aPainter) {
    if (aPass != ctpAfterDraw)
        return;
    // On the screen (the chart's own widget) the point follows the circle of this layout and an
    // unset point gets its place; a bitmap or a page only draws the cursor at its angle.
    if (ParentChart() != nullptr && aPainter.device() == ParentChart() && FSeries != nullptr) {
        // A coordinate was just set, so OnChange is told the new point with no snapped index.
        if (ValidatePoint()) {
            FireChange(-1);
        } else if (PointValid() && FSeries->CircleRect() != FCircle) {
            IPoint = FSeries->AngleToPos(FAngle, FRadiusPart * FSeries->XRadius(),
                                         FRadiusPart * FSeries->YRadius());
            FCircle = FSeries->CircleRect();
        }
    }
    RedrawCursor(aPainter);
    if (FAxisAnnotation && FAxisAnnotation->Active)
        FAxisAnnotation->DrawAt(aPainter, QPoint(FAxisAnnotation->Left, FAxisAnnotation->Top));
}

// ---- mouse ----

bool TPolarCursorTool::ChartMouseEvent(TChartMouseAction aAction, Qt::MouseButton aButton, int aX, int aY) {
    switch (aAction) {
    case cmaDown:
        // Clicked answers ccNone, so a press is never claimed.
        if (!FFollowMouse)
            IDragging = Clicked(aX, aY);
        return IDragging != ccNone;
    // Moving the mouse never moves the cursor.
    case cmaMove:
        return false;
    case cmaUp:
        break;
    }
    IDragging = ccNone;
    // Only the left button places the cursor: the right one opens the chart's menu.
    if (aButton != Qt::LeftButton)
        return false;
    FFullRepaint = true;
    if (!ClickRect().contains(aX, aY))
        return false;
    IPoint = QPoint(aX, aY);
    IValidXPoint = IValidYPoint = true;
    TakeAngle();
    const int snap = SnapToPoint();
    // Asks for a repaint, so that ChartEvent draws the cursor at its new point.
    if (ParentChart() != nullptr)
        ParentChart()->update();
    FireChange(snap);
    // OnSnapChange fires only when the snapped index differs from the last one; SnapToPoint
    // answers −1 here, as IOldSnap does at the start.
    if (snap != IOldSnap) {
        if (OnSnapChange)
            OnSnapChange(this, aX, aY, FSeries, snap);
        IOldSnap = snap;
    }
    // Answers false even when the release placed the cursor.
    return false;
}
