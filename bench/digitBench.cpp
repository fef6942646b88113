// kro-bench-digit: the digit view of a plant, in the station itself.
//
// The station's main window (offscreen) in multi-device mode records 64 recorders of 16 channels
// (16 TCP ports of 4 recorders, one kro-sim per port, a row per recorder and second): the digit
// view holds 1024 boxes. Once every recorder samples, the main thread's CPU time is measured for
// the given seconds with the digit view in the work space, then as long again with it closed
// (hidden, its boxes still following their channels), and printed in percent of one core, with
// the whole process's CPU, the boxes in sight and the rows recorded per second.
//
//   kro-bench-digit [--seconds N] [--ports N] [--per-port N] [--channels N]
//
// kro-sim is taken from the folder of this executable. Without a platform named in QT_QPA_PLATFORM
// it runs offscreen (a small screen); on a display, the station's window fills it:
//   xvfb-run -a -s "-screen 0 1920x1200x24" kro-bench-digit
#include "benchKit.h"
#include "frmDigitView.h"
#include "frmRecMgrMain.h"
#include "uAppUtils.h"
#include "uDevTree.h"
#include "uKroApplication.h"
#include "uKroDevice.h"
#include "uRecFile.h"

#include "../tests/support/SimProcess.h"

#include <QAction>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMdiSubWindow>
#include <QTimer>

#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

double ThreadCpuSeconds() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

double ProcessCpuSeconds() {
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Runs the event loop until aDone or aMs have passed; answers aDone.
bool RunUntil(const std::function<bool()>& aDone, int aMs) {
    QElapsedTimer clock;
    clock.start();
    while (!aDone() && clock.elapsed() < aMs) {
        QEventLoop loop;
        QTimer::singleShot(50, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return aDone();
}

std::vector<TKroDevice*> Recorders() {
    std::vector<TKroDevice*> devs;
    for (int p = 0; p < RecTree().PortCount(); ++p)
        for (int d = 0; d < RecTree().Port(p)->DeviceCount(); ++d)
            devs.push_back(dynamic_cast<TKroDevice*>(RecTree().Port(p)->Device(d)));
    return devs;
}

int TotalRows() {
    int rows = 0;
    for (TKroDevice* dev : Recorders())
        rows += dev->RealDoc() != nullptr ? dev->RealDoc()->Data().GetRowCount() : 0;
    return rows;
}

// The boxes of aView that lie (partly) in the visible part of its scroll box.
int BoxesInSight(const TDigitView& aView) {
    if (!aView.isVisible())
        return 0;
    const QWidget* viewport = aView.ScrollBox()->viewport();
    const QRect sight(aView.ScrollBox()->widget()->mapFrom(viewport, QPoint(0, 0)), viewport->size());
    return int(std::count_if(aView.Boxes().begin(), aView.Boxes().end(), [&sight](const TChanValBox* aBox) {
        return aBox->geometry().intersects(sight);
    }));
}

// The main thread's and the process's CPU in percent of one core over aSeconds of recording, and
// the rows recorded per second meanwhile.
void Measure(const char* aWhat, int aSeconds, int aInSight) {
    const int rows0 = TotalRows();
    const double thread0 = ThreadCpuSeconds(), process0 = ProcessCpuSeconds();
    QElapsedTimer wall;
    wall.start();
    RunUntil([] { return false; }, aSeconds * 1000);
    const double seconds = double(wall.elapsed()) / 1000;
    const double thread = 100 * (ThreadCpuSeconds() - thread0) / seconds;
    const double process = 100 * (ProcessCpuSeconds() - process0) / seconds;
    std::printf(
        "  %-28s %4d boxes in sight: main thread %6.2f %% of one core, process %6.2f %%, %.1f rows/s\n",
        aWhat, aInSight, thread, process, double(TotalRows() - rows0) / seconds);
    std::fflush(stdout);
}

int Run(int argc, char** argv, const TFleetOptions& aOpt) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const fs::path home = BenchDir() / ("digit-" + std::to_string(::getpid()));
    fs::create_directories(home);
    ::setenv("KRO_HOME", home.c_str(), 1);
    std::ofstream(home / "kro.ini") << "[ExeSet]\nLang=en\nMode=1\n";
    AppStartUp();

    const int recorders = aOpt.Ports * aOpt.PerPort;
    std::printf("kro-bench-digit: %d recorders x %d channels (%d boxes) on %d TCP ports, a row per second, "
                "%d s each\n",
                recorders, aOpt.Channels, recorders * aOpt.Channels, aOpt.Ports, aOpt.Seconds);
    std::fflush(stdout);
    int result = 0;
    {
        std::vector<std::string> simArgs{"--no-history"};
        for (int a = 1; a <= aOpt.PerPort; ++a)
            simArgs.insert(simArgs.end(),
                           {"--addr", std::to_string(a), "--channels", std::to_string(aOpt.Channels)});
        std::vector<std::unique_ptr<TSimProcess>> sims;
        TRecTree file;
        for (int p = 0; p < aOpt.Ports; ++p) {
            sims.push_back(std::make_unique<TSimProcess>(simArgs));
            if (!sims.back()->Started())
                throw std::runtime_error("kro-sim did not start");
            TRecPort* port = file.AddPort(file.CreatePort());
            port->SetUseTcp(true);
            port->SetDevHost("127.0.0.1");
            port->SetDevPort(sims.back()->Port());
            port->SetPeriod(0.1);
            for (int a = 1; a <= aOpt.PerPort; ++a) {
                auto dev = file.CreateDevice(port);
                dev->SetAddr(a);
                file.AddDevice(port, std::move(dev));
            }
        }
        file.SaveToFile(DevTreeFileName());

        TKroApplication app(argc, argv);
        {
            TRecMgrMain main;
            main.show();
            QCoreApplication::processEvents();
            main.Action(TRecMgrMain::cmOnlineStart)->trigger();
            const int boxes = recorders * aOpt.Channels;
            const bool ready = RunUntil(
                [&] {
                    const std::vector<TKroDevice*> devs = Recorders();
                    return main.DigitView() != nullptr && int(main.DigitView()->Boxes().size()) == boxes &&
                           std::all_of(devs.begin(), devs.end(),
                                       [](TKroDevice* d) { return d->State() == dsSample; });
                },
                120000);
            if (!ready) {
                std::printf("  not every recorder is sampling with its boxes after 120 s\n");
                result = 1;
            } else {
                RunUntil([] { return false; }, 3000); // the first rows settle
                Measure("digit view in the work space:", aOpt.Seconds, BoxesInSight(*main.DigitView()));
                main.DigitView()->SubWindow()->close();
                Measure("digit view closed (hidden):", aOpt.Seconds, BoxesInSight(*main.DigitView()));
            }
            main.Action(TRecMgrMain::cmOnlineStop)->trigger();
            QCoreApplication::processEvents();
        }
        FreeRecTree();
    }
    AppShutDown();
    std::error_code ec;
    fs::remove_all(home, ec);
    return result;
}

} // namespace

int main(int argc, char** argv) {
    try {
        return Run(argc, argv, ParseFleetOptions(argc, argv, 30));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kro-bench-digit: %s\n", e.what());
        return 2;
    }
}
