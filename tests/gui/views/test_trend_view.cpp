// The trend view: curves from a file (first step from zero, colours, axes, the axis mend), the
// display settings on the chart, curve groups, roll mode while recording, go-to, the coalesced
// and zoom-gated reloads of a range-bar drag, the value box, break samples, and the print preview
// that restores the background.
#include "TrendTestKit.h"
#include "uChart.h"
#include "uChartListBox.h"
#include "uRangeBar.h"
#include "uRulerLine.h"
#include "uViewFactory.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QScrollArea>
#include <QWheelEvent>
#include <QtTest>

#include <filesystem>

namespace {

double Ms(TDateTime aTime) {
    return double(aTime.MSecs());
}

// The values of row aRow in engineering units.
std::vector<double> RowValues(const TRecFile& aFile, int aRow) {
    std::vector<double> values;
    aFile.IterateData([&](int, int aLen, TDateTime, const double* aYs) { values.assign(aYs, aYs + aLen); },
                      aRow, aRow, 1, true);
    return values;
}

std::vector<int> Shown(TTrendView& aView) {
    std::vector<int> shown;
    for (int i = 0; i < aView.CurveCount(); ++i)
        if (aView.Curve(i)->Active())
            shown.push_back(i);
    return shown;
}

// aNotches notches of the mouse wheel over aWidget at aPos (positive: away from the user).
void SendWheel(QWidget& aWidget, QPoint aPos, int aNotches,
               Qt::KeyboardModifiers aModifiers = Qt::NoModifier) {
    QWheelEvent event(aPos, aWidget.mapToGlobal(aPos), QPoint(), QPoint(0, 120 * aNotches), Qt::NoButton,
                      aModifiers, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&aWidget, &event);
}

void SendMouse(QWidget& aWidget, QEvent::Type aType, QPoint aPos) {
    const Qt::MouseButton button = aType == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons buttons = aType == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(aType, aPos, aWidget.mapToGlobal(aPos), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(&aWidget, &event);
}

} // namespace

class TestTrendView : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void CurvesStartWithAStepFromZero();
    void BadHeadersKeepOnePointPerPixel();
    void ColoursAndAxesComeFromTheChannels();
    void DisplaySettingsReachTheChart();
    void GroupsOfFourCurves();
    void RollModeFollowsTheNewestRow();
    void GoToMovesTheWindowByATenth();
    void RangeDragsReloadOnceAndOnlyOnZoom();
    void ValueBoxFollowsTheCursor();
    void BreakSamplesLandOnRawZero();
    void PreviewPrintsOnWhiteAndRestores();
    void WheelZoomsAroundThePointerAndPans();
    void OpeningAFileLoadsItsCurvesOnce();
    void Pictures();
};

void TestTrendView::CurvesStartWithAStepFromZero() {
    TTrendTestEnv env;
    TRecDocMgr* doc = env.NewDoc(2, 2, "doc.NHD", 60);
    TTrendView* view = TTrendTestEnv::Trend(doc);
    const TRecFile& file = doc->Data();
    const double t0 = Ms(file.RowToTime(0)), t1 = Ms(file.RowToTime(1));
    const std::vector<double> v0 = RowValues(file, 0), v1 = RowValues(file, 1);
    QCOMPARE(view->CurveCount(), 2);
    for (int i = 0; i < 2; ++i)
        QCOMPARE(PointsOf(*view->Curve(i)), (TPoints{{t0, 0}, {t0, v0[i]}, {t1, v0[i]}, {t1, v1[i]}}));
    QCOMPARE(view->Curve(1)->Title, QString::fromUtf8("通道2"));
    QCOMPARE(view->LoadCount(), 1);

    // One row: the curves are there, without points.
    doc->Data().NewTestData(
        TTestDataOptions{.Rows = 1, .Channels = 3, .Interval = 1, .Version = 0, .Seed = 1, .Start = {}});
    view->UpdateView();
    QCOMPARE(view->CurveCount(), 3);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(view->Curve(i)->Count(), 0);
    // No rows: no curves.
    doc->Data().NewTestData(
        TTestDataOptions{.Rows = 0, .Channels = 3, .Interval = 1, .Version = 0, .Seed = 1, .Start = {}});
    view->UpdateView();
    QCOMPARE(view->Chart()->SeriesCount(), 0);
}

void TestTrendView::BadHeadersKeepOnePointPerPixel() {
    TTrendTestEnv env;
    TRecDocMgr* doc = env.NewDoc(20000, 1);
    TRecFile& file = doc->Data();
    TRecInfo info = file.RecInfo();
    info.EndTime = DateTimeToMark(file.GetStartTime().AddSeconds(-3600)); // before the start
    file.SetRecInfo(info);
    AppIni().WriteBool("ViewSet", "Y_Auto", false); // a fixed range without extent
    AppIni().WriteFloat("ViewSet", "Y_Min", 50);
    AppIni().WriteFloat("ViewSet", "Y_Max", 50);
    TTrendView* view = TTrendTestEnv::Trend(doc);
    QCOMPARE(view->Chart()->BottomAxis().Minimum(), Ms(file.GetStartTime()));
    QCOMPARE(view->Chart()->BottomAxis().Maximum(), Ms(file.RowToTime(19999)));
    QVERIFY(view->Curve(0)->Count() > 0);
    QVERIFY(view->Curve(0)->Count() < 6 * view->width());
}

void TestTrendView::ColoursAndAxesComeFromTheChannels() {
    TTrendTestEnv env;
    TRecDocMgr* doc = env.NewDoc(20, 14);
    TRecFile& file = doc->Data();
    const auto edit = [&](int aIdx, auto aChange) {
        TChanInfo info = file.GetRecChan(aIdx)->Info();
        aChange(info);
        file.SetChanInfo(aIdx, info);
    };
    edit(13, [](TChanInfo& c) { c.LineColor = 0; }); // the black background's colour
    edit(2, [](TChanInfo& c) { c.Axis = 2; });
    edit(4, [](TChanInfo& c) { c.Axis = 2; });
    edit(5, [](TChanInfo& c) { c.Axis = 7; }); // no such ruler
    edit(6, [](TChanInfo& c) { c.Display = 2; });
    edit(7, [](TChanInfo& c) { c.LineX = 3; });
    TTrendView* view = TTrendTestEnv::Trend(doc);
    QCOMPARE(view->Curve(13)->Color, ToQColor(CurveColors()[1]));
    QCOMPARE(view->Curve(12)->Color, ToQColor(file.GetRecChan(12)->Info().LineColor));
    QCOMPARE(view->Curve(2)->VertAxis(), view->VertAxis(2));
    QCOMPARE(view->VertAxis(2)->Title, QString::fromUtf8("[2] 通道3 通道5"));
    QCOMPARE(view->Curve(5)->VertAxis(), &view->Chart()->LeftAxis());
    QVERIFY(!view->Curve(6)->Active());      // shown only when Display is exactly 1
    QVERIFY(!file.GetRecChan(6)->Visible()); // and the channel follows its curve
    QCOMPARE(view->Curve(7)->PenWidth, 3);
    QCOMPARE(view->VisibleCount(), 13);
    // A second update starts the ruler titles afresh.
    view->UpdateView();
    QCOMPARE(view->VertAxis(2)->Title, QString::fromUtf8("[2] 通道3 通道5"));
}

void TestTrendView::DisplaySettingsReachTheChart() {
    TTrendTestEnv env;
    TIniFile& ini = AppIni();
    ini.WriteString("ViewSet", "X_Axis", "hh:mm yy-MM-dd");
    ini.WriteInteger("ViewSet", "X_Grid_Every", 2);
    ini.WriteInteger("ViewSet", "Y_Grid_Minor", 3);
    ini.WriteInteger("ViewSet", "GridColor", 0x00FF00);
    ini.WriteInteger("ViewSet", "BackColor", 0x202020);
    TKroCfg& cfg = DisplayCfg();
    cfg.Ruler(0).Enable = true; // left, 50 wide, a step count that gives no step
    cfg.Ruler(0).Max = 50;
    cfg.Ruler(0).ScaleNum = 0;
    cfg.Ruler(1).Enable = true; // right, 60 wide, inverted, four steps
    cfg.Ruler(1).LocRight = true;
    cfg.Ruler(1).Invert = true;
    cfg.Ruler(1).ScaleNum = 4;
    cfg.Ruler(1).Width = 60;
    cfg.Ruler(2).Enable = true; // the second on the left stands outside the first
    cfg.Ruler(2).Width = 40;
    cfg.Line(0).Visible = true;
    cfg.Line(0).Value = 42;
    cfg.Line(0).Style = 2;
    cfg.Line(0).Color = 0x0000FF;
    cfg.Line(5).Style = 99; // not a pen style: drawn solid
    TRecDocMgr* doc = env.NewDoc(100, 2);
    TTrendView* view = TTrendTestEnv::Trend(doc);
    TChart& chart = *view->Chart();
    QCOMPARE(chart.BottomAxis().DateTimeFormat, QString("hh:mm yy-MM-dd"));
    QCOMPARE(chart.BottomAxis().Grid.DrawEvery, 2);
    QCOMPARE(chart.LeftAxis().MinorTickCount, 3);
    QCOMPARE(chart.LeftAxis().MinorGrid.Color, QColor(0, 255, 0));
    QCOMPARE(view->BackColor(), TColor(0x202020));
    QCOMPARE(chart.MarginLeft, 3 + 50 + 40);
    QCOMPARE(chart.MarginRight, 3 + 60);
    QCOMPARE(view->VertAxis(1)->PositionPx, -3 - 45);
    QCOMPARE(view->VertAxis(3)->PositionPx, -53 - 45);
    QCOMPARE(view->VertAxis(2)->PositionPx, -3);
    QVERIFY(view->VertAxis(2)->OtherSide() && view->VertAxis(2)->Inverted);
    QVERIFY(!view->VertAxis(4)->Visible);
    QCOMPARE(view->VertAxis(1)->Increment, 5.0);
    QCOMPARE(view->VertAxis(2)->Increment, 25.0);
    QCOMPARE(view->VertAxis(1)->Title, QString("[1]"));
    const TRulerLine line = view->RulerLine()->GetLine(0);
    QVERIFY(line.Visible);
    QCOMPARE(line.Value, 42.0);
    QCOMPARE(line.Style, psDot);
    QCOMPARE(line.Color, TColor(0x0000FF));
    QCOMPARE(view->RulerLine()->GetLine(5).Style, psSolid);
    // The lines stay where they are configured: dragging is off in the trend view.
    QVERIFY(!view->RulerLine()->AllowDrag);
    // Rulers sit in the margins, one after the other, the first next to the plot.
    chart.UpdateLayout();
    QVERIFY(view->VertAxis(1)->LinePos() < chart.PlotRect().left());
    QVERIFY(view->VertAxis(3)->LinePos() < view->VertAxis(1)->LinePos() - 30);
    QVERIFY(view->VertAxis(2)->LinePos() > chart.PlotRect().right());
}

void TestTrendView::GroupsOfFourCurves() {
    TTrendTestEnv env;
    TRecDocMgr* doc = env.NewDoc(5, 10);
    TTrendView* view = TTrendTestEnv::Trend(doc);
    const std::vector<std::vector<int>> next = {{0, 1, 2, 3}, {4, 5, 6, 7}, {0, 1, 8, 9}};
    for (const auto& group : next) {
        view->SetGroupCurveVisible(false);
        QCOMPARE(Shown(*view), group);
        QCOMPARE(view->VisibleCount(), 4);
        for (int i = 0; i < 10; ++i)
            QCOMPARE(doc->Data().GetRecChan(i)->Visible(), view->Curve(i)->Active());
    }
    view->SetAllCurveVisible(true);
    QCOMPARE(view->ShowIdx(), -1);
    QCOMPARE(int(Shown(*view).size()), 10);
    view->SetGroupCurveVisible(true);
    QCOMPARE(Shown(*view), (std::vector<int>{6, 7, 8, 9}));
    view->SetGroupCurveVisible(true);
    QCOMPARE(Shown(*view), (std::vector<int>{2, 3, 4, 5}));
    view->SetAllCurveVisible(false);
    QVERIFY(Shown(*view).empty());
    QVERIFY(!doc->Data().GetRecChan(0)->Visible());

    // Three curves: a group names some twice.
    TRecDocMgr* small = new TRecDocMgr(env.Path("small.NHD"));
    small->Data().NewTestData(
        TTestDataOptions{.Rows = 5, .Channels = 3, .Interval = 1, .Version = 0, .Seed = 1, .Start = {}});
    TTrendView* three = TTrendTestEnv::Trend(small);
    three->SetGroupCurveVisible(false);
    QCOMPARE(Shown(*three), (std::vector<int>{0, 1, 2}));
    three->SetGroupCurveVisible(false);
    QCOMPARE(three->ShowIdx(), 1);

    // The curve list toggles with "&Curve Setting" and its boxes show and hide curves.
    view->ToggleCurveSetting();
    QVERIFY(view->CurveSettingAction()->isChecked());
    QVERIFY(!view->CurveList()->isHidden());
    QCOMPARE(view->CurveList()->count(), 10);
    view->CurveList()->item(3)->setCheckState(Qt::Checked);
    QCOMPARE(Shown(*view), (std::vector<int>{3}));
    QVERIFY(doc->Data().GetRecChan(3)->Visible());
    view->ToggleCurveSetting();
    QVERIFY(view->CurveList()->isHidden());
}

void TestTrendView::RollModeFollowsTheNewestRow() {
    TTrendTestEnv env;
    TRecDocMgr* doc = env.NewDoc(3, 2);
    doc->SetIsReal(true);
    doc->SetIsRoll(true);
    TTrendView* view = TTrendTestEnv::Trend(doc);
    QVERIFY(view->BarX()->Options() & rboLoLock);
    QVERIFY(view->BarX()->Options() & rboHiLock);
    TRecFile& file = doc->Data();
    for (int r = 3; r <= 100; ++r) {
        TDataRow row = {100.0 + r % 7, 150.0};
        file.WriteRow(r, row);
        doc->WriteRow(r, row);
    }
    const double t40 = Ms(file.RowToTime(40)), t100 = Ms(file.RowToTime(100));
    QCOMPARE(view->Chart()->BottomAxis().Minimum(), t40);
    QCOMPARE(view->Chart()->BottomAxis().Maximum(), t100);
    QCOMPARE(view->BarX()->Max(), t100);
    QCOMPARE(view->BarX()->PosLo(), t40);
    QCOMPARE(view->CursorTime(), file.RowToTime(100));
    QCOMPARE(view->GetRow(), 100);
    QVERIFY(view->Curve(0)->Count() > 10);

    // Moving the window away from the newest row ends roll mode, moving it back resumes it.
    view->SetTimeRange(file.RowToTime(30), file.RowToTime(90));
    QVERIFY(!doc->IsRoll());
    const TDataRow row = {101.0, 150.0};
    doc->WriteRow(101, row);
    QCOMPARE(view->Chart()->BottomAxis().Maximum(), Ms(file.RowToTime(90)));
    view->SetTimeRange(file.RowToTime(41), file.RowToTime(100));
    QVERIFY(doc->IsRoll());
    // The first rows are the recorder's business: they change nothing.
    const int points = view->Curve(0)->Count();
    doc->WriteRow(2, row);
    QCOMPARE(view->Curve(0)->Count(), points);
}

void TestTrendView::GoToMovesTheWindowByATenth() {
    TTrendTestEnv env;
    TRecDocMgr* doc = env.NewDoc(1000, 2);
    TTrendView* view = TTrendTestEnv::Trend(doc);
    const TRecFile& file = doc->Data();
    const auto t = [&](int aRow) { return Ms(file.RowToTime(aRow)); };
    view->SetTimeRange(file.RowToTime(500), file.RowToTime(600));
    view->SetRow(100); // before the window: a tenth from the left edge, same width
    QCOMPARE(view->BarX()->PosLo(), t(90));
    QCOMPARE(view->BarX()->PosHi(), t(190));
    view->SetRow(900); // after it: a tenth from the right edge
    QCOMPARE(view->BarX()->PosHi(), t(910));
    QCOMPARE(view->BarX()->PosLo(), t(810));
    view->SetRow(850); // inside: only the cursor moves
    QCOMPARE(view->BarX()->PosLo(), t(810));
    QCOMPARE(view->GetRow(), 850);
    TDateTime x1, x2;
    QVERIFY(view->GetSelectRange(x1, x2));
    QCOMPARE(x1, file.RowToTime(810));
    QCOMPARE(x2, file.RowToTime(910));
}

void TestTrendView::RangeDragsReloadOnceAndOnlyOnZoom() {
    TTrendTestEnv env;
    TRecDocMgr* doc = env.NewDoc(20000, 2);
    TTrendView* view = TTrendTestEnv::Trend(doc);
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view));
    RunPosted();
    QCOMPARE(view->LoadCount(), 1);
    const TRecFile& file = doc->Data();
    // A burst of range changes before the event loop turns: one reload.
    for (int k = 0; k < 50; ++k)
        view->SetTimeRange(file.RowToTime(1000 + k), file.RowToTime(3000 + k));
    RunPosted();
    QCOMPARE(view->LoadCount(), 2);

    // Dragging the body: the window only moves, nothing reloads until the button is released.
    TRangeBar& bar = *view->BarX();
    const TRangeBar::TGeometry g = bar.Geometry();
    const int mid = (g.P + g.Q) / 2, y = bar.height() / 2;
    SendMouse(bar, QEvent::MouseButtonPress, QPoint(mid, y));
    for (int k = 1; k <= 20; ++k) {
        SendMouse(bar, QEvent::MouseMove, QPoint(mid + 10 * k, y));
        RunPosted();
    }
    QCOMPARE(view->LoadCount(), 2);
    QVERIFY(bar.PosLo() > Ms(file.RowToTime(1049)));
    SendMouse(bar, QEvent::MouseButtonRelease, QPoint(mid + 200, y));
    RunPosted();
    QCOMPARE(view->LoadCount(), 3);

    // Dragging the high thumb: small resizes reuse the points, a zoom change of 5 % reloads.
    const int q = bar.Geometry().Q;
    SendMouse(bar, QEvent::MouseButtonPress, QPoint(q, y));
    SendMouse(bar, QEvent::MouseMove, QPoint(q + 1, y)); // about 1 % wider
    RunPosted();
    QCOMPARE(view->LoadCount(), 3);
    SendMouse(bar, QEvent::MouseMove, QPoint(q + 30, y)); // about 30 % wider
    RunPosted();
    QCOMPARE(view->LoadCount(), 4);
    SendMouse(bar, QEvent::MouseButtonRelease, QPoint(q + 30, y));
    RunPosted();
    QCOMPARE(view->LoadCount(), 5);
    // Each load keeps about one point per pixel, however many rows the window holds.
    QVERIFY(view->Curve(0)->Count() < 6 * view->width());
}

void TestTrendView::ValueBoxFollowsTheCursor() {
    TTrendTestEnv env;
    TRecDocMgr* doc = env.NewDoc(100, 4);
    TTrendView* view = TTrendTestEnv::Trend(doc);
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view));
    RunPosted();
    const TChartAxis& bottom = view->Chart()->BottomAxis();
    QScrollArea* box = view->ValueBox();
    QVERIFY(box->isVisible());
    QCOMPARE(box->widget()->height(), (4 + 2) * 16);
    QCOMPARE(box->x(), bottom.IEndPos() - box->width()); // cursor at the start: box on the right
    QCOMPARE(box->y(), view->Chart()->LeftAxis().CalcPos(view->Chart()->LeftAxis().Maximum()));

    view->Curve(1)->SetActive(false);
    view->SyncCurveVisible();
    RunPosted();
    QCOMPARE(box->widget()->height(), (3 + 2) * 16);

    // Tracking with the left button held.
    const int x = bottom.CalcPos(Ms(doc->Data().RowToTime(80)));
    SendMouse(*view->Chart(), QEvent::MouseButtonPress, QPoint(x, 100));
    RunPosted();
    QVERIFY(std::abs(view->GetRow() - 80) <= 1);
    QCOMPARE(view->Cursor()->XValue(), Ms(view->CursorTime()));
    QCOMPARE(box->x(), bottom.IStartPos()); // cursor on the right half: box on the left
    SendMouse(*view->Chart(), QEvent::MouseButtonRelease, QPoint(x, 100));
    SendMouse(*view->Chart(), QEvent::MouseMove, QPoint(x - 200, 100)); // released: no tracking
    RunPosted();
    QVERIFY(std::abs(view->GetRow() - 80) <= 1);

    view->MoveCursor(doc->Data().RowToTime(0).AddSeconds(-10)); // outside the window
    QVERIFY(!box->isVisible());
}

void TestTrendView::BreakSamplesLandOnRawZero() {
    TTrendTestEnv env;
    const std::string path = env.Path("v1_breaks.NHD");
    std::filesystem::copy_file(KRO_FIXTURES_DIR "/recdata/v1_breaks.NHD", path);
    auto* doc = new TRecDocMgr(path);
    doc->Data().LoadFileInfo(true);
    TTrendView* view = TTrendTestEnv::Trend(doc);
    // The file's end time lies 90 minutes after its four rows: zoomed in on the rows, each row
    // has pixels of its own (else the break row would fall on the pixel of the row before).
    const TRecFile& file = doc->Data();
    view->SetTimeRange(file.RowToTime(0), file.RowToTime(3));
    RunPosted();
    const TPoints points = PointsOf(*view->Curve(0));
    QVERIFY(!points.empty());
    QCOMPARE(points.back().second, doc->Data().RawToEU(0, 0));
    for (const auto& p : points)
        QVERIFY(p.second <= 100.0);
    // In percent the break lands on raw zero as well.
    AppIni().WriteBool("ViewSet", "Y_EU", false);
    view->UpdateView();
    QVERIFY(!view->YInEU());
    view->SetTimeRange(file.RowToTime(0), file.RowToTime(3));
    RunPosted();
    QCOMPARE(PointsOf(*view->Curve(0)).back().second, 0.0);
}

void TestTrendView::PreviewPrintsOnWhiteAndRestores() {
    TTrendTestEnv env;
    TRecDocMgr* doc = env.NewDoc(100, 3);
    TTrendView* view = TTrendTestEnv::Trend(doc);
    QString caption;
    TColor during = 1;
    bool titled = false;
    TModalScript script({[&](QWidget* aDlg) {
        caption = aDlg->windowTitle();
        during = view->BackColor();
        titled = view->Chart()->Title.Visible && view->Chart()->Legend.Visible;
        aDlg->close();
    }});
    view->Print(true);
    QCOMPARE(script.Seen, QStringList{"ChartPreview"});
    QCOMPARE(caption, QString("Trend print preview"));
    QCOMPARE(during, TColor(0xFFFFFF));
    QVERIFY(titled);
    QCOMPARE(view->BackColor(), TColor(0));
    QVERIFY(!view->Chart()->Title.Visible);
    QVERIFY(!view->Chart()->Legend.Visible);
    QVERIFY(view->Chart()->Title.Text.front().startsWith("Vantel-S10 3 Channels "));
    // Copy puts the chart on the clipboard as a bitmap of its size.
    view->Copy();
    QCOMPARE(QGuiApplication::clipboard()->image().size(), view->Chart()->size());
}

void TestTrendView::WheelZoomsAroundThePointerAndPans() {
    TTrendTestEnv env;
    TRecDocMgr* doc = env.NewDoc(20000, 2, "doc.NHD", 5); // 27:46:35 at 5 s
    TTrendView* view = TTrendTestEnv::Trend(doc);
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view));
    RunPosted();
    TChart& chart = *view->Chart();
    const TChartAxis& bottom = chart.BottomAxis();
    const TRangeBar& bar = *view->BarX();
    const double min = bar.Min(), max = bar.Max();
    // The range bar is the one time window: the axis, and every reload, follow it.
    const auto window = [&] {
        chart.UpdateLayout();
        [&] {
            QCOMPARE(bottom.Minimum(), bar.PosLo());
            QCOMPARE(bottom.Maximum(), bar.PosHi());
        }();
        return std::pair{bar.PosLo(), bar.PosHi()};
    };
    const auto same = [](double a, double b) { return std::fabs(a - b) <= 1; }; // within a millisecond

    // Zooming in around a point a third into the plot: the time under the pointer stays there.
    const int x = (2 * bottom.IStartPos() + bottom.IEndPos()) / 3;
    const double at = bottom.CalcPosPoint(x);
    const int loads = view->LoadCount();
    SendWheel(chart, QPoint(x, 100), 1);
    auto [lo, hi] = window();
    QVERIFY(same(hi - lo, 0.8 * (max - min)));
    QVERIFY(same(bottom.CalcPosPoint(x), at));
    SendWheel(chart, QPoint(x, 100), 2);
    std::tie(lo, hi) = window();
    QVERIFY(same(hi - lo, 0.8 * 0.8 * 0.8 * (max - min)));
    QVERIFY(same(bottom.CalcPosPoint(x), at));
    RunPosted();
    QCOMPARE(view->LoadCount(), loads + 1); // both notches, one reload
    // The cursor's value box shows what the narrower window holds.
    QVERIFY(view->ZoomX() > 1.9);

    // Shift+wheel moves the window by a tenth of its width, earlier for a notch away from the user.
    const double w = hi - lo;
    SendWheel(chart, QPoint(x, 100), 1, Qt::ShiftModifier);
    auto [lo2, hi2] = window();
    QVERIFY(same(lo2, lo - 0.1 * w) && same(hi2 - lo2, w));
    // … and stops at the file's ends.
    SendWheel(chart, QPoint(x, 100), 40, Qt::ShiftModifier);
    QCOMPARE(window(), (std::pair{min, min + (hi2 - lo2)}));
    SendWheel(chart, QPoint(x, 100), -80, Qt::ShiftModifier);
    QCOMPARE(window().second, max);

    // Zooming in ends at three rows (two intervals), however far the wheel turns; out, at the file.
    SendWheel(chart, QPoint(x, 100), 100);
    std::tie(lo, hi) = window();
    QCOMPARE(hi - lo, 10000.0);
    QVERIFY(lo >= min && hi <= max);
    SendWheel(chart, QPoint(x, 100), -100);
    QCOMPARE(window(), (std::pair{min, max}));

    // "Whole Range" after a zoom.
    SendWheel(chart, QPoint(x, 100), 5);
    QVERIFY(window() != (std::pair{min, max}));
    view->WholeRange();
    QCOMPARE(window(), (std::pair{min, max}));

    // The window of a recording keeps its width: the wheel only pans it.
    doc->SetIsReal(true);
    view->UpdateView();
    RunPosted();
    const auto before = window();
    SendWheel(chart, QPoint(x, 100), 3);
    QCOMPARE(window(), before);
}

void TestTrendView::OpeningAFileLoadsItsCurvesOnce() {
    TTrendTestEnv env;
    // As the main window does: the view in a sub-window of the work space, filled, then maximised.
    QMdiArea area;
    area.resize(900, 600);
    area.show();
    QVERIFY(QTest::qWaitForWindowExposed(&area));
    TMdiViewFactory factory(&area);
    SetViewFactory(&factory);
    TRecDocMgr* doc = env.NewDoc(20000, 2);
    doc->ShowView(cvkTrend);
    auto* view = static_cast<TTrendView*>(doc->GetTrendView());
    QTest::qWait(50);
    RunPosted();
    QCOMPARE(view->LoadCount(), 1);
    QVERIFY(view->Curve(0)->Count() > 0);
    // The points are those of the settled size: about one per pixel column.
    QVERIFY(view->Curve(0)->Count() < 6 * view->width());
    SetViewFactory(&env.Trends);
}

// With KRO_SCREENSHOT_DIR set: the sample recording in the trend view with two ruler axes, three
// assistant lines and the value box, and its print preview, as PNG files for a person to look at.
// KRO_SCREENSHOT_LANG picks the language ("en" by default), KRO_SCREENSHOT_LOCALE a catalogue
// folder to use.
void TestTrendView::Pictures() {
    const QString dir = qEnvironmentVariable("KRO_SCREENSHOT_DIR");
    if (dir.isEmpty())
        QSKIP("KRO_SCREENSHOT_DIR not set");
    const QString lang = qEnvironmentVariable("KRO_SCREENSHOT_LANG", "en");
    TTrendTestEnv env;
    const QString locale = qEnvironmentVariable("KRO_SCREENSHOT_LOCALE");
    if (!locale.isEmpty())
        std::filesystem::copy(StdStr(locale), env.Path("locale"), std::filesystem::copy_options::recursive);
    AppStartUp();
    SetLanguage(StdStr(lang));
    CreateDisplayCfg();
    TKroCfg& cfg = DisplayCfg();
    cfg.Ruler(0).Enable = true;
    cfg.Ruler(0).Min = 0;
    cfg.Ruler(0).Max = 1000;
    cfg.Ruler(1).Enable = true;
    cfg.Ruler(1).LocRight = true;
    cfg.Ruler(1).Min = -50;
    cfg.Ruler(1).Max = 150;
    cfg.Ruler(1).ScaleNum = 8;
    const struct {
        double Value;
        int Style;
        TColor Color;
    } lines[] = {{90, 0, 0x0000FF}, {190, 1, 0xFF8000}, {290, 2, 0xFF00FF}};
    for (int i = 0; i < 3; ++i) {
        cfg.Line(i).Visible = true;
        cfg.Line(i).Value = lines[i].Value;
        cfg.Line(i).Style = lines[i].Style;
        cfg.Line(i).Color = lines[i].Color;
    }
    cfg.Save();

    QMdiArea area;
    area.resize(1060, 600);
    area.show();
    auto* doc = new TRecDocMgr(env.Path("Demo.NHD"));
    doc->Data().NewTestData();
    auto* view = static_cast<TTrendView*>(doc->GetTrendView());
    QMdiSubWindow* sub = area.addSubWindow(view);
    sub->showMaximized();
    view->UpdateView();
    QVERIFY(QTest::qWaitForWindowExposed(view));
    const TDateTime end = doc->Data().GetEndTime();
    view->SetTimeRange(end.AddMinutes(-150), end.AddMinutes(-90));
    RunPosted();
    const TChartAxis& bottom = view->Chart()->BottomAxis();
    const int x = bottom.CalcPos((bottom.Minimum() * 2 + bottom.Maximum()) / 3);
    SendMouse(*view->Chart(), QEvent::MouseButtonPress, QPoint(x, 200));
    SendMouse(*view->Chart(), QEvent::MouseButtonRelease, QPoint(x, 200));
    RunPosted();
    QTest::qWait(50);
    RunPosted();
    QVERIFY(area.grab().save(dir + "/trendview-" + lang + ".png"));

    TModalScript script({[&](QWidget* aDlg) {
        aDlg->resize(1000, 720);
        QTest::qWait(300);
        aDlg->grab().save(dir + "/trendpreview-" + lang + ".png");
        aDlg->close();
    }});
    view->Print(true);
    QCOMPARE(script.Seen, QStringList{"ChartPreview"});
    AppShutDown();
}

QTEST_MAIN(TestTrendView)
#include "test_trend_view.moc"
