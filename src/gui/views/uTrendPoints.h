// TTrendPoints: the point decimation of the trend view. Rows arrive one by one (a load walks the
// visible window, a recording adds its newest row); each channel's curve gets a new point only
// when the sample leaves the pixel of the last point plotted for it, so a curve never holds much
// more than one point per pixel column and value pixel whatever the number of rows.
//
// The tolerances are the time span and the value span of one pixel. A jump of more than three
// pixels is drawn as a level line followed by a vertical step. Break samples (the break code of
// the file) are drawn at the level of the channel's raw code 0.
#pragma once

#include <cstddef>
#include <vector>

class TLineSeries;

class TTrendPoints {
public:
    // The curves in channel order with each channel's break value and raw-zero level, both in the
    // unit the curve is drawn in. The last points start at 0 (time and value) for every curve.
    void Reset(std::vector<TLineSeries*> aCurves, std::vector<double> aBreakY, std::vector<double> aZeroY);

    double TolX = 1; // the time of one pixel (milliseconds)
    double TolY = 1; // the value of one pixel

    // One row: aLen values at time aX (milliseconds of TDateTime) in the curves' units.
    void AddRowPoints(int aRow, int aLen, double aX, const double* aYs);

    double LastX(int aIdx) const { return FLastX[size_t(aIdx)]; }
    double LastY(int aIdx) const { return FLastY[size_t(aIdx)]; }

private:
    std::vector<TLineSeries*> FCurves;
    std::vector<double> FLastX, FLastY, FBreakY, FZeroY;
};
