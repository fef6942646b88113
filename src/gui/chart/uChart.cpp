/*
 * Draws a chart (title, legend, axes with grids and ticks, series and tools) onto the screen, an
 * image or a printer. Layout first auto-scales the axes from the active series. It then turns a
 * target rectangle into title and legend boxes, axis rooms and the plot rectangle FPlot; Draw lays
 * out and then paints in a fixed order. On screen, paintEvent keeps the chart in a cached pixmap
 * that is redrawn only after Invalidate or a size change, and overlay tools are painted over it on
 * every paint. Image and print output lay out for their own rectangle and then restore the
 * widget's layout. Mouse events go to the active tools first and to the On… callbacks only when no
 * tool takes them.
 */
#include "uChart.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPrinter>

#include <algorithm>
#include <cmath>

namespace {

// Custom axes on the side of a visible main axis count their position from the plot's edge as if
// the main axis' labels took this many pixels. When its labels need more (or less), the plot moves
// and the custom axes keep their place in the margin, next to the main axis' labels.
constexpr int cMainAxisRoom = 45;
// The gap between a tick's end and its label.
constexpr int cLabelGap = 3;
// The horizontal gap in pixels between neighbouring legend items in a row.
constexpr int cLegendSpacing = 12;

// The pen of a grid: solid or styled lines, or one-pixel dots.
QPen GridPen(const TAxisGrid& aGrid) {
    QPen pen = ChartPen(aGrid.Color, 1, aGrid.Style);
    // Dash pattern of one unit drawn and SmallSpace units left out, in pen widths (here pixels). A
    // SmallSpace of zero or less still leaves a one-pixel gap.
    if (aGrid.SmallDots)
        pen.setDashPattern({1.0, qreal(std::max(aGrid.SmallSpace, 1))});
    return pen;
}

// The values of the minor ticks: MinorTickCount between each two labels, and before the first and
// after the last label as far as the axis reaches.
std::vector<double> MinorValues(const TChartAxis& aAxis) {
    std::vector<double> values;
    const std::vector<double>& labels = aAxis.LabelValues();
    if (aAxis.MinorTickCount <= 0 || labels.empty())
        return values;
    const double step = aAxis.LabelStep();
    // Example: labels 0, 10, 20 with step 10 and MinorTickCount 1 give minor 5. The bases are −10,
    // 0 and 10, plus 20 for the extra pass after the last label. That yields −5, 5, 15 and 25, and
    // on an axis from 0 to 22 only 5 and 15 are kept.
    const double minor = step / (aAxis.MinorTickCount + 1);
    // The bounds are ordered so an axis whose minimum exceeds its maximum still keeps its minor
    // values.
    const double lo = std::min(aAxis.Minimum(), aAxis.Maximum());
    const double hi = std::max(aAxis.Minimum(), aAxis.Maximum());
    for (size_t i = 0; i <= labels.size(); ++i) {
        const double base = i < labels.size() ? labels[i] - step : labels.back();
        for (int k = 1; k <= aAxis.MinorTickCount; ++k)
            if (const double v = base + k * minor; v >= lo && v <= hi)
                values.push_back(v);
    }
    return values;
}

// Text centred on aCentre, turned by aAngle degrees (−90: read from bottom to top).
void DrawTurnedText(QPainter& aPainter, const QPointF& aCentre, double aAngle, const QString& aText) {
    aPainter.save();
    aPainter.translate(aCentre);
    aPainter.rotate(aAngle);
    const QFontMetrics fm = aPainter.fontMetrics();
    const int w = fm.horizontalAdvance(aText);
    // The box is one pixel wider on each side so the text is not clipped by rounding. It is
    // centred on the origin, so the rotation turns the text about aCentre.
    aPainter.drawText(QRect(-w / 2 - 1, -fm.height() / 2, w + 2, fm.height()), Qt::AlignCenter, aText);
    aPainter.restore();
}

} // namespace

TChart::TChart(QWidget* aParent) : QWidget(aParent) {
    PanelColor = palette().color(QPalette::Button);
    // Tracking delivers mouse moves without a pressed button, so tools can react to hovering.
    setMouseTracking(true);
    // The paint event covers the whole widget with the cached pixmap, so Qt need not clear it
    // first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    FRight.Visible = false;
    FTop.Visible = false;
}

TChart::~TChart() = default;

QFont TChart::ChartFont() const {
    QFont font;
    font.setFamilies({"Tahoma", "DejaVu Sans", "WenQuanYi Micro Hei"});
    // A pixel size, not a point size, so layout measurements match across screens and the print
    // scaling in PrintTo.
    font.setPixelSize(11);
    return font;
}

// ---- contents ----

TChartAxis* TChart::AddCustomAxis() {
    FCustomAxes.push_back(std::make_unique<TChartAxis>(false, false));
    Invalidate();
    return FCustomAxes.back().get();
}

void TChart::RemoveAllCustomAxes() {
    // Series that use a custom axis are detached from it before the axes are freed, so none keeps
    // a pointer to a freed axis.
    for (auto& series : FSeries)
        for (const auto& axis : FCustomAxes)
            if (series->FVertAxis == axis.get())
                series->FVertAxis = nullptr;
    FCustomAxes.clear();
    Invalidate();
}

TChartSeries* TChart::AddSeries(std::unique_ptr<TChartSeries> aSeries) {
    // The chart takes ownership and gives the series its back pointer.
    aSeries->FChart = this;
    FSeries.push_back(std::move(aSeries));
    Invalidate();
    Q_EMIT SeriesListChanged();
    return FSeries.back().get();
}

void TChart::RemoveAllSeries() {
    FSeries.clear();
    Invalidate();
    Q_EMIT SeriesListChanged();
}

int TChart::IndexOfSeries(const TChartSeries* aSeries) const {
    for (size_t i = 0; i < FSeries.size(); ++i)
        if (FSeries[i].get() == aSeries)
            return int(i);
    // −1 when the series is not in this chart, which is also what SeriesActiveChanged then
    // carries.
    return -1;
}

TChartTool* TChart::AddTool(std::unique_ptr<TChartTool> aTool) {
    aTool->FChart = this;
    FTools.push_back(std::move(aTool));
    Invalidate();
    return FTools.back().get();
}

void TChart::NotifyActiveChanged(TChartSeries* aSeries) {
    Invalidate();
    Q_EMIT SeriesActiveChanged(IndexOfSeries(aSeries));
}

void TChart::Invalidate() {
    // The flag makes the next paint redraw the cached pixmap instead of reusing it.
    FDirty = true;
    update();
}

// ---- layout ----

std::vector<TChartAxis*> TChart::VisibleVertAxes() {
    std::vector<TChartAxis*> axes;
    for (TChartAxis* axis : {&FLeft, &FRight})
        if (axis->Visible)
            axes.push_back(axis);
    for (const auto& axis : FCustomAxes)
        if (axis->Visible)
            axes.push_back(axis.get());
    return axes;
}

void TChart::AutoScaleAxes() {
    const auto scale = [this](TChartAxis& aAxis, bool aHorizontal) {
        if (!aAxis.Automatic)
            return;
        bool any = false;
        double lo = 0, hi = 0;
        for (const auto& series : FSeries) {
            if (!series->Active())
                continue;
            const TChartAxis* own = aHorizontal ? series->HorizAxis() : series->VertAxis();
            double a, b;
            // Only active series bound to this very axis and reporting a range take part.
            if (own != &aAxis || !(aHorizontal ? series->XRange(a, b) : series->YRange(a, b)))
                continue;
            lo = any ? std::min(lo, a) : a;
            hi = any ? std::max(hi, b) : b;
            any = true;
        }
        // Example: ranges [0, 5] and [−2, 3] give SetMinMax(−2, 5). An axis with no such series
        // keeps its previous range.
        if (any)
            aAxis.SetMinMax(lo, hi);
    };
    scale(FBottom, true);
    scale(FTop, true);
    scale(FLeft, false);
    scale(FRight, false);
    for (const auto& axis : FCustomAxes)
        scale(*axis, false);
}

int TChart::AxisRoom(const TChartAxis& aAxis) const {
    if (!aAxis.Visible)
        return 0;
    const QFontMetrics fm(ChartFont());
    const int ticks = aAxis.TicksVisible ? std::max(aAxis.TickLength, aAxis.MinorTickLength) : 0;
    // Example: TickLength 4, MinorTickLength 2, label room 30 and a title at font height 13 give 4
    // + 3 + 30 + 13 + 3 = 53 pixels.
    int room = ticks + cLabelGap + aAxis.LabelRoom(fm);
    if (!aAxis.Title.isEmpty())
        room += fm.height() + cLabelGap;
    return room;
}

std::vector<TChart::TLegendItem> TChart::LegendItems(int aLeft, int aTop, int aWidth, int& aHeight) const {
    const QFontMetrics fm(ChartFont());
    const int rowHeight = std::max(fm.height(), 13) + 4;
    std::vector<TLegendItem> items;
    std::vector<int> widths;
    for (size_t i = 0; i < FSeries.size(); ++i) {
        if (!FSeries[i]->Active())
            continue;
        items.push_back({int(i), {}});
        widths.push_back(Legend.SymbolWidth + 6 + fm.horizontalAdvance(FSeries[i]->Title));
    }
    // Rows as full as the width allows, each row centred.
    int row = 0;
    size_t first = 0;
    while (first < items.size()) {
        size_t last = first;
        int used = widths[first];
        // Items are added greedily while the row still fits 8 pixels inside aWidth. A single item
        // wider than that still gets a row of its own, so the loop always advances.
        while (last + 1 < items.size() && used + cLegendSpacing + widths[last + 1] <= aWidth - 8) {
            used += cLegendSpacing + widths[last + 1];
            ++last;
        }
        // Example: width 300 with items 100, 100 and 100 wide puts the first two in a row (212 ≤
        // 292) starting 44 pixels in, and the third in a second row.
        int x = aLeft + (aWidth - used) / 2;
        for (size_t k = first; k <= last; ++k) {
            items[k].Box = QRect(x, aTop + 4 + row * rowHeight, widths[k], rowHeight);
            x += widths[k] + cLegendSpacing;
        }
        ++row;
        first = last + 1;
    }
    // Four pixels of padding above and below the rows; no active series means no legend at all.
    aHeight = items.empty() ? 0 : row * rowHeight + 8;
    return items;
}

void TChart::Layout(const QRect& aRect) {
    const QFontMetrics fm(ChartFont());
    QRect inner = aRect.adjusted(MarginLeft, MarginTop, -MarginRight, -MarginBottom);
    FTitleRect = QRect();
    if (Title.Visible && !Title.Text.isEmpty()) {
        QFont font = ChartFont();
        font.setPixelSize(14);
        font.setBold(true);
        // One line of the 14-pixel bold font per title line, plus 4 pixels; DrawTitle uses the
        // same font.
        const int h = int(Title.Text.size()) * QFontMetrics(font).height() + 4;
        FTitleRect = QRect(inner.left(), inner.top(), inner.width(), h);
        inner.setTop(inner.top() + h + 4);
    }
    FLegendRect = QRect();
    if (Legend.Visible) {
        int h = 0;
        // Called with top 0 only to learn the height; the boxes are worked out again when drawing.
        LegendItems(inner.left(), 0, inner.width(), h);
        if (h > 0) {
            FLegendRect = QRect(inner.left(), inner.bottom() - h + 1, inner.width(), h);
            // The legend takes the bottom of the area, with 6 more pixels between it and the axes.
            inner.setBottom(inner.bottom() - h - 6);
        }
    }
    AutoScaleAxes();
    // The rooms of the axes depend on their labels, and the labels on the plot's size: two rounds
    // settle them.
    int left = 0, right = 0, top = 0, bottom = 0;
    // The first round starts with zero rooms. Each later round places the axes in the plot that
    // the previous rooms left, recomputes their labels and then their rooms.
    for (int round = 0; round < 3; ++round) {
        QRect plot = inner.adjusted(left, top, -right, -bottom);
        // The plot never shrinks below 10 by 10 pixels, so axes can be placed and labelled even in
        // a tiny widget.
        if (plot.width() < 10)
            plot.setWidth(10);
        if (plot.height() < 10)
            plot.setHeight(10);
        FPlot = plot;
        FBottom.Place(plot.left(), plot.right(), plot.bottom());
        FTop.Place(plot.left(), plot.right(), plot.top());
        FLeft.Place(plot.top(), plot.bottom(), plot.left());
        FRight.Place(plot.top(), plot.bottom(), plot.right());
        for (TChartAxis* axis : {&FBottom, &FTop, &FLeft, &FRight})
            axis->CalcLabels(fm);
        left = AxisRoom(FLeft);
        right = AxisRoom(FRight);
        top = AxisRoom(FTop);
        bottom = AxisRoom(FBottom);
    }
    FLeftRoom = left;
    FRightRoom = right;
    for (const auto& axis : FCustomAxes) {
        int x;
        if (axis->OtherSide())
            x = (FRight.Visible ? FPlot.right() + FRightRoom - cMainAxisRoom : FPlot.right()) -
                axis->PositionPx;
        else
            x = (FLeft.Visible ? FPlot.left() - FLeftRoom + cMainAxisRoom : FPlot.left()) + axis->PositionPx;
        axis->Place(FPlot.top(), FPlot.bottom(), x);
        axis->CalcLabels(fm);
    }
    // The series are placed last, after every axis they may refer to has its final position.
    for (const auto& series : FSeries)
        series->PlaceAxes(FPlot);
}

void TChart::UpdateLayout() {
    Layout(rect());
}

// ---- drawing ----

void TChart::Draw(QPainter& aPainter, const QRect& aRect, bool aScreen) {
    aPainter.save();
    Layout(aRect);
    aPainter.setRenderHint(QPainter::Antialiasing, false);
    aPainter.setRenderHint(QPainter::TextAntialiasing, true);
    aPainter.setFont(ChartFont());
    const bool onPaper = aPainter.device() != nullptr && aPainter.device()->devType() == QInternal::Printer;
    // On a printer the panel colour is filled only when PrintPanelBackground asks for it.
    if (!onPaper || PrintPanelBackground)
        aPainter.fillRect(aRect, PanelColor);
    DrawTitle(aPainter);
    DrawLegend(aPainter);
    if (OnBeforeDrawAxes)
        OnBeforeDrawAxes(aPainter);
    std::vector<TChartAxis*> axes = {&FBottom, &FTop};
    for (TChartAxis* axis : VisibleVertAxes())
        axes.push_back(axis);
    for (TChartAxis* axis : axes)
        if (axis->Visible)
            DrawGrid(aPainter, *axis);
    for (const auto& tool : FTools)
        if (tool->Active)
            tool->ChartEvent(ctpBeforeSeries, aPainter);
    aPainter.save();
    // The clip grows one pixel right and down so series can reach the frame line at FPlot's right
    // and bottom edges.
    aPainter.setClipRect(FPlot.adjusted(0, 0, 1, 1));
    for (const auto& series : FSeries)
        if (series->Active())
            series->Draw(aPainter, FPlot);
    aPainter.restore();
    aPainter.setPen(ChartPen(QColor(128, 128, 128)));
    aPainter.setBrush(Qt::NoBrush);
    aPainter.drawRect(FPlot);
    // Axes are drawn after the series and the frame, so ticks and labels stay on top.
    for (TChartAxis* axis : axes)
        if (axis->Visible)
            DrawAxis(aPainter, *axis);
    for (const auto& tool : FTools)
        if (tool->Active && !(aScreen && tool->Overlay()))
            tool->ChartEvent(ctpAfterDraw, aPainter);
    aPainter.restore();
}

void TChart::DrawGrid(QPainter& aPainter, TChartAxis& aAxis) {
    const std::vector<double>& labels = aAxis.LabelValues();
    const auto line = [&](double aValue) {
        const int p = aAxis.CalcPos(aValue);
        if (aAxis.Horizontal()) {
            // Grid lines are kept strictly inside the plot and inset by a pixel, so they never
            // cover the frame.
            if (p > FPlot.left() && p < FPlot.right())
                aPainter.drawLine(p, FPlot.top() + 1, p, FPlot.bottom() - 1);
        } else if (p > FPlot.top() && p < FPlot.bottom()) {
            aPainter.drawLine(FPlot.left() + 1, p, FPlot.right() - 1, p);
        }
    };
    if (aAxis.MinorGrid.Visible) {
        aPainter.setPen(GridPen(aAxis.MinorGrid));
        for (double v : MinorValues(aAxis))
            line(v);
    }
    if (aAxis.Grid.Visible) {
        aPainter.setPen(GridPen(aAxis.Grid));
        const int every = std::max(aAxis.Grid.DrawEvery, 1);
        // Example: DrawEvery 2 draws grid lines at labels 0, 2, 4 and so on; values below 1 count
        // as 1.
        for (size_t i = 0; i < labels.size(); i += size_t(every))
            line(labels[i]);
    }
}

void TChart::DrawAxis(QPainter& aPainter, TChartAxis& aAxis) {
    const QFontMetrics fm = aPainter.fontMetrics();
    const int pos = aAxis.LinePos();
    // Outward: left or up for the left and top sides, right or down for the others.
    const bool vertical = !aAxis.Horizontal();
    // Outward is −1 for a vertical axis on the left side and for a horizontal axis on the other
    // (top) side, and +1 otherwise.
    const int out = (vertical ? !aAxis.OtherSide() : aAxis.OtherSide()) ? -1 : 1;
    aPainter.setPen(ChartPen(aAxis.AxisColor));
    if (vertical)
        aPainter.drawLine(pos, aAxis.IStartPos(), pos, aAxis.IEndPos());
    else
        aPainter.drawLine(aAxis.IStartPos(), pos, aAxis.IEndPos(), pos);

    const std::vector<double>& labels = aAxis.LabelValues();
    const auto tick = [&](double aValue, int aLength) {
        const int p = aAxis.CalcPos(aValue);
        if (vertical)
            aPainter.drawLine(pos, p, pos + out * aLength, p);
        else
            aPainter.drawLine(p, pos, p, pos + out * aLength);
    };
    if (aAxis.TicksVisible) {
        aPainter.setPen(ChartPen(aAxis.TickColor));
        for (double v : labels)
            tick(v, aAxis.TickLength);
        if (aAxis.MinorTickLength > 0)
            for (double v : MinorValues(aAxis))
                tick(v, aAxis.MinorTickLength);
    }
    const int ticks = aAxis.TicksVisible ? std::max(aAxis.TickLength, aAxis.MinorTickLength) : 0;
    int labelRoom = 0;
    if (aAxis.LabelsVisible) {
        aPainter.setPen(aAxis.LabelColor);
        labelRoom = aAxis.LabelRoom(fm);
        for (double v : labels) {
            const QStringList lines = aAxis.LabelLines(v);
            const int p = aAxis.CalcPos(v);
            const int h = int(lines.size()) * fm.height();
            if (vertical) {
                const int edge = pos + out * (ticks + cLabelGap);
                int top = p - h / 2;
                for (const QString& line : lines) {
                    const int w = fm.horizontalAdvance(line);
                    // On the left, labels end at the edge and grow leftward; on the right, they
                    // start at the edge. Multi-line labels are centred vertically on their tick.
                    const int x = out < 0 ? edge - w : edge;
                    aPainter.drawText(QRect(x, top, w + 1, fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                                      line);
                    top += fm.height();
                }
            } else {
                // Below the axis the block starts one pixel past the ticks; above it, the block
                // ends there.
                int top = out > 0 ? pos + ticks + 1 : pos - ticks - 1 - h;
                for (const QString& line : lines) {
                    const int w = fm.horizontalAdvance(line);
                    aPainter.drawText(QRect(p - w / 2, top, w + 1, fm.height()), Qt::AlignCenter, line);
                    top += fm.height();
                }
            }
        }
    }
    if (!aAxis.Title.isEmpty()) {
        aPainter.setPen(aAxis.LabelColor);
        // Example: ticks 4, label room 30 and font height 13 put the title centre 4 + 3 + 30 + 3 +
        // 6 = 46 pixels out. Hidden labels take no room, so the title moves closer.
        const int away = ticks + cLabelGap + labelRoom + cLabelGap + fm.height() / 2;
        const double mid = (aAxis.IStartPos() + aAxis.IEndPos()) / 2.0;
        if (vertical)
            DrawTurnedText(aPainter, QPointF(pos + out * away, mid), out < 0 ? -90 : 90, aAxis.Title);
        else
            DrawTurnedText(aPainter, QPointF(mid, pos + out * away), 0, aAxis.Title);
    }
}

void TChart::DrawTitle(QPainter& aPainter) {
    if (FTitleRect.isNull())
        return;
    aPainter.save();
    QFont font = ChartFont();
    font.setPixelSize(14);
    font.setBold(true);
    aPainter.setFont(font);
    aPainter.setPen(Title.Color);
    aPainter.drawText(FTitleRect, Qt::AlignHCenter | Qt::AlignTop, Title.Text.join('\n'));
    aPainter.restore();
}

void TChart::DrawLegend(QPainter& aPainter) {
    if (FLegendRect.isNull())
        return;
    int h = 0;
    const std::vector<TLegendItem> items =
        LegendItems(FLegendRect.left(), FLegendRect.top(), FLegendRect.width(), h);
    int left = FLegendRect.right(), right = FLegendRect.left();
    for (const TLegendItem& item : items) {
        left = std::min(left, item.Box.left());
        right = std::max(right, item.Box.right());
    }
    // The frame spans the items' extent plus 6 pixels on each side. The extra pixel in the width
    // allows for QRect's inclusive right edge.
    const QRect frame(left - 6, FLegendRect.top(), right - left + 13, h);
    aPainter.fillRect(frame, QColor(255, 255, 255));
    aPainter.setPen(ChartPen(QColor(128, 128, 128)));
    aPainter.drawRect(frame);
    const QFontMetrics fm = aPainter.fontMetrics();
    for (const TLegendItem& item : items) {
        const TChartSeries& series = *FSeries[size_t(item.Series)];
        const QRect symbol(item.Box.left(), item.Box.center().y() - fm.height() / 2, Legend.SymbolWidth,
                           fm.height());
        if (OnDrawLegendSymbol) {
            OnDrawLegendSymbol(aPainter, item.Series, symbol);
        } else {
            // Without a callback, the symbol is a 2-pixel line in the series colour across
            // SymbolWidth.
            aPainter.setPen(ChartPen(series.Color, 2));
            aPainter.drawLine(symbol.left(), symbol.center().y(), symbol.right(), symbol.center().y());
        }
        aPainter.setPen(Legend.ColorFromSeries ? series.Color : QColor(0, 0, 0));
        const QRect text = item.Box.adjusted(Legend.SymbolWidth + 6, 0, 0, 0);
        aPainter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, series.Title);
    }
}

void TChart::paintEvent(QPaintEvent*) {
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    bool drawn = false;
    if (FDirty || FPicture.size() != pixels) {
        // The pixmap is in device pixels with the ratio set, so Draw works in widget coordinates
        // and stays sharp on high-density screens.
        FPicture = QPixmap(pixels);
        FPicture.setDevicePixelRatio(ratio);
        QPainter picture(&FPicture);
        Draw(picture, rect(), true);
        FDirty = false;
        drawn = true;
    }
    QPainter painter(this);
    painter.drawPixmap(0, 0, FPicture);
    // Overlay tools paint straight onto the widget each time, so they change without the chart
    // being redrawn.
    for (const auto& tool : FTools)
        if (tool->Active && tool->Overlay())
            tool->ChartEvent(ctpAfterDraw, painter);
    // OnAfterDraw runs only when the cached picture was actually redrawn.
    if (drawn && OnAfterDraw)
        OnAfterDraw();
}

void TChart::resizeEvent(QResizeEvent* aEvent) {
    QWidget::resizeEvent(aEvent);
    // The plot and axis positions follow the new size at once, not only at the next paint.
    Layout(rect());
    FDirty = true;
}

QImage TChart::ToImage() {
    QImage image(size(), QImage::Format_RGB32);
    QPainter painter(&image);
    Draw(painter, image.rect());
    painter.end();
    // Draw laid the chart out for the image; this restores the layout for the widget.
    UpdateLayout();
    return image;
}

void TChart::CopyToClipboard() {
    QApplication::clipboard()->setImage(ToImage());
}

bool TChart::PrintTo(QPrinter& aPrinter) {
    QPainter painter;
    if (!painter.begin(&aPrinter))
        return false;
    // The chart is laid out in screen-sized units and scaled onto the page, so fonts and lines keep
    // their proportions at any printer resolution.
    const QRect page = painter.viewport();
    // Example: at 600 dpi the scale is 6.25, so a 4960-pixel page is laid out as 793 units and a
    // PrintMargin of 5 leaves 39 units each side. A resolution of zero or less falls back to a
    // scale of 1.
    const double scale = aPrinter.resolution() > 0 ? aPrinter.resolution() / 96.0 : 1.0;
    const int w = int(page.width() / scale), h = int(page.height() / scale);
    const int mx = w * PrintMargin / 100, my = h * PrintMargin / 100;
    painter.scale(scale, scale);
    Draw(painter, QRect(mx, my, w - 2 * mx, h - 2 * my));
    painter.end();
    // The layout goes back to the widget's own rectangle after printing.
    UpdateLayout();
    return true;
}

// ---- mouse ----

bool TChart::ToolsTakeMouse(TChartMouseAction aAction, Qt::MouseButton aButton, const QPoint& aPos) {
    bool taken = false;
    for (const auto& tool : FTools)
        if (tool->Active && tool->ChartMouseEvent(aAction, aButton, aPos.x(), aPos.y()))
            taken = true;
    return taken;
}

void TChart::mousePressEvent(QMouseEvent* aEvent) {
    const QPoint pos = aEvent->position().toPoint();
    if (!ToolsTakeMouse(cmaDown, aEvent->button(), pos) && OnMouseDown)
        OnMouseDown(aEvent->button(), pos.x(), pos.y());
}

void TChart::mouseMoveEvent(QMouseEvent* aEvent) {
    const QPoint pos = aEvent->position().toPoint();
    unsetCursor(); // a tool under the mouse sets its own pointer again
    if (!ToolsTakeMouse(cmaMove, Qt::NoButton, pos) && OnMouseMove)
        OnMouseMove(aEvent->buttons(), pos.x(), pos.y());
}

void TChart::mouseReleaseEvent(QMouseEvent* aEvent) {
    const QPoint pos = aEvent->position().toPoint();
    if (!ToolsTakeMouse(cmaUp, aEvent->button(), pos) && OnMouseUp)
        OnMouseUp(aEvent->button(), pos.x(), pos.y());
}
