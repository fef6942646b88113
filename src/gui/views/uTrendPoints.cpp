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
        // A break sample has exactly the value of the break code (the file converts it like any
        // code); a value merely near it is a sample like any other.
        FLastY[size_t(i)] = Drawn(i, y);
        curve.AddXY(aX, FLastY[size_t(i)]);
        FLastX[size_t(i)] = aX;
    }
}

void TTrendPoints::StepIn(int aLen, double aX, const double* aYs) {
    const int n = std::min(aLen, int(FCurves.size()));
    for (int i = 0; i < n; ++i) {
        const double dx = std::fabs(FLastX[size_t(i)] - aX);
        const double dy = std::fabs(FLastY[size_t(i)] - aYs[i]);
        if (dy > 3 * TolY || dx > 3 * TolX)
            FCurves[size_t(i)]->AddXY(aX, FLastY[size_t(i)]);
    }
}

void TTrendPoints::AddRow(int aLen, double aX, const double* aYs) {
    const int n = std::min(aLen, int(FCurves.size()));
    for (int i = 0; i < n; ++i) {
        FLastY[size_t(i)] = Drawn(i, aYs[i]);
        FLastX[size_t(i)] = aX;
        FCurves[size_t(i)]->AddXY(aX, FLastY[size_t(i)]);
    }
}

void TTrendPoints::AddColumn(int aLen, double aX0, const double* aFirst, const double* aMin,
                             const double* aMax, double aX1, const double* aLast) {
    const int n = std::min(aLen, int(FCurves.size()));
    for (int i = 0; i < n; ++i) {
        TLineSeries& curve = *FCurves[size_t(i)];
        curve.AddXY(aX0, Drawn(i, aFirst[i]));
        curve.AddXY(aX0, aMin[i]);
        curve.AddXY(aX0, aMax[i]);
        FLastY[size_t(i)] = Drawn(i, aLast[i]);
        FLastX[size_t(i)] = aX1;
        curve.AddXY(aX1, FLastY[size_t(i)]);
        curve.AddXY(aX1, FLastY[size_t(i)]);
    }
}
