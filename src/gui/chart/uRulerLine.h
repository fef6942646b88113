// TRulerLineTool ("Axis Assistant Lines"): straight assistant lines across the plot at values of
// one axis (horizontal lines for a vertical axis, vertical lines for a horizontal one), each with
// its own visibility, value, pen style and colour. Lines may be dragged with the mouse, kept inside
// the axis, and labelled with an annotation showing their value.
//
// A dragged line is drawn by repainting the chart: the chart keeps a stored picture and has no
// exclusive-or canvas, so the exclusive-or drawing some chart canvases offer is never used and
// DragRepaint makes no difference.
#pragma once

#include "uChartTools.h"

#include <functional>
#include <memory>
#include <vector>

struct TRulerLine {
    bool Visible = false;
    double Value = 0;
    TPenStyle Style = psSolid;
    TColor Color = 0;
};

class TRulerLineTool;
using TRulerLineToolOnDrag = std::function<void(TRulerLineTool* aSender)>;

class TRulerLineTool : public TChartTool {
public:
    TRulerLineTool();
    ~TRulerLineTool() override;

    QString Description() const override { return "Axis Assistant Lines"; }
    QString LongDescription() const { return "Axis Assistant Lines"; }

    TChartAxis* Axis() const { return FAxis; }
    void SetAxis(TChartAxis* aAxis) { FAxis = aAxis; }

    bool AllowDrag = true;
    bool AnnotationValue = false; // the annotation shows the line's value as the axis formats it
    int ClickTolerance = 3;       // pixels
    bool DragRepaint = false;
    bool Draw3D = true;           // kept and copied; the chart is two-dimensional
    bool DrawBehind = false;      // draw before the series instead of over them
    bool NoLimitDrag = false;     // a dragged line may leave the axis' visible range
    bool ShowOutsideAxis = false; // lines outside the axis' visible range are drawn anyway

    TRulerLineToolOnDrag OnBeginDragLine, OnDragLine, OnEndDragLine;
    TRulerLineToolOnDrag InternalOnEndDragLine; // for the owner's own use, called first

    // Lines. New lines are hidden, at 0, solid and black. SetLine ignores an index out of range and
    // does not repaint; GetLine answers a hidden line at 0 for one.
    void SetLineCount(int aValue);
    int LineCount() const { return int(FLines.size()); }
    void SetLine(int aIdx, bool aVisible, double aValue, TPenStyle aStyle, TColor aColor);
    void SetLine(int aIdx, const TRulerLine& aLine);
    TRulerLine GetLine(int aIdx) const;

    // The hit test: remembers the first line (in index order, hidden ones too) whose pixel lies
    // closer than ClickTolerance to the coordinate along the axis; true when there is one and the
    // other coordinate lies inside the plot.
    bool Clicked(int aX, int aY);
    int ClickedIndex() const { return FIdx; }
    bool Dragging() const { return IDragging; }
    // aValue moved into the axis' visible pixel range.
    double LimitValue(double aValue) const;

    // The annotation beside a line: created on first use (centred, no shadow, shape shown).
    TChartAnnotation* Annotation();
    // Copies aValue's settings into the tool's annotation; null frees it.
    void SetAnnotation(const TChartAnnotation* aValue);

    // Copies the settings and lines of aSource.
    void Assign(const TRulerLineTool& aSource);
    // The chart drawn into when it differs from the parent chart.
    void SetInternalParent(TChart* aChart) { IParent = aChart; }
    virtual void DoEndDragLine();

    void ChartEvent(TChartToolPass aPass, QPainter& aPainter) override;
    bool ChartMouseEvent(TChartMouseAction aAction, Qt::MouseButton aButton, int aX, int aY) override;

private:
    TChart* DrawChart() const { return IParent != nullptr ? IParent : ParentChart(); }
    void DrawLine(QPainter& aPainter, const TRulerLine& aLine);
    bool InsideAxis(int aPixel) const;

    TChartAxis* FAxis = nullptr;
    std::unique_ptr<TChartAnnotation> FAnnotation;
    std::vector<TRulerLine> FLines;
    int FIdx = -1;
    TChart* IParent = nullptr;
    bool IDragging = false;
};
