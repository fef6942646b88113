// TViewHost: the main window as the document views and the dialogs below it see it. The views
// report to the status bar through it and take the main window's commands into their context
// menus by TViewCmd, so that a menu entry is the very command of the menu bar, with its state, its
// shortcut and its image. The base reports nothing and has no commands, which is all the view
// tests need; the main window installs its own from its creation to its destruction.
#pragma once

class QAction;
class QString;
class QWidget;

// The main window's commands that views offer in their context menus.
enum TViewCmd : int {
    vcFileExport,
    vcEditCopy,
    vcEditSelectAll,
    vcEditRangeSet,
    vcViewDataGrid,
    vcViewSumData,
    vcViewFileInfo,
    vcCurveShowAll,
    vcCurveHideAll,
    vcCurvePriorX,
    vcCurveNextX,
};

class TViewHost {
public:
    virtual ~TViewHost() = default;
    // Status panel 6, and the log.
    virtual void Notify(const QString&) {}
    // The action of aCmd, or null when the host has none.
    virtual QAction* Command(TViewCmd) const { return nullptr; }
};

void SetViewHost(TViewHost* aHost); // not owned; nullptr restores the plain host
TViewHost& ViewHost();

// The main window (the first top-level QMainWindow), or null: the owner of dialogs that are
// given none.
QWidget* MainWindowWidget();
