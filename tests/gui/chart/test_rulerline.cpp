// The assistant lines: the hit test with its tolerance, LimitValue, lines out of range with and
// without dragging, the index checks of SetLine and GetLine, and dragging a line with the mouse.
#include "uChart.h"
#include "uRulerLine.h"

#include <QMouseEvent>
#include <QPainter>
#include <QtTest>

namespace {

constexpr TColor cMagenta = RgbColor(255, 0, 255);

// A chart of 400 × 300 with its left axis from 0 to 100 and a ruler line tool on it.
struct TRulerChart {
    TRulerChart() {
        Chart.resize(400, 300);
        Chart.LeftAxis().SetMinMax(0, 100);
        Chart.BottomAxis().SetMinMax(0, 10);
        Chart.LeftAxis().Grid.Visible = false;
        Chart.BottomAxis().Grid.Visible = false;
        Chart.OnBeforeDrawAxes = [this](QPainter& aPainter) {
            aPainter.fillRect(Chart.PlotRect(), Qt::black);
        };
        Tool = static_cast<TRulerLineTool*>(Chart.AddTool(std::make_unique<TRulerLineTool>()));
        Tool->SetAxis(&Chart.LeftAxis());
        Tool->SetLineCount(8);
        Chart.UpdateLayout();
    }
    int Y(double aValue) const { return Chart.LeftAxis().CalcPos(aValue); }
    int MidX() const { return Chart.PlotRect().center().x(); }
    void Send(QEvent::Type aType, QPoint aPos) {
        const Qt::MouseButton button = aType == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(aType, aPos, Chart.mapToGlobal(aPos), button, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&Chart, &event);
    }
    TChart Chart;
    TRulerLineTool* Tool;
};

} // namespace

class TestRulerLine : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void HitTestWithinTheTolerance();
    void LimitValueKeepsInsideTheAxis();
    void OutOfRangeLinesAreSkippedOrPulledIn();
    void IndexesOutOfRangeChangeNothing();
    void DraggingMovesTheLine();
};

void TestRulerLine::HitTestWithinTheTolerance() {
    TRulerChart c;
    c.Tool->SetLine(0, true, 50, psSolid, cMagenta);
    c.Tool->SetLine(3, false, 20, psDash, cMagenta); // hidden lines are hit too
    c.Tool->SetLine(4, true, 20, psDot, cMagenta);   // the same value: the lower index wins
    const int y50 = c.Y(50), y20 = c.Y(20);
    const struct {
        int X, Y;
        bool Hit;
        int Idx;
    } cases[] = {
        {c.MidX(), y50, true, 0},
        {c.MidX(), y50 + 2, true, 0},
        {c.MidX(), y50 - 2, true, 0},
        {c.MidX(), y50 + 3, false, -1},
        {c.MidX(), y20 + 1, true, 3},
        {c.Chart.PlotRect().left() - 5, y50, false, 0},
        {c.Chart.PlotRect().right(), y50, true, 0},
    };
    for (const auto& k : cases) {
        QCOMPARE(c.Tool->Clicked(k.X, k.Y), k.Hit);
        QCOMPARE(c.Tool->ClickedIndex(), k.Idx);
    }
    c.Tool->ClickTolerance = 5;
    QVERIFY(c.Tool->Clicked(c.MidX(), y50 + 4));
}

void TestRulerLine::LimitValueKeepsInsideTheAxis() {
    TRulerChart c;
    for (bool inverted : {false, true}) {
        c.Chart.LeftAxis().Inverted = inverted;
        c.Chart.UpdateLayout();
        QCOMPARE(c.Tool->LimitValue(150), 100.0);
        QCOMPARE(c.Tool->LimitValue(-7), 0.0);
        QCOMPARE(c.Tool->LimitValue(42.5), 42.5);
    }
}

void TestRulerLine::OutOfRangeLinesAreSkippedOrPulledIn() {
    TRulerChart c;
    c.Chart.MarginTop = 40; // room above the plot to see a line drawn outside it
    c.Tool->AllowDrag = false;
    c.Tool->SetLine(0, true, 110, psSolid, cMagenta);
    QImage image = c.Chart.ToImage();
    const int y = c.Y(110);
    QVERIFY(y < c.Chart.PlotRect().top());
    QVERIFY(QColor(image.pixel(c.MidX(), y)) != ToQColor(cMagenta));
    c.Tool->ShowOutsideAxis = true;
    image = c.Chart.ToImage();
    QCOMPARE(QColor(image.pixel(c.MidX(), y)), ToQColor(cMagenta));
    QCOMPARE(c.Tool->GetLine(0).Value, 110.0); // dragging off: the value stays as configured

    c.Tool->ShowOutsideAxis = false;
    c.Tool->AllowDrag = true;
    image = c.Chart.ToImage();
    QCOMPARE(c.Tool->GetLine(0).Value, 100.0); // pulled to the axis' edge and kept there
    QCOMPARE(QColor(image.pixel(c.MidX(), c.Y(100))), ToQColor(cMagenta));
}

void TestRulerLine::IndexesOutOfRangeChangeNothing() {
    TRulerChart c;
    c.Tool->SetLine(8, true, 5, psDash, cMagenta);
    c.Tool->SetLine(-1, true, 5, psDash, cMagenta);
    for (int i = 0; i < 8; ++i)
        QVERIFY(!c.Tool->GetLine(i).Visible);
    for (int i : {-1, 8, 1000}) {
        const TRulerLine line = c.Tool->GetLine(i);
        QVERIFY(!line.Visible);
        QCOMPARE(line.Value, 0.0);
    }
    c.Tool->SetLine(7, true, 5, psDashDot, cMagenta);
    QCOMPARE(c.Tool->GetLine(7).Style, psDashDot);
}

void TestRulerLine::DraggingMovesTheLine() {
    TRulerChart c;
    c.Tool->SetLine(2, false, 30, psSolid, cMagenta);
    QStringList events;
    c.Tool->OnBeginDragLine = [&](TRulerLineTool*) { events << "begin"; };
    c.Tool->OnDragLine = [&](TRulerLineTool*) { events << "drag"; };
    c.Tool->InternalOnEndDragLine = [&](TRulerLineTool*) { events << "internal end"; };
    c.Tool->OnEndDragLine = [&](TRulerLineTool*) { events << "end"; };
    int chartDowns = 0;
    c.Chart.OnMouseDown = [&](Qt::MouseButton, int, int) { ++chartDowns; };

    c.Send(QEvent::MouseButtonPress, QPoint(c.MidX(), c.Y(30)));
    c.Send(QEvent::MouseMove, QPoint(c.MidX(), c.Y(60)));
    c.Send(QEvent::MouseMove, QPoint(c.MidX(), c.Chart.PlotRect().top() - 20)); // beyond the top
    c.Send(QEvent::MouseButtonRelease, QPoint(c.MidX(), c.Chart.PlotRect().top() - 20));
    QCOMPARE(events, (QStringList{"begin", "drag", "drag", "internal end", "end"}));
    QCOMPARE(chartDowns, 0); // the chart's own handler did not see the grab
    QCOMPARE(c.Tool->GetLine(2).Value, 100.0);
    QVERIFY(!c.Tool->Dragging());

    // Away from every line the chart gets the click; with dragging off the tool takes nothing.
    c.Send(QEvent::MouseButtonPress, QPoint(c.MidX(), c.Y(70)));
    QCOMPARE(chartDowns, 1);
    c.Tool->AllowDrag = false;
    c.Send(QEvent::MouseButtonPress, QPoint(c.MidX(), c.Y(100)));
    QCOMPARE(chartDowns, 2);
}

QTEST_MAIN(TestRulerLine)
#include "test_rulerline.moc"
