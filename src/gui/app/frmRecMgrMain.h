// TRecMgrMain: the one main window of the station. A multi-document frame that holds every
// document view as a sub-window, owns the complete command set (menus, tool bars, shortcuts),
// shows the active document's status in its status bar and caption, starts and stops real-time
// acquisition, and switches the run mode and the language.
//
// The window does no data work itself: each command changes the window's own state or hands over
// to a document, a view, a dialog or the device tree. Every command's enabled, checked and
// visible state is recomputed by Update_Actions whenever the event loop falls idle.
#pragma once

#include "uRecView.h"

#include <QMainWindow>
#include <QString>

#include <array>
#include <memory>

class QAction;
class QActionGroup;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QTimer;
class QToolBar;
class TDeviceHost;
class TDevTreeForm;
class TDigitView;
class TKroDevice;
class TRecDevice;
class TRecNode;
class TMainHooks;
class TMdiViewFactory;
class TViewHost;

class TRecMgrMain : public QMainWindow, public TDocHost {
    Q_OBJECT
public:
    // The commands, in menu order.
    enum TCmd {
        cmFileOpen,
        cmFileExport,
        cmFileNew,
        cmFileHis,
        cmFileSave,
        cmFileMerge,
        cmFilePrint,
        cmFilePreview,
        cmFileClose,
        cmFileExit,
        cmEditCopy,
        cmEditSelectAll,
        cmEditFind,
        cmEditFindNext,
        cmEditRangeSet,
        cmEditGoto,
        cmEditReplace,
        cmViewDigit,
        cmViewTrend,
        cmViewDataGrid,
        cmViewPolar,
        cmViewBar,
        cmViewSumData,
        cmViewFileInfo,
        cmViewTooBar,
        cmViewStatusBar,
        cmViewEvent,
        cmOnlineStart,
        cmOnlineStop,
        cmOnlineRoll,
        cmCurveSetting,
        cmCurveShowAll,
        cmCurveHideAll,
        cmCurvePriorX,
        cmCurveNextX,
        cmCurveWholeRange,
        cmToolStatData,
        cmToolComSet,
        cmToolViewSet,
        cmLangChinese,
        cmLangEnglish,
        cmModeSingle,
        cmModeMulti,
        cmToolVodAzu,
        cmWindowCascade,
        cmWindowTileHorizontal,
        cmWindowTileVertical,
        cmWindowMinimizeAll,
        cmWindowArrangeAll,
        cmHelpContent,
        cmHelpAbout,
        cmCount
    };
    static constexpr int cStatusPanels = 6;

    explicit TRecMgrMain(QWidget* aParent = nullptr);
    ~TRecMgrMain() override;

    // TDocHost: the active document, a non-owning reference that documents clear when they go.
    void SetActiveDoc(TRecDocMgr* aDoc) override;
    void Update_Actions() override;
    bool IsMultiDevice() const override { return FMultiDevice; }
    // The digit view of multi-device mode refreshes its texts and colours.
    void RefreshDigitView() override;

    // Status panels 1 to 5, the caption and the watermark from the active document.
    void ShowDocStatus();
    // Status panel 6, and the log.
    void Notify(const QString& aText);
    // Opens a history file as a document; an open one comes to the front instead.
    void OpenDoc(const QString& aFileName);
    // Stores the run mode for the next start (it takes effect after a restart).
    void SetRunMode(bool aMultiDevice);
    // The compact layout: the small tool bar instead of the main one, no menu, no watermark.
    void ChangeViewAsKroTool();

    // A fresh dialog of class T, centred on the main window, shown modally, freed on close.
    template <class T>
    int ShowModalDialog() {
        T dlg(this);
        dlg.adjustSize();
        dlg.move(geometry().center() - dlg.rect().center());
        return dlg.exec();
    }

    // The online commands and the save command, also used by the recorder.
    // OnlineStart: every port of the tree opens and its recorders start (multi-device mode saves a
    // modified tree first); a port that cannot open is reported.
    void OnlineStart();
    // Every port closes; each recorder stores its end time and, in single-device mode, offers to
    // save its recording. A stop that comes back through a recorder runs once.
    void OnlineStop();
    // "&Save File": the single recorder's recording copied to a name of the user's choice, with the
    // extension ".NHD".
    void FileSave();
    // "Acquire &Real-time Data...": the single recorder's document becomes the active one, its
    // trend view in front.
    void FileNew();
    // The save dialog of real-time recordings; true with the chosen name.
    bool ExecSaveDialog(QString& aFileName);
    // The single device of single-device mode, or null.
    TRecDevice* SingleDevice() const;
    // The single device as the recorder it is, or null.
    TKroDevice* SingleKro() const;
    // Multi-device mode: the device tree window docked at the left edge, and the digit view while
    // acquisition runs (null otherwise).
    TDevTreeForm* DevTreeForm() const { return FDevTree; }
    TDigitView* DigitView() const { return FDigitView; }
    // "Digit View": the digit view back in the work space, maximised, in front.
    void ViewDigit();

    QAction* Action(TCmd aCmd) const { return FActions[aCmd]; }
    QMenu* CurveMenu() const { return FCurveMenu; }
    QMdiArea* MdiArea() const { return FMdiArea; }
    QToolBar* MainToolBar() const { return FToolBar; }
    QLabel* StatusPanel(int aIndex) const { return FPanels[size_t(aIndex)]; }
    QLabel* Label1() const { return FLabel1; }
    QLabel* Label2() const { return FLabel2; }
    // The side banner that dialogs copy into their own side picture.
    QPixmap Image1() const;
    // The view of the frame's current child window, or null (no child, or not a document view).
    TChildView* ActiveChildView() const;
    // Places the event view at the main window's right edge, 120 px from the top.
    void PlaceEventView();

protected:
    bool event(QEvent* aEvent) override;
    bool eventFilter(QObject* aWatched, QEvent* aEvent) override;
    void showEvent(QShowEvent* aEvent) override;
    void closeEvent(QCloseEvent* aEvent) override;

private:
    void CreateActions();
    void CreateMenus();
    void CreateToolBars();
    void CreateStatusBar();
    void CreateWatermark();
    void ConnectCommands();
    void Retranslate();
    void LayoutWatermark();
    void ApplyTitle();
    void SetUpRunMode();
    // The device tree window, docked at the left edge, borderless.
    void CreateDevTreeView();
    // A recorder focused in the tree while it samples: its real-time document becomes the active one.
    void DoDevFocusChanged(TRecNode* aNode);
    void FreeDigitView();
    void OpenCmdLine();
    void UpdateWindowMenu();
    void TileSubWindows(Qt::Orientation aStacking);
    void ShowActiveView(TChildViewKind aKind);

    void FileOpen();
    // OpenDoc could not show the file: the document made for it goes, aPrevious is the active
    // document again, and the user reads aMessage.
    void OpenFailed(TRecDocMgr* aDoc, TRecDocMgr* aPrevious, const std::string& aMessage);
    // Status panel 6 (and the event view): why the file just opened is read-only, rows missing.
    void ShowOpenNotices(const TRecFile& aFile);
    void FileClose();
    void HelpContent();
    QString HelpFileName() const;
    // The window as the owner of the core's message boxes.
    void* Owner();

    std::unique_ptr<TMdiViewFactory> FViewFactory;
    // The views' way to this window, installed from creation to destruction.
    std::unique_ptr<TViewHost> FViewHost;
    // The recorders' way to this window, installed from creation to destruction.
    std::unique_ptr<TDeviceHost> FDeviceHost;
    // The main window's stage of the core's hooks (uCoreHooks.h), with the device tree.
    std::unique_ptr<TMainHooks> FHooks;
    TDevTreeForm* FDevTree = nullptr;
    TDigitView* FDigitView = nullptr; // freed by FreeDigitView only
    std::array<QAction*, cmCount> FActions{};
    QActionGroup* FLangGroup = nullptr;
    QActionGroup* FModeGroup = nullptr;
    QMenu* FCurveMenu = nullptr;
    QMenu* FLangMenu = nullptr;
    QMenu* FModeMenu = nullptr;
    QMenu* FWindowMenu = nullptr;
    std::vector<QMenu*> FMenus;
    QMdiArea* FMdiArea = nullptr;
    QToolBar* FToolBar = nullptr;
    QToolBar* FCompactBar = nullptr;
    std::array<QLabel*, cStatusPanels> FPanels{};
    QLabel* FLabel1 = nullptr;
    QLabel* FLabel2 = nullptr;
    QTimer* FTimer1 = nullptr;
    QString FOpenDir;
    QString FCaption; // product name and version
    QString FTitle;   // the caption with the active document's file
    // The run mode in force (read at start) and the one chosen for the next start.
    bool FMultiDevice = false;
    bool FChosenMultiDevice = false;
    bool FShown = false;
    bool FDestroying = false;
    bool FInUpdate = false;
    bool FStopping = false;
};
