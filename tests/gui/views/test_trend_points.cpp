// The point decimation of the trend view on a small fixture: a sample within one pixel of the
// last plotted point adds nothing, one between one and three pixels away adds one point, one more
// than three pixels away (in value or in time) adds two, and break samples (exactly the break
// value) land on raw zero.
#include "TrendTestKit.h"
#include "uTrendPoints.h"

#include <QtTest>

class TestTrendPoints : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void OnePixelThreePixelsAndBreaks();
};

void TestTrendPoints::OnePixelThreePixelsAndBreaks() {
    // A pixel is 10 ms wide and 1 unit high; channel 0 breaks at 999 and its raw zero is −5,
    // channel 1 stays level.
    TLineSeries c0, c1;
    TTrendPoints points;
    points.Reset({&c0, &c1}, {999, 999}, {-5, -5});
    points.TolX = 10;
    points.TolY = 1;
    const struct {
        double X, Y0;
        TPoints Added; // to curve 0
    } rows[] = {
        {1000, 50, {{1000, 0}, {1000, 50}}},   // from the zeros the buffers start with: a step
        {1005, 50.5, {}},                      // within one pixel both ways
        {1008, 52, {{1008, 52}}},              // two pixels up: one point
        {1009, 55, {{1009, 55}}},              // three pixels up exactly: still one point
        {1010, 60, {{1010, 55}, {1010, 60}}},  // more than three: level, then the step
        {1015, 999, {{1015, 60}, {1015, -5}}}, // a break sample drops to raw zero
        {1016, -5.5, {}},                      // compared with raw zero, not with 999
        {1050, -5, {{1050, -5}, {1050, -5}}},  // more than three pixels later
        {1070, -5, {{1070, -5}}},              // two pixels later
        {1079, -5, {}},                        // less than one pixel later
        // Near the break value but not on it: a sample like any other.
        {1120, 998.999995, {{1120, -5}, {1120, 998.999995}}},
    };
    TPoints expected;
    for (const auto& row : rows) {
        const double ys[] = {row.Y0, 7};
        points.AddRowPoints(0, 2, row.X, ys);
        expected.insert(expected.end(), row.Added.begin(), row.Added.end());
        QCOMPARE(PointsOf(c0), expected);
    }
    QCOMPARE(points.LastX(0), 1120.0);
    QCOMPARE(points.LastY(0), 998.999995);
    // The level channel: its first step, then a point whenever a whole pixel of time has passed.
    QCOMPARE(
        PointsOf(c1),
        (TPoints{{1000, 0}, {1000, 7}, {1010, 7}, {1050, 7}, {1050, 7}, {1070, 7}, {1120, 7}, {1120, 7}}));
    // A row shorter than the curves touches only the curves it covers.
    const double one[] = {500};
    points.AddRowPoints(0, 1, 2000, one);
    QCOMPARE(c1.Count(), 8);
}

QTEST_MAIN(TestTrendPoints)
#include "test_trend_points.moc"
