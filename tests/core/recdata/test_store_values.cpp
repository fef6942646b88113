// The record file keeps the file's codes and converts where a value is read. Every way of reading
// (row, cell, cell text, alarm, walk in engineering units and in percent, span walk, envelope of a
// run of rows) must give exactly what decoding the whole file into values at load gives: the
// fixtures, files of the sample generator and hand-built files of both versions, with breaks,
// reversed and tiny scales, enough rows for every level of the store's extremes and a data area cut
// inside a row. While recording, the store must hold what the file holds.
#include "DataToolFiles.h"
#include "NhdImage.h"
#include "RecTestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>

namespace {

// The decoding of a whole file into values as loading always did it: every code of the whole rows
// present converted with its channel's RawToEU.
struct TOldDecoding {
    int Rows = 0, Chans = 0;
    bool Breaks = false;
    std::vector<uint16_t> Codes;
    std::vector<double> Values;
    std::vector<double> Zero; // the value of code 0, where a curve draws a break

    double Value(int aRow, int aChan) const { return Values[size_t(aRow) * Chans + size_t(aChan)]; }
    uint16_t Code(int aRow, int aChan) const { return Codes[size_t(aRow) * Chans + size_t(aChan)]; }
};

TOldDecoding OldDecoding(const std::string& aFileName) {
    TOldDecoding d;
    std::vector<TRecChan> chans;
    {
        TRecFile f(aFileName); // the headers only, through the file's own reader
        f.LoadFileInfo(false);
        d.Rows = f.RowCount();
        d.Chans = f.ChanCount();
        d.Breaks = f.Version() == 1;
        for (int c = 0; c < d.Chans; ++c) {
            const TRecChan& chan = *f.GetRecChan(c);
            d.Zero.push_back(RawCodeToEU(0, chan.ScaleMin(), chan.ScaleMax(), chan.Divisor()));
        }
        const std::string bytes = TTempFolder::ReadAll(aFileName);
        for (int r = 0; r < d.Rows; ++r)
            for (int c = 0; c < d.Chans; ++c) {
                const size_t at = size_t(RowOffset(d.Chans, r)) + 2 * size_t(c);
                const uint16_t code = uint16_t(uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8);
                const TRecChan& chan = *f.GetRecChan(c);
                d.Codes.push_back(code);
                d.Values.push_back(RawCodeToEU(code, chan.ScaleMin(), chan.ScaleMax(), chan.Divisor()));
            }
    }
    return d;
}

// Every way of reading the loaded file against the old decoding.
void ExpectOldValues(const std::string& aFileName, int aRuns = 200) {
    SCOPED_TRACE(aFileName);
    const TOldDecoding want = OldDecoding(aFileName);
    TRecFile f(aFileName);
    f.LoadFileInfo(true);
    ASSERT_EQ(f.RowCount(), want.Rows);
    ASSERT_EQ(f.ColCount(), want.Chans);
    const int n = want.Chans;

    int wrong = 0;
    TDataRow row;
    for (int r = 0; r < want.Rows; ++r) {
        f.GetRow(r, row);
        for (int c = 0; c < n; ++c) {
            const double v = want.Value(r, c);
            const TRecChan& chan = *f.GetRecChan(c);
            wrong += row[size_t(c)] != v || f.GetCell(r, c) != v;
            wrong += f.GetCellz(r, c) != chan.PvToStr(v) || f.IsAlarm(r, c) != chan.IsAlarm(v);
        }
    }
    EXPECT_EQ(wrong, 0) << "rows and cells";

    for (const bool eu : {true, false}) {
        int visited = 0;
        f.IterateData(
            [&](int aRow, int aLen, TDateTime, const double* aYs) {
                ++visited;
                wrong += aLen != n;
                for (int c = 0; c < std::min(aLen, n); ++c) {
                    const TRecChan& chan = *f.GetRecChan(c);
                    const double v = want.Value(aRow, c);
                    wrong += aYs[c] != (eu || chan.Axis() != 0 ? v : chan.EUToPCT(v));
                }
            },
            0, want.Rows - 1, 1, eu);
        EXPECT_EQ(visited, want.Rows);
        EXPECT_EQ(wrong, 0) << (eu ? "walk in engineering units" : "walk in percent");
    }

    int scanned = 0;
    f.ScanRows(
        [&](int aFirst, int aCount, int aWidth, const double* aRows, size_t aStride) {
            for (int i = 0; i < aCount; ++i, ++scanned)
                for (int c = 0; c < std::min(aWidth, n); ++c)
                    wrong += aRows[size_t(i) * aStride + size_t(c)] != want.Value(aFirst + i, c);
        },
        0, want.Rows - 1, 1);
    EXPECT_EQ(scanned, want.Rows);
    EXPECT_EQ(wrong, 0) << "span walk";

    // Envelopes of runs: the whole file, short runs and long ones, in both units.
    std::mt19937 rng(want.Rows);
    TRowEnvelope env;
    for (int k = 0; k < aRuns && want.Rows > 0; ++k) {
        int lo = int(rng() % want.Rows), hi = int(rng() % want.Rows);
        if (k == 0)
            lo = 0, hi = want.Rows - 1;
        else if (k % 3 == 0)
            hi = std::min(lo + int(rng() % 300), want.Rows - 1);
        if (hi < lo)
            std::swap(lo, hi);
        const bool eu = k % 2 == 0;
        ASSERT_TRUE(f.RowEnvelope(lo, hi, eu, env));
        EXPECT_EQ(env.First, lo);
        EXPECT_EQ(env.Last, hi);
        for (int c = 0; c < n; ++c) {
            const TRecChan& chan = *f.GetRecChan(c);
            const auto unit = [&](double aValue) {
                return eu || chan.Axis() != 0 ? aValue : chan.EUToPCT(aValue);
            };
            double mn = 1e308, mx = -1e308;
            for (int r = lo; r <= hi; ++r) {
                const bool isBreak = want.Breaks && want.Code(r, c) == 0xFFFF;
                const double v = unit(isBreak ? want.Zero[size_t(c)] : want.Value(r, c));
                mn = std::min(mn, v);
                mx = std::max(mx, v);
            }
            wrong += env.FirstYs[size_t(c)] != unit(want.Value(lo, c)) ||
                     env.LastYs[size_t(c)] != unit(want.Value(hi, c));
            wrong += env.MinYs[size_t(c)] != mn || env.MaxYs[size_t(c)] != mx;
        }
        ASSERT_EQ(wrong, 0) << "envelope of " << lo << " ... " << hi << (eu ? "" : " in percent");
    }
}

class StoreValues : public ::testing::Test {
protected:
    StoreValues() { FTmp.UseAsAppFolder(); }
    TTempFolder FTmp;
};

} // namespace

TEST_F(StoreValues, FixturesReadAsTheirDecoding) {
    for (const char* name : {"short_rows.NHD", "v1_breaks.NHD"}) {
        const std::string path = FTmp / name;
        std::filesystem::copy_file(std::string(KRO_FIXTURES_DIR) + "/recdata/" + name, path);
        ExpectOldValues(path);
    }
}

TEST_F(StoreValues, GeneratedFilesOfBothVersionsReadAsTheirDecoding) {
    for (const uint16_t version : {0, 1}) {
        const std::string path = FTmp / ("gen" + std::to_string(version) + ".NHD");
        {
            TRecFile f(path);
            f.NewTestData(TTestDataOptions{
                .Rows = 5000, .Channels = 5, .Interval = 2, .Version = version, .Seed = 1, .Start = {}});
            TChanInfo ruler = f.GetRecChan(3)->Info();
            ruler.Axis = 2; // a channel on a ruler axis keeps its units in a percent walk
            f.SetChanInfo(3, ruler);
        }
        ExpectOldValues(path);
    }
}

// Random codes with breaks, three kinds of scale, 300,000 rows (more than a group of 256 blocks)
// and a data area that ends inside a row (the header promises more).
TEST_F(StoreValues, HandBuiltFilesWithBreaksAndOddScalesReadAsTheirDecoding) {
    std::mt19937 rng(2021);
    for (const uint16_t version : {0, 1}) {
        const int rows = 300000, chans = 3;
        TNhdImage im;
        im.Headers(chans, rows + 5, version);
        im.Chan(0, "A", "", -12345, 3, 12345, 3); // -12.345 ... 12.345
        im.Chan(1, "B", "", 1000, 1, 0, 1);       // reversed: 100.0 ... 0.0
        im.Chan(2, "C", "", 0, 4, 5, 4);          // tiny: 0 ... 0.0005
        im.U8(TNhdImage::ChanOff(1) + 159, 1);    // on ruler axis 1
        im.Grow(TNhdImage::DataOff(chans) + 2 * chans * size_t(rows) + 3);
        uint16_t walk = 30000;
        for (int r = 0; r < rows; ++r) {
            walk = uint16_t(walk + int(rng() % 201) - 100);
            const uint16_t spike = rng() % 5000 == 0 ? uint16_t(rng()) : walk;
            im.Row(chans, r, {spike, uint16_t(rng() % 300 == 0 ? 0xFFFF : walk ^ 0x5555), uint16_t(rng())});
        }
        const std::string path = FTmp / ("hand" + std::to_string(version) + ".NHD");
        TTempFolder::WriteAll(path, im.Bytes);
        ExpectOldValues(path, 300);
    }
}

// Rows recorded with values outside the scale, NaN, breaks, rows skipped and overwritten, single
// cells replaced: the store holds the file's codes, row by row.
TEST_F(StoreValues, ARecordingHoldsWhatTheFileHolds) {
    for (const uint16_t version : {0, 1}) {
        const std::string path = FTmp / ("rec" + std::to_string(version) + ".NHD");
        TRecFile f(path);
        f.WriteRealData();
        TUnitInfo ui = f.UnitInfo();
        ui.ChanNum = 3;
        ui.Version = version;
        f.SetUnitInfo(ui);
        f.SetChanInfo(0, ChanInfo(0, 1000));
        f.SetChanInfo(1, ChanInfo(1000, 0));
        f.SetChanInfo(2, ChanInfo(-5, 5, 4));
        const double nan = std::numeric_limits<double>::quiet_NaN();
        std::mt19937 rng(version);
        for (int r = 0; r < 3000; ++r) {
            TDataRow row{std::sin(r * 0.01) * 60 + 50, double(rng() % 1200) / 10 - 10,
                         r % 97 == 0 ? nan : 1e-4};
            if (r % 500 == 499)
                row.resize(1); // a short row: code 0 for the others
            f.WriteRow(r == 1500 ? 1600 : r < 1500 ? r : r + 100, row);
        }
        TDataRow again{200, 50, -1};
        f.WriteRow(10, again);
        f.WriteCell(20, 1, 1e9);
        f.WriteCell(21, 0, 12.34);

        const TOldDecoding want = [&] {
            // The file as another program reads it while it is being recorded.
            const std::string copy = FTmp / "copy.NHD";
            std::filesystem::copy_file(path, copy, std::filesystem::copy_options::overwrite_existing);
            return OldDecoding(copy);
        }();
        ASSERT_EQ(f.RowCount(), want.Rows);
        int wrong = 0;
        TDataRow row;
        for (int r = 0; r < want.Rows; ++r) {
            f.GetRow(r, row);
            for (int c = 0; c < 3; ++c)
                wrong += row[size_t(c)] != want.Value(r, c);
        }
        EXPECT_EQ(wrong, 0) << "version " << version;
        TRowEnvelope env;
        ASSERT_TRUE(f.RowEnvelope(0, want.Rows - 1, true, env));
        // Values above the scale were written as its high end, or as breaks in version 1.
        if (version == 0)
            EXPECT_EQ(env.MaxYs[0], 100.0);
        else
            EXPECT_LE(env.MaxYs[0], 100.0);
    }
}
