// kro-bench-trend: what the trend view costs next to loading a large history file.
//
// A file of 1,000,000 rows x 16 channels is made once in <temp>/kro-bench and reused by later runs.
// Each iteration of TrendOpen times three parts in the same run:
//   load    a document on the file and LoadFileInfo(true): every row read and decoded
//   view    the trend view filled (UpdateView) at 1034 x 532 and drawn completely once
//   reload  a window of a tenth of the file chosen (as a range-bar drag ends), its points loaded
//           again and the view drawn
// The counters give each in milliseconds of real time and view/load and reload/load, the
// measures the station is held to (at most 3 and 0.5); the same in process CPU time (cpu_*),
// which a busy machine disturbs less.
// Runs under the offscreen platform unless QT_QPA_PLATFORM says otherwise.
#include "benchKit.h"
#include "frmTrendView.h"
#include "uAppUtils.h"
#include "uRecFile.h"
#include "uRecView.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <string>

namespace {

std::string GFileName;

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
        const int first = (turn++ * 3 % 9) * (cBenchRows / 10);
        const TStamp t2;
        trend->SetTimeRange(file.RowToTime(first), file.RowToTime(first + cBenchRows / 10));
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
    GFileName = BenchFile("trend-1000000x16.NHD");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
