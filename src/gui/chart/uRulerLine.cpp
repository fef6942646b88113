/*
 * Draws straight assistant lines at values of one axis and lets the mouse drag them. ChartEvent
 * paints every visible line in the pass chosen by DrawBehind. Before drawing, it pulls a draggable
 * line back into the axis' pixel range and skips lines outside the axis unless ShowOutsideAxis is
 * set. DrawLine then splits each line around the annotation box. ChartMouseEvent runs the drag: a
 * left press calls Clicked, which stores the hit line in FIdx and sets IDragging; moves rewrite
 * that line's value and invalidate the chart; the release fires the end callbacks. Both event
 * handlers return early when there is no FAxis or no chart from DrawChart, which prefers IParent
 * to the parent chart.
 */
#include "uRulerLine.h"

#include "uChart.h"

#include <QPainter>

#include <algorithm>
#include <cstdlib>

TRulerLineTool::TRulerLineTool() = default;
TRulerLineTool::~TRulerLineTool() = default;

void TRulerLineTool::SetLineCount(int aValue) {
    // A negative count clears every line. Shrinking drops lines from the end and keeps the rest as
    // they are.
    FLines.resize(size_t(std::max(aValue, 0)));
}

void TRulerLineTool::SetLine(int aIdx, bool aVisible, double aValue, TPenStyle aStyle, TColor aColor) {
    SetLine(aIdx, TRulerLine{aVisible, aValue, aStyle, aColor});
}

void TRulerLineTool::SetLine(int aIdx, const TRulerLine& aLine) {
    if (aIdx >= 0 && aIdx < LineCount())
        FLines[size_t(aIdx)] = aLine;
}

TRulerLine TRulerLineTool::GetLine(int aIdx) const {
    if (aIdx >= 0 && aIdx < LineCount())
        return FLines[size_t(aIdx)];
    return TRulerLine{};
}

bool TRulerLineTool::Clicked(int aX, int aY) {
    // FIdx is cleared first, so a miss, or a missing axis or chart, leaves no line chosen; the
    // move branch of ChartMouseEvent relies on this.
    FIdx = -1;
    TChart* chart = DrawChart();
    if (FAxis == nullptr || chart == nullptr)
        return false;
    // Only the coordinate along the axis is compared, and the test is strict. A line at pixel 120
    // with a tolerance of 3 is hit from 118 to 122, but not at 117.
    const int along = FAxis->Horizontal() ? aX : aY;
    for (int i = 0; i < LineCount(); ++i)
        if (std::abs(FAxis->CalcPos(FLines[size_t(i)].Value) - along) < ClickTolerance) {
            FIdx = i;
            break;
        }
    if (FIdx < 0)
        return false;
    // A hit still fails when the other coordinate lies outside the plot, so a press on the axis
    // labels beyond the plot grabs nothing.
    const QRect plot = chart->PlotRect();
    return FAxis->Horizontal() ? aY >= plot.top() && aY <= plot.bottom()
                               : aX >= plot.left() && aX <= plot.right();
}

double TRulerLineTool::LimitValue(double aValue) const {
    // Without an axis the value passes through unchanged. Otherwise a value whose pixel lies
    // before IStartPos or after IEndPos becomes the value at that end pixel. For example, with
    // ends at 40 and 400, a value at pixel 420 becomes CalcPosPoint(400).
    if (FAxis == nullptr)
        return aValue;
    const double pixel = FAxis->CalcPosValue(aValue);
    if (pixel < FAxis->IStartPos())
        return FAxis->CalcPosPoint(FAxis->IStartPos());
    if (pixel > FAxis->IEndPos())
        return FAxis->CalcPosPoint(FAxis->IEndPos());
    return aValue;
}

bool TRulerLineTool::InsideAxis(int aPixel) const {
    // Taking min and max makes the test hold whichever way round the axis' end pixels lie.
    return aPixel >= std::min(FAxis->IStartPos(), FAxis->IEndPos()) &&
           aPixel <= std::max(FAxis->IStartPos(), FAxis->IEndPos());
}

TChartAnnotation* TRulerLineTool::Annotation() {
    if (!FAnnotation) {
        FAnnotation = std::make_unique<TChartAnnotation>();
        FAnnotation->ShadowVisible = false;
        FAnnotation->Alignment = TChartAnnotation::taCenter;
        FAnnotation->TextAlignment = TChartAnnotation::taCenter;
    }
    // ShapeVisible is set on every call, not only on creation, so fetching the annotation through
    // this method always shows its shape again.
    FAnnotation->ShapeVisible = true;
    return FAnnotation.get();
}

void TRulerLineTool::SetAnnotation(const TChartAnnotation* aValue) {
    if (aValue == nullptr) {
        FAnnotation.reset();
        return;
    }
    // This goes through Annotation(), so a tool that had no annotation gets a fresh centred one
    // before the settings are copied into it.
    Annotation()->AssignSettings(*aValue);
}

void TRulerLineTool::Assign(const TRulerLineTool& aSource) {
    AllowDrag = aSource.AllowDrag;
    // A source without an annotation frees this tool's annotation.
    SetAnnotation(aSource.FAnnotation.get());
    AnnotationValue = aSource.AnnotationValue;
    ClickTolerance = aSource.ClickTolerance;
    DragRepaint = aSource.DragRepaint;
    Draw3D = aSource.Draw3D;
    DrawBehind = aSource.DrawBehind;
    NoLimitDrag = aSource.NoLimitDrag;
    FLines = aSource.FLines;
    Active = aSource.Active;
    Pen = aSource.Pen;
    // Only the axis pointer is copied, so both tools then follow the same axis object.
    FAxis = aSource.FAxis;
}

void TRulerLineTool::DoEndDragLine() {
    // The owner's internal callback runs before the public one.
    if (InternalOnEndDragLine)
        InternalOnEndDragLine(this);
    if (OnEndDragLine)
        OnEndDragLine(this);
}

void TRulerLineTool::DrawLine(QPainter& aPainter, const TRulerLine& aLine) {
    const QRect plot = DrawChart()->PlotRect();
    const int p = FAxis->CalcPos(aLine.Value);
    const bool vertAxis = !FAxis->Horizontal();
    QRect gap;
    // With AnnotationValue the single shared annotation is re-labelled for each line as it is
    // drawn, so its text ends as the label of the last line drawn.
    if (FAnnotation && AnnotationValue)
        FAnnotation->Text = FAxis->LabelText(aLine.Value);
    // A box is placed only when the annotation is active, shows its shape and has text. Otherwise
    // gap stays a null rectangle and the line is drawn whole.
    if (FAnnotation && FAnnotation->Active && FAnnotation->ShapeVisible && !FAnnotation->Text.isEmpty()) {
        const QSize size = FAnnotation->BoxSize();
        int left, top;
        if (vertAxis) {
            // A vertical axis gives a horizontal line. The box sits 4 px inside the left or right
            // plot edge or is centred, and is centred vertically on p. For example, with plot
            // centre x 200 and a box 60 wide, centring gives left = 170.
            left = FAnnotation->Alignment == TChartAnnotation::taLeftJustify ? plot.left() + 4
                   : FAnnotation->Alignment == TChartAnnotation::taRightJustify
                       ? plot.right() - 4 - size.width()
                       : plot.center().x() - size.width() / 2;
            top = p - size.height() / 2;
        } else {
            // A horizontal axis gives a vertical line. The alignment puts the box's left edge,
            // right edge or centre at p, and the box is centred vertically in the plot.
            left = FAnnotation->Alignment == TChartAnnotation::taLeftJustify    ? p
                   : FAnnotation->Alignment == TChartAnnotation::taRightJustify ? p - size.width()
                                                                                : p - size.width() / 2;
            top = plot.center().y() - size.height() / 2;
        }
        gap = QRect(QPoint(left, top), size);
    }
    if (vertAxis) {
        if (gap.isNull()) {
            aPainter.drawLine(plot.left(), p, plot.right(), p);
        } else {
            // The line is drawn in two pieces, stopping at the box edges, so the label is not
            // crossed out.
            aPainter.drawLine(plot.left(), p, gap.left(), p);
            aPainter.drawLine(gap.right(), p, plot.right(), p);
        }
    } else if (gap.isNull()) {
        aPainter.drawLine(p, plot.top(), p, plot.bottom());
    } else {
        aPainter.drawLine(p, plot.top(), p, gap.top());
        aPainter.drawLine(p, gap.bottom(), p, plot.bottom());
    }
    // The box is drawn after the line so it lies on top of the line.
    if (!gap.isNull())
        FAnnotation->DrawAt(aPainter, gap.topLeft());
}

void TRulerLineTool::ChartEvent(TChartToolPass aPass, QPainter& aPainter) {
    if (FAxis == nullptr || DrawChart() == nullptr)
        return;
    // A two-dimensional chart: the lines go either behind the series or over everything.
    if ((aPass == ctpBeforeSeries) != DrawBehind)
        return;
    // Saving and restoring the painter keeps the per-line pens and the background mode from
    // leaking into the chart's later drawing.
    aPainter.save();
    aPainter.setBackgroundMode(Qt::TransparentMode);
    for (TRulerLine& line : FLines) {
        if (!line.Visible)
            continue;
        // Each line gets a copy of the tool's Pen with its own colour and style. Flat caps make
        // the line end exactly at the plot edges and the box edges.
        QPen pen = Pen;
        pen.setColor(ToQColor(line.Color));
        pen.setStyle(ToQtPenStyle(line.Style));
        pen.setCapStyle(Qt::FlatCap);
        aPainter.setPen(pen);
        // The clamped value is written back into the stored line, so a repaint after the axis
        // range shrinks moves draggable lines permanently.
        if (AllowDrag && !NoLimitDrag)
            line.Value = LimitValue(line.Value);
        // The visibility test uses the value after clamping, so a clamped line is always inside
        // and is drawn at the axis end.
        if (!ShowOutsideAxis && !InsideAxis(FAxis->CalcPos(line.Value)))
            continue;
        DrawLine(aPainter, line);
    }
    aPainter.restore();
}

bool TRulerLineTool::ChartMouseEvent(TChartMouseAction aAction, Qt::MouseButton aButton, int aX, int aY) {
    TChart* chart = DrawChart();
    if (!AllowDrag || FAxis == nullptr || chart == nullptr)
        return false;
    switch (aAction) {
    case cmaDown:
        // Only the left button starts a drag. Other buttons are left to the chart.
        if (aButton != Qt::LeftButton)
            return false;
        // The press is consumed only when it hits a line.
        IDragging = Clicked(aX, aY);
        if (IDragging && OnBeginDragLine)
            OnBeginDragLine(this);
        return IDragging;
    case cmaMove:
        if (IDragging && FIdx >= 0) {
            // The pointer coordinate along the axis is converted back into an axis value for the
            // dragged line.
            double value = FAxis->CalcPosPoint(FAxis->Horizontal() ? aX : aY);
            if (!NoLimitDrag)
                value = LimitValue(value);
            FLines[size_t(FIdx)].Value = value;
            // Every move repaints the whole chart, because the dragged line is shown only by a
            // full repaint.
            chart->Invalidate();
            if (OnDragLine)
                OnDragLine(this);
            return true;
        }
        // Without a drag, hovering over a line shows the split cursor. This call also overwrites
        // FIdx.
        if (Clicked(aX, aY))
            chart->setCursor(FAxis->Horizontal() ? Qt::SplitHCursor : Qt::SplitVCursor);
        return false;
    case cmaUp:
        // The release returns false even after a drag, so the chart still sees the mouse-up.
        if (IDragging) {
            chart->Invalidate();
            DoEndDragLine();
            IDragging = false;
        }
        return false;
    }
    return false;
}
