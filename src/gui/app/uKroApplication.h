// The station's application object. It catches every exception that escapes an event handler,
// writes it to the log and lets the event loop go on without a box; it reaches the main thread
// for the core's worker threads, and hands a language switch on to every window.
#pragma once

#include "uCoreHooks.h"

#include <QApplication>

class TKroApplication : public QApplication {
    Q_OBJECT
public:
    TKroApplication(int& aArgc, char** aArgv);
    ~TKroApplication() override;

    bool notify(QObject* aReceiver, QEvent* aEvent) override;

private:
    // The application's stage of the core's hooks (uCoreHooks.h), for the object's lifetime.
    std::unique_ptr<TAppHooks> FHooks;
};

// Posts WM_LANG_CHANGED to every window of the application: top-level windows and the views inside
// the main window's work space. Each answers by re-applying its texts.
void PostLangChanged();
