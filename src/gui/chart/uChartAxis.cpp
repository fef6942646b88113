#include "uChartAxis.h"

#include "uChartFormat.h"

#include <QFontMetrics>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace {

// Steps of a date-time axis, in milliseconds: the round steps a reader expects on a time scale.
constexpr double cSec = 1000, cMin = 60 * cSec, cHour = 60 * cMin, cDay = 24 * cHour;
constexpr double cTimeSteps[] = {
    1,         2,         5,         10,        20,        50,        100,       200,        500,
    cSec,      2 * cSec,  5 * cSec,  10 * cSec, 15 * cSec, 30 * cSec, cMin,      2 * cMin,   5 * cMin,
    10 * cMin, 15 * cMin, 30 * cMin, cHour,     2 * cHour, 3 * cHour, 4 * cHour, 6 * cHour,  12 * cHour,
    cDay,      2 * cDay,  7 * cDay,  14 * cDay, 30 * cDay, 61 * cDay, 91 * cDay, 182 * cDay, 365 * cDay};

// More labels than this are never laid out, whatever the axis is given.
constexpr int cMaxLabels = 500;

// The smallest of 1, 2, 5 × 10^k that is at least aLeast.
double NiceStep(double aLeast) {
    const double base = std::pow(10.0, std::floor(std::log10(aLeast)));
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (m * base >= aLeast * (1 - 1e-9))
            return m * base;
    return 10 * base;
}

} // namespace

TChartAxis::TChartAxis(bool aHorizontal, bool aOtherSide)
    : FHorizontal(aHorizontal), FOtherSide(aOtherSide) {}

void TChartAxis::SetMinMax(double aMin, double aMax) {
    FMin = aMin;
    FMax = aMax;
}

double TChartAxis::CalcPosValue(double aValue) const {
    const double span = FMax - FMin;
    // An axis without extent puts every value in its middle rather than dividing by zero.
    const double frac = span != 0 ? (aValue - FMin) / span : 0.5;
    const double length = FEnd - FStart;
    const bool fromEnd = FHorizontal ? Inverted : !Inverted;
    return fromEnd ? FEnd - frac * length : FStart + frac * length;
}

int TChartAxis::CalcPos(double aValue) const {
    const double pos = CalcPosValue(aValue);
    // Far-off values are kept within what a painter can take.
    return int(std::lround(std::clamp(pos, -1.0e6, 1.0e6)));
}

double TChartAxis::CalcPosPoint(double aPixel) const {
    const double length = FEnd - FStart;
    if (length == 0)
        return FMin;
    const bool fromEnd = FHorizontal ? Inverted : !Inverted;
    const double frac = fromEnd ? (FEnd - aPixel) / length : (aPixel - FStart) / length;
    return FMin + frac * (FMax - FMin);
}

void TChartAxis::Place(int aStart, int aEnd, int aLinePos) {
    FStart = aStart;
    FEnd = aEnd;
    FLinePos = aLinePos;
}

QString TChartAxis::LabelText(double aValue) const {
    if (DateTime)
        return FormatDateTimeText(DateTimeFormat, TDateTime::FromMSecs(std::llround(aValue)));
    return FormatValueText(aValue, FDecimals);
}

QStringList TChartAxis::LabelLines(double aValue) const {
    const QString text = LabelText(aValue);
    QStringList lines = LabelsMultiLine ? text.split(' ', Qt::SkipEmptyParts) : QStringList{text};
    if (DatesOnDayChange() && OpensDay(aValue))
        lines << FormatDateTimeText(DayFormat, TDateTime::FromMSecs(std::llround(aValue)));
    return lines;
}

bool TChartAxis::DatesOnDayChange() const {
    if (!DateTime || !DateOnDayChange || !(FMax - FMin > cDay))
        return false;
    // A format that shows the day or the year already dates every label.
    return !DateTimeFormat.contains('d', Qt::CaseInsensitive) &&
           !DateTimeFormat.contains('y', Qt::CaseInsensitive);
}

bool TChartAxis::OpensDay(double aValue) const {
    const auto it = std::find(FLabels.begin(), FLabels.end(), aValue);
    if (it == FLabels.end() || it == FLabels.begin())
        return true;
    const auto day = [](double aMs) { return TDateTime::FromMSecs(std::llround(aMs)).Decode(); };
    const TDateParts a = day(*(it - 1)), b = day(aValue);
    return a.Year != b.Year || a.Month != b.Month || a.Day != b.Day;
}

double TChartAxis::AutoStep(double aLeastStep) const {
    if (DateTime) {
        for (double step : cTimeSteps)
            if (step >= aLeastStep)
                return step;
        return 365 * cDay * NiceStep(aLeastStep / (365 * cDay));
    }
    return NiceStep(aLeastStep);
}

void TChartAxis::CalcLabels(const QFontMetrics& aMetrics) {
    FLabels.clear();
    const double span = FMax - FMin;
    const int length = std::abs(FEnd - FStart);
    if (!(span > 0) || !std::isfinite(span) || length <= 0)
        return;
    // The size of one label along the axis, with the separation the axis asks for.
    double size;
    if (FHorizontal) {
        int width = 0;
        for (double v : {FMin, FMax, (FMin + FMax) / 2})
            for (const QString& line : LabelLines(v))
                width = std::max(width, aMetrics.horizontalAdvance(line));
        size = width;
    } else {
        size = aMetrics.height() * double(LabelLines(FMin).size());
    }
    size *= 1 + std::max(LabelsSeparation, 0) / 100.0;
    double least = std::max(size, 1.0) * span / length;
    least = std::max(least, span / cMaxLabels);
    double step;
    if (Increment > 0) {
        // A step too small for the room is doubled until the labels fit, as a reader would thin them.
        step = Increment;
        while (step < least)
            step *= 2;
    } else {
        step = AutoStep(least);
    }
    FStep = step;
    FDecimals = DateTime ? 0 : StepDecimals(step);
    const double first = std::ceil(FMin / step - 1e-9) * step;
    for (int i = 0; i <= cMaxLabels; ++i) {
        const double v = first + i * step;
        if (v > FMax + step * 1e-9)
            break;
        FLabels.push_back(std::fabs(v) < step * 1e-9 ? 0.0 : v);
    }
}

int TChartAxis::LabelRoom(const QFontMetrics& aMetrics) const {
    if (!LabelsVisible)
        return 0;
    if (FHorizontal) {
        int lines = 1;
        for (double v : FLabels)
            lines = std::max(lines, int(LabelLines(v).size()));
        return lines * aMetrics.height();
    }
    int width = 0;
    for (double v : FLabels)
        for (const QString& line : LabelLines(v))
            width = std::max(width, aMetrics.horizontalAdvance(line));
    return width;
}
