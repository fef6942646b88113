// TTrendPoints: the point decimation of the trend view. Rows arrive one by one (a load walks the
// visible window, a recording adds its newest row); each channel's curve gets a new point only
// when the sample leaves the pixel of the last point plotted for it, so a curve never holds much
// more than one point per pixel column and value pixel whatever the number of rows.
//
// The tolerances are the time span and the value span of one pixel. A jump of more than three
// pixels is drawn as a level line followed by a vertical step. Break samples (the break code of
// the file) are drawn at the level of the channel's raw code 0.
//
// A load of many rows per pixel column gives each column as AddColumn (its first row, its extremes
// and its last row), which the chart draws exactly as it draws every row of the column; a load
// starts with the step of the first row from the last point plotted (StepIn), as AddRowPoints
// would begin it.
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

    // The first row of a load: the level point of a jump of more than three pixels from the last
    // point plotted, nothing else (the row itself follows through AddRow or AddColumn).
    void StepIn(int aLen, double aX, const double* aYs);
    // One row as it is, whatever its distance to the last point.
    void AddRow(int aLen, double aX, const double* aYs);
    // A pixel column of many rows: the first row at aX0, the least and the greatest value of its
    // rows (aMin, aMax, breaks counted at raw zero already) at aX0 too, and the last row at aX1,
    // twice, so that the chart reduces the column to its entry, extremes and exit as it reduces a
    // column of every row (TLineSeries::Draw).
    void AddColumn(int aLen, double aX0, const double* aFirst, const double* aMin, const double* aMax,
                   double aX1, const double* aLast);

    double LastX(int aIdx) const { return FLastX[size_t(aIdx)]; }
    double LastY(int aIdx) const { return FLastY[size_t(aIdx)]; }

private:
    // aY as it is drawn: a break on raw zero.
    double Drawn(int aIdx, double aY) const {
        return aY == FBreakY[size_t(aIdx)] ? FZeroY[size_t(aIdx)] : aY;
    }

    std::vector<TLineSeries*> FCurves;
    std::vector<double> FLastX, FLastY, FBreakY, FZeroY;
};
