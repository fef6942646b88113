// The polar cursor: its first point in the circle's centre, placement by a left-button release
// inside the click rectangle only, no drag and no snapping, the rectangle's owner hook and scope,
// Assign and the annotation, and the radial line drawn at the cursor's angle on the screen and on
// a bitmap of another size.
#include "uChart.h"
#include "uPolarChart.h"
#include "uPolarCursor.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QtTest>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

struct TChange {
    int X, Y, Index;
    TChartSeries* Series;
};

// A shown chart with a polar series and a cursor that records its change events.
struct TCursorChart {
    TChart Chart;
    TPolarSeries* Series;
    TPolarCursorTool* Cursor;
    std::vector<TChange> Changes, Snaps;

    TCursorChart() {
        Chart.resize(500, 400);
        for (TChartAxis* axis :
             {&Chart.LeftAxis(), &Chart.BottomAxis(), &Chart.RightAxis(), &Chart.TopAxis()}) {
            axis->Visible = false;
            axis->SetMinMax(0, 100);
        }
        Series = static_cast<TPolarSeries*>(Chart.AddSeries(std::make_unique<TPolarSeries>()));
        Series->SetVertAxis(&Chart.RightAxis());
        auto cursor = std::make_unique<TPolarCursorTool>();
        cursor->SetSeries(Series);
        cursor->SetStyle(pcsRadial);
        cursor->Pen = ChartPen(QColor(0, 255, 255));
        cursor->OnChange = [this](TPolarCursorTool*, int aX, int aY, TChartSeries* aSeries, int aIndex) {
            Changes.push_back({aX, aY, aIndex, aSeries});
        };
        cursor->OnSnapChange = [this](TPolarCursorTool*, int aX, int aY, TChartSeries* aSeries, int aIndex) {
            Snaps.push_back({aX, aY, aIndex, aSeries});
        };
        Cursor = static_cast<TPolarCursorTool*>(Chart.AddTool(std::move(cursor)));
        Chart.show();
        QVERIFY(QTest::qWaitForWindowExposed(&Chart));
        Chart.repaint();
    }
    QPoint Centre() const { return {Series->CircleXCenter(), Series->CircleYCenter()}; }
    void Mouse(QEvent::Type aType, QPoint aPos, Qt::MouseButton aButton = Qt::LeftButton) {
        const Qt::MouseButtons buttons =
            aType == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(aButton);
        QMouseEvent event(aType, aPos, Chart.mapToGlobal(aPos), aButton, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(&Chart, &event);
    }
    void Click(QPoint aPos, Qt::MouseButton aButton = Qt::LeftButton) {
        Mouse(QEvent::MouseButtonPress, aPos, aButton);
        Mouse(QEvent::MouseButtonRelease, aPos, aButton);
    }
};

} // namespace

class TestPolarCursor : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void StartsInTheCentreOnceDrawn();
    void AReleaseInsideTheRectanglePlacesIt();
    void TheRectangleCanBeNarrowed();
    void AssignCopiesTheSettings();
    void TheLineFollowsTheAngleOnEveryCanvas();
};

void TestPolarCursor::StartsInTheCentreOnceDrawn() {
    TCursorChart c;
    QVERIFY(c.Cursor->PointValid());
    QCOMPARE(c.Cursor->Point(), c.Centre());
    QCOMPARE(int(c.Changes.size()), 1);
    QCOMPARE(c.Changes[0].Index, -1);
    QVERIFY(c.Changes[0].Series == c.Series);
    // DoChange reports the same point again; nothing snaps.
    c.Cursor->DoChange();
    QCOMPARE(int(c.Changes.size()), 2);
    QCOMPARE(QPoint(c.Changes[1].X, c.Changes[1].Y), c.Centre());
    QCOMPARE(c.Cursor->SnapToPoint(), -1);
    c.Cursor->SetSnap(true);
    double difference = 0;
    QCOMPARE(c.Cursor->NearestPoint(ssDefault, difference), -1);
    QCOMPARE(difference, -1.0);
    QCOMPARE(c.Cursor->SnapToPoint(), -1);
    QCOMPARE(c.Cursor->Clicked(c.Centre().x(), c.Centre().y()), ccNone);
}

void TestPolarCursor::AReleaseInsideTheRectanglePlacesIt() {
    TCursorChart c;
    c.Cursor->SetSnap(true);
    const QRect circle = c.Series->CircleRect();
    QCOMPARE(c.Cursor->ClickRect(), circle);
    const QPoint inside = circle.topLeft() + QPoint(30, 40); // in the square, outside the circle
    const struct {
        QPoint Pos;
        Qt::MouseButton Button;
        bool Moves;
    } cases[] = {
        {inside, Qt::LeftButton, true},
        {circle.bottomRight(), Qt::LeftButton, true},
        {circle.bottomRight() + QPoint(1, 0), Qt::LeftButton, false},
        {QPoint(2, 2), Qt::LeftButton, false},
        {c.Centre() + QPoint(20, 20), Qt::RightButton, false}, // the right button opens the menu
    };
    for (const auto& k : cases) {
        const QPoint before = c.Cursor->Point();
        const size_t changes = c.Changes.size();
        c.Mouse(QEvent::MouseButtonPress, k.Pos, k.Button);
        QCOMPARE(c.Cursor->Dragging(), ccNone);                     // a press never starts a drag
        c.Mouse(QEvent::MouseMove, k.Pos + QPoint(5, 5), k.Button); // moving does nothing
        QCOMPARE(c.Cursor->Point(), before);
        c.Mouse(QEvent::MouseButtonRelease, k.Pos, k.Button);
        QCOMPARE(c.Cursor->Point(), k.Moves ? k.Pos : before);
        QCOMPARE(c.Changes.size(), changes + (k.Moves ? 1 : 0));
        if (k.Moves) {
            QCOMPARE(QPoint(c.Changes.back().X, c.Changes.back().Y), k.Pos);
            QCOMPARE(c.Changes.back().Index, -1);
        }
    }
    // The snapped index never changes from −1, so the snap event never fires.
    QVERIFY(c.Snaps.empty());
    QVERIFY(c.Cursor->FullRepaint());
}

void TestPolarCursor::TheRectangleCanBeNarrowed() {
    TCursorChart c;
    const QPoint centre = c.Centre();
    // The owner's hook sees the circle's square and may change it.
    QRect seen;
    c.Cursor->OnGetAxisRect = [&](TPolarCursorTool*, QRect& aRect) {
        seen = aRect;
        aRect = QRect(centre, QSize(50, 50));
    };
    c.Click(centre + QPoint(-10, 10));
    QCOMPARE(seen, c.Series->CircleRect());
    QCOMPARE(c.Cursor->Point(), centre);
    c.Click(centre + QPoint(30, 30));
    QCOMPARE(c.Cursor->Point(), centre + QPoint(30, 30));
    c.Cursor->OnGetAxisRect = nullptr;
    // The scope: only within 20 pixels across and 10 up or down of the current point.
    c.Cursor->SetHorizSize(20);
    c.Cursor->SetVertSize(10);
    const QPoint at = c.Cursor->Point();
    c.Click(at + QPoint(21, 0));
    QCOMPARE(c.Cursor->Point(), at);
    c.Click(at + QPoint(0, 11));
    QCOMPARE(c.Cursor->Point(), at);
    c.Click(at + QPoint(-20, -10));
    QCOMPARE(c.Cursor->Point(), at + QPoint(-20, -10));
    // The chart's rectangle instead of the circle's square.
    c.Cursor->SetHorizSize(0);
    c.Cursor->SetVertSize(0);
    c.Cursor->SetUseChartRect(true);
    c.Click(QPoint(2, 2));
    QCOMPARE(c.Cursor->Point(), QPoint(2, 2));
}

void TestPolarCursor::AssignCopiesTheSettings() {
    TPolarCursorTool source;
    QCOMPARE(source.Style(), pcsBoth);
    QCOMPARE(source.Click(), 3);
    QCOMPARE(source.ScopeSize(), 4);
    QVERIFY(!source.HasAxisAnnotation());
    TChartAnnotation* note = source.GetAxisAnnotation();
    QCOMPARE(note->Text, QString("aaaaaaa"));
    QCOMPARE(QPoint(note->Left, note->Top), QPoint(100, 10));
    QCOMPARE(note->TextAlignment, TChartAnnotation::taCenter);
    QVERIFY(note->ShapeVisible && note->Active);
    note->Text = "hint";
    source.SetUseChartRect(true);
    source.SetClick(5);
    source.SetFollowMouse(true);
    source.SetFullRepaint(true);
    source.SetHorizSize(7);
    source.SetVertSize(8);
    source.SetScopeSize(9);
    source.SetScopeStyle(scsDiamond);
    source.SetSnap(true);
    source.SetSnapStyle(ssVertical);
    source.SetStyle(pcsCircle);
    source.SetUseSeriesZ(true);
    source.Active = false;
    source.Pen = ChartPen(QColor(1, 2, 3));
    TPolarCursorTool copy;
    copy.Assign(source);
    QVERIFY(copy.UseChartRect() && copy.FollowMouse() && copy.FullRepaint() && copy.Snap() &&
            copy.UseSeriesZ());
    QCOMPARE(copy.Click(), 5);
    QCOMPARE(copy.HorizSize(), 7);
    QCOMPARE(copy.VertSize(), 8);
    QCOMPARE(copy.ScopeSize(), 9);
    QCOMPARE(copy.ScopeStyle(), scsDiamond);
    QCOMPARE(copy.SnapStyle(), ssVertical);
    QCOMPARE(copy.Style(), pcsCircle);
    QVERIFY(!copy.Active);
    QCOMPARE(copy.Pen.color(), QColor(1, 2, 3));
    QVERIFY(copy.HasAxisAnnotation());
    QCOMPARE(copy.GetAxisAnnotation()->Text, QString("hint"));
    QVERIFY(copy.GetAxisAnnotation() != note);
    QCOMPARE(copy.Description(), QString("TPolarCursorTool"));
    QCOMPARE(copy.LongDescription(), QString("TPolarCursorTool"));
    QCOMPARE(TPolarCursorTool::EditorClassName(), QString("TCursorToolEditor"));
    // Without an annotation in the source, the copy drops its own.
    TPolarCursorTool plain;
    copy.Assign(plain);
    QVERIFY(!copy.HasAxisAnnotation());
}

void TestPolarCursor::TheLineFollowsTheAngleOnEveryCanvas() {
    TCursorChart c;
    // 60 degrees clockwise from the top, at half the radius.
    const double angle = 300 * std::numbers::pi / 180;
    const int r = c.Series->XRadius();
    c.Click(c.Series->AngleToPos(angle, r / 2.0, r / 2.0));
    QVERIFY(std::fabs(c.Cursor->Angle() - angle) < 0.01);
    const QColor aqua(0, 255, 255);
    // The line's colour on the pixel at aPart of the radius or next to it.
    const auto near = [&](const QImage& aImage, QPoint aPos) {
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy)
                if (aImage.pixelColor(aPos + QPoint(dx, dy)) == aqua)
                    return true;
        return false;
    };
    const auto onLine = [&](const QImage& aImage, const TPolarSeries& aSeries, double aPart) {
        const int radius = aSeries.XRadius();
        return near(aImage, aSeries.AngleToPos(angle, aPart * radius, aPart * radius));
    };
    // On the screen: from the centre to the edge, not only to the point clicked.
    const QImage screen = c.Chart.grab().toImage();
    for (double part : {0.2, 0.5, 0.9})
        QVERIFY(onLine(screen, *c.Series, part));
    QVERIFY(!onLine(screen, *c.Series, 1.1));
    // On a bitmap of another size the circle is another one; the line keeps its angle.
    QImage big(900, 700, QImage::Format_RGB32);
    {
        QPainter painter(&big);
        c.Chart.Draw(painter, big.rect());
    }
    QVERIFY(c.Series->XRadius() > r);
    for (double part : {0.2, 0.5, 0.9})
        QVERIFY(onLine(big, *c.Series, part));
    c.Chart.UpdateLayout();
    QCOMPARE(c.Series->XRadius(), r);
    // pcsBoth adds the circle through the cursor point.
    c.Cursor->SetStyle(pcsBoth);
    const QImage both = c.Chart.grab().toImage();
    QVERIFY(near(both, c.Series->AngleToPos(std::numbers::pi / 2, r / 2.0, r / 2.0)));
}

QTEST_MAIN(TestPolarCursor)
#include "test_polar_cursor.moc"
