#include "uTrendPoints.h"

#include "uChartSeries.h"

#include <algorithm>
#include <cmath>

void TTrendPoints::Reset(std::vector<TLineSeries*> aCurves, std::vector<double> aBreakY,
                         std::vector<double> aZeroY) {
    FCurves = std::move(aCurves);
    const size_t n = FCurves.size();
    // One more than the curves, as the row buffers of the view have always been sized.
    FLastX.assign(n + 1, 0.0);
    FLastY.assign(n + 1, 0.0);
    FBreakY = std::move(aBreakY);
    FZeroY = std::move(aZeroY);
    FBreakY.resize(n, 0.0);
    FZeroY.resize(n, 0.0);
}

void TTrendPoints::AddRowPoints(int, int aLen, double aX, const double* aYs) {
    const int n = std::min(aLen, int(FCurves.size()));
    for (int i = 0; i < n; ++i) {
        const double y = aYs[i];
        const double dx = std::fabs(FLastX[size_t(i)] - aX);
        const double dy = std::fabs(FLastY[size_t(i)] - y);
        // Still on the pixel of the last point: nothing to draw.
        if (dy < TolY && dx < TolX)
            continue;
        TLineSeries& curve = *FCurves[size_t(i)];
        if (dy > 3 * TolY || dx > 3 * TolX)
            curve.AddXY(aX, FLastY[size_t(i)]);
        if (std::fabs(y - FBreakY[size_t(i)]) < 0.00001)
            FLastY[size_t(i)] = FZeroY[size_t(i)];
        else
            FLastY[size_t(i)] = y;
        curve.AddXY(aX, FLastY[size_t(i)]);
        FLastX[size_t(i)] = aX;
    }
}
