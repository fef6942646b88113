// The range bar: thumb geometry, the hit test with its strict edges, dragging with the locks,
// minSpan and the ends, the pointers, and when OnChange comes.
#include "uRangeBar.h"

#include <QMouseEvent>
#include <QtTest>

namespace {

void Send(QWidget& aWidget, QEvent::Type aType, QPoint aPos) {
    const Qt::MouseButton button = aType == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons buttons = aType == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(aType, aPos, aWidget.mapToGlobal(aPos), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(&aWidget, &event);
}

// A drag along a horizontal bar at mid height: press at aFrom, move through aSteps, release.
void Drag(TRangeBar& aBar, int aFrom, std::initializer_list<int> aSteps) {
    const int across = aBar.Options() & rboVertical ? aBar.width() / 2 : aBar.height() / 2;
    const auto at = [&](int aAlong) {
        return aBar.Options() & rboVertical ? QPoint(across, aAlong) : QPoint(aAlong, across);
    };
    Send(aBar, QEvent::MouseButtonPress, at(aFrom));
    for (int step : aSteps)
        Send(aBar, QEvent::MouseMove, at(step));
    Send(aBar, QEvent::MouseButtonRelease, at(aSteps.size() ? *(aSteps.end() - 1) : aFrom));
}

} // namespace

class TestRangeBar : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void ThumbsSitWhereTheValuesSay();
    void HitTestHasStrictEdges();
    void DraggingKeepsTheRangeValid();
    void LockedThumbsStayWhileTheBodyMoves();
    void OnChangeWhileDraggingAndOnceAfter();
};

void TestRangeBar::ThumbsSitWhereTheValuesSay() {
    const struct {
        int W, H;
        TRangeBarOptions Options;
        double Min, Max, Lo, Hi;
        int S, P, Q;
    } cases[] = {
        {100, 12, 0, 0, 100, 0, 100, 4, 4, 95},
        {100, 12, 0, 0, 100, 50, 50, 4, 46, 54},                       // touching: q − S = p + S
        {12, 100, rboVertical | rboReverse, 0, 100, 0, 100, 4, 4, 95}, // mirrored
        {12, 100, rboVertical | rboReverse, 0, 100, 0, 50, 4, 45, 95},
        {100, 12, 0, 5, 5, 5, 5, 4, 4, 12},   // no extent: both at the start
        {100, 12, 0, 0, 166, 1, 1, 4, 4, 12}, // 0.5 rounds to even
        {100, 12, 0, 0, 166, 3, 3, 4, 6, 14}, // 1.5 rounds to even
    };
    for (const auto& c : cases) {
        TRangeBar bar;
        bar.resize(c.W, c.H);
        bar.SetOptions(c.Options);
        bar.InitRange(c.Max, c.Min, c.Hi, c.Lo);
        const TRangeBar::TGeometry g = bar.Geometry();
        QCOMPARE(g.S, c.S);
        QCOMPARE(g.P, c.P);
        QCOMPARE(g.Q, c.Q);
    }
}

void TestRangeBar::HitTestHasStrictEdges() {
    TRangeBar bar;
    bar.resize(100, 12); // S 4, low thumb at 4, high thumb at 95
    const struct {
        int Pos;
        TRangeBar::THit Hit;
    } horizontal[] = {{0, TRangeBar::rbhNone},  {1, TRangeBar::rbhLow},   {7, TRangeBar::rbhLow},
                      {8, TRangeBar::rbhNone},  {9, TRangeBar::rbhBody},  {90, TRangeBar::rbhBody},
                      {91, TRangeBar::rbhNone}, {92, TRangeBar::rbhHigh}, {98, TRangeBar::rbhHigh},
                      {99, TRangeBar::rbhNone}};
    for (const auto& c : horizontal)
        QCOMPARE(bar.HitTest(c.Pos), c.Hit);
    // Reversed and vertical: the thumb nearer the top is the high value's.
    TRangeBar vertical;
    vertical.resize(12, 100);
    vertical.SetOptions(rboVertical | rboReverse);
    QCOMPARE(vertical.HitTest(4), TRangeBar::rbhHigh);
    QCOMPARE(vertical.HitTest(95), TRangeBar::rbhLow);
    QCOMPARE(vertical.HitTest(50), TRangeBar::rbhBody);
}

void TestRangeBar::DraggingKeepsTheRangeValid() {
    TRangeBar bar;
    bar.resize(100, 12);
    // One pixel is 100 / (100 − 24 + 1) = 100 / 77; minSpan is 11 pixels of it.
    const double pixel = 100.0 / 77;
    QCOMPARE(bar.MinSpan(), 11 * pixel);

    bar.InitRange(100, 0, 60, 10);
    const int p = bar.Geometry().P;
    Drag(bar, p, {p + 50, p + 90}); // the low thumb beyond the high one
    QCOMPARE(bar.PosLo(), 60 - bar.MinSpan());
    QCOMPARE(bar.PosHi(), 60.0);
    // A least span of its own (the trend view's: a few rows of a long file) is far below a thumb.
    bar.SetMinSpan(0.5);
    bar.InitRange(100, 0, 60, 10);
    Drag(bar, p, {p + 50, p + 90});
    QCOMPARE(bar.PosLo(), 59.5);
    bar.SetMinSpan(-1);
    QCOMPARE(bar.MinSpan(), 11 * pixel);

    bar.InitRange(100, 0, 60, 10);
    const int q = bar.Geometry().Q;
    Drag(bar, q, {q + 40}); // the high thumb beyond Max
    QCOMPARE(bar.PosHi(), 100.0);

    // The body against Min in steps larger than the gap: the gap stays.
    bar.InitRange(100, 0, 53, 3);
    const TRangeBar::TGeometry g = bar.Geometry();
    const int mid = (g.P + g.Q) / 2;
    Drag(bar, mid, {mid - 5, mid - 10});
    QCOMPARE(bar.PosLo(), 3.0);
    QCOMPARE(bar.PosHi(), 53.0);
    Drag(bar, mid, {mid - 2});
    QCOMPARE(bar.PosLo(), 3 - 2 * pixel);
}

void TestRangeBar::LockedThumbsStayWhileTheBodyMoves() {
    TRangeBar bar;
    bar.resize(100, 12);
    bar.SetOptions(rboLoLock | rboHiLock);
    bar.InitRange(100, 0, 60, 20);
    const TRangeBar::TGeometry g = bar.Geometry();
    Send(bar, QEvent::MouseMove, QPoint(g.P, 6));
    QCOMPARE(bar.cursor().shape(), Qt::ArrowCursor);
    Send(bar, QEvent::MouseMove, QPoint(g.Q, 6));
    QCOMPARE(bar.cursor().shape(), Qt::ArrowCursor);
    Send(bar, QEvent::MouseMove, QPoint((g.P + g.Q) / 2, 6));
    QCOMPARE(bar.cursor().shape(), Qt::PointingHandCursor);

    Drag(bar, g.P, {g.P + 10});
    Drag(bar, g.Q, {g.Q - 10});
    QCOMPARE(bar.PosLo(), 20.0);
    QCOMPARE(bar.PosHi(), 60.0);
    const int mid = (g.P + g.Q) / 2;
    Drag(bar, mid, {mid + 7});
    QCOMPARE(bar.PosLo(), 20 + 700.0 / 77);
    QCOMPARE(bar.PosHi(), 60 + 700.0 / 77);

    TRangeBar open;
    open.resize(100, 12);
    open.InitRange(100, 0, 60, 20);
    Send(open, QEvent::MouseMove, QPoint(open.Geometry().P, 6));
    QCOMPARE(open.cursor().shape(), Qt::SizeHorCursor);
}

void TestRangeBar::OnChangeWhileDraggingAndOnceAfter() {
    TRangeBar bar;
    bar.resize(100, 12);
    bar.InitRange(100, 0, 60, 20);
    std::vector<bool> moving;
    bar.OnChange = [&](TRangeBar* aSender) { moving.push_back(aSender->Moving()); };
    const int mid = (bar.Geometry().P + bar.Geometry().Q) / 2;
    Drag(bar, mid, {});    // a click without movement
    Drag(bar, mid, {mid}); // a move of no pixels
    QVERIFY(moving.empty());
    Drag(bar, mid, {mid + 3, mid + 6});
    QCOMPARE(moving, (std::vector<bool>{true, true, false}));
    // Programmatic changes never raise it.
    moving.clear();
    bar.InitRange(100, 0, 90, 10);
    bar.SetPosLo(5);
    QVERIFY(moving.empty());
}

QTEST_MAIN(TestRangeBar)
#include "test_trend_rangebar.moc"
