#include "uChartSeries.h"

#include "uChart.h"
#include "uChartTypes.h"

#include <QPainter>
#include <QPointF>

#include <algorithm>
#include <cmath>

void TChartSeries::SetActive(bool aValue) {
    if (FActive == aValue)
        return;
    FActive = aValue;
    if (FChart != nullptr)
        FChart->NotifyActiveChanged(this);
}

TChartAxis* TChartSeries::HorizAxis() const {
    return FHorizAxis != nullptr || FChart == nullptr ? FHorizAxis : &FChart->BottomAxis();
}

TChartAxis* TChartSeries::VertAxis() const {
    return FVertAxis != nullptr || FChart == nullptr ? FVertAxis : &FChart->LeftAxis();
}

void TLineSeries::Clear() {
    FX.clear();
    FY.clear();
    FSortedX = true;
}

void TLineSeries::Reserve(size_t aCount) {
    FX.reserve(aCount);
    FY.reserve(aCount);
}

void TLineSeries::AddXY(double aX, double aY) {
    if (!FX.empty() && aX < FX.back())
        FSortedX = false;
    FX.push_back(aX);
    FY.push_back(aY);
}

bool TLineSeries::XRange(double& aMin, double& aMax) const {
    if (FX.empty())
        return false;
    const auto [lo, hi] = std::minmax_element(FX.begin(), FX.end());
    aMin = *lo;
    aMax = *hi;
    return true;
}

bool TLineSeries::YRange(double& aMin, double& aMax) const {
    if (FY.empty())
        return false;
    const auto [lo, hi] = std::minmax_element(FY.begin(), FY.end());
    aMin = *lo;
    aMax = *hi;
    return true;
}

namespace {

// The pixel of aValue on aAxis. Far-off values are pinned well outside the plot; the painter clips
// them.
double PinnedPixel(const TChartAxis& aAxis, double aValue) {
    return std::clamp(aAxis.CalcPosValue(aValue), -1.0e5, 1.0e5);
}

long long ColumnOfPixel(double aPixel) {
    return std::llround(std::floor(aPixel));
}

} // namespace

long long TLineSeries::ColumnOf(const TChartAxis& aAxis, double aX) {
    return ColumnOfPixel(PinnedPixel(aAxis, aX));
}

void TLineSeries::Draw(QPainter& aPainter, const QRect&) const {
    const TChartAxis* hAxis = HorizAxis();
    const TChartAxis* vAxis = VertAxis();
    if (FX.empty() || hAxis == nullptr || vAxis == nullptr)
        return;
    size_t first = 0, last = FX.size();
    if (FSortedX) {
        // Only the stretch inside the visible time window, with one point beyond each end so the
        // line runs into the plot's edges.
        const double lo = std::min(hAxis->Minimum(), hAxis->Maximum());
        const double hi = std::max(hAxis->Minimum(), hAxis->Maximum());
        first = size_t(std::lower_bound(FX.begin(), FX.end(), lo) - FX.begin());
        last = size_t(std::upper_bound(FX.begin(), FX.end(), hi) - FX.begin());
        first = first > 0 ? first - 1 : 0;
        last = std::min(last + 1, FX.size());
    }
    if (last <= first)
        return;
    // Points that share a pixel column are drawn as the column's entry, extremes and exit: the
    // same picture as every point, at a few points per column however many the curve holds.
    std::vector<QPointF> points;
    points.reserve(std::min<size_t>(last - first, 8192));
    QPointF column[4];
    int inColumn = 0;
    double colMin = 0, colMax = 0;
    QPointF colLast;
    long long colIndex = 0;
    const auto flush = [&] {
        if (inColumn <= 4) {
            points.insert(points.end(), column, column + std::min(inColumn, 4));
            return;
        }
        const QPointF entry = column[0];
        const double x = entry.x();
        // Towards the nearer extreme first, then across to the other one.
        if (std::fabs(entry.y() - colMin) <= std::fabs(entry.y() - colMax))
            points.insert(points.end(), {entry, QPointF(x, colMin), QPointF(x, colMax), colLast});
        else
            points.insert(points.end(), {entry, QPointF(x, colMax), QPointF(x, colMin), colLast});
    };
    for (size_t i = first; i < last; ++i) {
        const double x = PinnedPixel(*hAxis, FX[i]);
        const double y = PinnedPixel(*vAxis, FY[i]);
        const long long index = ColumnOfPixel(x);
        if (inColumn == 0 || index != colIndex) {
            if (inColumn > 0)
                flush();
            colIndex = index;
            inColumn = 0;
            colMin = colMax = y;
        }
        if (inColumn < 4)
            column[inColumn] = QPointF(x, y);
        ++inColumn;
        colMin = std::min(colMin, y);
        colMax = std::max(colMax, y);
        colLast = QPointF(x, y);
    }
    if (inColumn > 0)
        flush();
    const int width = std::max(PenWidth, 1);
    aPainter.setBrush(Qt::NoBrush);
    if (points.size() == 1) {
        aPainter.setPen(ChartPen(Color, width));
        aPainter.drawPoint(points.front());
        return;
    }
    if (width <= 3 && aPainter.transform().type() <= QTransform::TxTranslate) {
        // On screen and bitmaps a line of two or three pixels is the one-pixel line drawn over
        // itself shifted by whole pixels: the same look as the raster's wide pen, which costs
        // thirty times as much on a curve of thousands of points.
        aPainter.setPen(ChartPen(Color, 1));
        for (int dx = 0; dx < width; ++dx)
            for (int dy = 0; dy < width; ++dy) {
                aPainter.save();
                aPainter.translate(dx, dy);
                aPainter.drawPolyline(points.data(), int(points.size()));
                aPainter.restore();
            }
        return;
    }
    QPen pen = ChartPen(Color, width);
    pen.setJoinStyle(Qt::BevelJoin);
    aPainter.setPen(pen);
    aPainter.drawPolyline(points.data(), int(points.size()));
}
