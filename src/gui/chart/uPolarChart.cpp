/*
 * Draws a polar series, where values are distances from the centre along angles in degrees. The
 * points live in two parallel vectors whose first FFirst entries are deleted but not yet freed.
 * PlaceAxes must run before drawing: it fixes the centre and radius from the plot and the label
 * room, and places both axes along the circle's diameter. Draw then paints the disc, spokes and
 * rings, angle labels, curve and ring numbers. The horizontal axis gives the radius scale; the
 * vertical axis' Increment gives the ring step. TPolarSeries sets up a clockwise time circle whose
 * angle labels are times.
 */
#include "uPolarChart.h"

#include "uChart.h"
#include "uChartFormat.h"

#include <QPainter>
#include <QPointF>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace {

constexpr double cDegToRad = std::numbers::pi / 180.0;
constexpr double cTwoPi = 2 * std::numbers::pi;
// The gap between the circle and its angle labels.
constexpr int cLabelGap = 4;
// Fewer rings than this many pixels apart would blur into one another.
constexpr int cLeastRingGap = 3;
// cMaxRings bounds both the step doubling in RingStep and the loop in RingValues.
constexpr int cMaxRings = 100;

QStringList LabelLines(const QString& aText) {
    return aText.split('\n');
}

} // namespace

// ---- points ----

void TCustomPolarSeries::Clear() {
    FAngles.clear();
    FValues.clear();
    // FFirst returns to 0 since both vectors are empty.
    FFirst = 0;
}

void TCustomPolarSeries::Reserve(size_t aCount) {
    // Reserves beyond the deleted front, since those slots still occupy the vectors.
    FAngles.reserve(FFirst + aCount);
    FValues.reserve(FFirst + aCount);
}

int TCustomPolarSeries::AddPolar(double aAngle, double aValue) {
    FAngles.push_back(aAngle);
    FValues.push_back(aValue);
    return Count() - 1;
}

void TCustomPolarSeries::DeleteFirst(int aCount) {
    // aCount is clamped to 0..Count(), so negative counts delete nothing and too many delete all.
    FFirst += size_t(std::clamp(aCount, 0, Count()));
    // The deleted front is given back once it is as large as what is left, so a series that keeps
    // dropping its oldest point while new ones arrive stays within twice its size.
    if (FFirst >= 1024 && FFirst * 2 >= FAngles.size()) {
        // With 3000 stored and FFirst at 1500, both vectors lose their first 1500 entries; below
        // 1024 deleted, nothing is erased yet.
        FAngles.erase(FAngles.begin(), FAngles.begin() + std::ptrdiff_t(FFirst));
        FValues.erase(FValues.begin(), FValues.begin() + std::ptrdiff_t(FFirst));
        FFirst = 0;
    }
    // Once nothing is left, Clear frees the whole front and resets FFirst together.
    if (Count() == 0)
        Clear();
}

void TCustomPolarSeries::DeleteLast(int aCount) {
    // Trailing points come straight off the back; the deleted front is not touched.
    const size_t n = size_t(std::clamp(aCount, 0, Count()));
    FAngles.resize(FAngles.size() - n);
    FValues.resize(FValues.size() - n);
}

bool TCustomPolarSeries::XRange(double& aMin, double& aMax) const {
    if (Count() == 0)
        return false;
    // Both ranges are the extent of the radius values from the first live point; angles never set
    // an axis range.
    const auto [lo, hi] = std::minmax_element(FValues.begin() + std::ptrdiff_t(FFirst), FValues.end());
    aMin = *lo;
    aMax = *hi;
    return true;
}

bool TCustomPolarSeries::YRange(double& aMin, double& aMax) const {
    return XRange(aMin, aMax);
}

// ---- geometry ----

QRect TCustomPolarSeries::CircleRect() const {
    // The square is 2·FRadius+1 wide so the centre column and both rims fit: radius 10 at (50,50)
    // gives (40,40), 21×21.
    return QRect(FCentre.x() - FRadius, FCentre.y() - FRadius, 2 * FRadius + 1, 2 * FRadius + 1);
}

void TCustomPolarSeries::PointToAngleRadius(int aX, int aY, double& aAngle, double& aRadius) const {
    // Screen y grows downward, so dy is flipped to make angles run counter-clockwise.
    const double dx = aX - FCentre.x(), dy = FCentre.y() - aY;
    // RotationAngle, in degrees, is taken off, and the result is folded into 0..2π; fmod keeps the
    // sign, hence the correction below.
    double angle = std::fmod(std::atan2(dy, dx) - RotationAngle * cDegToRad, cTwoPi);
    if (angle < 0)
        angle += cTwoPi;
    aAngle = angle;
    aRadius = std::hypot(dx, dy);
}

double TCustomPolarSeries::PointToAngle(int aX, int aY) const {
    double angle, radius;
    PointToAngleRadius(aX, aY, angle, radius);
    return angle;
}

QPoint TCustomPolarSeries::AngleToPos(double aAngle, double aXRadius, double aYRadius) const {
    // aAngle is already in radians; only RotationAngle, in degrees, is converted.
    const double a = aAngle + RotationAngle * cDegToRad;
    return QPoint(FCentre.x() + RoundPixel(aXRadius * std::cos(a)),
                  FCentre.y() - RoundPixel(aYRadius * std::sin(a)));
}

double TCustomPolarSeries::DrawRadians(double aAngle) const {
    // Degrees become drawing radians; clockwise labels negate the angle before rotation. With
    // RotationAngle 90 and clockwise on, angle 30 draws at 60°, right of the top.
    return ((ClockWiseLabels ? -aAngle : aAngle) + RotationAngle) * cDegToRad;
}

double TCustomPolarSeries::ValueRadius(double aValue, double aFullRadius) const {
    const TChartAxis* axis = HorizAxis();
    if (axis == nullptr)
        return 0;
    const double lo = axis->Minimum(), span = axis->Maximum() - lo;
    // Values at or below the axis minimum, NaN, and a zero span all sit at the centre.
    if (!(aValue > lo) || span == 0)
        return 0;
    // Linear in the value: with axis 0..50 and a full radius of 200, value 10 lies 40 pixels out.
    return (aValue - lo) / span * aFullRadius;
}

QPointF TCustomPolarSeries::ValuePos(double aValue, double aAngle, double aFullRadius) const {
    const double r = ValueRadius(aValue, aFullRadius);
    const double a = DrawRadians(aAngle);
    return QPointF(FCentre.x() + r * std::cos(a), FCentre.y() - r * std::sin(a));
}

QPoint TCustomPolarSeries::CalcXYPos(double aValue, double aAngle) const {
    const double a = DrawRadians(aAngle);
    return PixelAt(ValueRadius(aValue, FRadius), std::cos(a), std::sin(a));
}

QString TCustomPolarSeries::GetCircleLabel(double aAngle) const {
    // Clockwise labels show 360 minus the angle, with 360 folded to 0: angle 0 reads "0" and angle
    // 90 reads "270".
    double angle = ClockWiseLabels ? 360 - aAngle : aAngle;
    if (angle >= 360)
        angle -= 360;
    return FormatValueText(angle, 0);
}

// ---- layout ----

int TCustomPolarSeries::LabelRoom(const QFontMetrics& aMetrics) const {
    if (!AngleLabelsVisible)
        return 0;
    // Every label has the same shape (a time, a number of degrees): the first one measures them.
    const QStringList lines = LabelLines(GetCircleLabel(0));
    int width = 0;
    for (const QString& line : lines)
        width = std::max(width, aMetrics.horizontalAdvance(line));
    const int height = int(lines.size()) * aMetrics.height();
    // Rotated labels lie along the circle, so only their height pushes outward; upright ones can
    // reach out by their width at the sides. The gap and 2 spare pixels are added.
    return cLabelGap + (RotateLabels ? height : std::max(width, height)) + 2;
}

void TCustomPolarSeries::PlaceAxes(const QRect& aPlot) {
    const TChart* chart = ParentChart();
    // Without a chart, no label room is kept.
    const int room = chart != nullptr ? LabelRoom(QFontMetrics(chart->ChartFont())) : 0;
    FCentre = aPlot.center();
    // The radius is clamped at 0, so a plot too small for the labels gives no circle and Draw
    // paints nothing. A 400×300 plot with 40 room gives radius 110.
    FRadius = std::max(std::min(aPlot.width(), aPlot.height()) / 2 - room, 0);
    // Each axis spans the diameter, so pixel conversions on them follow the circle.
    if (TChartAxis* h = HorizAxis())
        h->Place(FCentre.x() - FRadius, FCentre.x() + FRadius, FCentre.y());
    if (TChartAxis* v = VertAxis())
        v->Place(FCentre.y() - FRadius, FCentre.y() + FRadius, FCentre.x());
}

// ---- drawing ----

void TCustomPolarSeries::Draw(QPainter& aPainter, const QRect&) const {
    if (FRadius <= 0)
        return;
    aPainter.save();
    aPainter.setRenderHint(QPainter::Antialiasing, true);
    aPainter.setPen(ChartPen(CirclePenColor));
    aPainter.setBrush(CircleBackColor);
    aPainter.drawEllipse(QPointF(FCentre), FRadius, FRadius);
    aPainter.setBrush(Qt::NoBrush);
    // One step is shared by rings and ring labels, so both sit at the same values.
    const double step = RingStep(aPainter.fontMetrics());
    DrawRings(aPainter, step);
    DrawAngleLabels(aPainter);
    DrawCurve(aPainter);
    // The scale's numbers over the curve, so that it never hides them.
    DrawRadiusLabels(aPainter, step);
    aPainter.restore();
}

double TCustomPolarSeries::RingStep(const QFontMetrics& aMetrics) const {
    const TChartAxis* scale = HorizAxis();
    const TChartAxis* rings = VertAxis();
    if (scale == nullptr || rings == nullptr)
        return 0;
    const double lo = scale->Minimum(), hi = scale->Maximum();
    // The vertical axis' Increment wins when positive; otherwise RadiusIncrement is used.
    double step = rings->Increment > 0 ? rings->Increment : RadiusIncrement;
    if (!(hi > lo) || !(step > 0) || FRadius <= 0)
        return 0;
    // The vertical axis' step, doubled until the rings (and their labels) keep apart.
    const double least = (RadiusLabelsVisible ? aMetrics.height() : cLeastRingGap) * (hi - lo) / FRadius;
    // least is the value span of one text line, or 3 pixels without labels. A range of 0..100 over
    // radius 200 with 13-pixel text gives 6.5, so a step of 5 doubles to 10.
    while (step < least || (hi - lo) / step > cMaxRings)
        step *= 2;
    return step;
}

std::vector<double> TCustomPolarSeries::RingValues(double aStep) const {
    std::vector<double> values;
    if (!(aStep > 0))
        return values;
    const double lo = HorizAxis()->Minimum(), hi = HorizAxis()->Maximum();
    // first is the smallest step multiple not below lo; the tolerance keeps rounding noise just
    // above a multiple from skipping to the next one.
    const double first = std::ceil(lo / aStep - 1e-9) * aStep;
    for (int i = 0; i <= cMaxRings; ++i) {
        const double v = first + i * aStep;
        if (v > hi + aStep * 1e-9)
            break;
        // Only values strictly above the minimum get a ring, since the minimum is the centre.
        // Values within rounding of zero are stored as exactly 0.
        if (v > lo)
            values.push_back(std::fabs(v) < aStep * 1e-9 ? 0.0 : v);
    }
    return values;
}

void TCustomPolarSeries::DrawRings(QPainter& aPainter, double aStep) const {
    const TChartAxis* scale = HorizAxis();
    if (scale == nullptr || !scale->Grid.Visible)
        return;
    aPainter.setPen(ChartPen(scale->Grid.Color, 0, scale->Grid.Style));
    // A spoke every AngleIncrement degrees from drawing angle 0, so 12 spokes at 30°; a
    // non-positive increment draws none.
    for (int k = 0; k * AngleIncrement < 360 && AngleIncrement > 0; ++k)
        aPainter.drawLine(FCentre, AngleToPos(k * AngleIncrement * cDegToRad, FRadius, FRadius));
    for (double v : RingValues(aStep))
        if (const double r = ValueRadius(v, FRadius); r < FRadius - 1)
            aPainter.drawEllipse(QPointF(FCentre), r, r);
}

void TCustomPolarSeries::DrawRadiusLabels(QPainter& aPainter, double aStep) const {
    if (!RadiusLabelsVisible || VertAxis() == nullptr)
        return;
    const QFontMetrics fm = aPainter.fontMetrics();
    // Decimals follow the step, so step 2.5 labels 2.5, 5, 7.5.
    const int decimals = StepDecimals(aStep);
    aPainter.setPen(VertAxis()->LabelColor);
    for (double v : RingValues(aStep)) {
        // Along the spoke of the drawing angle 0, on its clockwise side.
        const double r = ValueRadius(v, FRadius);
        // Angle 0 plus RotationAngle: with rotation 90, the labels run up the top spoke, just to
        // its right.
        const QPoint at = AngleToPos(0, r, r);
        const QString text = FormatValueText(v, decimals);
        aPainter.drawText(
            QRect(at.x() + 2, at.y() - fm.height() / 2, fm.horizontalAdvance(text) + 2, fm.height()),
            Qt::AlignLeft | Qt::AlignVCenter, text);
    }
}

void TCustomPolarSeries::DrawAngleLabels(QPainter& aPainter) const {
    if (!AngleLabelsVisible || AngleIncrement <= 0)
        return;
    const QFontMetrics fm = aPainter.fontMetrics();
    const QColor color = HorizAxis() != nullptr ? HorizAxis()->LabelColor : QColor(0, 0, 0);
    for (int k = 0; k * AngleIncrement < 360; ++k) {
        const double angle = k * AngleIncrement;
        const QStringList lines = LabelLines(GetCircleLabel(angle));
        int w = 0;
        for (const QString& line : lines)
            w = std::max(w, fm.horizontalAdvance(line));
        const int h = int(lines.size()) * fm.height();
        const double a = (angle + RotationAngle) * cDegToRad;
        const double c = std::cos(a), s = std::sin(a);
        double turn = 0, away;
        if (RotateLabels) {
            // Along the circle, read from outside; the lower half turned over so that no label
            // stands on its head.
            turn = std::fmod(90 - (angle + RotationAngle), 360);
            if (turn < 0)
                turn += 360;
            // turn is the tangent direction for the painter's clockwise rotate. At the bottom
            // (angle 180, rotation 90), 90−270 = −180 wraps to 180, then drops to 0, upright.
            if (turn > 90 && turn < 270)
                turn -= 180;
            away = h / 2.0;
        } else {
            // Upright: the box's extent toward the centre decides how far out its middle stands.
            away = (std::fabs(c) * w + std::fabs(s) * h) / 2.0;
        }
        // An upright label 60 wide and 13 high at the right (c=1, s=0) has its middle 30 pixels
        // beyond the gap; at the top it is 6.5.
        const double dist = FRadius + cLabelGap + away;
        aPainter.save();
        // Screen y points down, so the sine is subtracted.
        aPainter.translate(FCentre.x() + dist * c, FCentre.y() - dist * s);
        aPainter.rotate(turn);
        aPainter.setPen(color);
        // Lines stack from −h/2, so the block is centred on the anchor.
        int top = -h / 2;
        for (const QString& line : lines) {
            const int lw = fm.horizontalAdvance(line);
            aPainter.drawText(QRect(-lw / 2 - 1, top, lw + 2, fm.height()), Qt::AlignCenter, line);
            top += fm.height();
        }
        aPainter.restore();
    }
}

void TCustomPolarSeries::DrawCurve(QPainter& aPainter) const {
    const int n = Count();
    if (n == 0)
        return;
    std::vector<QPointF> points;
    // One extra slot for the closing point.
    points.reserve(size_t(n) + 1);
    for (int i = 0; i < n; ++i)
        points.push_back(ValuePos(RadiusValue(i), AngleValue(i), FRadius));
    // The curve closes back to its first point only with three or more points.
    if (CloseCircle && n > 2)
        points.push_back(points.front());
    QPen pen = ChartPen(Color, std::max(PenWidth, 1));
    pen.setJoinStyle(Qt::RoundJoin);
    aPainter.setPen(pen);
    // A single point has no line, so it is plotted as a dot with the pen.
    if (points.size() == 1)
        aPainter.drawPoint(points.front());
    else
        aPainter.drawPolyline(points.data(), int(points.size()));
}

// ---- the polar view's series ----

TPolarSeries::TPolarSeries() {
    // Spokes every 30°, zero at the top, labels running clockwise along the circle, and the curve
    // left open.
    AngleIncrement = 30;
    RadiusIncrement = 10;
    RotationAngle = 90;
    ClockWiseLabels = true;
    RotateLabels = true;
    CloseCircle = false;
    CircleBackColor = QColor(212, 212, 212);
}

void TPolarSeries::SetSpan(int aSeconds) {
    // At least one second, so a full turn always covers some time.
    FSpan = std::max(aSeconds, 1);
}

void TPolarSeries::SetMaxRadius(const QRect& aRect) {
    // FMaxRadius is half the smaller side of aRect, apart from FRadius and any label room;
    // CalcPointPos and TRowPos scale to it.
    FMaxRadius = aRect.width() / 2;
    if (aRect.height() / 2 < FMaxRadius)
        FMaxRadius = aRect.height() / 2;
}

QPoint TPolarSeries::CalcPointPos(double aValue, double aAngle) const {
    const double a = DrawRadians(aAngle);
    return PixelAt(ValueRadius(aValue, FMaxRadius), std::cos(a), std::sin(a));
}

TPolarSeries::TRowPos::TRowPos(const TPolarSeries& aSeries, double aDegreesPerRow)
    : FSeries(aSeries), FRadius(aSeries.FMaxRadius), FRow(std::numeric_limits<long long>::min()) {
    const TChartAxis* axis = aSeries.HorizAxis();
    FLo = axis != nullptr ? axis->Minimum() : 0;
    FSpan = axis != nullptr ? axis->Maximum() - FLo : 0;
    // The turn per row in drawing radians; it is negative when labels run clockwise.
    const double step = aSeries.DrawRadians(aDegreesPerRow) - aSeries.DrawRadians(0);
    FStepCos = std::cos(step);
    FStepSin = std::sin(step);
}

QPoint TPolarSeries::TRowPos::Pos(int aRow, double aAngle, double aValue) {
    // Turning on from the row before keeps within a few units of the last place of the exact
    // direction over 256 rows: the rounded pixels are those of CalcPointPos.
    if (aRow == FRow + 1 && aRow - FAnchor < 256) {
        const double c = FCos * FStepCos - FSin * FStepSin;
        FSin = FSin * FStepCos + FCos * FStepSin;
        FCos = c;
    } else {
        const double a = FSeries.DrawRadians(aAngle);
        FCos = std::cos(a);
        FSin = std::sin(a);
        FAnchor = aRow;
    }
    FRow = aRow;
    // As ValueRadius reckons it, operation for operation.
    const double r = !(aValue > FLo) || FSpan == 0 ? 0 : (aValue - FLo) / FSpan * FRadius;
    return FSeries.PixelAt(r, FCos, FSin);
}

TDateTime TPolarSeries::AngleToTime(double aAngle) const {
    // The labels run clockwise: the drawing angle x is the angle 360 − x of the rows.
    double x = 360 - aAngle;
    if (x == 360)
        x = 0;
    // With a span of 3600 s, drawing angle 90 becomes x=270, which is 2700 s after StartTime;
    // angle 0 is the start itself.
    const double secs = std::nearbyint(double(FSpan) * x / 360); // ties to even
    return StartTime.AddSeconds(int64_t(secs));
}

QString TPolarSeries::TimeLabel(TDateTime aTime) {
    // Two lines per label, date then time; "mm" here is the month because it follows no hour, and
    // "nn" gives the minutes.
    return FormatDateTimeText("yy-mm-dd\nhh:nn:ss", aTime);
}

QString TPolarSeries::GetCircleLabel(double aAngle) const {
    return TimeLabel(AngleToTime(aAngle));
}
