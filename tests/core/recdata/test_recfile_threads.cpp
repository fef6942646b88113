// A recording thread appends rows while the main thread reads them: neither side may see a row or
// a header half-updated.
#include "RecTestFiles.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {
// Values that are codes of the scale 0 ... 65535 (version 0), so that the store gives them back
// exactly as written.
double Value(int aRow, int aCol) {
    return (aRow % 1000) * 10.0 + aCol;
}
} // namespace

TEST(RecFileThreads, ReadersSeeWholeRowsWhileARecordingAppends) {
    TTempFolder tmp;
    tmp.UseAsAppFolder();
    TRecFile f(tmp / "rec.NHD");
    const int cols = 4, rows = 3000;
    f.WriteRealData();
    TUnitInfo ui = f.UnitInfo();
    ui.ChanNum = cols;
    f.SetUnitInfo(ui);
    for (int c = 0; c < cols; ++c)
        f.SetChanInfo(c, ChanInfo(0, 65535, 0));

    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int r = 0; r < rows; ++r) {
            TDataRow row(cols);
            for (int c = 0; c < cols; ++c)
                row[static_cast<size_t>(c)] = Value(r, c);
            f.WriteRow(r, row);
        }
        done = true;
    });

    int bad = 0, reads = 0;
    TDataRow row;
    while (!done || reads == 0) {
        const int n = f.RowCount();
        const TRecInfo ri = f.RecInfo();
        bad += int64_t(ri.RecCount) < n; // the header copy is never behind the count read first
        if (n == 0)
            continue;
        ++reads;
        const int r = n - 1;
        f.GetRow(r, row);
        for (int c = 0; c < cols; ++c)
            bad += row[static_cast<size_t>(c)] != Value(r, c);
        bad += f.GetCellz(r, 1) != FormatDecimals(1, Value(r, 1));
        // The extremes of the rows so far, kept up to date by every append.
        TRowEnvelope env;
        bad += !f.RowEnvelope(0, r, true, env) || env.MaxYs[2] != Value(std::min(r, 999), 2);
        int visited = 0;
        f.IterateData(
            [&](int aRow, int aLen, TDateTime, const double* aYs) {
                ++visited;
                bad += aLen != cols || aYs[3] != Value(aRow, 3);
            },
            std::max(0, r - 50), r, 1, true);
        bad += visited != std::min(51, n);
        // The span walk reads the blocks in place while rows are appended to them.
        int scanned = 0;
        f.ScanRows(
            [&](int aFirst, int aCount, int aWidth, const double* aRows, size_t aStride) {
                for (int i = 0; i < aCount; ++i)
                    bad += aWidth != cols || aRows[size_t(i) * aStride + 3] != Value(aFirst + i, 3);
                scanned += aCount;
            },
            std::max(0, r - 1100), r, 1);
        bad += scanned != std::min(1101, n);
    }
    writer.join();
    EXPECT_EQ(bad, 0);
    EXPECT_GT(reads, 0);
    EXPECT_EQ(f.RowCount(), rows);
}
