// kro-bench-polar: what rebuilding the polar view's curve costs on a large history file.
//
// The file of 1,000,000 rows x 16 channels that kro-bench-trend makes in <temp>/kro-bench is used
// (made here when it is missing). It is loaded once; then, each the median of five runs, in real
// and in process CPU time:
//   Walk         one IterateData over all rows with a visitor that only touches the first value
//   DataToCurve  the polar view (1034 x 532, channel 1) building its curve from all rows
// and the ratio DataToCurve/Walk, which the station holds to at most 2. Then the points the series
// holds against the pixels of the full-scale circle the rows are thinned at (the series must hold
// fewer), and against the pixels the rows actually land on.
// Runs under the offscreen platform unless QT_QPA_PLATFORM says otherwise.
#include "frmPolarView.h"
#include "uPolarChart.h"
#include "uRecFile.h"
#include "uRecView.h"
#include "uViewFactory.h"

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int cRows = 1000000;
constexpr int cChannels = 16;
constexpr int cRuns = 5;

double CpuMSecs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

struct TTimes {
    double RealMs = 0, CpuMs = 0;
};

// The median real and CPU time of cRuns calls of aWork.
TTimes Median(const std::function<void()>& aWork) {
    std::vector<double> real, cpu;
    for (int i = 0; i < cRuns; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        const double c0 = CpuMSecs();
        aWork();
        cpu.push_back(CpuMSecs() - c0);
        real.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    std::sort(real.begin(), real.end());
    std::sort(cpu.begin(), cpu.end());
    return {real[cRuns / 2], cpu[cRuns / 2]};
}

std::string PrepareFile() {
    const fs::path dir = fs::temp_directory_path() / "kro-bench";
    fs::create_directories(dir / "home");
    ::setenv("KRO_HOME", (dir / "home").c_str(), 1);
    const std::string name = (dir / "trend-1000000x16.NHD").string();
    std::error_code ec;
    if (fs::file_size(name, ec) != static_cast<uintmax_t>(RowOffset(cChannels, cRows)) || ec) {
        std::printf("Creating %s ...\n", name.c_str());
        TTestDataOptions options;
        options.Rows = cRows;
        options.Channels = cChannels;
        TRecFile(name).NewTestData(options);
    }
    return name;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const std::string fileName = PrepareFile();
    TMdiViewFactory factory;
    SetViewFactory(&factory);
    auto* doc = new TRecDocMgr(fileName);
    TRecFile& file = doc->Data();
    file.LoadFileInfo(true);
    auto* view = static_cast<TPolarView*>(doc->GetPolarView());
    view->resize(1034, 532);
    view->UpdateView();

    double sink = 0;
    const TTimes walk = Median([&] {
        file.IterateData([&](int, int, TDateTime, const double* aYs) { sink += aYs[0]; }, 0,
                         file.RowCount() - 1, 1, true);
    });
    const TTimes curve = Median([&] { view->DataToCurve(file); });

    // The pixels of the full-scale circle, and those the rows land on.
    const TPolarSeries& series = *view->Series();
    const long long r = series.MaxRadius();
    long long circle = 0;
    for (long long x = -r; x <= r; ++x)
        for (long long y = -r; y <= r; ++y)
            circle += x * x + y * y <= r * r ? 1 : 0;
    std::set<std::pair<int, int>> landed;
    file.IterateData(
        [&](int aRow, int, TDateTime, const double* aYs) {
            const QPoint p = series.CalcPointPos(aYs[view->ChIdx()], view->RowToAngle(aRow));
            landed.emplace(p.x(), p.y());
        },
        0, file.RowCount() - 1, 1, true);

    std::printf("kro-bench-polar: %d rows x %d channels, median of %d runs\n", file.RowCount(),
                file.ColCount(), cRuns);
    std::printf("  %-34s %9.1f ms real %9.1f ms CPU\n", "Walk (IterateData)", walk.RealMs, walk.CpuMs);
    std::printf("  %-34s %9.1f ms real %9.1f ms CPU\n", "DataToCurve", curve.RealMs, curve.CpuMs);
    std::printf("  DataToCurve/Walk                   %9.2f real %9.2f CPU (target <= 2)\n",
                curve.RealMs / walk.RealMs, curve.CpuMs / walk.CpuMs);
    std::printf(
        "  points held %d, pixels of the circle at FMaxRadius %d: %lld, pixels the rows land on %zu\n",
        series.Count(), series.MaxRadius(), circle, landed.size());
    std::printf("  points <= circle pixels: %s\n", series.Count() <= circle ? "yes" : "NO");
    delete doc;
    SetViewFactory(nullptr);
    return sink == 0.5 ? 1 : 0; // keeps the walk's sum alive
}
