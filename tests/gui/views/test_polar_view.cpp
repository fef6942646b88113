// The polar view: one revolution of a history file with the times under its labels, the scale and
// colour of the channel, the thinning of rows, a real-time revolution that ends at the newest row
// and keeps to one revolution while rows arrive, the time-axis menu, the cursor's hint, break
// samples, empty documents, the channel settings, print preview and copy, and the main window's
// "Polar Chart" command. With KRO_SCREENSHOT_DIR set it also saves pictures of the view.
#include "ViewTestKit.h"
#include "frmPolarView.h"
#include "frmRecMgrMain.h"
#include "uChart.h"
#include "uGuiText.h"
#include "uPolarChart.h"
#include "uPolarCursor.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>

#include <cmath>
#include <filesystem>
#include <numbers>

namespace {

constexpr double cDeg = std::numbers::pi / 180;

void RunPosted() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

TPolarView* Polar(TRecDocMgr* aDoc) {
    auto* view = static_cast<TPolarView*>(aDoc->GetPolarView());
    view->UpdateView();
    return view;
}

void EditChan(TRecFile& aFile, int aIdx, const std::function<void(TChanInfo&)>& aChange) {
    TChanInfo info = aFile.GetRecChan(aIdx)->Info();
    aChange(info);
    aFile.SetChanInfo(aIdx, info);
}

struct TPolarPoint {
    double Angle, Value;
    bool operator==(const TPolarPoint&) const = default;
};
std::vector<TPolarPoint> PointsOf(const TCustomPolarSeries& aSeries) {
    std::vector<TPolarPoint> points;
    for (int i = 0; i < aSeries.Count(); ++i)
        points.push_back({aSeries.AngleValue(i), aSeries.RadiusValue(i)});
    return points;
}

// Every point lies within one revolution before the newest.
bool WithinOneRevolution(const TCustomPolarSeries& aSeries) {
    const int n = aSeries.Count();
    return n == 0 || aSeries.AngleValue(0) > aSeries.AngleValue(n - 1) - 360;
}

void Click(TChart& aChart, QPoint aPos, Qt::MouseButton aButton = Qt::LeftButton) {
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        const Qt::MouseButtons buttons =
            type == QEvent::MouseButtonPress ? Qt::MouseButtons(aButton) : Qt::NoButton;
        QMouseEvent event(type, aPos, aChart.mapToGlobal(aPos), aButton, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(&aChart, &event);
    }
}

// The pixel at aPart of the radius and aDegrees clockwise from the top.
QPoint Clockwise(const TPolarSeries& aSeries, double aDegrees, double aPart) {
    const double r = aPart * aSeries.XRadius();
    return aSeries.AngleToPos((360 - aDegrees) * cDeg, r, r);
}

// The hint the cursor at aPos should show.
QString HintAt(const TPolarView& aView, const TRecFile& aFile, QPoint aPos, TDateTime& aTime) {
    const TPolarSeries& s = *aView.Series();
    aTime = s.AngleToTime(s.PointToAngle(aPos.x(), aPos.y()) / cDeg);
    const int row = aFile.TimeToRow(aTime);
    const QString value = row < aFile.RowCount() ? QStr(aFile.GetRecChan(aView.ChIdx())->ChName()) + ": " +
                                                       QStr(aFile.GetCellz(row, aView.ChIdx()))
                                                 : QString("---");
    return TPolarSeries::TimeLabel(aTime) + "\n" + value;
}

} // namespace

class TestPolarView : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void OneRevolutionIsTheWholeFile();
    void ScaleAndColourComeFromTheChannel();
    void RowsAreThinnedButTheFirstTwelveStay();
    void RealTimeRevolutionEndsAtTheNewestRow();
    void TimeAxisItemsOnlyForRealTime();
    void CursorHintShowsTimeAndValue();
    void BreakSamplesAreDrawnAtRawZero();
    void EmptyDocumentsShowAnEmptyCircle();
    void HideChannelOpensTheChannelSettings();
    void PreviewPrintsOnWhiteAndRestores();
    void PolarChartCommandShowsTheView();
    void Pictures();
};

void TestPolarView::OneRevolutionIsTheWholeFile() {
    TViewTestEnv env;
    TRecDocMgr* doc = env.NewDoc(7200, 3);
    TPolarView* view = Polar(doc);
    const TRecFile& file = doc->Data();
    const TPolarSeries& s = *view->Series();
    QCOMPARE(view->ChannelList()->count(), 3);
    QCOMPARE(view->ChannelList()->currentRow(), 0);
    QCOMPARE(view->ChIdx(), 0);
    QCOMPARE(s.Title, QString::fromUtf8("通道1"));
    QCOMPARE(s.Span(), 7200);
    QCOMPARE(view->StartRow(), 0);
    QCOMPARE(view->MaxRows(), 7200);
    QVERIFY(s.Count() > 100);
    const TDateTime start = file.GetStartTime();
    QCOMPARE(s.GetCircleLabel(0), TPolarSeries::TimeLabel(start));
    QCOMPARE(s.GetCircleLabel(270), TPolarSeries::TimeLabel(start.AddSeconds(1800))); // a quarter clockwise
    // Under each of the twelve labels lies the row of the label's time, in the label's direction.
    for (int k = 0; k < 12; ++k) {
        const double angle = 30 * k;
        const TDateTime t = s.AngleToTime(angle);
        QCOMPARE(t, start.AddSeconds(600 * ((12 - k) % 12)));
        const int row = file.TimeToRow(t);
        QCOMPARE(file.RowToTime(row), t);
        const QPoint drawn = s.CalcXYPos(view->Chart()->BottomAxis().Maximum(), view->RowToAngle(row));
        const QPoint label = s.AngleToPos(angle * cDeg, s.XRadius(), s.YRadius());
        QVERIFY2((drawn - label).manhattanLength() <= 1, qPrintable(QString::number(k)));
    }
    // Another channel from the list: its own curve, the same revolution.
    view->ChannelList()->setCurrentRow(2);
    QCOMPARE(view->ChIdx(), 2);
    QCOMPARE(s.Title, QString::fromUtf8("通道3"));
    QCOMPARE(s.Span(), 7200);
    QVERIFY(s.RadiusValue(0) >= 200);
}

void TestPolarView::ScaleAndColourComeFromTheChannel() {
    TViewTestEnv env;
    TRecDocMgr* doc = env.NewDoc(50, 14);
    TRecFile& file = doc->Data();
    // Scales as Low, Range with one decimal: the margin is 5 % of the span rounded, halves to even.
    const struct {
        int Low, Range;
        double Min, Max, Increment;
    } scales[] = {
        {0, 10, 0, 1, 0.1},           // 0 … 1: no margin at all
        {0, 800, -4, 84, 8},          // 0 … 80
        {0, 100, 0, 10, 1},           // 0 … 10: 0.5 rounds to 0
        {0, 300, -2, 32, 3},          // 0 … 30: 1.5 rounds to 2
        {0, 500, -2, 52, 5},          // 0 … 50: 2.5 rounds to 2
        {-1000, 1000, -110, 110, 20}, // −100 … 100
    };
    for (int k = 0; k < int(std::size(scales)); ++k)
        EditChan(file, k, [&](TChanInfo& c) {
            c.Point = 1;
            c.Low = scales[k].Low;
            c.Range = scales[k].Range;
        });
    const TColor back = RgbColor(212, 212, 212);
    EditChan(file, 13, [&](TChanInfo& c) { c.LineColor = back; });
    EditChan(file, 12, [&](TChanInfo& c) {
        c.LineColor = back;
        c.LineX = 3;
    });
    EditChan(file, 11, [&](TChanInfo& c) { c.LineColor = RgbColor(1, 2, 3); });
    EditChan(file, 7, [&](TChanInfo& c) { c.Display = 0; });
    TPolarView* view = Polar(doc);
    TChart& chart = *view->Chart();
    for (int k = 0; k < int(std::size(scales)); ++k) {
        view->ShowChannel(file, k);
        for (const TChartAxis* axis : {&chart.BottomAxis(), &chart.RightAxis()}) {
            QCOMPARE(axis->Minimum(), scales[k].Min);
            QCOMPARE(axis->Maximum(), scales[k].Max);
            QVERIFY(!axis->Automatic);
        }
        QCOMPARE(chart.RightAxis().Increment, scales[k].Increment);
    }
    QCOMPARE(chart.BottomAxis().Grid.Color, QColor(160, 160, 160));
    QVERIFY(view->Series()->VertAxis() == &chart.RightAxis());
    // A line colour equal to the circle's background gives way to the curve colour of the index.
    const struct {
        int Chan;
        TColor Color;
        int Width;
    } colours[] = {{13, CurveColors()[1], 2}, {12, CurveColors()[0], 3}, {11, RgbColor(1, 2, 3), 2}};
    for (const auto& c : colours) {
        view->ShowChannel(file, c.Chan);
        QCOMPARE(view->Series()->Color, ToQColor(c.Color));
        QCOMPARE(view->Series()->PenWidth, c.Width);
    }
    // The list holds the visible channels only, each with its index.
    QCOMPARE(view->ChannelList()->count(), 13);
    QCOMPARE(view->ChannelList()->item(7)->text(), QString::fromUtf8("通道9"));
    view->ChannelList()->setCurrentRow(7);
    QCOMPARE(view->ChIdx(), 8);
}

void TestPolarView::RowsAreThinnedButTheFirstTwelveStay() {
    TViewTestEnv env;
    TRecDocMgr* doc = env.NewDoc(20000, 1);
    TRecFile& file = doc->Data();
    for (int r = 0; r < 20000; ++r)
        file.WriteCell(r, 0, 42); // a circle: many rows on each of its pixels
    // 42 as the file holds it, to a code's step.
    const double stored = file.GetCell(0, 0);
    TPolarView* view = Polar(doc);
    const TPolarSeries& s = *view->Series();
    QVERIFY(s.Count() >= 12);
    for (int r = 0; r < 12; ++r) {
        QCOMPARE(s.AngleValue(r), view->RowToAngle(r));
        QCOMPARE(s.RadiusValue(r), stored);
    }
    QVERIFY(s.Count() < 20000 / 8);
    // A rebuild starts afresh: the same points again, row 0 not taken for a repeat of the last.
    const std::vector<TPolarPoint> first = PointsOf(s);
    view->DataToCurve(file);
    QCOMPARE(PointsOf(s), first);

    // A dense file: at most four points for each pixel of arc on the full-scale circle, and far
    // fewer points than the circle has pixels.
    TRecDocMgr* dense = env.NewDoc(200000, 1, "dense.NHD");
    TPolarView* big = Polar(dense);
    const TPolarSeries& d = *big->Series();
    const double radius = d.MaxRadius();
    QVERIFY(radius > 100);
    QVERIFY(d.Count() > 1000);
    QVERIFY(d.Count() <= 12 + 4 * int(std::ceil(2 * std::numbers::pi * radius)) + 4);
    QVERIFY(d.Count() < std::numbers::pi * radius * radius);
    // Angles never go back: the line runs once round the circle.
    for (int i = 1; i < d.Count(); ++i)
        QVERIFY(d.AngleValue(i) > d.AngleValue(i - 1));
    // A larger window thins for its larger circle, once the resizing is over.
    const int points = d.Count();
    big->show();
    QVERIFY(QTest::qWaitForWindowExposed(big));
    big->resize(1800, 1100);
    RunPosted();
    QVERIFY(d.MaxRadius() > radius * 1.5);
    QVERIFY(d.Count() > points * 1.3);
    QVERIFY(d.Count() <= 12 + 4 * int(std::ceil(2 * std::numbers::pi * d.MaxRadius())) + 4);
}

void TestPolarView::RealTimeRevolutionEndsAtTheNewestRow() {
    TViewTestEnv env;
    TRecDocMgr* doc = env.NewDoc(5000, 2);
    doc->SetIsReal(true);
    TPolarView* view = Polar(doc);
    const TPolarSeries& s = *view->Series();
    QCOMPARE(view->SpanSetting(), 3600); // "1 Hour"
    QCOMPARE(view->StartRow(), 1399);
    QCOMPARE(view->MaxRows(), 3600);
    QCOMPARE(s.StartTime, doc->Data().RowToTime(1399));
    QVERIFY(s.Count() <= 3600);
    // The newest row closes the revolution; nothing older than a revolution is drawn under it.
    QVERIFY(s.AngleValue(s.Count() - 1) > 359);
    QVERIFY(s.AngleValue(0) > 0);
    QVERIFY(WithinOneRevolution(s));
    TRecFile& file = doc->Data();
    for (int r = 5000; r < 5400; ++r) {
        TDataRow row = {20 + 30 * std::sin(r * 0.7), 150.0};
        file.WriteRow(r, row);
        doc->WriteRow(r, row);
        QVERIFY(s.Count() <= 3600);
        QVERIFY(WithinOneRevolution(s));
    }
    QVERIFY(s.AngleValue(s.Count() - 1) > view->RowToAngle(5398));
    // A whole revolution stays, not less.
    QVERIFY(s.AngleValue(0) < s.AngleValue(s.Count() - 1) - 359);

    // "4 Hours": the whole file fits, from row 0.
    view->SetSpanHours(4);
    QCOMPARE(view->StartRow(), 0);
    QCOMPARE(view->MaxRows(), 14400);
    QCOMPARE(s.Span(), 14400);
    QVERIFY(view->TimeAxisItem(1)->isChecked());
    // The range dialog's span is taken at the next showing, not before.
    view->SetTimeRange(file.RowToTime(0), file.RowToTime(1800));
    QCOMPARE(s.Span(), 14400);
    view->UpdateView();
    QCOMPARE(s.Span(), 1800);
    QCOMPARE(view->StartRow(), 5399 - 1800);
    // A span shorter than a record interval still holds one row.
    TRecDocMgr* slow = env.NewDoc(3, 1, "slow.NHD");
    TUnitInfo unit = slow->Data().UnitInfo();
    unit.RecInterval = 7200;
    slow->Data().SetUnitInfo(unit);
    slow->SetIsReal(true);
    TPolarView* slowView = Polar(slow);
    QCOMPARE(slowView->MaxRows(), 1);
    QCOMPARE(slowView->Series()->Span(), 7200);
}

void TestPolarView::TimeAxisItemsOnlyForRealTime() {
    TViewTestEnv env;
    TRecDocMgr* doc = env.NewDoc(100, 1);
    TPolarView* view = Polar(doc);
    QVERIFY(view->TimeAxisItem(0)->isChecked());
    for (bool real : {false, true, false}) {
        doc->SetIsReal(real);
        QMetaObject::invokeMethod(view->PopupMenu(), "aboutToShow");
        for (int i = 0; i < 5; ++i)
            QCOMPARE(view->TimeAxisItem(i)->isEnabled(), real);
    }
    QVERIFY(view->HideChannelItem()->isEnabled());
    // A history file's revolution stays the whole file whatever span is chosen.
    view->SetSpanHours(24);
    QCOMPARE(view->Series()->Span(), 100);
}

void TestPolarView::CursorHintShowsTimeAndValue() {
    TViewTestEnv env;
    TRecDocMgr* doc = env.NewDoc(600, 2);
    doc->SetIsReal(true); // one hour round the circle, ten minutes of rows
    TPolarView* view = Polar(doc);
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view));
    RunPosted();
    const TRecFile& file = doc->Data();
    TChart& chart = *view->Chart();
    const TPolarSeries& s = *view->Series();
    // Five minutes clockwise: a row, its value.
    const QPoint at5 = Clockwise(s, 30, 0.5);
    Click(chart, at5);
    TDateTime t;
    QCOMPARE(view->CursorHint()->Text, HintAt(*view, file, at5, t));
    QVERIFY(std::abs(t.MSecsSince(file.GetStartTime()) - 300000) <= 10000);
    QVERIFY(view->CursorHint()->Text.contains(QString::fromUtf8("\n通道1: ")));
    // Half an hour clockwise: after the last row.
    const QPoint at30 = Clockwise(s, 180, 0.3);
    Click(chart, at30);
    QVERIFY(view->CursorHint()->Text.endsWith("\n---"));
    QCOMPARE(view->CursorHint()->Text, HintAt(*view, file, at30, t));
    // Outside the circle's square, or with the right button, nothing changes.
    const QString hint = view->CursorHint()->Text;
    for (auto [pos, button] : {std::pair{QPoint(1, 1), Qt::LeftButton}, std::pair{at5, Qt::RightButton}}) {
        if (button == Qt::RightButton)
            chart.setContextMenuPolicy(Qt::NoContextMenu);
        Click(chart, pos, button);
        QCOMPARE(view->Cursor()->Point(), at30);
        QCOMPARE(view->CursorHint()->Text, hint);
    }
    // A rebuild keeps the point and refreshes its hint; another channel's value shows.
    view->ChannelList()->setCurrentRow(1);
    QCOMPARE(view->Cursor()->Point(), at30);
    Click(chart, at5);
    QVERIFY(view->CursorHint()->Text.contains(QString::fromUtf8("\n通道2: ")));
}

void TestPolarView::BreakSamplesAreDrawnAtRawZero() {
    TViewTestEnv env;
    const std::string path = env.Path("v1_breaks.NHD");
    std::filesystem::copy_file(KRO_FIXTURES_DIR "/recdata/v1_breaks.NHD", path);
    auto* doc = new TRecDocMgr(path);
    doc->Data().LoadFileInfo(true);
    TPolarView* view = Polar(doc);
    const TPolarSeries& s = *view->Series();
    QCOMPARE(s.Count(), 4);
    QCOMPARE(s.RadiusValue(3), doc->Data().RawToEU(0, 0));
    QCOMPARE(s.RadiusValue(1), doc->Data().RawToEU(0, 32767));
    QVERIFY(s.RadiusValue(2) > 99.9); // the highest code that is not a break
}

void TestPolarView::EmptyDocumentsShowAnEmptyCircle() {
    TViewTestEnv env;
    const struct {
        int Rows, Channels;
        bool Real, HideAll;
    } cases[] = {{0, 2, false, false}, {1, 2, false, false}, {0, 2, true, false},
                 {1, 2, true, false},  {50, 2, false, true}, {0, 0, false, false}};
    int n = 0;
    for (const auto& c : cases) {
        const std::string name = "empty" + std::to_string(n++) + ".NHD";
        // Without channels: a file too short to hold any.
        TRecDocMgr* doc =
            c.Channels > 0 ? env.NewDoc(c.Rows, c.Channels, name) : new TRecDocMgr(env.Path(name));
        doc->SetIsReal(c.Real);
        if (c.HideAll)
            for (int i = 0; i < c.Channels; ++i)
                doc->Data().GetRecChan(i)->SetVisible(false);
        TPolarView* view = Polar(doc);
        QCOMPARE(view->Series()->Count(), 0);
        QVERIFY(view->Series()->Span() >= 1);
        QVERIFY(std::isfinite(view->RowToAngle(5)));
        view->grab(); // drawn without points
        QMetaObject::invokeMethod(view->PopupMenu(), "aboutToShow");
        view->WriteRow(c.Rows, TDataRow(size_t(c.Channels), 1.0));
        QVERIFY(view->Series()->Count() <= 1);
    }
}

void TestPolarView::HideChannelOpensTheChannelSettings() {
    TViewTestEnv env;
    TRecDocMgr* other = env.NewDoc(10, 2, "other.NHD");
    DocHost().SetActiveDoc(other); // the main window's active document is another one
    TRecDocMgr* doc = env.NewDoc(100, 3);
    TPolarView* view = Polar(doc);
    int lines = 0;
    TModalScript script({[&](QWidget* aDlg) {
        auto* grid = aDlg->findChild<QTreeWidget*>("PropGrid");
        lines = grid->topLevelItemCount();
        grid->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
        aDlg->findChild<QPushButton*>("OkButton")->click();
    }});
    view->HideChannelItem()->trigger();
    QCOMPARE(script.Seen, QStringList{"ChanSet"});
    QCOMPARE(lines, 3); // this view's document, not the active one
    QVERIFY(!doc->Data().GetRecChan(0)->Visible());
    QCOMPARE(view->ChannelList()->count(), 2);
    QCOMPARE(view->ChIdx(), 1);
    QCOMPARE(view->Series()->Title, QString::fromUtf8("通道2"));
}

void TestPolarView::PreviewPrintsOnWhiteAndRestores() {
    TViewTestEnv env;
    TRecDocMgr* doc = env.NewDoc(7200, 2);
    TPolarView* view = Polar(doc);
    TChart& chart = *view->Chart();
    const QColor panel = chart.PanelColor;
    QString caption;
    QColor during;
    QStringList title;
    bool panelPrinted = true;
    TModalScript script({[&](QWidget* aDlg) {
        caption = aDlg->windowTitle();
        during = chart.PanelColor;
        title = chart.Title.Visible ? chart.Title.Text : QStringList();
        panelPrinted = chart.PrintPanelBackground;
        aDlg->close();
    }});
    view->Print(true);
    QCOMPARE(script.Seen, QStringList{"ChartPreview"});
    QCOMPARE(caption, QString("Polar print preview"));
    QCOMPARE(during, QColor(255, 255, 255));
    QVERIFY(!panelPrinted);
    const TDateTime start = doc->Data().GetStartTime();
    QCOMPARE(title, QStringList{QString::fromUtf8("Vantel-S10 通道1 ") + QStr(DateTimeToText(start)) +
                                " -- " + QStr(DateTimeToText(start.AddSeconds(7200)))});
    QCOMPARE(chart.PanelColor, panel);
    QVERIFY(!chart.Title.Visible);
    view->Copy();
    QCOMPARE(QGuiApplication::clipboard()->image().size(), chart.size());
}

void TestPolarView::PolarChartCommandShowsTheView() {
    TViewTestEnv env;
    AppStartUp();
    {
        TRecMgrMain main;
        main.show();
        QCoreApplication::processEvents();
        TRecDocMgr* doc = env.NewDoc(3600, 2);
        DocHost().SetActiveDoc(doc);
        main.Update_Actions();
        QVERIFY(main.Action(TRecMgrMain::cmViewPolar)->isEnabled());
        main.Action(TRecMgrMain::cmViewPolar)->trigger();
        QCoreApplication::processEvents();
        auto* view = dynamic_cast<TPolarView*>(doc->FindView(cvkPolar));
        QVERIFY(view != nullptr);
        QCOMPARE(view->Kind(), cvkPolar);
        QVERIFY(view->SubWindow() != nullptr && view->SubWindow()->isMaximized());
        QVERIFY(view->Series()->Count() > 0);
        QCOMPARE(view->windowTitle(), Tr("Polar View") + " - doc.NHD");
        delete doc;
    }
    AppShutDown();
}

// With KRO_SCREENSHOT_DIR set: a history file of 7200 rows at 1 s in the polar view with the
// cursor placed, and its print preview, as PNG files for a person to look at. KRO_SCREENSHOT_LANG
// picks the language ("en" by default), KRO_SCREENSHOT_LOCALE a catalogue folder to use.
void TestPolarView::Pictures() {
    const QString dir = qEnvironmentVariable("KRO_SCREENSHOT_DIR");
    if (dir.isEmpty())
        QSKIP("KRO_SCREENSHOT_DIR not set");
    const QString lang = qEnvironmentVariable("KRO_SCREENSHOT_LANG", "en");
    TViewTestEnv env;
    const QString locale = qEnvironmentVariable("KRO_SCREENSHOT_LOCALE");
    if (!locale.isEmpty())
        std::filesystem::copy(StdStr(locale), env.Path("locale"), std::filesystem::copy_options::recursive);
    AppStartUp();
    SetLanguage(StdStr(lang));
    {
        QMdiArea area;
        area.resize(1060, 600);
        area.show();
        TRecDocMgr* doc = env.NewDoc(7200, 4, "Demo.NHD");
        auto* view = static_cast<TPolarView*>(doc->GetPolarView());
        QMdiSubWindow* sub = area.addSubWindow(view);
        sub->showMaximized();
        view->UpdateView();
        QVERIFY(QTest::qWaitForWindowExposed(view));
        RunPosted();
        Click(*view->Chart(), Clockwise(*view->Series(), 100, 0.6));
        RunPosted();
        QTest::qWait(50);
        RunPosted();
        QVERIFY(area.grab().save(dir + "/polarview-" + lang + ".png"));

        TModalScript script({[&](QWidget* aDlg) {
            aDlg->resize(1000, 720);
            QTest::qWait(300);
            aDlg->grab().save(dir + "/polarpreview-" + lang + ".png");
            aDlg->close();
        }});
        view->Print(true);
        QCOMPARE(script.Seen, QStringList{"ChartPreview"});
        delete doc;
    }
    AppShutDown();
}

QTEST_MAIN(TestPolarView)
#include "test_polar_view.moc"
