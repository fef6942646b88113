// The station's application object. It catches every exception that escapes an event handler,
// writes it to the log and lets the event loop go on without a box; it reaches the main thread
// for the core's worker threads, and hands a language switch on to every window.
#pragma once

#include <QApplication>

class TKroApplication : public QApplication {
    Q_OBJECT
public:
    TKroApplication(int& aArgc, char** aArgv);
    ~TKroApplication() override;

    bool notify(QObject* aReceiver, QEvent* aEvent) override;
};

// Installs the station's GUI side into the core: the main-thread poster, the window hooks and the
// language hook that posts WM_LANG_CHANGED. TKroApplication does it on creation; tests built on a
// plain QApplication call it themselves. Needs an application object.
void InstallGuiServices();
void RemoveGuiServices();

// Posts WM_LANG_CHANGED to every window of the application: top-level windows and the views inside
// the main window's work space. Each answers by re-applying its texts.
void PostLangChanged();
