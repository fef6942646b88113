// kro-bench-trend: what the trend view costs next to loading a large history file.
//
// A file of 1,000,000 rows x 16 channels is made once in <temp>/kro-bench and reused by later runs.
// Each iteration of TrendOpen times three parts in the same run:
//   load    a document on the file and LoadFileInfo(true): every row read and decoded
//   view    the trend view filled (UpdateView) at 1034 x 532 and drawn completely once
//   reload  a window of a tenth of the file chosen (as a range-bar drag ends), its rows walked
//           again and the view drawn
// The counters give each in milliseconds of real time and view/load and reload/load, the
// measures the station is held to (at most 3 and 0.5); the same in process CPU time (cpu_*),
// which a busy machine disturbs less.
// Runs under the offscreen platform unless QT_QPA_PLATFORM says otherwise.
#include "frmTrendView.h"
#include "uAppUtils.h"
#include "uRecFile.h"
#include "uRecView.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <time.h>

namespace fs = std::filesystem;

namespace {

constexpr int cRows = 1000000;
constexpr int cChannels = 16;

std::string GFileName;

void PrepareFile() {
    const fs::path dir = fs::temp_directory_path() / "kro-bench";
    fs::create_directories(dir / "home");
    // Settings, if anything reads them, come from a folder of the benchmark's own.
    ::setenv("KRO_HOME", (dir / "home").c_str(), 1);
    GFileName = (dir / "trend-1000000x16.NHD").string();
    std::error_code ec;
    if (fs::file_size(GFileName, ec) == static_cast<uintmax_t>(RowOffset(cChannels, cRows)) && !ec)
        return;
    std::printf("Creating %s ...\n", GFileName.c_str());
    TTestDataOptions options;
    options.Rows = cRows;
    options.Channels = cChannels;
    TRecFile file(GFileName);
    file.NewTestData(options);
}

// Real and process CPU time in milliseconds.
struct TStamp {
    std::chrono::steady_clock::time_point Real = std::chrono::steady_clock::now();
    double Cpu = CpuMSecs();
    static double CpuMSecs() {
        timespec t{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
    }
    double RealSince() const {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - Real).count();
    }
    double CpuSince() const { return CpuMSecs() - Cpu; }
};

class TTrendFactory : public TViewFactory {
public:
    TChildView* CreateView(TChildViewKind aKind, TRecDocMgr& aDoc) override {
        return aKind == cvkTrend ? new TTrendView(&aDoc) : nullptr;
    }
};

// Every posted notification, then one complete drawing of the view.
void Draw(TTrendView& aView) {
    QCoreApplication::sendPostedEvents();
    aView.grab();
    QCoreApplication::sendPostedEvents();
}

void TrendOpen(benchmark::State& aState) {
    TTrendFactory factory;
    SetViewFactory(&factory);
    double load = 0, view = 0, reload = 0, cpuLoad = 0, cpuView = 0, cpuReload = 0;
    int turn = 0;
    for (auto _ : aState) {
        const TStamp t0;
        auto* doc = new TRecDocMgr(GFileName);
        doc->Data().LoadFileInfo(true);
        const double tLoad = t0.RealSince(), cLoad = t0.CpuSince();

        const TStamp t1;
        auto* trend = static_cast<TTrendView*>(doc->GetTrendView());
        trend->resize(1034, 532);
        trend->UpdateView();
        Draw(*trend);
        const double tView = t1.RealSince(), cView = t1.CpuSince();

        // A tenth of the file at a different place each turn.
        const TRecFile& file = doc->Data();
        const int first = (turn++ * 3 % 9) * (cRows / 10);
        const TStamp t2;
        trend->SetTimeRange(file.RowToTime(first), file.RowToTime(first + cRows / 10));
        Draw(*trend);
        const double tReload = t2.RealSince(), cReload = t2.CpuSince();
        if (trend->LoadCount() != 2)
            aState.SkipWithError("the window was not reloaded");

        aState.SetIterationTime((tLoad + tView + tReload) / 1000);
        load += tLoad;
        view += tView;
        reload += tReload;
        cpuLoad += cLoad;
        cpuView += cView;
        cpuReload += cReload;
        delete doc;
    }
    const double n = static_cast<double>(aState.iterations());
    aState.counters["load_ms"] = load / n;
    aState.counters["view_ms"] = view / n;
    aState.counters["reload_ms"] = reload / n;
    aState.counters["view/load"] = view / load;
    aState.counters["reload/load"] = reload / load;
    aState.counters["cpu_view/load"] = cpuView / cpuLoad;
    aState.counters["cpu_reload/load"] = cpuReload / cpuLoad;
    SetViewFactory(nullptr);
}

} // namespace

BENCHMARK(TrendOpen)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    PrepareFile();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
