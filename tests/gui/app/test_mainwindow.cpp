// The main window: command states with and without a document, opening files, the language
// switch, closing during acquisition, the run-mode switch and the watermark.
#include "AppTestKit.h"
#include "MainWindowKit.h"
#include "frmGridView.h"
#include "frmRecMgrMain.h"
#include "frmSysEvent.h"
#include "frmTrendView.h"
#include "uDevTree.h"
#include "uGuiText.h"
#include "uRecFile.h"
#include "uRecView.h"
#include "uViewHost.h"

#include <QAction>
#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTableView>

#include <fstream>

namespace {

// Commands that need a document and that this station can already carry out.
const std::initializer_list<TCmd> cDocCommands = {
    TRecMgrMain::cmFilePrint,          TRecMgrMain::cmFilePreview,       TRecMgrMain::cmFileClose,
    TRecMgrMain::cmEditCopy,           TRecMgrMain::cmEditRangeSet,      TRecMgrMain::cmViewTrend,
    TRecMgrMain::cmViewDataGrid,       TRecMgrMain::cmWindowCascade,     TRecMgrMain::cmWindowTileHorizontal,
    TRecMgrMain::cmWindowTileVertical, TRecMgrMain::cmWindowMinimizeAll, TRecMgrMain::cmWindowArrangeAll,
    TRecMgrMain::cmFileExport,         TRecMgrMain::cmEditFind,          TRecMgrMain::cmEditGoto,
    TRecMgrMain::cmEditReplace,        TRecMgrMain::cmViewSumData,       TRecMgrMain::cmViewFileInfo,
    TRecMgrMain::cmToolStatData,       TRecMgrMain::cmViewPolar};
// Commands whose dialog or view does not exist yet: disabled whatever the state.
const std::initializer_list<TCmd> cNotYet = {TRecMgrMain::cmViewBar, TRecMgrMain::cmViewDigit};
// Commands that are always there (in single-device mode, the mode of these tests).
const std::initializer_list<TCmd> cAlways = {
    TRecMgrMain::cmFileOpen,      TRecMgrMain::cmFileExit,    TRecMgrMain::cmViewTooBar,
    TRecMgrMain::cmViewStatusBar, TRecMgrMain::cmViewEvent,   TRecMgrMain::cmHelpAbout,
    TRecMgrMain::cmLangChinese,   TRecMgrMain::cmLangEnglish, TRecMgrMain::cmModeSingle,
    TRecMgrMain::cmModeMulti,     TRecMgrMain::cmFileMerge,   TRecMgrMain::cmFileNew,
    TRecMgrMain::cmToolComSet,    TRecMgrMain::cmFileHis};

} // namespace

class TestMainWindow : public QObject {
    Q_OBJECT
public:
    explicit TestMainWindow(const TAppTestHome& aHome) : FHome(aHome) {}

private Q_SLOTS:
    void init() { SetLanguage("en"); }
    void CommandStatesFollowTheActiveDocument();
    void OpeningAnOpenFileCreatesNoSecondDocument();
    void AFileThatCannotBeReadLeavesNoDocument();
    void LanguageSwitchRetranslatesEveryOpenWindow();
    void ClosingDuringAcquisitionAsksFirst();
    void RunModeIsStoredForTheNextStart();
    void WatermarkKeepsItsDistanceFromTheEdges();
    void ViewsReachTheMainWindowThroughItsHost();

private:
    const TAppTestHome& FHome;
};

void TestMainWindow::CommandStatesFollowTheActiveDocument() {
    TScriptedHooks hooks;
    TShownMain w;
    TRecMgrMain& main = w.Main;

    // No document: only the commands without the D rule, the status shows its labels alone.
    QCOMPARE(w.EnabledOf(cDocCommands), QStringList());
    QCOMPARE(w.DisabledOf(cAlways), QStringList());
    QCOMPARE(w.EnabledOf(cNotYet), QStringList());
    QVERIFY(w.Enabled(TRecMgrMain::cmOnlineStart));
    QVERIFY(!w.Enabled(TRecMgrMain::cmOnlineStop));
    QVERIFY(!w.Enabled(TRecMgrMain::cmEditSelectAll));
    QVERIFY(!w.Enabled(TRecMgrMain::cmFileSave)); // nothing recorded
    QVERIFY(!main.CurveMenu()->isEnabled());
    QCOMPARE(main.windowTitle(), Product());
    QCOMPARE(main.StatusPanel(0)->text(), Tr("Instrument:"));
    QCOMPARE(main.StatusPanel(4)->text(), Tr("Total time:"));
    QCOMPARE(main.Label1()->text(), Product());

    // File ▸ Open on a recording: its trend view is the active child.
    const std::string path = MakeRecording(FHome, "states.NHD", 3601, 3);
    hooks.OpenNames.push_back(QStr(path));
    main.Action(TRecMgrMain::cmFileOpen)->trigger();
    QCoreApplication::processEvents();
    QCOMPARE(hooks.FileDialogs, 1);
    QCOMPARE(int(FileDocs().size()), 1);
    QVERIFY(main.ActiveDoc() == FileDocs().front());
    QCOMPARE(w.DisabledOf(cDocCommands), QStringList());
    QCOMPARE(w.EnabledOf(cNotYet), QStringList());
    QVERIFY(!w.Enabled(TRecMgrMain::cmEditSelectAll)); // nothing to select in a trend view
    QVERIFY(!w.Enabled(TRecMgrMain::cmEditFindNext));  // no search to continue yet
    QVERIFY(!w.Enabled(TRecMgrMain::cmOnlineRoll));    // a file, not a recording
    QVERIFY(main.CurveMenu()->isEnabled());            // a trend view in front
    // The maximised view's caption follows, as in every multi-document frame.
    QCOMPARE(main.windowTitle(), FormatText("%s [%s]", {Product(), QStr(path)}) + " - [" + Tr("Trend View") +
                                     " - " + QFileInfo(QStr(path)).fileName() + "]");
    QCOMPARE(main.StatusPanel(1)->text(), Tr("Channel num:") + " 3");
    QCOMPARE(main.StatusPanel(3)->text(), Tr("Record Interval:") + " 1");
    QCOMPARE(main.StatusPanel(4)->text(), Tr("Total time:") + " 1H0M0S");
    QVERIFY(main.StatusPanel(2)->text().contains(" ==> "));
    QVERIFY(hooks.Messages.empty());

    // The Curve menu works on the trend view.
    auto* trend = dynamic_cast<TTrendView*>(main.ActiveChildView());
    QVERIFY(trend);
    main.Action(TRecMgrMain::cmCurveHideAll)->trigger();
    QCOMPARE(trend->VisibleCount(), 0);
    main.Action(TRecMgrMain::cmCurveNextX)->trigger();
    QCOMPARE(trend->ShowIdx(), 0);
    QCOMPARE(trend->VisibleCount(), 3);
    main.Action(TRecMgrMain::cmCurveSetting)->trigger();
    QVERIFY(trend->CurveSettingAction()->isChecked());

    // Select All and Copy reach the active view: the grid, once it is shown.
    main.Action(TRecMgrMain::cmViewDataGrid)->trigger();
    QCoreApplication::processEvents();
    QVERIFY(!main.CurveMenu()->isEnabled());
    auto* grid = dynamic_cast<TGridView*>(main.ActiveChildView());
    QVERIFY(grid);
    QGuiApplication::clipboard()->clear();
    main.Action(TRecMgrMain::cmEditSelectAll)->trigger();
    main.Action(TRecMgrMain::cmEditCopy)->trigger();
    QCOMPARE(grid->Grid()->selectionModel()->selectedRows().size(), 3601);
    QVERIFY(!grid->CopyText().isEmpty());
    QCOMPARE(QGuiApplication::clipboard()->text(), grid->CopyText());

    // Closing its last view ends the document: no active document, no status of a closed file.
    main.Action(TRecMgrMain::cmFileClose)->trigger();
    QCoreApplication::processEvents();
    QCOMPARE(int(FileDocs().size()), 1);
    main.Action(TRecMgrMain::cmFileClose)->trigger();
    QTRY_VERIFY(FileDocs().empty());
    QVERIFY(main.ActiveDoc() == nullptr);
    QCOMPARE(w.EnabledOf(cDocCommands), QStringList());
    QCOMPARE(main.windowTitle(), Product());
    QCOMPARE(main.StatusPanel(1)->text(), Tr("Channel num:"));
}

void TestMainWindow::OpeningAnOpenFileCreatesNoSecondDocument() {
    TScriptedHooks hooks;
    TShownMain w;
    const std::string path = MakeRecording(FHome, "twice.NHD", 100, 2);
    const std::string other = MakeRecording(FHome, "other.NHD", 100, 2);
    w.Main.OpenDoc(QStr(path));
    w.Main.OpenDoc(QStr(other));
    QCOMPARE(int(FileDocs().size()), 2);
    QTRY_VERIFY(w.Main.ActiveDoc() == FileDocs().back());

    // The first file again, also under another spelling of its path: its view comes forward.
    QMdiSubWindow* firstView = w.Main.MdiArea()->subWindowList().front();
    firstView->showMinimized();
    w.Main.OpenDoc(QStr(path));
    w.Main.OpenDoc(QStr(FHome.Dir().string() + "/./twice.NHD"));
    QCoreApplication::processEvents();
    QCOMPARE(int(FileDocs().size()), 2);
    QCOMPARE(int(w.Main.MdiArea()->subWindowList().size()), 2);
    QVERIFY(!firstView->isMinimized());
    QVERIFY(w.Main.MdiArea()->currentSubWindow() == firstView);

    // A name that is no file opens nothing and says nothing.
    w.Main.OpenDoc(QStr(FHome.Path("missing.NHD")));
    w.Main.OpenDoc("-s");
    QCOMPARE(int(FileDocs().size()), 2);
    QVERIFY(hooks.Messages.empty());
}

void TestMainWindow::AFileThatCannotBeReadLeavesNoDocument() {
    TScriptedHooks hooks;
    TShownMain w;
    // A unit header that claims 200 channels in a file of 1000 bytes.
    const std::string path = FHome.Path("broken.NHD");
    {
        std::string bytes(1000, '\0');
        bytes[34] = char(200);
        std::ofstream(path, std::ios::binary) << bytes;
    }
    w.Main.OpenDoc(QStr(path));
    QCOMPARE(int(hooks.Messages.size()), 1);
    QVERIFY(hooks.Messages[0].Text.contains(QStr(path)));
    QVERIFY(FileDocs().empty());
    QVERIFY(w.Main.ActiveDoc() == nullptr);
    QVERIFY(w.Main.MdiArea()->subWindowList().isEmpty());
    QCOMPARE(w.Main.windowTitle(), Product());
}

void TestMainWindow::LanguageSwitchRetranslatesEveryOpenWindow() {
    TScriptedHooks hooks;
    TShownMain w;
    w.Main.OpenDoc(QStr(MakeRecording(FHome, "lang.NHD", 10, 2)));
    QCoreApplication::processEvents();
    TSysEvent* events = TSysEvent::Instance();
    QVERIFY(events);
    QMenu* fileMenu = w.Main.menuBar()->findChild<QMenu*>("File");
    QVERIFY(fileMenu);

    struct TExpect {
        const char* Lang;
        const char* Open;
        const char* File;
        const char* Instrument;
        const char* Events;
        const char* Tick;
        const char* OpenTip;
    } cases[] = {
        {"zh_CN", "打开(&O)", "文件(&F)", "仪表：", "事件查看", "时刻", "打开"},
        {"en", "&Open", "&File", "Instrument:", "Event View", "Tick", "Open"},
        {"zh_CN", "打开(&O)", "文件(&F)", "仪表：", "事件查看", "时刻", "打开"},
    };
    for (const TExpect& c : cases) {
        SetLanguage(c.Lang);
        QCoreApplication::processEvents();
        QCOMPARE(w.Main.Action(TRecMgrMain::cmFileOpen)->text(), QString(c.Open));
        QCOMPARE(w.Main.Action(TRecMgrMain::cmFileOpen)->toolTip(), QString(c.OpenTip));
        QCOMPARE(fileMenu->title(), QString(c.File));
        QVERIFY2(w.Main.StatusPanel(0)->text().startsWith(c.Instrument),
                 qPrintable(w.Main.StatusPanel(0)->text()));
        QCOMPARE(events->windowTitle(), QString(c.Events));
        QCOMPARE(events->Model()->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QString(c.Tick));
        QCOMPARE(AppTitle(), Tr("KRO"));
        QCOMPARE(w.Main.Action(TRecMgrMain::cmLangChinese)->isChecked(), QString(c.Lang) == "zh_CN");
        QCOMPARE(w.Main.Action(TRecMgrMain::cmLangEnglish)->isChecked(), QString(c.Lang) == "en");
        QCOMPARE(QStr(AppIni().ReadString("ExeSet", "Lang", "")), QString(c.Lang));
    }
    // The language items themselves switch it.
    w.Main.Action(TRecMgrMain::cmLangEnglish)->trigger();
    QCoreApplication::processEvents();
    QCOMPARE(w.Main.Action(TRecMgrMain::cmFileOpen)->text(), QString("&Open"));
    QCOMPARE(CurrentLanguage(), std::string("en"));
}

void TestMainWindow::ClosingDuringAcquisitionAsksFirst() {
    TScriptedHooks hooks;
    // The recorder is looked for on the loopback, where nothing answers: acquisition runs all the
    // same, and no serial port of the machine is touched.
    AppIni().WriteBool("ComSet", "UseTcp", true);
    AppIni().WriteString("ComSet", "DevHost", "127.0.0.1");
    AppIni().WriteInteger("ComSet", "DevPort", 9);
    TShownMain w;
    // Not online: the window closes without a question.
    QVERIFY(w.Main.close());
    QVERIFY(hooks.Messages.empty());
    w.Main.show();

    w.Main.Action(TRecMgrMain::cmOnlineStart)->trigger();
    QVERIFY(RecTree().Active());
    QCOMPARE(w.EnabledOf({TRecMgrMain::cmOnlineStart, TRecMgrMain::cmOnlineStop}), QStringList("OnlineStop"));

    hooks.Answers = {idNo};
    QVERIFY(!w.Main.close());
    QCOMPARE(int(hooks.Messages.size()), 1);
    QCOMPARE(hooks.Messages[0].Text, Tr("Online running, Stop and Quit?"));
    QCOMPARE(hooks.Messages[0].Caption, AppTitle());
    QCOMPARE(hooks.Messages[0].Flags & 0x0F, unsigned(mbYesNo));
    QVERIFY(RecTree().Active());
    QVERIFY(w.Main.isVisible());

    hooks.Answers = {idYes};
    QVERIFY(w.Main.close());
    QCOMPARE(int(hooks.Messages.size()), 2);
    QVERIFY(!RecTree().Active());
}

void TestMainWindow::RunModeIsStoredForTheNextStart() {
    TScriptedHooks hooks;
    TShownMain w;
    AppIni().DeleteKey("ExeSet", "Mode");
    QVERIFY(!w.Main.IsMultiDevice());

    // The mode in force: nothing shown, nothing written.
    w.Main.Action(TRecMgrMain::cmModeSingle)->trigger();
    QVERIFY(hooks.Messages.empty());
    QVERIFY(!AppIni().ValueExists("ExeSet", "Mode"));

    w.Main.Action(TRecMgrMain::cmModeMulti)->trigger();
    QCOMPARE(int(hooks.Messages.size()), 1);
    QCOMPARE(hooks.Messages[0].Text, Tr("Run mode changed, please restart this program!"));
    QVERIFY(AppIni().ReadBool("ExeSet", "Mode", false));
    QVERIFY(w.Main.Action(TRecMgrMain::cmModeMulti)->isChecked());
    QVERIFY(!w.Main.Action(TRecMgrMain::cmModeSingle)->isChecked());
    // Until the restart the station keeps working in the mode it started in.
    QVERIFY(!w.Main.IsMultiDevice());
    QVERIFY(w.Main.Action(TRecMgrMain::cmToolComSet)->isVisible());
    QVERIFY(!w.Main.Action(TRecMgrMain::cmViewDigit)->isVisible());

    w.Main.Action(TRecMgrMain::cmModeMulti)->trigger();
    QCOMPARE(int(hooks.Messages.size()), 1);
    w.Main.SetRunMode(false);
    QCOMPARE(int(hooks.Messages.size()), 2);
    QVERIFY(!AppIni().ReadBool("ExeSet", "Mode", true));
}

void TestMainWindow::WatermarkKeepsItsDistanceFromTheEdges() {
    TShownMain w;
    w.Main.setWindowState(Qt::WindowNoState);
    w.Main.setMinimumSize(0, 0);
    const QWidget* space = w.Main.MdiArea()->viewport();
    // The last size leaves a work space narrower and lower than the watermark itself.
    for (const QSize size : {QSize(1200, 800), QSize(700, 400), QSize(200, 90)}) {
        w.Main.resize(size);
        QCoreApplication::processEvents();
        const QLabel* l1 = w.Main.Label1();
        const QLabel* l2 = w.Main.Label2();
        QCOMPARE(l1->x(), std::max(4, space->width() - l1->width() - 12));
        QCOMPARE(l1->y(), std::max(4, space->height() - l1->height() - 12));
        QCOMPARE(l2->pos(), l1->pos() + QPoint(1, 1));
    }
    QCOMPARE(w.Main.Label1()->pos(), QPoint(4, 4));
}

void TestMainWindow::ViewsReachTheMainWindowThroughItsHost() {
    TScriptedHooks hooks;
    {
        TShownMain w;
        // Each command a view offers in its context menu is the main window's own action.
        const std::pair<TViewCmd, TCmd> cases[] = {
            {vcFileExport, TRecMgrMain::cmFileExport},       {vcEditCopy, TRecMgrMain::cmEditCopy},
            {vcEditSelectAll, TRecMgrMain::cmEditSelectAll}, {vcEditRangeSet, TRecMgrMain::cmEditRangeSet},
            {vcViewDataGrid, TRecMgrMain::cmViewDataGrid},   {vcViewSumData, TRecMgrMain::cmViewSumData},
            {vcViewFileInfo, TRecMgrMain::cmViewFileInfo},   {vcCurveShowAll, TRecMgrMain::cmCurveShowAll},
            {vcCurveHideAll, TRecMgrMain::cmCurveHideAll},   {vcCurvePriorX, TRecMgrMain::cmCurvePriorX},
            {vcCurveNextX, TRecMgrMain::cmCurveNextX}};
        for (const auto& [viewCmd, cmd] : cases)
            QCOMPARE(ViewHost().Command(viewCmd), w.Main.Action(cmd));
        // A view's notice lands in the status bar.
        ViewHost().Notify("view notice");
        QCOMPARE(w.Main.StatusPanel(5)->text(), QString("view notice"));
    }
    // Without the main window the views reach nothing that has gone.
    QVERIFY(ViewHost().Command(vcEditCopy) == nullptr);
    QVERIFY(!RecTreeExists());
}

KRO_APP_TEST_MAIN(TestMainWindow)
#include "test_mainwindow.moc"
