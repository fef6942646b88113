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
#include "benchKit.h"
#include "frmPolarView.h"
#include "uPolarChart.h"
#include "uRecFile.h"
#include "uRecView.h"
#include "uViewFactory.h"

#include <QApplication>

#include <cstdio>
#include <set>
#include <string>
#include <utility>

namespace {

constexpr int cRuns = 5;

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const std::string fileName = BenchFile("trend-1000000x16.NHD");
    TMdiViewFactory factory;
    SetViewFactory(&factory);
    auto* doc = new TRecDocMgr(fileName);
    TRecFile& file = doc->Data();
    file.LoadFileInfo(true);
    auto* view = static_cast<TPolarView*>(doc->GetPolarView());
    view->resize(1034, 532);
    view->UpdateView();

    double sink = 0;
    const TTimes walk = MedianTimes(cRuns, [&] {
        file.IterateData([&](int, int, TDateTime, const double* aYs) { sink += aYs[0]; }, 0,
                         file.RowCount() - 1, 1, true);
    });
    const TTimes curve = MedianTimes(cRuns, [&] { view->DataToCurve(file); });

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
    PrintTimes("Walk (IterateData)", walk);
    PrintTimes("DataToCurve", curve);
    PrintRatio("DataToCurve/Walk (target <= 2)", curve, walk);
    std::printf(
        "  points held %d, pixels of the circle at FMaxRadius %d: %lld, pixels the rows land on %zu\n",
        series.Count(), series.MaxRadius(), circle, landed.size());
    std::printf("  points <= circle pixels: %s\n", series.Count() <= circle ? "yes" : "NO");
    delete doc;
    SetViewFactory(nullptr);
    return sink == 0.5 ? 1 : 0; // keeps the walk's sum alive
}
