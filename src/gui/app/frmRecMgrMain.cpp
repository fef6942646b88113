/*
 * Builds and runs the application's main multi-document window. A constant command table drives
 * the actions, menus and tool bars; the child views live in the work space, with a watermark
 * caption beneath them. Two small host adapters hand this window to the recorders and to the
 * views, and TMainHooks connects it to the core from construction until the destructor closes it.
 * Update_Actions recomputes the command states whenever the event loop goes idle, and after every
 * change of document, run state or language. Start-up runs in order: constructor, first showEvent
 * (run mode, maximise), then the posted language and command-line events.
 */
#include "frmRecMgrMain.h"

#include "frmAbout.h"
#include "frmChildView.h"
#include "frmComSet.h"
#include "frmDevTree.h"
#include "frmDigitView.h"
#include "frmHisData.h"
#include "frmKroConfig.h"
#include "frmRangeSet.h"
#include "frmRecComm.h"
#include "frmSysEvent.h"
#include "uBanners.h"
#include "uCmdIcons.h"
#include "uCmdLine.h"
#include "uCoreHooks.h"
#include "uDataTools.h"
#include "uDevTree.h"
#include "uGuiHooks.h"
#include "uGuiText.h"
#include "uKroDevice.h"
#include "uKroEvents.h"
#include "uRecFile.h"
#include "uRecFileCheck.h"
#include "uVersion.h"
#include "uViewFactory.h"
#include "uViewHost.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QScreen>
#include <QStatusBar>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QUrl>

#include <filesystem>
#include <utility>

#ifdef __linux__
#include <pthread.h>
#endif

namespace {

// Event codes passed to LogEvent to identify entries in the log.
constexpr int cLogOpenElapsed = 0x0012;
constexpr int cLogMainDestroy = 0x2345;
constexpr int cLogNotify = 0x2456;
constexpr int cLogOpenFailed = 0x0013;
constexpr int cLogOnlineFailed = 0x0014;

// Minimum widths of the status panels. The first five pair cStatusLabels with the active
// document's values; the sixth, index 5, shows the texts sent to Notify.
constexpr int cStatusWidths[TRecMgrMain::cStatusPanels] = {180, 100, 360, 120, 130, 120};
const char* const cStatusLabels[5] = {N_("Instrument:"), N_("Channel num:"), N_("Record time range:"),
                                      N_("Record Interval:"), N_("Total time:")};
// The filter uses a "description|pattern" form, and QtFileFilter converts it before it reaches the
// file dialogs.
const char* const cHistoryFilter = N_("History files (*.NHD)|*.NHD");

// Name becomes the action's object name. Key is a combined key code, with 0 for none. ciNone means
// no icon. A null Hint makes the tool tip fall back to the caption without its accelerator.
struct TCmdDef {
    const char* Name;
    const char* Caption;
    const char* Hint; // "short|long"; the short part is the tool tip
    int Key;
    TCmdImage Image;
    bool Checkable;
};

// Turns a key combination into the int stored in TCmdDef, so the table can stay constant data;
// CreateActions turns it back with fromCombined.
constexpr int Key(QKeyCombination aKey) {
    return aKey.toCombined();
}

// Every command in menu order; indexed by TRecMgrMain::TCmd.
const TCmdDef cCommands[TRecMgrMain::cmCount] = {
    {"FileOpen", N_("&Open"), N_("Open|Open a file"), Key(Qt::CTRL | Qt::Key_O), ciOpen, false},
    {"FileExport", N_("&Excel Export"), N_("Excel Export|Export data to Excel"), 0, ciExport, false},
    {"FileNew", N_("Acquire &Real-time Data..."), N_("Real-time Curve|Open real-time trend view"),
     Key(Qt::CTRL | Qt::Key_R), ciRealTime, false},
    {"FileHis", N_("Acquire &History Data..."), nullptr, 0, ciHistory, false},
    {"FileSave", N_("&Save File"), N_("Save|Save realtime data"), Key(Qt::CTRL | Qt::Key_S), ciSave, false},
    {"FileMerge", N_("&Merge History File"), nullptr, 0, ciMerge, false},
    {"FilePrint", N_("&Print"), N_("Print|Print curve or data grid"), 0, ciPrint, false},
    {"FilePreview", N_("Print Pre&view"), N_("Print Preview|Show print preview window"), 0, ciPreview, false},
    {"FileClose", N_("Close &Window"), N_("Close|Close current file"), 0, ciClose, false},
    {"FileExit", N_("E&xit"), N_("Exit|Exit application"), 0, ciExit, false},
    {"EditCopy", N_("&Copy"), N_("Copy|Copies the selection and puts it on the Clipboard"),
     Key(Qt::CTRL | Qt::Key_C), ciCopy, false},
    {"EditSelectAll", N_("Select All"), nullptr, Key(Qt::CTRL | Qt::Key_A), ciSelectAll, false},
    {"EditFind", N_("&Find..."), N_("Find|Find record"), Key(Qt::CTRL | Qt::Key_F), ciFind, false},
    {"EditFindNext", N_("Find &Next..."), N_("Find Next|Find next record"), Key(QKeyCombination(Qt::Key_F3)),
     ciFindNext, false},
    {"EditRangeSet", N_("&Range Setting..."), nullptr, 0, ciRange, false},
    {"EditGoto", N_("&Goto..."), nullptr, 0, ciGoto, false},
    {"EditReplace", N_("&Replace..."), nullptr, Key(Qt::CTRL | Qt::Key_H), ciReplace, false},
    {"ViewDigit", N_("Digit View"), nullptr, 0, ciDigit, false},
    {"ViewTrend", N_("Trend View"), nullptr, 0, ciTrend, false},
    {"ViewDataGrid", N_("Data List"), N_("Data List|Show data grid view"), 0, ciDataList, false},
    {"ViewPolar", N_("Polar Chart"), nullptr, 0, ciPolar, false},
    {"ViewBar", N_("Bar View"), nullptr, 0, ciBar, false},
    {"ViewSumData", N_("Accumulation &Report"), N_("Accumulation Report|Show accumulation report dialog"), 0,
     ciSumData, false},
    {"ViewFileInfo", N_("&File Info..."), N_("File Info|Show file info dialog"), 0, ciFileInfo, false},
    {"ViewTooBar", N_("&Toolbar"), nullptr, 0, ciNone, true},
    {"ViewStatusBar", N_("&Status Bar"), nullptr, 0, ciNone, true},
    {"ViewEvent", N_("Event View"), nullptr, 0, ciEvent, true},
    {"OnlineStart", N_("&Start Real-time Record"), N_("Start|Start real-time record"), 0, ciStart, false},
    {"OnlineStop", N_("S&top Real-time Record"), N_("Stop|Stop real-time record"), 0, ciStop, false},
    {"OnlineRoll", N_("&Roll Screen"), nullptr, 0, ciRoll, true},
    {"CurveSetting", N_("&Curve Setting"), nullptr, 0, ciCurveSet, false},
    {"CurveShowAll", N_("&Show All"), N_("Show all|Show all curves"), 0, ciShowAll, false},
    {"CurveHideAll", N_("&Hide All"), N_("Hide all|Hide all curves"), 0, ciHideAll, false},
    {"CurvePriorX", N_("&Prior 4 Curve"), nullptr, 0, ciPrior, false},
    {"CurveNextX", N_("&Next 4 Curve"), nullptr, 0, ciNext, false},
    {"CurveWholeRange", N_("&Whole Range"), N_("Whole range|Show the whole file"), Key(Qt::Key_Home), ciNone,
     false},
    {"ToolStatData", N_("&Statistic Data"), N_("Statistic Data|Show statistic data dialog"), 0, ciStatData,
     false},
    {"ToolComSet", N_("&Comm Setting..."), nullptr, 0, ciComSet, false},
    {"ToolViewSet", N_("&Display Setting..."), nullptr, 0, ciViewSet, false},
    {"LangChinese", N_("&Chinese"), nullptr, 0, ciNone, true},
    {"LangEnglish", N_("&English"), nullptr, 0, ciNone, true},
    {"ModeSingle", N_("Single Device"), nullptr, 0, ciNone, true},
    {"ModeMulti", N_("Multi Device"), nullptr, 0, ciNone, true},
    {"ToolVodAzu", N_("VodAzu"), nullptr, 0, ciNone, false},
    {"WindowCascade1", N_("&Cascade"), nullptr, 0, ciCascade, false},
    {"WindowTileHorizontal1", N_("Tile &Horizontally"), nullptr, 0, ciTileH, false},
    {"WindowTileVertical1", N_("Tile &Vertically"), nullptr, 0, ciTileV, false},
    {"WindowMinimizeAll1", N_("&Minimize All"), nullptr, 0, ciNone, false},
    {"WindowArrangeAll1", N_("&Arrange All"), nullptr, 0, ciNone, false},
    {"HelpContent", N_("&Help"), nullptr, Key(QKeyCombination(Qt::Key_F1)), ciHelp, false},
    {"HelpAbout", N_("&About..."), nullptr, 0, ciAbout, false},
};

// A menu caption without its accelerator: "Tile &Horizontally" → "Tile Horizontally", and the
// Chinese form "层叠(&C)" → "层叠".
QString WithoutAccelerator(QString aText) {
    // Static, so the pattern is compiled once. It strips a bracketed accelerator before the
    // remaining ampersands are removed.
    static const QRegularExpression cTrailing(QStringLiteral("\\(&.\\)"));
    aText.remove(cTrailing);
    aText.remove('&');
    return aText.trimmed();
}

// The main window as the recorders see it. Each recorder of single-device mode gets its
// communication progress window from here.
class TMainDeviceHost : public TDeviceHost {
public:
    explicit TMainDeviceHost(TRecMgrMain& aMain) : FMain(aMain) {}
    void Notify(const std::string& aText) override { FMain.Notify(QStr(aText)); }
    void ShowDocStatus() override { FMain.ShowDocStatus(); }
    void OnlineStop() override { FMain.OnlineStop(); }
    // Each call makes a new communication window for the given device; the caller owns it through
    // the returned pointer.
    std::unique_ptr<TDeviceEventSink> CreateProgress(TKroDevice& aDev) override {
        return std::make_unique<TRecComm>(&aDev);
    }

private:
    // A reference, so this host must not outlive the main window, which owns it in FDeviceHost.
    TRecMgrMain& FMain;
};

// The main window as the views see it: its status panel and its commands.
class TMainViewHost : public TViewHost {
public:
    explicit TMainViewHost(TRecMgrMain& aMain) : FMain(aMain) {}
    void Notify(const QString& aText) override { FMain.Notify(aText); }
    QAction* Command(TViewCmd aCmd) const override {
        // Maps each TViewCmd, in enum order, to a main-window command. The static_assert breaks
        // the build when the lengths differ, but the order has to be kept in step by hand.
        static constexpr TRecMgrMain::TCmd cViewCmds[] = {
            TRecMgrMain::cmFileExport,   TRecMgrMain::cmEditCopy,     TRecMgrMain::cmEditSelectAll,
            TRecMgrMain::cmEditRangeSet, TRecMgrMain::cmViewDataGrid, TRecMgrMain::cmViewSumData,
            TRecMgrMain::cmViewFileInfo, TRecMgrMain::cmCurveShowAll, TRecMgrMain::cmCurveHideAll,
            TRecMgrMain::cmCurvePriorX,  TRecMgrMain::cmCurveNextX,
        };
        static_assert(std::size(cViewCmds) == vcCurveNextX + 1);
        return FMain.Action(cViewCmds[aCmd]);
    }

private:
    TRecMgrMain& FMain;
};

// Menus and tool bars list commands in the same way, with sep where a separator stands.
constexpr int sep = -1;
// Adds actions by TCmd index. The same action object can appear in a menu and a tool bar, so
// enabling it once updates every place it shows.
template <class TTarget, class TActions>
void AddCommands(TTarget* aTarget, const TActions& aActions, std::initializer_list<int> aCmds) {
    for (int cmd : aCmds) {
        if (cmd == sep)
            aTarget->addSeparator();
        else
            aTarget->addAction(aActions[size_t(cmd)]);
    }
}

QFont TahomaFont(int aPixelSize) {
    QFont font;
    // The families are tried in order, so a system without Tahoma falls back to the next one it
    // has.
    font.setFamilies({"Tahoma", "DejaVu Sans", "WenQuanYi Micro Hei"});
    font.setPixelSize(aPixelSize);
    return font;
}

} // namespace

// Hands out the window as an untyped pointer for GuiHooks().ShowMsg; the cast picks the QWidget
// base, so the receiver can cast it back to QWidget.
void* TRecMgrMain::Owner() {
    return static_cast<QWidget*>(this);
}

TRecMgrMain::TRecMgrMain(QWidget* aParent) : QMainWindow(aParent) {
    setObjectName("RecMgrMain");
    // Names the GUI thread for Qt and, on Linux, for the OS thread list, where names are limited
    // to 15 characters; "KRO.Main" fits.
    QThread::currentThread()->setObjectName("KRO.Main");
#ifdef __linux__
    pthread_setname_np(pthread_self(), "KRO.Main");
#endif
    setFont(TahomaFont(12));
    setMinimumSize(700, 400);
    setWindowIcon(CommandIcon(ciApp));

    FMdiArea = new QMdiArea(this);
    FMdiArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    FMdiArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    FMdiArea->setBackground(QColor(0xAB, 0xAB, 0xAB));
    setCentralWidget(FMdiArea);
    // Another active child may be maximised or belong to another document, so both the title and
    // the command states are refreshed.
    connect(FMdiArea, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow*) {
        ApplyTitle();
        Update_Actions();
    });

    // The order matters. The menus and tool bars index FActions, so the actions come first, and
    // ConnectCommands needs every action and menu in place.
    CreateActions();
    CreateMenus();
    CreateToolBars();
    CreateStatusBar();
    CreateWatermark();
    ConnectCommands();

    FOpenDir = QStr(GetAppDir()) + "Data";
    // Disabled until a trend view is in front; Update_Actions manages it from then on.
    FCurveMenu->setEnabled(false);
    // FMultiDevice stays fixed for this session. FChosenMultiDevice follows the Run Mode menu and
    // only takes effect after a restart.
    FMultiDevice = AppIni().ReadBool("ExeSet", "Mode", false);
    FChosenMultiDevice = FMultiDevice;

    // Acts as a one-shot delay: the first timeout stops the timer and shows the watermark again
    // after a click in eventFilter hid it.
    FTimer1 = new QTimer(this);
    FTimer1->setInterval(100);
    connect(FTimer1, &QTimer::timeout, this, [this] {
        FTimer1->stop();
        FLabel1->show();
        FLabel2->show();
    });

    // The idle update: every time the event loop has nothing left to do, the command states
    // follow the rules again.
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &TRecMgrMain::Update_Actions);
    // An application-wide filter: eventFilter sees the events of every object but never consumes
    // them.
    qApp->installEventFilter(this);

    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // Centred, and as large as the screen where no window manager maximises it.
        setGeometry(screen->availableGeometry());
    }
    // The core's ways to this window and the device tree, from here to the destructor (the list and
    // the order are in uCoreHooks.h).
    FViewHost = std::make_unique<TMainViewHost>(*this);
    FViewFactory = std::make_unique<TMdiViewFactory>(FMdiArea);
    FDeviceHost = std::make_unique<TMainDeviceHost>(*this);
    // TMainHooks keeps references to the three hosts, so those are created first.
    FHooks = std::make_unique<TMainHooks>(*this, *FViewHost, *FViewFactory, *FDeviceHost);
    // Texts are set at once so nothing shows empty. The posted WM_LANG_CHANGED repeats this once
    // the event loop runs, and also updates the status, the command states and the watermark
    // layout.
    Retranslate();
    QCoreApplication::postEvent(this, new QEvent(WM_LANG_CHANGED));
}

TRecMgrMain::~TRecMgrMain() {
    // Set first, because Update_Actions, SetActiveDoc, OnlineStop and the title handling all check
    // it and do nothing while the window is torn down.
    FDestroying = true;
    qApp->removeEventFilter(this);
    // The windows inside this one's lifetime go first: the device tree window (the tree's observer)
    // and the event view.
    if (FDevTree != nullptr)
        delete std::exchange(FDevTree, nullptr)->parentWidget(); // its dock
    // Only an event view parented to this window is deleted here; one with another owner is left
    // alone.
    if (TSysEvent* events = TSysEvent::Instance(); events != nullptr && events->parent() == this)
        delete events;
    // Its boxes follow the recorders' channels: it goes while they are there.
    FreeDigitView();
    // The views go first: a file document ends with its last view.
    FMdiArea->closeAllSubWindows();
    // Windows that refused closeAllSubWindows are deleted outright, so no view outlives the main
    // window.
    for (QMdiSubWindow* sub : FMdiArea->subWindowList())
        delete sub;
    // Only the multi-device tree is written back. A failure is reported through AppException and
    // the shutdown goes on.
    if (FMultiDevice && RecTreeExists() && RecTree().Modified()) {
        try {
            RecTree().SaveToFile(DevTreeFileName());
        } catch (const std::exception& e) {
            AppException("TRecMgrMain", e);
        }
    }
    // The exit sequence: the ports close, what they posted runs once, the hooks come out.
    FHooks->Close();
    LogEvent(cLogMainDestroy, "KroMain", lkInfo, "main destroy");
}

// ---- creation ----

void TRecMgrMain::CreateActions() {
    // FActions is filled in cCommands order, so FActions[cmX] and cCommands[cmX] describe the same
    // command.
    for (int i = 0; i < cmCount; ++i) {
        const TCmdDef& def = cCommands[i];
        auto* action = new QAction(this);
        action->setObjectName(def.Name);
        if (def.Image != ciNone)
            action->setIcon(CommandIcon(def.Image));
        if (def.Key)
            action->setShortcut(QKeySequence(QKeyCombination::fromCombined(def.Key)));
        action->setCheckable(def.Checkable);
        FActions[size_t(i)] = action;
    }
    // Both bars start visible, so their toggles start checked.
    FActions[cmViewTooBar]->setChecked(true);
    FActions[cmViewStatusBar]->setChecked(true);
    // Hidden until the Ctrl+Alt middle click on the watermark in eventFilter toggles it.
    FActions[cmToolVodAzu]->setVisible(false);
    // Action groups are exclusive by default, so checking one language or run mode unchecks the
    // other.
    FLangGroup = new QActionGroup(this);
    FLangGroup->addAction(FActions[cmLangChinese]);
    FLangGroup->addAction(FActions[cmLangEnglish]);
    FModeGroup = new QActionGroup(this);
    FModeGroup->addAction(FActions[cmModeSingle]);
    FModeGroup->addAction(FActions[cmModeMulti]);
}

void TRecMgrMain::CreateMenus() {
    auto add = [this](QMenu* aMenu, std::initializer_list<int> aCmds) {
        AddCommands(aMenu, FActions, aCmds);
    };
    // Menus made by this lambda go into FMenus in creation order, which must match the titles
    // array in Retranslate: File, Edit, View, Online, Curve, Tool, Window, Help. The Language and
    // Run Mode submenus are not added to FMenus and get their titles separately.
    auto menu = [this](const char* aName) {
        QMenu* m = menuBar()->addMenu(QString());
        m->setObjectName(aName);
        FMenus.push_back(m);
        return m;
    };
    add(menu("File"), {cmFileOpen, cmFileExport, sep, cmFileNew, cmFileHis, cmFileSave, cmFileMerge, sep,
                       cmFilePrint, cmFilePreview, sep, cmFileClose, cmFileExit});
    add(menu("Edit"), {cmEditCopy, cmEditSelectAll, sep, cmEditFind, cmEditFindNext, cmEditReplace,
                       cmEditRangeSet, cmEditGoto});
    add(menu("View"), {cmViewDigit, cmViewTrend, cmViewDataGrid, cmViewPolar, cmViewBar, cmViewSumData,
                       cmViewFileInfo, sep, cmViewTooBar, cmViewStatusBar, cmViewEvent});
    add(menu("Online"), {cmOnlineStart, cmOnlineStop, sep, cmOnlineRoll});
    FCurveMenu = menu("Curve");
    add(FCurveMenu, {cmCurveSetting, cmCurveShowAll, cmCurveHideAll, sep, cmCurvePriorX, cmCurveNextX, sep,
                     cmCurveWholeRange});
    QMenu* tool = menu("Tool");
    add(tool, {cmToolStatData, sep, cmToolComSet, cmToolViewSet});
    FLangMenu = tool->addMenu(QString());
    FLangMenu->setObjectName("Language");
    add(FLangMenu, {cmLangChinese, cmLangEnglish});
    tool->addSeparator();
    FModeMenu = tool->addMenu(QString());
    FModeMenu->setObjectName("RunMode");
    add(FModeMenu, {cmModeSingle, cmModeMulti});
    add(tool, {cmToolVodAzu});
    FWindowMenu = menu("Window");
    // The Window menu is rebuilt every time it opens, so its list of child windows is current; the
    // call below fills it before it first opens.
    connect(FWindowMenu, &QMenu::aboutToShow, this, &TRecMgrMain::UpdateWindowMenu);
    UpdateWindowMenu();
    add(menu("Help"), {cmHelpContent, cmHelpAbout});
}

void TRecMgrMain::CreateToolBars() {
    auto fill = [this](QToolBar* aBar, std::initializer_list<int> aCmds) {
        AddCommands(aBar, FActions, aCmds);
    };
    FToolBar = addToolBar(QString());
    FToolBar->setObjectName("ToolBar1");
    FToolBar->setMovable(false);
    FToolBar->setFloatable(false);
    FToolBar->setIconSize(QSize(20, 20));
    FToolBar->setFixedHeight(30);
    FToolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    fill(FToolBar, {cmFileOpen,
                    cmFileNew,
                    cmOnlineStart,
                    cmOnlineStop,
                    cmFileSave,
                    sep,
                    cmViewDataGrid,
                    cmViewSumData,
                    cmViewFileInfo,
                    cmToolStatData,
                    sep,
                    cmFileExport,
                    cmFilePrint,
                    cmFilePreview,
                    sep,
                    cmEditCopy,
                    cmEditFind,
                    cmEditFindNext,
                    cmEditReplace,
                    sep,
                    cmWindowCascade,
                    cmWindowTileHorizontal,
                    cmWindowTileVertical});
    // The compact bar only appears through ChangeViewAsKroTool, which hides the full bar and the
    // menu bar.
    FCompactBar = addToolBar(QString());
    FCompactBar->setObjectName("ToolBar2");
    FCompactBar->setMovable(false);
    FCompactBar->setIconSize(QSize(20, 20));
    fill(FCompactBar, {cmFileOpen, cmFileSave, cmViewDataGrid, cmEditReplace});
    FCompactBar->hide();
    // The tool bars follow the Toolbar command, not a context menu of their own.
    setContextMenuPolicy(Qt::NoContextMenu);
}

void TRecMgrMain::CreateStatusBar() {
    // Panels are created in cStatusWidths order; ShowDocStatus fills indexes 0 to 4 and Notify
    // writes index 5.
    for (int i = 0; i < cStatusPanels; ++i) {
        auto* panel = new QLabel(this);
        panel->setObjectName(QString("StatusPanel%1").arg(i + 1));
        panel->setMinimumWidth(cStatusWidths[i]);
        panel->setFrameShape(QFrame::StyledPanel);
        panel->setFrameShadow(QFrame::Sunken);
        statusBar()->addWidget(panel);
        FPanels[size_t(i)] = panel;
    }
}

void TRecMgrMain::CreateWatermark() {
    QWidget* space = FMdiArea->viewport();
    // Both labels live in the work space's viewport behind the child windows: Label2 is the white
    // shadow and Label1 the navy text over it.
    FLabel2 = new QLabel(space);
    FLabel1 = new QLabel(space);
    for (QLabel* label : {FLabel2, FLabel1}) {
        label->setFont(TahomaFont(48));
        label->setAttribute(Qt::WA_TranslucentBackground);
        label->setAutoFillBackground(false);
    }
    FLabel1->setObjectName("Label1");
    FLabel2->setObjectName("Label2");
    FLabel1->setStyleSheet("color: navy; background: transparent;");
    FLabel2->setStyleSheet("color: white; background: transparent;");
    // Under every child window; Label1 above Label2 for the embossed look.
    FLabel1->lower();
    FLabel2->lower();
    // Label1 gets its own filter for the modifier middle click; the viewport's filter catches
    // resizes and double-clicks on the empty work space.
    FLabel1->installEventFilter(this);
    space->installEventFilter(this);
}

void TRecMgrMain::ConnectCommands() {
    // Connects a command's triggered signal. A slot that takes a bool receives the new check
    // state, as the Toolbar and Status Bar toggles do.
    auto on = [this](TCmd aCmd, auto aSlot) { connect(FActions[aCmd], &QAction::triggered, this, aSlot); };
    on(cmFileOpen, &TRecMgrMain::FileOpen);
    on(cmFileNew, &TRecMgrMain::FileNew);
    on(cmFileSave, &TRecMgrMain::FileSave);
    on(cmToolComSet, [this] { ShowModalDialog<TComSet>(); });
    on(cmFileHis, [this] {
        // The download serves the one recorder of single-device mode, and only while it does not
        // record.
        if (FMultiDevice) {
            Notify(Tr("History download serves the single recorder of single-device mode"));
            return;
        }
        // SingleKro is null in multi-device mode, when there is no tree, or when the first device
        // is not a TKroDevice.
        TKroDevice* kro = SingleKro();
        if (kro == nullptr || kro->Active())
            return;
        THisData dlg(kro, this);
        // Centres the dialog on the main window: the window's centre minus the dialog's own centre
        // gives the dialog's top-left corner.
        dlg.move(geometry().center() - dlg.rect().center());
        dlg.exec();
    });
    on(cmFilePrint, [this] {
        if (TChildView* view = ActiveChildView())
            view->Print(false);
    });
    on(cmFilePreview, [this] {
        if (TChildView* view = ActiveChildView())
            view->Print(true);
    });
    on(cmFileClose, &TRecMgrMain::FileClose);
    on(cmFileExit, [this] { close(); });
    on(cmEditCopy, [this] {
        if (TChildView* view = ActiveChildView())
            view->Copy();
    });
    on(cmEditSelectAll, [this] {
        // Select All works through the form type; Update_Actions enables it only when a grid view
        // is in front.
        if (TChildViewForm* view = ChildViewOf(FMdiArea->currentSubWindow()))
            view->SelectAll();
    });
    on(cmViewTrend, [this] { ShowActiveView(cvkTrend); });
    on(cmViewDataGrid, [this] { ShowActiveView(cvkGrid); });
    on(cmViewPolar, [this] { ShowActiveView(cvkPolar); });
    on(cmViewBar, [this] { ShowActiveView(cvkChBar); });
    on(cmViewDigit, &TRecMgrMain::ViewDigit);
    on(cmViewTooBar, [this](bool aChecked) { FToolBar->setVisible(aChecked); });
    on(cmViewStatusBar, [this](bool aChecked) { statusBar()->setVisible(aChecked); });
    on(cmViewEvent, [this] {
        if (TSysEvent* events = TSysEvent::Instance())
            events->setVisible(!events->isVisible());
        // Refreshed at once, so the Event View check mark follows the toggle without waiting for
        // the next idle moment.
        Update_Actions();
    });
    on(cmOnlineStart, &TRecMgrMain::OnlineStart);
    on(cmOnlineStop, &TRecMgrMain::OnlineStop);
    on(cmOnlineRoll, [this] {
        if (TRecDocMgr* doc = ActiveDoc()) {
            doc->SetIsRoll(!doc->IsRoll());
            // The check mark is read back from the document, so it shows the state that was
            // actually set.
            FActions[cmOnlineRoll]->setChecked(doc->IsRoll());
        }
    });
    on(cmLangChinese, [] { SetLanguage("zh_CN"); });
    on(cmLangEnglish, [] { SetLanguage("en"); });
    on(cmModeSingle, [this] { SetRunMode(false); });
    on(cmModeMulti, [this] { SetRunMode(true); });
    on(cmToolVodAzu, &TRecMgrMain::PlaceEventView);
    on(cmWindowCascade, [this] { FMdiArea->cascadeSubWindows(); });
    // Qt::Vertical stacks the windows one above the other, which the menu calls Tile Horizontally;
    // TileSubWindows does the layout.
    on(cmWindowTileHorizontal, [this] { TileSubWindows(Qt::Vertical); });
    on(cmWindowTileVertical, [this] { TileSubWindows(Qt::Horizontal); });
    on(cmWindowMinimizeAll, [this] {
        for (QMdiSubWindow* sub : FMdiArea->subWindowList())
            sub->showMinimized();
    });
    on(cmWindowArrangeAll, [this] {
        // Minimised child windows line up along the bottom of the work space.
        const QList<QMdiSubWindow*> subs = FMdiArea->subWindowList();
        // For example, two minimised windows 160 px wide land at x 0 and x 160, each with its
        // bottom edge on the viewport's bottom edge.
        int left = 0;
        for (QMdiSubWindow* sub : subs) {
            if (!sub->isMinimized())
                continue;
            sub->move(left, FMdiArea->viewport()->height() - sub->height());
            left += sub->width();
        }
    });
    on(cmHelpContent, &TRecMgrMain::HelpContent);
    on(cmHelpAbout, [this] { ShowModalDialog<TAboutBox>(); });
    on(cmEditRangeSet, [this] { ShowModalDialog<TRangeSet>(); });
    // The data tools work on the active document.
    on(cmFileExport, [this] { ShowExcelExport(ActiveDoc(), this); });
    on(cmFileMerge, [this] {
        // An empty name means the merge produced no file to open.
        if (const QString merged = ShowMergeFile(this); !merged.isEmpty())
            OpenDoc(merged);
    });
    on(cmEditFind, [this] { ShowFindSet(ActiveDoc(), this); });
    on(cmEditFindNext, [this] { FindNext(ActiveDoc()); });
    on(cmEditGoto, [this] { ShowGotoSet(ActiveDoc(), this); });
    on(cmEditReplace, [this] { ShowReplaceSet(ActiveDoc(), this); });
    on(cmViewSumData, [this] { ShowSumData(ActiveDoc(), this); });
    on(cmViewFileInfo, [this] { ShowFileInfo(ActiveDoc(), this); });
    on(cmToolStatData, [this] { ShowStatData(ActiveDoc(), this); });
    on(cmToolViewSet, [this] {
        ShowModalDialog<TViewSet>();
        // Once the display settings dialog closes, the active view of the active document is
        // redrawn with them.
        if (TRecDocMgr* doc = ActiveDoc())
            if (TChildView* view = doc->ActiveView())
                view->UpdateView();
    });
    // The curve commands act on the trend view in front (the Curve menu is enabled only then).
    const auto onTrend = [&](TCmd aCmd, void (*aWork)(TChildViewForm&)) {
        on(aCmd, [this, aWork] {
            TChildViewForm* view = ChildViewOf(FMdiArea->currentSubWindow());
            if (view != nullptr && view->Kind() == cvkTrend)
                aWork(*view);
        });
    };
    onTrend(cmCurveSetting, [](TChildViewForm& aView) { aView.ToggleCurveSetting(); });
    onTrend(cmCurveShowAll, [](TChildViewForm& aView) { aView.SetAllCurveVisible(true); });
    onTrend(cmCurveHideAll, [](TChildViewForm& aView) { aView.SetAllCurveVisible(false); });
    onTrend(cmCurvePriorX, [](TChildViewForm& aView) { aView.SetGroupCurveVisible(true); });
    onTrend(cmCurveNextX, [](TChildViewForm& aView) { aView.SetGroupCurveVisible(false); });
    onTrend(cmCurveWholeRange, [](TChildViewForm& aView) { aView.WholeRange(); });
}

// ---- texts ----

void TRecMgrMain::Retranslate() {
    SetAppTitle(Tr("KRO"));
    QApplication::setApplicationName("KRO");
    // Captions and hints are translated from the untranslated table texts, so each call after a
    // language change replaces every command text.
    for (int i = 0; i < cmCount; ++i) {
        const TCmdDef& def = cCommands[i];
        QAction* action = FActions[size_t(i)];
        const QString caption = Tr(def.Caption);
        action->setText(caption);
        // The short part of the hint is the tool tip; commands without a hint (the Window
        // commands among them) show their caption without its accelerator.
        action->setToolTip(def.Hint ? Tr(def.Hint).section('|', 0, 0) : WithoutAccelerator(caption));
    }
    // Indexed in FMenus order; both lists must have the same length and order.
    const char* const titles[] = {N_("&File"),  N_("&Edit"), N_("&View"),   N_("&Online"),
                                  N_("&Curve"), N_("&Tool"), N_("&Window"), N_("&Help")};
    for (size_t i = 0; i < FMenus.size(); ++i)
        FMenus[i]->setTitle(Tr(titles[i]));
    FLangMenu->setTitle(Tr("&Language"));
    FModeMenu->setTitle(Tr("Run Mode"));
    // The bar titles drop the ampersand, since they are shown without accelerators.
    FToolBar->setWindowTitle(Tr("&Toolbar").remove('&'));
    FCompactBar->setWindowTitle(Tr("&Toolbar").remove('&'));
}

void TRecMgrMain::LayoutWatermark() {
    const QWidget* space = FMdiArea->viewport();
    // Sizes come from the current text. The caption is then placed 12 px in from the viewport's
    // bottom-right corner and kept at least 4 px from the top-left. Example: an 800×600 viewport
    // and a 300×60 label give left 488 and top 528; a viewport narrower than the label pins it at
    // x 4.
    FLabel1->adjustSize();
    FLabel2->adjustSize();
    // The work space is the client area without the status bar already.
    const int left = space->width() - FLabel1->width() - 12;
    const int top = space->height() - FLabel1->height() - 12;
    FLabel1->move(left > 4 ? left : 4, top > 4 ? top : 4);
    // The white copy sits 1 px right of and below the navy one, which gives the embossed edge.
    FLabel2->move(FLabel1->x() + 1, FLabel1->y() + 1);
}

void TRecMgrMain::ShowDocStatus() {
    TRecDocMgr* doc = ActiveDoc();
    // With no document the values stay empty, and the panels show only their labels.
    QString values[5];
    if (doc) {
        const TRecFile& data = doc->Data();
        const TUnitInfo unit = data.UnitInfo();
        // The product name is a fixed-width field, converted and then trimmed of its padding.
        values[0] = QStr(FixedToStr(unit.ProductName)).trimmed();
        values[1] = QString::number(unit.ChanNum);
        try {
            values[2] = QStr(data.RecordRange());
        } catch (const std::exception&) {
            values[2].clear(); // a file without valid times shows no range
        }
        values[3] = QString::number(unit.RecInterval);
        values[4] = QStr(TotalTimeText(data));
    }
    for (int i = 0; i < 5; ++i) {
        QString text = Tr(cStatusLabels[i]);
        if (doc) {
            // A full-width colon brings its own space.
            if (!text.endsWith(QChar(0xFF1A)))
                text += ' ';
            text += values[i];
        }
        FPanels[size_t(i)]->setText(text);
    }
    // The watermark always shows product and version; the window title adds the file name in
    // brackets when a document is active.
    FCaption = FormatText("%s %s", {Tr("KRO"), QString::fromUtf8(cKroVersion)});
    FLabel1->setText(FCaption);
    FLabel2->setText(FCaption);
    FTitle = FCaption;
    if (doc)
        FTitle = FormatText("%s [%s]", {FTitle, QStr(doc->Data().FileName())});
    ApplyTitle();
    LayoutWatermark();
}

void TRecMgrMain::ApplyTitle() {
    // A maximised child window adds its caption, as in every multi-document frame. The work space
    // rewrites the title itself when a child is maximised or restored, from the title it saw
    // before; whatever it writes, the caption of the active document wins.
    QString title = FTitle;
    // With a maximised child captioned Trend, the title becomes FTitle followed by " - [Trend]".
    if (QMdiSubWindow* sub = FMdiArea->currentSubWindow(); sub && sub->isMaximized())
        title += " - [" + sub->windowTitle() + "]";
    // Writing only on change keeps the queued ApplyTitle in event from looping: an unchanged title
    // sets nothing and raises no further WindowTitleChange.
    if (windowTitle() != title)
        setWindowTitle(title);
}

void TRecMgrMain::Notify(const QString& aText) {
    // Notices go to the last status panel, which keeps the text until the next Notify, and to the
    // log.
    FPanels[5]->setText(aText);
    LogEvent(cLogNotify, "main", lkInfo, StdStr(aText));
}

// ---- commands and their states ----

TChildView* TRecMgrMain::ActiveChildView() const {
    return ChildViewOf(FMdiArea->currentSubWindow());
}

TRecDevice* TRecMgrMain::SingleDevice() const {
    if (FMultiDevice || !RecTreeExists())
        return nullptr;
    TRecTree& tree = RecTree();
    // Single-device mode uses the first device of the first port; an empty tree or an empty first
    // port yields null.
    if (tree.PortCount() == 0 || tree.Port(0)->DeviceCount() == 0)
        return nullptr;
    return tree.Port(0)->Device(0);
}

TKroDevice* TRecMgrMain::SingleKro() const {
    // dynamic_cast yields null when the single device is of another class.
    return dynamic_cast<TKroDevice*>(SingleDevice());
}

void TRecMgrMain::Update_Actions() {
    // Hooked to every idle moment and called from many commands, so it is skipped during
    // destruction and while a call is already in progress.
    if (FDestroying || FInUpdate)
        return;
    FInUpdate = true;
    TRecDocMgr* doc = ActiveDoc();
    const bool d = doc != nullptr;
    TChildView* view = d ? ActiveChildView() : nullptr;
    const TChildViewKind kind = view ? view->Kind() : cvkUnknown;
    // online is the acquisition state of the whole tree, not of one device.
    const bool online = RecTreeExists() && RecTree().Active();
    const bool hasChildren = !FMdiArea->subWindowList().isEmpty();

    std::array<bool, cmCount> enabled{};
    // Commands not set below stay enabled. Among them are Open, Merge, Exit, About, the settings
    // dialogs, the curve commands other than Whole Range, and the language and mode choices.
    enabled.fill(true);
    enabled[cmFileExport] = d;
    enabled[cmFileNew] = !FMultiDevice;
    TRecDevice* single = SingleDevice();
    // Allowed in multi-device mode, where single is null and the command only posts a notice;
    // otherwise allowed only while the single recorder is not active.
    enabled[cmFileHis] = !single || !single->Active();
    const TKroDevice* kro = SingleKro();
    // Save follows the single recorder's CanSave; in multi-device mode there is no such recorder
    // and Save stays off.
    enabled[cmFileSave] = kro != nullptr && kro->CanSave();
    enabled[cmFilePrint] = d;
    enabled[cmFilePreview] = d;
    enabled[cmFileClose] = d;
    enabled[cmEditCopy] = d;
    enabled[cmEditSelectAll] = d && kind == cvkGrid;
    enabled[cmEditFind] = d;
    enabled[cmEditFindNext] = d && CanFindNext(doc);
    enabled[cmEditRangeSet] = d;
    enabled[cmEditGoto] = d;
    // A read-only file is shown, never changed.
    enabled[cmEditReplace] = d && !doc->Data().ReadOnly();
    enabled[cmViewDigit] = online;
    enabled[cmViewTrend] = d;
    enabled[cmViewDataGrid] = d;
    enabled[cmViewPolar] = d;
    enabled[cmViewBar] = d && doc->Device() != nullptr;
    enabled[cmViewSumData] = d;
    enabled[cmViewFileInfo] = d;
    enabled[cmOnlineStart] = !online;
    enabled[cmOnlineStop] = online;
    enabled[cmOnlineRoll] = d && doc->IsReal();
    enabled[cmToolStatData] = d;
    // Home reaches the trend view only: other views keep the key for themselves.
    enabled[cmCurveWholeRange] = d && kind == cvkTrend;
    // Relies on the Window commands being consecutive in TCmd, from Cascade through Arrange All.
    for (int cmd = cmWindowCascade; cmd <= cmWindowArrangeAll; ++cmd)
        enabled[size_t(cmd)] = hasChildren;
    // Checked on every update, so a manual that is added or removed while the program runs is
    // picked up.
    enabled[cmHelpContent] = QFileInfo::exists(HelpFileName());

    for (int i = 0; i < cmCount; ++i)
        FActions[size_t(i)]->setEnabled(enabled[size_t(i)]);

    FActions[cmOnlineRoll]->setChecked(d && doc->IsRoll());
    TSysEvent* events = TSysEvent::Instance();
    FActions[cmViewEvent]->setChecked(events && events->isVisible());
    // These use visibility rather than enabling: Digit View is hidden in single-device mode and
    // Comm Setting in multi-device mode.
    FActions[cmViewDigit]->setVisible(FMultiDevice);
    FActions[cmToolComSet]->setVisible(!FMultiDevice);
    FCurveMenu->setEnabled(d && kind == cvkTrend);
    // The language cannot change while a multi-device acquisition runs.
    FLangMenu->setEnabled(!(FMultiDevice && online));
    const bool chinese = CurrentLanguage() == "zh_CN";
    FActions[cmLangChinese]->setChecked(chinese);
    FActions[cmLangEnglish]->setChecked(!chinese);
    // The radio marks show the mode saved for the next start, which can differ from the mode
    // running now.
    FActions[cmModeSingle]->setChecked(!FChosenMultiDevice);
    FActions[cmModeMulti]->setChecked(FChosenMultiDevice);
    FInUpdate = false;
}

void TRecMgrMain::SetActiveDoc(TRecDocMgr* aDoc) {
    // Setting the same document again does nothing, so callers can call this freely.
    if (aDoc == FActiveDoc)
        return;
    FActiveDoc = aDoc;
    // During destruction the pointer is still updated, but nothing is redrawn.
    if (FDestroying)
        return;
    // With no document left the status and the caption must not go on naming a closed file.
    ShowDocStatus();
    Update_Actions();
}

void TRecMgrMain::ShowActiveView(TChildViewKind aKind) {
    if (TRecDocMgr* doc = ActiveDoc())
        doc->ShowView(aKind);
}

void TRecMgrMain::FileOpen() {
    QString name;
    // On success, the folder of the chosen file becomes the start folder for the next Open or Save
    // dialog.
    if (GuiHooks().OpenFileName(this, QtFileFilter(Tr(cHistoryFilter)), FOpenDir, name)) {
        FOpenDir = QFileInfo(name).absolutePath();
        OpenDoc(name);
    }
}

bool TRecMgrMain::ExecSaveDialog(QString& aFileName) {
    return GuiHooks().SaveFileName(this, QtFileFilter(Tr(cHistoryFilter)), FOpenDir, aFileName);
}

void TRecMgrMain::FileClose() {
    // Closes the child window through its normal close handling rather than deleting it.
    if (QMdiSubWindow* sub = FMdiArea->currentSubWindow())
        sub->close();
}

// The file name itself is translated, so each language can point to its own manual; Update_Actions
// disables Help when the file is not found.
QString TRecMgrMain::HelpFileName() const {
    // The manual of the current language: beside a build's executable, or where it was installed.
    return QStr(FindAppFile(StdStr(Tr("eHelp.html"))));
}

void TRecMgrMain::HelpContent() {
    // Failures are ignored: no manual, no browser, nothing happens.
    QDesktopServices::openUrl(QUrl::fromLocalFile(HelpFileName()));
}

void TRecMgrMain::OpenDoc(const QString& aFileName) {
    // Timing starts before the checks, so the logged figure covers loading, validation and showing
    // the first view.
    QElapsedTimer elapsed;
    elapsed.start();
    // An empty name, a folder or a missing file is ignored without a message; OpenCmdLine relies
    // on this when no file is given.
    if (aFileName.isEmpty() || !QFileInfo(aFileName).isFile())
        return;
    const std::string name = StdStr(aFileName);
    // A file that is already open is not loaded twice: its trend view comes forward, or one is
    // made for it.
    if (TRecDocMgr* open = FindRecDoc(name)) {
        if (TChildView* view = open->FindView(cvkTrend))
            view->BringToFront();
        else
            open->ShowView(cvkTrend);
        return;
    }
    // The document in front stays the active one until the new one can be shown.
    TRecDocMgr* const previous = ActiveDoc();
    TRecDocMgr* doc = nullptr;
    try {
        // A file this station may not write (or that another program records) is still shown.
        doc = new TRecDocMgr(name, omReadIfLocked);
        doc->Data().LoadFileInfo(true);
        // A non-empty damage text is a translatable template that receives the file name; throwing
        // it sends control to the ERecFormatError handler below.
        if (const std::string damage = RecFileDamage(doc->Data()); !damage.empty())
            throw ERecFormatError(StdStr(FormatText(Tr(damage), {aFileName})));
        // The new document becomes active before its first view is made; if no view results, the
        // previous document becomes active again.
        SetActiveDoc(doc);
        doc->ShowView(cvkTrend);
        if (doc->FreeIfUnused()) { // no view could be made for it
            SetActiveDoc(previous);
            return;
        }
    } catch (const ERecFormatError& e) {
        // A damaged file names itself in its message.
        OpenFailed(doc, previous, e.what());
        return;
    } catch (const std::exception& e) {
        // Other failures get the file name in front, since their messages need not mention it.
        OpenFailed(doc, previous, name + "\n" + e.what());
        return;
    }
    ShowDocStatus();
    Update_Actions();
    ShowOpenNotices(doc->Data());
    LogEvent(cLogOpenElapsed, "TRecMgrMain", lkInfo, "Open elapsed " + std::to_string(elapsed.elapsed()));
}

void TRecMgrMain::OpenFailed(TRecDocMgr* aDoc, TRecDocMgr* aPrevious, const std::string& aMessage) {
    // A file that cannot be opened or read leaves no document behind, the document in front as it
    // was, and the user learns why.
    delete aDoc;
    // aDoc is null when TRecDocMgr's constructor itself threw, and deleting null does nothing; the
    // previous document then becomes active again.
    SetActiveDoc(aPrevious);
    LogEvent(cLogOpenFailed, "TRecMgrMain", lkError, aMessage);
    GuiHooks().ShowMsg(Owner(), aMessage, mbOK | mbIconError);
}

void TRecMgrMain::ShowOpenNotices(const TRecFile& aFile) {
    // Said once, when the file opens: the status bar keeps it until the next notice.
    const QString fileName = QFileInfo(QStr(aFile.FileName())).fileName();
    QStringList notices;
    if (const std::string readOnly = ReadOnlyText(aFile); !readOnly.empty())
        notices << FormatText(Tr(readOnly), {fileName});
    // Example: a file that declares 5000 rows but holds 4800 adds a notice with 4800 and 5000
    // filled into cRowsPresentText, in that order.
    if (RowsCutOff(aFile))
        notices << fileName + ": " +
                       FormatText(Tr(cRowsPresentText), {QString::number(aFile.RowCount()),
                                                         QString::number(aFile.DeclaredRowCount())});
    // Several notices share one Notify, separated by two spaces.
    if (!notices.isEmpty())
        Notify(notices.join("  "));
}

void TRecMgrMain::OnlineStart() {
    TRecTree& tree = RecTree();
    try {
        // In multi-device mode the tree is saved before the ports open, and the digit view is
        // replaced so the channels register with a fresh one.
        if (FMultiDevice) {
            if (tree.Modified())
                tree.SaveToFile(DevTreeFileName());
            // A new digit view before the first recorder can announce itself to it.
            FreeDigitView();
            FDigitView = new TDigitView;
            FDigitView->AddToArea(FMdiArea);
            tree.SetChList(FDigitView);
        }
        tree.SetPortsActive(true);
    } catch (const std::exception& e) {
        // Acquisition runs while one port runs; with none open (the one port of single-device
        // mode, say) the station is offline again and Start stays available.
        bool anyOpen = false;
        // The short-circuit stops asking ports once an open one is found.
        for (int i = 0; i < tree.PortCount(); ++i)
            anyOpen = anyOpen || tree.Port(i)->Active();
        if (!anyOpen) {
            tree.SetActive(false);
            FreeDigitView();
        }
        LogEvent(cLogOnlineFailed, "TRecMgrMain", lkError, e.what());
        GuiHooks().ShowMsg(Owner(), e.what(), mbOK | mbIconError);
    }
    // Runs after both success and failure, so Start and Stop reflect the state the ports ended in.
    Update_Actions();
}

void TRecMgrMain::OnlineStop() {
    // Closing a port stops its recorders, and the recorder of single-device mode stops the whole
    // acquisition (this command) when it stops: that call finds this one under way.
    if (FStopping || FDestroying)
        return;
    // The guard is cleared only after the digit view is freed, so a nested call during any of
    // these steps returns at once.
    FStopping = true;
    try {
        RecTree().SetPortsActive(false);
    } catch (const std::exception& e) {
        LogEvent(cLogOnlineFailed, "TRecMgrMain", lkError, e.what());
        GuiHooks().ShowMsg(Owner(), e.what(), mbOK | mbIconError);
    }
    // Freed even when closing the ports failed.
    FreeDigitView();
    FStopping = false;
    Update_Actions();
}

void TRecMgrMain::FreeDigitView() {
    // The tree is detached from the digit view before the view goes, so the tree is not left
    // pointing at it.
    if (RecTreeExists() && RecTree().ChList() == FDigitView)
        RecTree().SetChList(nullptr);
    // std::exchange clears the member before FreeWindow runs, so a call back into FreeDigitView
    // during it finds no view.
    if (FDigitView != nullptr)
        std::exchange(FDigitView, nullptr)->FreeWindow();
}

void TRecMgrMain::ViewDigit() {
    if (FDigitView != nullptr)
        FDigitView->ShowInArea(FMdiArea);
}

void TRecMgrMain::RefreshDigitView() {
    if (FDigitView != nullptr)
        FDigitView->UpdateView();
}

void TRecMgrMain::FileNew() {
    TKroDevice* kro = SingleKro();
    // Real-time data belongs only to the single recorder; without its document the command does
    // nothing.
    if (kro == nullptr || kro->RealDoc() == nullptr)
        return;
    SetActiveDoc(kro->RealDoc());
    kro->RealDoc()->ShowView(cvkTrend);
}

void TRecMgrMain::FileSave() {
    TKroDevice* kro = SingleKro();
    if (kro == nullptr || kro->RealDoc() == nullptr)
        return;
    QString name;
    if (!ExecSaveDialog(name))
        return;
    namespace fs = std::filesystem;
    // Example: a chosen name "run1" or "run1.txt" both become "run1.NHD".
    const fs::path target = fs::path(StdStr(name)).replace_extension(".NHD");
    try {
        // The recorder's current data file is copied, replacing any file of the target name; on
        // failure the saved flag is left as it was.
        fs::copy_file(kro->RealDoc()->Data().FileName(), target, fs::copy_options::overwrite_existing);
    } catch (const fs::filesystem_error& e) {
        GuiHooks().ShowMsg(Owner(), e.what(), mbOK | mbIconError);
        return;
    }
    kro->SetSaved(true);
    Update_Actions();
}

void TRecMgrMain::SetRunMode(bool aMultiDevice) {
    // Choosing the current choice again only refreshes the radio marks.
    if (aMultiDevice == FChosenMultiDevice) {
        Update_Actions();
        return;
    }
    FChosenMultiDevice = aMultiDevice;
    // Only the stored setting changes; FMultiDevice keeps the mode loaded at start, hence the
    // restart notice.
    AppIni().WriteBool("ExeSet", "Mode", aMultiDevice);
    Update_Actions();
    GuiHooks().ShowMsg(Owner(), TranslateText("Run mode changed, please restart this program!"),
                       mbOK | mbIconInformation);
}

void TRecMgrMain::ChangeViewAsKroTool() {
    // The compact layout: the small bar replaces the full bar and the menu bar, and the watermark
    // is hidden. eventFilter then no longer hides it on clicks, since it checks the compact bar.
    FToolBar->hide();
    FCompactBar->show();
    menuBar()->hide();
    FLabel1->hide();
    FLabel2->hide();
}

QPixmap TRecMgrMain::Image1() const {
    return SideBanner();
}

void TRecMgrMain::PlaceEventView() {
    TSysEvent* events = TSysEvent::Instance();
    if (!events)
        return;
    // Places the event view's right frame edge at the work space's right edge, 120 px below the
    // top of the main window, in screen coordinates.
    const QWidget* client = centralWidget();
    const QPoint right = mapToGlobal(QPoint(client->geometry().right() + 1, 120));
    events->move(right.x() - events->frameGeometry().width(), right.y());
}

void TRecMgrMain::TileSubWindows(Qt::Orientation aStacking) {
    // "Tile Horizontally" stacks the child windows one above the other, each as wide as the work
    // space; "Tile Vertically" puts them side by side, each as high as it.
    const QList<QMdiSubWindow*> subs = FMdiArea->subWindowList();
    const QSize space = FMdiArea->viewport()->size();
    const int total = aStacking == Qt::Vertical ? space.height() : space.width();
    int start = 0;
    for (int i = 0; i < subs.size(); ++i) {
        // Each window ends at total·(i+1)/n, so rounding leftovers are spread out and the last
        // window ends exactly at the edge. Example: 601 px over 3 windows gives lengths 200, 200
        // and 201.
        const int length = total * (i + 1) / int(subs.size()) - start;
        subs[i]->showNormal();
        if (aStacking == Qt::Vertical)
            subs[i]->setGeometry(0, start, space.width(), length);
        else
            subs[i]->setGeometry(start, 0, length, space.height());
        start += length;
    }
}

void TRecMgrMain::UpdateWindowMenu() {
    // Rebuilt from scratch each time: the fixed Window commands, then one checkable entry per
    // child window, with the active one checked.
    FWindowMenu->clear();
    for (int cmd = cmWindowCascade; cmd <= cmWindowArrangeAll; ++cmd)
        FWindowMenu->addAction(FActions[size_t(cmd)]);
    const QList<QMdiSubWindow*> subs = FMdiArea->subWindowList();
    if (!subs.isEmpty())
        FWindowMenu->addSeparator();
    for (int i = 0; i < subs.size(); ++i) {
        QMdiSubWindow* sub = subs[i];
        // Only the first nine entries get a numeric accelerator, &1 to &9.
        const QString text = (i < 9 ? QString("&%1 ").arg(i + 1) : QString()) + sub->windowTitle();
        QAction* item = FWindowMenu->addAction(text);
        item->setCheckable(true);
        item->setChecked(sub == FMdiArea->currentSubWindow());
        // The entry keeps the child pointer only until the next rebuild, when clear removes the
        // menu's own actions.
        connect(item, &QAction::triggered, this, [this, sub] { FMdiArea->setActiveSubWindow(sub); });
    }
}

// ---- run mode and start-up ----

void TRecMgrMain::SetUpRunMode() {
    // Called once from the first showEvent; the device class is registered before the tree is told
    // to create TKroDevice nodes.
    RegisterKroDeviceClass();
    TRecTree& tree = RecTree();
    tree.SetDeviceCls("TKroDevice");
    if (!FMultiDevice) {
        tree.SetPortCls("TSimpleLinker");
        TRecPort* port = tree.GetSinglePort();
        // The single link creates its recorder itself; a plain port gets a plain device.
        if (port->DeviceCount() == 0)
            tree.AddDevice(port, tree.CreateDevice(port));
        // The single-device tree starts unmodified, even when a device was just added to it.
        tree.SetModified(false);
    } else {
        // The tree view is created before the file loads, so it is in place while the saved ports
        // and devices are read.
        CreateDevTreeView();
        tree.SetPortCls("TModbusLinker");
        tree.LoadFromFile(DevTreeFileName());
    }
}

void TRecMgrMain::CreateDevTreeView() {
    auto* dock = new QDockWidget(this);
    dock->setObjectName("DevTreeDock");
    dock->setTitleBarWidget(new QWidget(dock)); // borderless: no title, no buttons
    dock->setFeatures(QDockWidget::NoDockWidgetFeatures);
    FDevTree = new TDevTreeForm(RecTree(), dock);
    FDevTree->SetOnFocusNodeChanged([this](TRecNode* aNode) { DoDevFocusChanged(aNode); });
    dock->setWidget(FDevTree);
    addDockWidget(Qt::LeftDockWidgetArea, dock);
    resizeDocks({dock}, {260}, Qt::Horizontal);
}

void TRecMgrMain::DoDevFocusChanged(TRecNode* aNode) {
    auto* kro = dynamic_cast<TKroDevice*>(aNode);
    // Focus changes act only while acquisition runs and the recorder has a real-time document.
    if (!RecTree().Active() || kro == nullptr || kro->RealDoc() == nullptr)
        return;
    const TDevState state = kro->State();
    // Only the sampling, time-out and break states switch the active document.
    if (state != dsSample && state != dsTimeout && state != dsBreak)
        return;
    TRecDocMgr* doc = kro->RealDoc();
    SetActiveDoc(doc);
    // A view of the recorder that is open already comes to the front; none is made here.
    TChildView* view = doc->ActiveView();
    // Falls back to the first existing view by kind, from cvkTrend up to but not including
    // cvkUnknown.
    for (int kind = cvkTrend; view == nullptr && kind < cvkUnknown; ++kind)
        view = doc->FindView(TChildViewKind(kind));
    if (view != nullptr)
        view->BringToFront();
}

void TRecMgrMain::OpenCmdLine() {
    // The first argument is the program itself and is skipped.
    const TCmdLine line = ParseCmdLine(QCoreApplication::arguments().mid(1));
    OpenDoc(line.FileName);
    // With SkipCheck set, the event view is moved to its place beside the work space.
    if (line.SkipCheck)
        PlaceEventView();
}

// ---- events ----

bool TRecMgrMain::event(QEvent* aEvent) {
    // First posted by the constructor. It rebuilds every text, the status panels, the command
    // states and the watermark position, and in multi-device mode refreshes the tree.
    if (aEvent->type() == WM_LANG_CHANGED) {
        Retranslate();
        ShowDocStatus();
        Update_Actions();
        LayoutWatermark();
        if (FMultiDevice && RecTreeExists())
            RecTree().Update();
        return true;
    }
    if (aEvent->type() == QEvent::WindowTitleChange && !FDestroying)
        QMetaObject::invokeMethod(this, &TRecMgrMain::ApplyTitle, Qt::QueuedConnection);
    // Posted by the first showEvent, so the command-line file opens only after the run mode is set
    // up.
    if (aEvent->type() == WM_OPEN_CMDLINE) {
        OpenCmdLine();
        return true;
    }
    return QMainWindow::event(aEvent);
}

void TRecMgrMain::showEvent(QShowEvent* aEvent) {
    QMainWindow::showEvent(aEvent);
    // Later shows, after a restore for example, do nothing here.
    if (FShown)
        return;
    FShown = true;
    ShowDocStatus();
    Update_Actions();
    SetUpRunMode();
    // Maximising is queued, so it runs after the window has first been shown.
    QMetaObject::invokeMethod(
        this, [this] { setWindowState(windowState() | Qt::WindowMaximized); }, Qt::QueuedConnection);
    QCoreApplication::postEvent(this, new QEvent(WM_OPEN_CMDLINE));
}

void TRecMgrMain::closeEvent(QCloseEvent* aEvent) {
    // Quitting while online asks first: No keeps the window open, and Yes stops acquisition before
    // the close goes on.
    if (RecTreeExists() && RecTree().Active()) {
        if (GuiHooks().ShowMsg(Owner(), TranslateText("Online running, Stop and Quit?"),
                               mbYesNo | mbIconQuestion) != idYes) {
            aEvent->ignore();
            return;
        }
        OnlineStop();
    }
    aEvent->accept();
}

bool TRecMgrMain::eventFilter(QObject* aWatched, QEvent* aEvent) {
    switch (aEvent->type()) {
    case QEvent::Resize:
        if (aWatched == FMdiArea->viewport())
            LayoutWatermark();
        break;
    case QEvent::MouseButtonDblClick:
        if (aWatched == FMdiArea->viewport() || aWatched == FLabel1 || aWatched == FLabel2)
            PlaceEventView();
        break;
    case QEvent::MouseButtonRelease:
        if (aWatched == FLabel1) {
            const auto* mouse = static_cast<QMouseEvent*>(aEvent);
            // Only the four main modifiers are compared, so other flags such as keypad do not
            // spoil the match. Exactly Ctrl+Alt with the middle button toggles the hidden command.
            const Qt::KeyboardModifiers mods = mouse->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier |
                                                                     Qt::AltModifier | Qt::MetaModifier);
            if (mouse->button() == Qt::MiddleButton && mods == (Qt::ControlModifier | Qt::AltModifier))
                FActions[cmToolVodAzu]->setVisible(!FActions[cmToolVodAzu]->isVisible());
        }
        break;
    case QEvent::MouseButtonPress:
        // A click that activates another child window hides the watermark for a moment, so it
        // does not flash through the window coming to the front.
        if (auto* w = qobject_cast<QWidget*>(aWatched); w && w->window() == this) {
            // Walks up from the clicked widget to the nearest child window; the timer shows the
            // watermark again 100 ms later.
            for (QWidget* p = w; p; p = p->parentWidget()) {
                auto* sub = qobject_cast<QMdiSubWindow*>(p);
                if (!sub)
                    continue;
                if (sub != FMdiArea->currentSubWindow() && FLabel1->isVisible() &&
                    !FCompactBar->isVisible()) {
                    FLabel1->hide();
                    FLabel2->hide();
                    FTimer1->start();
                }
                break;
            }
        }
        break;
    default:
        break;
    }
    // Returning the base result lets every watched event go on to its target.
    return QMainWindow::eventFilter(aWatched, aEvent);
}
