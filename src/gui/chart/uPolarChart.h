// Polar series of the chart: values as distances from the centre of a circle, angles around it.
//
// TCustomPolarSeries is the chart layer's polar series: its points (angle in degrees, value), the
// circle with its background, the rings of the value scale and a spoke and an angle label every
// AngleIncrement degrees, and the conversions between pixels and angles. Its value scale is the
// series' horizontal axis (minimum at the centre, maximum on the circle); the rings follow the
// vertical axis' increment. At each layout it places both axes over the circle's bounding square,
// so their first and last pixels, and their centre, are those of the circle.
//
// Angles: a point of angle a is drawn at the drawing angle a, or −a when ClockWiseLabels is set,
// and drawing angles count counter-clockwise from RotationAngle degrees (counted counter-clockwise
// from the right). Labels sit at the drawing angles 0, AngleIncrement, …; PointToAngle answers the
// drawing angle of a pixel, so a label and the cursor at the same place speak of the same angle.
//
// TPolarSeries is the polar view's series: one revolution of a channel, clockwise from the top,
// labelled with the times of the rows drawn under each label.
#pragma once

#include "uChartSeries.h"
#include "uDateTime.h"

#include <QPoint>
#include <QRect>

#include <algorithm>
#include <vector>

class QFontMetrics;

class TCustomPolarSeries : public TChartSeries {
public:
    double AngleIncrement = 30;  // a spoke and an angle label every so many degrees
    double RadiusIncrement = 10; // the ring step when the vertical axis has no increment
    double RotationAngle = 0;    // where the drawing angle 0 lies, degrees counter-clockwise from the right
    bool ClockWiseLabels = false;
    bool RotateLabels = false; // labels turned along the circle instead of upright
    bool CloseCircle = false;  // the line returns to its first point
    bool AngleLabelsVisible = true;
    bool RadiusLabelsVisible = true;
    QColor CircleBackColor = QColor(255, 255, 255);
    QColor CirclePenColor = QColor(128, 128, 128);

    // Points, in the order added. DeleteFirst drops the oldest (the others shift down),
    // DeleteLast the newest; both in constant time per point.
    int Count() const override { return int(FAngles.size() - FFirst); }
    void Clear() override;
    void Reserve(size_t aCount);
    int AddPolar(double aAngle, double aValue); // answers the new point's index
    void DeleteFirst(int aCount = 1);
    void DeleteLast(int aCount = 1);
    double AngleValue(int aIndex) const { return FAngles[FFirst + size_t(aIndex)]; }
    double RadiusValue(int aIndex) const { return FValues[FFirst + size_t(aIndex)]; }

    bool XRange(double& aMin, double& aMax) const override; // the values, for both axes
    bool YRange(double& aMin, double& aMax) const override;

    // The circle of the last layout.
    int CircleXCenter() const { return FCentre.x(); }
    int CircleYCenter() const { return FCentre.y(); }
    int XRadius() const { return FRadius; }
    int YRadius() const { return FRadius; }
    QRect CircleRect() const;

    // The drawing angle of a pixel in radians, 0 … 2π, and its distance from the centre in pixels.
    void PointToAngleRadius(int aX, int aY, double& aAngle, double& aRadius) const;
    double PointToAngle(int aX, int aY) const;
    // The pixel at drawing angle aAngle (radians) on a circle of aXRadius, aYRadius pixels.
    QPoint AngleToPos(double aAngle, double aXRadius, double aYRadius) const;
    // The pixel of a point of aValue at aAngle degrees on the circle: the centre when the value is
    // not above the scale's minimum or the scale has no extent.
    QPoint CalcXYPos(double aValue, double aAngle) const;

    // The text of the angle label at the drawing angle aAngle (degrees): by default the angle as
    // the reader counts it (clockwise when the labels run clockwise).
    virtual QString GetCircleLabel(double aAngle) const;

    void PlaceAxes(const QRect& aPlot) override;
    void Draw(QPainter& aPainter, const QRect& aPlot) const override;

protected:
    // The same position on a circle of aFullRadius pixels for the full scale, unrounded.
    QPointF ValuePos(double aValue, double aAngle, double aFullRadius) const;
    // The pixels of the full scale from the centre to aValue, 0 for values at or below the
    // minimum or a scale without extent.
    double ValueRadius(double aValue, double aFullRadius) const;
    // The angle in radians counter-clockwise from the right at which a point of aAngle degrees
    // is drawn.
    double DrawRadians(double aAngle) const;
    // The pixel aRadius pixels from the centre in the direction (aCos, aSin).
    QPoint PixelAt(double aRadius, double aCos, double aSin) const {
        return QPoint(FCentre.x() + RoundPixel(aRadius * aCos), FCentre.y() - RoundPixel(aRadius * aSin));
    }
    // The nearest pixel, halves upward; far-off values are kept within what a painter can take.
    static int RoundPixel(double aValue) {
        const double v = std::clamp(aValue, -1.0e6, 1.0e6) + 0.5;
        const int i = int(v); // toward zero
        return v < i ? i - 1 : i;
    }

private:
    // The room outside the circle that the angle labels take.
    int LabelRoom(const QFontMetrics& aMetrics) const;
    // The value step of the rings for this layout (0: none), and the rings' values inside the scale.
    double RingStep(const QFontMetrics& aMetrics) const;
    std::vector<double> RingValues(double aStep) const;
    void DrawRings(QPainter& aPainter, double aStep) const; // with the spokes
    void DrawRadiusLabels(QPainter& aPainter, double aStep) const;
    void DrawAngleLabels(QPainter& aPainter) const;
    void DrawCurve(QPainter& aPainter) const;

    std::vector<double> FAngles, FValues;
    size_t FFirst = 0; // the points before it have been deleted
    QPoint FCentre;
    int FRadius = 0;
};

class TPolarSeries : public TCustomPolarSeries {
public:
    // Clockwise from the top, labels along the circle, no closing line, the grey circle.
    TPolarSeries();

    TDateTime StartTime; // the time at angle 0
    // Seconds per revolution; at least 1.
    int Span() const { return FSpan; }
    void SetSpan(int aSeconds);

    // The full-scale radius at which the view thins its points: half the smaller side of aRect
    // (the chart's client area), truncated.
    void SetMaxRadius(const QRect& aRect);
    int MaxRadius() const { return FMaxRadius; }
    // The pixel of (aValue, aAngle degrees) with the full scale at MaxRadius pixels.
    QPoint CalcPointPos(double aValue, double aAngle) const;

    // CalcPointPos for the rows of a walk, row after row, at a few multiplications a row: the
    // scale is taken once, and the direction of a row is that of the row before turned by the
    // angle between rows (computed afresh every 256 rows, and for a row that is not the next).
    // It answers the pixels CalcPointPos answers, for the circle and scale of its creation.
    class TRowPos {
    public:
        TRowPos(const TPolarSeries& aSeries, double aDegreesPerRow);
        // The pixel of row aRow, whose angle is aAngle degrees, at aValue.
        QPoint Pos(int aRow, double aAngle, double aValue);

    private:
        const TPolarSeries& FSeries;
        double FLo, FSpan, FRadius;
        double FStepCos, FStepSin;
        double FCos = 1, FSin = 0;
        long long FRow, FAnchor = 0;
    };

    // The time at the drawing angle aAngle (degrees), in whole seconds, halves to even.
    TDateTime AngleToTime(double aAngle) const;
    // "yy-mm-dd", a line break and "hh:nn:ss" of aTime.
    static QString TimeLabel(TDateTime aTime);
    QString GetCircleLabel(double aAngle) const override;

private:
    int FSpan = 3600;
    int FMaxRadius = 0;
};
