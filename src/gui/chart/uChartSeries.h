// Series of the chart: the base every series shares (title, colour, shown, the axes it is drawn
// against) and the line series of the trend view. Other series (the polar series) derive from the
// base and draw themselves in Draw.
#pragma once

#include <QColor>
#include <QString>

#include <vector>

class QPainter;
class QRect;
class TChart;
class TChartAxis;

class TChartSeries {
public:
    TChartSeries() = default;
    virtual ~TChartSeries() = default;
    TChartSeries(const TChartSeries&) = delete;
    TChartSeries& operator=(const TChartSeries&) = delete;

    TChart* ParentChart() const { return FChart; }

    QString Title;
    QColor Color = QColor(255, 0, 0);
    int PenWidth = 1;
    bool XValuesDateTime = false;
    bool Clickable = true; // kept for the owner; the chart does not hit-test series

    // Shown or hidden; a change repaints the chart and tells its curve list.
    bool Active() const { return FActive; }
    void SetActive(bool aValue);

    // The axes the series is drawn against; null means the chart's bottom and left axes.
    TChartAxis* HorizAxis() const;
    TChartAxis* VertAxis() const;
    void SetHorizAxis(TChartAxis* aAxis) { FHorizAxis = aAxis; }
    void SetVertAxis(TChartAxis* aAxis) { FVertAxis = aAxis; }

    virtual int Count() const = 0;
    virtual void Clear() = 0;
    // The extent of the points, for automatic axes; false without points.
    virtual bool XRange(double& aMin, double& aMax) const = 0;
    virtual bool YRange(double& aMin, double& aMax) const = 0;
    // Draws the series inside aPlot, after the axes have been placed.
    virtual void Draw(QPainter& aPainter, const QRect& aPlot) const = 0;
    // Called at the end of each layout of the chart (screen, bitmap, page): a series that draws in
    // a geometry of its own (the circle of a polar series) places its axes there, so that pixel
    // conversions and tools follow that geometry.
    virtual void PlaceAxes(const QRect& /*aPlot*/) {}

private:
    friend class TChart;
    TChart* FChart = nullptr;
    TChartAxis* FHorizAxis = nullptr;
    TChartAxis* FVertAxis = nullptr;
    bool FActive = true;
};

// A line through its points in the order they were added.
class TLineSeries : public TChartSeries {
public:
    int Count() const override { return int(FX.size()); }
    void Clear() override;
    void AddXY(double aX, double aY);
    void Reserve(size_t aCount);
    double XValue(int aIndex) const { return FX[size_t(aIndex)]; }
    double YValue(int aIndex) const { return FY[size_t(aIndex)]; }

    bool XRange(double& aMin, double& aMax) const override;
    bool YRange(double& aMin, double& aMax) const override;
    void Draw(QPainter& aPainter, const QRect& aPlot) const override;

    // The pixel column a point at aX is drawn in against aAxis: points of one column are drawn as
    // the column's entry, its extremes and its exit (see Draw).
    static long long ColumnOf(const TChartAxis& aAxis, double aX);

private:
    std::vector<double> FX, FY;
    bool FSortedX = true; // x never decreased: drawing may skip to the visible stretch
};
