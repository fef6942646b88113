// kro-bench-grid: what the grid view adds to opening a large history file.
//
// A file of 1,000,000 rows x 16 channels is made once in <temp>/kro-bench and reused by later runs.
// Each iteration of GridOpen opens it as a document and times two parts in the same run:
//   load  a document on the file and LoadFileInfo(true): every row read and decoded
//   grid  the grid view created and filled (UpdateView), laid out at 1000 x 700 and painted once
// The counters give both in milliseconds of real time and grid/load, the share the grid adds to
// the load; the same in process CPU time (cpu_*), which a busy machine disturbs less.
// GridScroll times painting one screen of lines at spread positions of the million (a scroll step).
// Runs under the offscreen platform unless QT_QPA_PLATFORM says otherwise.
#include "benchKit.h"
#include "frmGridView.h"
#include "uRecFile.h"
#include "uRecView.h"
#include "uViewFactory.h"

#include <QApplication>
#include <QScrollBar>
#include <QTableView>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

std::string GFileName;

TGridView* OpenGrid(TRecDocMgr& aDoc) {
    auto* grid = static_cast<TGridView*>(aDoc.GetGridView());
    grid->UpdateView();
    grid->resize(1000, 700);
    grid->grab(); // lays out and paints the first screen
    return grid;
}

void GridOpen(benchmark::State& aState) {
    TMdiViewFactory factory;
    SetViewFactory(&factory);
    double load = 0, grid = 0, cpuLoad = 0, cpuGrid = 0;
    for (auto _ : aState) {
        const TStamp t0;
        auto* doc = new TRecDocMgr(GFileName);
        doc->Data().LoadFileInfo(true);
        const double tLoad = t0.RealSince(), cLoad = t0.CpuSince();
        const TStamp t1;
        OpenGrid(*doc);
        const double tGrid = t1.RealSince(), cGrid = t1.CpuSince();
        aState.SetIterationTime((tLoad + tGrid) / 1000);
        load += tLoad;
        grid += tGrid;
        cpuLoad += cLoad;
        cpuGrid += cGrid;
        delete doc;
    }
    const double n = static_cast<double>(aState.iterations());
    aState.counters["load_ms"] = load / n;
    aState.counters["grid_ms"] = grid / n;
    aState.counters["grid/load"] = grid / load;
    aState.counters["cpu_load_ms"] = cpuLoad / n;
    aState.counters["cpu_grid_ms"] = cpuGrid / n;
    aState.counters["cpu_grid/load"] = cpuGrid / cpuLoad;
    SetViewFactory(nullptr);
}

void GridScroll(benchmark::State& aState) {
    TMdiViewFactory factory;
    SetViewFactory(&factory);
    auto* doc = new TRecDocMgr(GFileName);
    doc->Data().LoadFileInfo(true);
    TGridView* grid = OpenGrid(*doc);
    QScrollBar* bar = grid->Grid()->verticalScrollBar();
    int step = 0;
    for (auto _ : aState) {
        bar->setValue(static_cast<int>((int64_t(step++) * 7919 % 1000) * bar->maximum() / 1000));
        grid->grab();
    }
    delete doc;
    SetViewFactory(nullptr);
}

} // namespace

BENCHMARK(GridOpen)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(GridScroll)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    GFileName = BenchFile("grid-1000000x16.NHD");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
