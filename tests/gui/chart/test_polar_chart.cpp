// The polar series of the chart layer: where points and labels stand around the circle, the angle
// of a pixel, the axes over the circle, the polar view's clockwise time labels, the full-scale
// radius of its thinning, dropping points from both ends, and the drawn circle.
#include "uChart.h"
#include "uChartFormat.h"
#include "uPolarChart.h"

#include <QImage>
#include <QPainter>
#include <QtTest>

#include <cmath>
#include <numbers>

namespace {

constexpr double cDeg = std::numbers::pi / 180;

// A chart of aWidth × aHeight with one series of class T on the value scale 0 … 100, laid out.
template <class T>
T* NewPolar(TChart& aChart, int aWidth = 500, int aHeight = 400) {
    aChart.resize(aWidth, aHeight);
    for (TChartAxis* axis :
         {&aChart.LeftAxis(), &aChart.BottomAxis(), &aChart.RightAxis(), &aChart.TopAxis()}) {
        axis->Visible = false;
        axis->SetMinMax(0, 100);
    }
    auto* series = static_cast<T*>(aChart.AddSeries(std::make_unique<T>()));
    series->SetVertAxis(&aChart.RightAxis());
    aChart.UpdateLayout();
    return series;
}

int Distance(QPoint aA, QPoint aB) {
    return (aA - aB).manhattanLength();
}

} // namespace

class TestPolarChart : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void PointsRunClockwiseFromTheTop();
    void ThePlainSeriesRunsCounterClockwise();
    void AngleOfAPixel();
    void AxesSpanTheCircle();
    void TimeLabelsFollowTheRevolution();
    void FullScaleRadiusIsHalfTheSmallerSide();
    void PointsLeaveFromBothEnds();
    void DrawsTheCircleInsideThePlot();
};

void TestPolarChart::PointsRunClockwiseFromTheTop() {
    TChart chart;
    TPolarSeries* s = NewPolar<TPolarSeries>(chart);
    const QPoint c(s->CircleXCenter(), s->CircleYCenter());
    const int r = s->XRadius();
    QVERIFY(r > 100);
    const struct {
        double Angle;
        QPoint Offset; // of a full-scale point from the centre, in radii
    } cases[] = {{0, {0, -1}}, {90, {1, 0}}, {180, {0, 1}}, {270, {-1, 0}}, {360, {0, -1}}, {-90, {-1, 0}}};
    for (const auto& k : cases)
        QCOMPARE(s->CalcXYPos(100, k.Angle), c + k.Offset * r);
    QVERIFY(Distance(s->CalcXYPos(50, 90), c + QPoint(r / 2, 0)) <= 1);
    // At or below the scale's minimum, or on a scale without extent, a point sits in the centre.
    for (double v : {0.0, -20.0})
        QCOMPARE(s->CalcXYPos(v, 45), c);
    chart.BottomAxis().SetMinMax(7, 7);
    QCOMPARE(s->CalcXYPos(50, 45), c);
}

void TestPolarChart::ThePlainSeriesRunsCounterClockwise() {
    TChart chart;
    auto* s = NewPolar<TCustomPolarSeries>(chart);
    const QPoint c(s->CircleXCenter(), s->CircleYCenter());
    const int r = s->XRadius();
    QCOMPARE(s->CalcXYPos(100, 0), c + QPoint(r, 0));
    QCOMPARE(s->CalcXYPos(100, 90), c + QPoint(0, -r));
    QCOMPARE(s->GetCircleLabel(30), QString("30"));
    // Clockwise labels count the other way round.
    s->ClockWiseLabels = true;
    QCOMPARE(s->CalcXYPos(100, 90), c + QPoint(0, r));
    QCOMPARE(s->GetCircleLabel(0), QString("0"));
    QCOMPARE(s->GetCircleLabel(30), QString("330"));
    QCOMPARE(s->GetCircleLabel(270), QString("90"));
}

void TestPolarChart::AngleOfAPixel() {
    TChart chart;
    TPolarSeries* s = NewPolar<TPolarSeries>(chart);
    const int r = s->XRadius();
    // The drawing angle of a pixel and the pixel of a drawing angle agree, all round the circle;
    // a point of angle a lies at the drawing angle 360 − a.
    for (int deg = 0; deg < 360; deg += 15) {
        const QPoint p = s->AngleToPos(deg * cDeg, r, r);
        double angle = 0, radius = 0;
        s->PointToAngleRadius(p.x(), p.y(), angle, radius);
        QVERIFY2(std::fabs(angle / cDeg - deg) < 0.5 || std::fabs(angle / cDeg - deg) > 359.5,
                 qPrintable(QString("%1 → %2").arg(deg).arg(angle / cDeg)));
        QVERIFY(std::fabs(radius - r) < 1);
        QVERIFY(Distance(s->CalcXYPos(100, (360 - deg) % 360), p) <= 1);
    }
    QCOMPARE(s->PointToAngle(s->CircleXCenter(), s->CircleYCenter() - 10), 0.0);
    QVERIFY(std::fabs(s->PointToAngle(s->CircleXCenter() + 10, s->CircleYCenter()) / cDeg - 270) < 1e-9);
}

void TestPolarChart::AxesSpanTheCircle() {
    for (QSize size : {QSize(500, 400), QSize(300, 600)}) {
        TChart chart;
        TPolarSeries* s = NewPolar<TPolarSeries>(chart, size.width(), size.height());
        const TChartAxis& h = chart.BottomAxis();
        const TChartAxis& v = chart.RightAxis();
        QCOMPARE(s->CircleRect(),
                 QRect(QPoint(h.IStartPos(), v.IStartPos()), QPoint(h.IEndPos(), v.IEndPos())));
        QCOMPARE((h.IStartPos() + h.IEndPos()) / 2, s->CircleXCenter());
        QCOMPARE((v.IStartPos() + v.IEndPos()) / 2, s->CircleYCenter());
        // The circle and the labels outside it fit the plot, on the smaller side with room to spare.
        const QRect plot = chart.PlotRect();
        QVERIFY(plot.contains(s->CircleRect()));
        const int room = std::min(plot.width(), plot.height()) / 2 - s->XRadius();
        QVERIFY(room >= 2 * QFontMetrics(chart.ChartFont()).height());
        QVERIFY(room < 50);
    }
}

void TestPolarChart::TimeLabelsFollowTheRevolution() {
    TPolarSeries s;
    const TDateTime start = TDateTime::Encode(2021, 1, 19, 8, 0, 0);
    s.StartTime = start;
    const struct {
        int Span;
        double Angle;    // the drawing angle
        int64_t Seconds; // after the start
    } cases[] = {
        {7200, 0, 0},     {7200, 360, 0},  {7200, 270, 1800},   {7200, 180, 3600}, {7200, 90, 5400},
        {7200, 30, 6600}, {7200, 359, 20}, {3, 180, 2}, // 1.5 s: halves go to the even second
        {1, 180, 0},      {5, 180, 2},     {86400, 300, 14400},
    };
    for (const auto& c : cases) {
        s.SetSpan(c.Span);
        QCOMPARE(s.AngleToTime(c.Angle), start.AddSeconds(c.Seconds));
    }
    s.SetSpan(7200);
    QCOMPARE(s.GetCircleLabel(0), QString("21-01-19\n08:00:00"));
    QCOMPARE(s.GetCircleLabel(270), QString("21-01-19\n08:30:00"));
    QCOMPARE(TPolarSeries::TimeLabel(start.AddSeconds(57599)), QString("21-01-19\n23:59:59"));
    // A revolution never has less than a second.
    s.SetSpan(0);
    QCOMPARE(s.Span(), 1);
}

void TestPolarChart::FullScaleRadiusIsHalfTheSmallerSide() {
    const struct {
        QRect Rect;
        int Radius;
    } cases[] = {
        {QRect(0, 0, 101, 60), 30}, {QRect(0, 0, 60, 101), 30},   {QRect(5, 5, 7, 9), 3},
        {QRect(0, 0, 1, 1), 0},     {QRect(0, 0, 800, 800), 400},
    };
    TChart chart;
    TPolarSeries* s = NewPolar<TPolarSeries>(chart);
    for (const auto& c : cases) {
        s->SetMaxRadius(c.Rect);
        QCOMPARE(s->MaxRadius(), c.Radius);
    }
    // Positions for thinning are judged on the full-scale radius, not on the drawn circle.
    s->SetMaxRadius(QRect(0, 0, 1000, 1000));
    const QPoint c(s->CircleXCenter(), s->CircleYCenter());
    QCOMPARE(s->CalcPointPos(100, 90), c + QPoint(500, 0));
    QCOMPARE(s->CalcPointPos(25, 180), c + QPoint(0, 125));
    QCOMPARE(s->CalcPointPos(-1, 180), c);
    // Taken row after row, the pixels are CalcPointPos's over two revolutions, also for rows that
    // skip or step back.
    for (double degreesPerRow : {360.0 / 1000000, 360.0 / 7200, 0.7, 360.0 / 3}) {
        TPolarSeries::TRowPos rows(*s, degreesPerRow);
        int mismatches = 0;
        for (int r : {0, 1, 2, 5, 4, 6})
            mismatches += rows.Pos(r, r * degreesPerRow, 60) != s->CalcPointPos(60, r * degreesPerRow);
        for (int r = 6; r < 300000 && r * degreesPerRow < 720; ++r) {
            const double v =
                50 + 45 * std::sin(r * 0.013) + (r % 97 == 0 ? -200 : 0); // with dips below the scale
            mismatches += rows.Pos(r, r * degreesPerRow, v) != s->CalcPointPos(v, r * degreesPerRow);
        }
        QCOMPARE(mismatches, 0);
    }
}

void TestPolarChart::PointsLeaveFromBothEnds() {
    TCustomPolarSeries s;
    for (int i = 0; i < 5000; ++i)
        QCOMPARE(s.AddPolar(i, i % 7), i);
    s.DeleteFirst(3000);
    QCOMPARE(s.Count(), 2000);
    QCOMPARE(s.AngleValue(0), 3000.0);
    QCOMPARE(s.RadiusValue(0), double(3000 % 7));
    s.DeleteLast(2);
    QCOMPARE(s.Count(), 1998);
    QCOMPARE(s.AngleValue(s.Count() - 1), 4997.0);
    QCOMPARE(s.AddPolar(-1, 3), 1998);
    for (int i = 0; i < 1998; ++i)
        s.DeleteFirst();
    QCOMPARE(s.Count(), 1);
    QCOMPARE(s.AngleValue(0), -1.0);
    double lo = 0, hi = 0;
    QVERIFY(s.XRange(lo, hi));
    QCOMPARE(lo, 3.0);
    s.DeleteFirst(5); // more than there are
    QCOMPARE(s.Count(), 0);
    QVERIFY(!s.YRange(lo, hi));
}

void TestPolarChart::DrawsTheCircleInsideThePlot() {
    TChart chart;
    TPolarSeries* s = NewPolar<TPolarSeries>(chart, 600, 400);
    s->Color = QColor(255, 0, 0);
    s->PenWidth = 3;
    s->StartTime = TDateTime::Encode(2021, 1, 19, 8, 0, 0);
    s->SetSpan(7200);
    // A quarter circle at 80 % of the scale, from the top to the right.
    for (int a = 0; a <= 90; ++a)
        s->AddPolar(a, 80);
    const QImage image = chart.ToImage();
    const QPoint c(s->CircleXCenter(), s->CircleYCenter());
    const int r = s->XRadius();
    const auto at = [&](double aDeg, double aPart) {
        return image.pixelColor(s->AngleToPos(aDeg * cDeg, aPart * r, aPart * r));
    };
    QCOMPARE(at(315, 0.8), QColor(255, 0, 0));      // the curve, 45 degrees clockwise from the top
    QCOMPARE(at(135, 0.75), QColor(212, 212, 212)); // the circle's background where no curve runs
    QCOMPARE(at(200, 0.65), QColor(212, 212, 212));
    QVERIFY(image.pixelColor(c.x() + r + 3, c.y() + 40) != QColor(212, 212, 212)); // outside it
    // The labels' ink lies between the circle and the plot's edge, above and below it.
    const QRect plot = chart.PlotRect();
    const auto inkBetween = [&](int aTop, int aBottom) {
        for (int y = aTop; y <= aBottom; ++y)
            for (int x = c.x() - 40; x <= c.x() + 40; ++x)
                if (image.pixelColor(x, y).lightness() < 80)
                    return true;
        return false;
    };
    QVERIFY(inkBetween(plot.top(), c.y() - r - 2));
    QVERIFY(inkBetween(c.y() + r + 2, plot.bottom()));
}

QTEST_MAIN(TestPolarChart)
#include "test_polar_chart.moc"
