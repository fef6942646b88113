// Tools of the chart: things drawn over the plot and answering the mouse. The chart calls each
// active tool before it draws its series (the behind pass) and once everything is drawn (the
// front pass), and offers it every mouse action before its own handlers see it.
#pragma once

#include "uChartTypes.h"

#include <QFont>
#include <QPen>
#include <QRect>
#include <QString>

class QPainter;
class TChart;
class TChartAxis;

enum TChartToolPass { ctpBeforeSeries, ctpAfterDraw };
enum TChartMouseAction { cmaDown, cmaMove, cmaUp };

class TChartTool {
public:
    TChartTool() = default;
    virtual ~TChartTool() = default;
    TChartTool(const TChartTool&) = delete;
    TChartTool& operator=(const TChartTool&) = delete;

    TChart* ParentChart() const { return FChart; }
    bool Active = true;
    QPen Pen = ChartPen(QColor(0, 0, 255));

    virtual QString Description() const { return {}; }
    // Drawn over the chart's stored picture on the screen: the tool moves without the chart being
    // drawn again (the cursor line). Other tools are part of the picture.
    virtual bool Overlay() const { return false; }
    virtual void ChartEvent(TChartToolPass, QPainter&) {}
    // Answers true when the chart's own mouse handlers must not see this action.
    virtual bool ChartMouseEvent(TChartMouseAction, Qt::MouseButton, int, int) { return false; }

protected:
    // The chart draws itself again (the stored picture included).
    void Repaint();

private:
    friend class TChart;
    TChart* FChart = nullptr;
};

// A vertical cursor line across the plot at a value of the bottom axis.
class TCursorTool : public TChartTool {
public:
    TCursorTool();
    QString Description() const override { return "Cursor"; }
    bool Overlay() const override { return true; }
    bool Snap = true; // kept for the owner; the trend view places the line itself

    double XValue() const { return FXValue; }
    // Moves the line; the screen is refreshed only when the value changes.
    void SetXValue(double aValue);
    void ChartEvent(TChartToolPass aPass, QPainter& aPainter) override;

private:
    double FXValue = 0;
    bool FPlaced = false;
};

// A text box on the chart: one or more lines (separated by "\n") in a framed box whose top-left
// corner is (Left, Top). Added to a chart it draws itself in the front pass; other tools may own
// one and draw it where they need it (DrawAt).
class TChartAnnotation : public TChartTool {
public:
    enum TAlign { taLeftJustify, taCenter, taRightJustify };

    TChartAnnotation();
    QString Description() const override { return "Annotation"; }

    QString Text;
    int Left = 10, Top = 10;
    TAlign Alignment = taLeftJustify; // where the owner puts the box relative to its anchor
    TAlign TextAlignment = taLeftJustify;
    bool ShapeVisible = true;
    bool ShadowVisible = true;
    QColor Color = QColor(255, 255, 225);
    QColor FrameColor = QColor(0, 0, 0);
    QColor FontColor = QColor(0, 0, 0);
    QFont Font;

    // Takes the text and every setting of aSource (the tool's Active flag too).
    void AssignSettings(const TChartAnnotation& aSource);
    QSize BoxSize() const;
    // Draws the box with its top-left corner at aTopLeft.
    void DrawAt(QPainter& aPainter, const QPoint& aTopLeft) const;
    void ChartEvent(TChartToolPass aPass, QPainter& aPainter) override;
};
