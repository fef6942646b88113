// The core's process-wide hooks into the station's windows, every one of them, in one place.
//
// The core reaches windows only through hooks it declares; each has a headless default (kro-cli and
// the core tests run with those). The station installs them in this order and removes them in the
// reverse one, in two stages that nest:
//
//   TAppHooks: from the application object's creation to its end (TKroApplication owns it)
//     1. main-thread poster        SetMainThreadPoster   core/comm/uMainThread.h
//     2. window hooks              SetGuiHooks           gui/common/uGuiHooks.h (TWindowHooks)
//     3. log receiver              SetLogReceiver        core/app/uAppUtils.h: to the event view
//                                                        while there is one (AppLog, frmSysEvent.h)
//     4. language hook             SetLanguageHook       core/app/uAppUtils.h
//   TMainHooks: from the main window's creation to its end (TRecMgrMain owns it)
//     5. document host             SetDocHost            core/views/uRecView.h
//     6. view host                 SetViewHost           gui/common/uViewHost.h
//     7. view factory              SetViewFactory        core/views/uRecView.h
//     8. the device tree           CreateRecTree         core/devtree/uDevTree.h (owned here)
//     9. device host               SetDeviceHost         core/comm/uKroDevice.h
//
// The device tree window follows the tree as its observer (TRecTree::SetViewTree) for its own
// lifetime, which lies inside the main window's. The application stage outlives every window, so
// a window that goes still posts and asks through live hooks; the main window's stage ends with
// the exit sequence: the ports close (their threads end, nothing more is posted), what they posted
// runs once while the tree and the hosts are still there, then the hooks come out.
#pragma once

#include <memory>

class TDeviceHost;
class TDocHost;
class TViewFactory;
class TViewHost;

class TAppHooks {
public:
    // Needs the application object.
    TAppHooks();
    ~TAppHooks();
    TAppHooks(const TAppHooks&) = delete;
    TAppHooks& operator=(const TAppHooks&) = delete;
};

class TMainHooks {
public:
    // The hosts are not owned and must outlive this object.
    TMainHooks(TDocHost& aDocHost, TViewHost& aViewHost, TViewFactory& aViewFactory,
               TDeviceHost& aDeviceHost);
    // Runs Close when it has not run.
    ~TMainHooks();
    TMainHooks(const TMainHooks&) = delete;
    TMainHooks& operator=(const TMainHooks&) = delete;

    // The exit sequence: closes every port, runs what was posted once, then removes the hooks
    // 9 … 5 (freeing the device tree on the way).
    void Close();

private:
    bool FClosed = false;
};
