/*
 * Implements the chart's tools: a base hook for a full repaint, a cursor that draws a vertical
 * line in the front pass, and a text-box annotation. The cursor refreshes only the widget, since
 * it is an overlay drawn over the stored picture. The annotation measures its box from its font
 * and text. It draws that box with its top-left at a point: its own Left/Top in the front pass, or
 * one given by an owning tool.
 */
#include "uChartTools.h"

#include "uChart.h"

#include <QPainter>

void TChartTool::Repaint() {
    if (FChart != nullptr)
        FChart->Invalidate();
}

// ---- cursor ----

TCursorTool::TCursorTool() {
    Pen = ChartPen(QColor(255, 255, 255));
}

void TCursorTool::SetXValue(double aValue) {
    // FPlaced forces the first call through even when aValue equals the starting 0, so the line
    // appears.
    if (FPlaced && aValue == FXValue)
        return;
    FXValue = aValue;
    FPlaced = true;
    // The line is drawn over the stored picture: a plain update, not a new picture.
    if (ParentChart() != nullptr)
        ParentChart()->update();
}

void TCursorTool::ChartEvent(TChartToolPass aPass, QPainter& aPainter) {
    TChart* chart = ParentChart();
    if (aPass != ctpAfterDraw || chart == nullptr || !FPlaced)
        return;
    const QRect plot = chart->PlotRect();
    // The position comes from the bottom axis only; a value outside the plot's horizontal extent
    // draws nothing rather than a line on the edge.
    const int x = chart->BottomAxis().CalcPos(FXValue);
    if (x < plot.left() || x > plot.right())
        return;
    // save/restore keeps the cursor's pen from reaching whatever the chart draws afterwards.
    aPainter.save();
    aPainter.setPen(Pen);
    aPainter.drawLine(x, plot.top(), x, plot.bottom());
    aPainter.restore();
}

// ---- annotation ----

TChartAnnotation::TChartAnnotation() {
    // Families are tried in order, so the box still finds a font where the first is missing.
    Font.setFamilies({"Tahoma", "DejaVu Sans", "WenQuanYi Micro Hei"});
    Font.setPixelSize(11);
}

void TChartAnnotation::AssignSettings(const TChartAnnotation& aSource) {
    Active = aSource.Active;
    Text = aSource.Text;
    Left = aSource.Left;
    Top = aSource.Top;
    Alignment = aSource.Alignment;
    TextAlignment = aSource.TextAlignment;
    ShapeVisible = aSource.ShapeVisible;
    ShadowVisible = aSource.ShadowVisible;
    Color = aSource.Color;
    FrameColor = aSource.FrameColor;
    FontColor = aSource.FontColor;
    Font = aSource.Font;
}

QSize TChartAnnotation::BoxSize() const {
    const QFontMetrics fm(Font);
    const QStringList lines = Text.split('\n');
    int width = 0;
    for (const QString& line : lines)
        width = std::max(width, fm.horizontalAdvance(line));
    // Width is the widest line plus 4 pixels on each side; height is the line count times the font
    // height plus 2 at top and bottom, the inset DrawAt uses. Two lines at height 13 give 30; a
    // trailing "\n" adds an empty line.
    return QSize(width + 8, int(lines.size()) * fm.height() + 4);
}

void TChartAnnotation::DrawAt(QPainter& aPainter, const QPoint& aTopLeft) const {
    if (Text.isEmpty())
        return;
    aPainter.save();
    const QRect box(aTopLeft, BoxSize());
    if (ShapeVisible) {
        // The shadow is filled first, so the box covers it except along its 2-pixel offset edges.
        if (ShadowVisible)
            aPainter.fillRect(box.translated(2, 2), QColor(128, 128, 128));
        aPainter.fillRect(box, Color);
        aPainter.setPen(ChartPen(FrameColor));
        aPainter.setBrush(Qt::NoBrush);
        aPainter.drawRect(box);
    }
    aPainter.setFont(Font);
    aPainter.setPen(FontColor);
    const Qt::Alignment align = TextAlignment == taCenter         ? Qt::AlignHCenter
                                : TextAlignment == taRightJustify ? Qt::AlignRight
                                                                  : Qt::AlignLeft;
    // Text is always centred vertically; only the horizontal placement follows TextAlignment, and
    // Alignment plays no part here.
    aPainter.drawText(box.adjusted(4, 2, -4, -2), int(align | Qt::AlignVCenter), Text);
    aPainter.restore();
}

void TChartAnnotation::ChartEvent(TChartToolPass aPass, QPainter& aPainter) {
    if (aPass == ctpAfterDraw)
        DrawAt(aPainter, QPoint(Left, Top));
}
