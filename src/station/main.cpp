// The station's entry: the application object with its exception hook and the core's first hooks,
// start-up of the application utilities, the single-instance rule, the windows, the event loop.
//
// Command line (in any order): "-s" skips the single-instance check; the path of a history file
// opens it once the main window shows, or in the running station that a further start finds.
//
// KRO_SCREENSHOT=<file.png> (with KRO_SCREENSHOT_DELAY in ms, default 2000) grabs the screen (the
// main window under the offscreen platform) into the file after the delay and ends the station: a
// look at the window under Xvfb without a screen grabber. KRO_SCREENSHOT_OPEN names what to open
// first, see ScheduleScreenshot.
#include "frmRecMgrMain.h"
#include "frmSysEvent.h"
#include "uAppUtils.h"
#include "uCmdLine.h"
#include "uGuiHooks.h"
#include "uKroApplication.h"
#include "uKroConfig.h"
#include "uMqttPublisher.h"
#include "uRecView.h"
#include "uSingleInstance.h"

#include <QAction>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

#include <cstdlib>
#include <iostream>
#include <memory>

namespace {

const char* const cMutexName = "{66D97E00978E}";

// The questions of a station that nobody watches (the end of a screenshot run): each goes to
// standard error and takes the first button, the default of a message box, so that the station
// stops a recording and closes; save dialogs are cancelled.
class TUnattendedHooks : public TGuiHooks {
public:
    int MessageBox(QWidget*, const QString&, const QString& aText, unsigned aFlags) override {
        std::cerr << aText.toStdString() << std::endl;
        const unsigned buttons = aFlags & 0x0F;
        return buttons == mbYesNo || buttons == mbYesNoCancel ? idYes : idOK;
    }
    bool SaveFileName(QWidget*, const QString&, const QString&, QString&, QString*) override { return false; }
};

void ScheduleScreenshot(TRecMgrMain& aMain) {
    const QString file = qEnvironmentVariable("KRO_SCREENSHOT");
    if (file.isEmpty())
        return;
    bool ok = false;
    int delay = qEnvironmentVariableIntValue("KRO_SCREENSHOT_DELAY", &ok);
    if (!ok)
        delay = 2000;
    // KRO_SCREENSHOT_OPEN=<name>[@ms],... first opens the menu of each name ("File", "Tool") or
    // triggers the command of that name ("HelpAbout", "OnlineStart"), in order: at ms after the
    // start when given, else halfway through the delay ("OnlineStart@500,FileNew@5000,ToolComSet").
    const QStringList steps = qEnvironmentVariable("KRO_SCREENSHOT_OPEN").split(',', Qt::SkipEmptyParts);
    for (const QString& step : steps) {
        const QString name = step.section('@', 0, 0).trimmed();
        bool timed = false;
        const int at = step.section('@', 1, 1).toInt(&timed);
        QTimer::singleShot(timed ? at : delay / 2, &aMain, [&aMain, name] {
            if (auto* menu = aMain.menuBar()->findChild<QMenu*>(name))
                aMain.menuBar()->setActiveAction(menu->menuAction());
            else if (auto* action = aMain.findChild<QAction*>(name))
                action->trigger();
        });
    }
    QTimer::singleShot(delay, &aMain, [&aMain, file] {
        // On a real display the whole screen, so that open menus and tool windows show as well.
        QScreen* screen = aMain.screen();
        const QPixmap shot =
            QGuiApplication::platformName() == "xcb" && screen ? screen->grabWindow(0) : aMain.grab();
        if (!shot.save(file))
            std::cerr << "Cannot write " << file.toStdString() << std::endl;
        // Nobody is there to answer the questions of the end (a recording that still runs).
        static TUnattendedHooks unattended;
        SetGuiHooks(&unattended);
        QCoreApplication::quit();
    });
}

} // namespace

int main(int argc, char** argv) {
    // The application object first: it sets the process locale from the environment, which the
    // start-up's language selection then adjusts, and its hooks show the start-up's problems in
    // message boxes.
    TKroApplication app(argc, argv);
    try {
        AppStartUp();
    } catch (const std::exception& e) {
        ReportStartUpProblem(FillText(TranslateText("The station cannot start: %s"), {e.what()}));
        return 1;
    }
    LoadCurveColors();
    CreateDisplayCfg();
    int result = 0;
    {
        // Recorded rows also go to the MQTT broker the settings name, if any, until the ports have
        // closed (the main window closes them when it goes).
        std::unique_ptr<TMqttObserverScope> mqtt = TMqttObserverScope::FromSettings(AppIni());
        TSingleInstance instance(cMutexName);
        const TCmdLine line = ParseCmdLine(QCoreApplication::arguments().mid(1));
        if (line.SkipCheck || !instance.CheckSingleInstance("TRecMgrMain", line.FileName)) {
            auto mainForm = std::make_unique<TRecMgrMain>();
            QObject::connect(&instance, &TSingleInstance::OpenFileRequested, mainForm.get(),
                             &TRecMgrMain::OpenDoc);
            new TSysEvent(mainForm.get()); // hidden until "Event View"; freed with the main window
            ScheduleScreenshot(*mainForm);
            mainForm->show();
            result = app.exec();
        }
    }
    FreeDisplayCfg(); // saves the rulers and lines
    AppShutDown();
    return result;
}
