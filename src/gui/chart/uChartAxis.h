// TChartAxis: one axis of a chart. A value axis or a date-time axis (values are then milliseconds
// of TDateTime), horizontal or vertical, with its labels, ticks, grid and minor grid.
//
// The chart places every axis when it lays itself out for a paint (on the screen, into a bitmap
// or onto a page); the conversions between values and pixels use the placement of the last
// layout. A custom vertical axis stands beside the plot at PositionPx pixels from the plot's edge
// (negative: outside the plot).
#pragma once

#include "uChartTypes.h"

#include <QColor>
#include <QFont>
#include <QString>

#include <vector>

class QFontMetrics;

struct TAxisGrid {
    bool Visible = true;
    QColor Color = QColor(128, 128, 128);
    TPenStyle Style = psSolid;
    bool SmallDots = false; // one-pixel dots SmallSpace pixels apart instead of Style
    int SmallSpace = 1;
    int DrawEvery = 1; // a grid line at every n-th label (the major grid only)
};

class TChartAxis {
public:
    TChartAxis(bool aHorizontal, bool aOtherSide);

    bool Horizontal() const { return FHorizontal; }
    bool OtherSide() const { return FOtherSide; } // right or top instead of left or bottom
    void SetOtherSide(bool aValue) { FOtherSide = aValue; }

    // The range. With Automatic the chart sets it from its series' points at each layout.
    double Minimum() const { return FMin; }
    double Maximum() const { return FMax; }
    void SetMinMax(double aMin, double aMax);
    bool Automatic = false;

    bool Visible = true;
    bool Inverted = false;
    double Increment = 0; // the label step; 0 = chosen from the room the labels need
    QString Title;
    int PositionPx = 0; // custom vertical axes only

    // Labels. A date-time axis formats its labels with DateTimeFormat (see FormatDateTimeText).
    bool DateTime = false;
    QString DateTimeFormat = "hh:mm:ss";
    bool LabelsVisible = true;
    bool LabelsMultiLine = false; // blanks in a label start new lines
    // A date-time axis whose range spans more than a day, labelled without a date, adds the date
    // in DayFormat as a line of its own under the first label and under each label of a new day.
    bool DateOnDayChange = false;
    QString DayFormat = "yyyy-mm-dd";
    int LabelsSeparation = 10; // the least gap between labels, percent of a label's size

    TAxisGrid Grid;
    TAxisGrid MinorGrid{false};
    int MinorTickCount = 3;
    int MinorTickLength = 2;
    int TickLength = 4;
    bool TicksVisible = true;
    QColor TickColor = QColor(0, 0, 0);
    QColor AxisColor = QColor(0, 0, 0);
    QColor LabelColor = QColor(0, 0, 0);

    // Conversions through the placement of the last layout. CalcPosValue answers the exact pixel
    // (fractional); CalcPos rounds it.
    double CalcPosValue(double aValue) const;
    int CalcPos(double aValue) const;
    double CalcPosPoint(double aPixel) const;
    // The first and last pixel along the axis (left and right, or top and bottom).
    int IStartPos() const { return FStart; }
    int IEndPos() const { return FEnd; }
    // The pixel across the axis where its line lies (x of a vertical axis, y of a horizontal one).
    int LinePos() const { return FLinePos; }

    // The label text of aValue, with the decimals of the current label step.
    QString LabelText(double aValue) const;
    // The label values of the last layout, in ascending order.
    const std::vector<double>& LabelValues() const { return FLabels; }
    double LabelStep() const { return FStep; }

    // Layout, done by the chart: the axis runs from aStart to aEnd with its line at aLinePos.
    // CalcLabels chooses the label step so that labels keep LabelsSeparation apart.
    void Place(int aStart, int aEnd, int aLinePos);
    void CalcLabels(const QFontMetrics& aMetrics);
    // The lines of one label (one line unless LabelsMultiLine).
    QStringList LabelLines(double aValue) const;
    // The room the labels take across the axis (width for a vertical axis, height for a
    // horizontal one), without ticks and title.
    int LabelRoom(const QFontMetrics& aMetrics) const;

private:
    double AutoStep(double aLeastStep) const;
    // DateOnDayChange applies to the current range and format.
    bool DatesOnDayChange() const;
    // aValue is the first label or opens a new day; a value that is no label (the sizing of the
    // labels) is taken as one that does.
    bool OpensDay(double aValue) const;

    bool FHorizontal;
    bool FOtherSide;
    double FMin = 0, FMax = 100;
    int FStart = 0, FEnd = 100, FLinePos = 0;
    double FStep = 10;
    int FDecimals = 0;
    std::vector<double> FLabels;
};
