// Rows and times, the record range, the vertical range of the curves and the row walk.
#include "NhdImage.h"
#include "RecTestFiles.h"
#include "uAppUtils.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// The settings file is process-wide: one application folder for the whole test program.
class TAppFolder : public ::testing::Environment {
public:
    void SetUp() override {
        FTmp = std::make_unique<TTempFolder>();
        FTmp->UseAsAppFolder();
    }
    void TearDown() override { FTmp.reset(); }

private:
    std::unique_ptr<TTempFolder> FTmp;
};
[[maybe_unused]] auto* const gAppFolder = ::testing::AddGlobalTestEnvironment(new TAppFolder);

struct TChan {
    int32_t Low, Range; // point 0
    bool Visible;
    uint8_t Axis;
};

// A version-0 file starting 2021-01-19 08:00:00 with the given interval and channels, row r
// holding code r * 100 + channel in every channel.
std::unique_ptr<TRecFile> MakeFile(const TTempFolder& aDir, uint16_t aInterval,
                                   const std::vector<TChan>& aChans, int aRows) {
    const int n = static_cast<int>(aChans.size());
    TNhdImage im;
    im.Headers(static_cast<uint16_t>(n), static_cast<uint32_t>(aRows), 0, aInterval);
    for (int i = 0; i < n; ++i) {
        im.Chan(i, "C" + std::to_string(i), "", aChans[i].Low, 0, aChans[i].Range, 0);
        im.U8(TNhdImage::ChanOff(i) + 124, aChans[i].Visible ? 1 : 0);
        im.U8(TNhdImage::ChanOff(i) + 159, aChans[i].Axis);
    }
    im.Grow(TNhdImage::DataOff(n) + 2 * size_t(n) * size_t(aRows));
    for (int r = 0; r < aRows; ++r)
        for (int i = 0; i < n; ++i)
            im.U16(TNhdImage::DataOff(n) + 2 * (size_t(r) * n + i), uint16_t(r * 100 + i));
    static int counter = 0;
    const std::string path = aDir / ("t" + std::to_string(counter++) + ".NHD");
    TTempFolder::WriteAll(path, im.Bytes);
    auto f = std::make_unique<TRecFile>(path);
    f->LoadFileInfo(true);
    return f;
}

const TDateTime cStart = TDateTime::Encode(2021, 1, 19, 8, 0, 0);

} // namespace

TEST(RecFileTime, RowsAreStrictlyPeriodic) {
    TTempFolder tmp;
    auto f = MakeFile(tmp, 2, {{0, 100, true, 0}}, 1);
    EXPECT_EQ(f->RowToTime(0), cStart);
    EXPECT_EQ(f->RowToTime(3600), cStart.AddSeconds(7200));
    EXPECT_EQ(f->RowToTime(-1), cStart.AddSeconds(-2));
    EXPECT_EQ(f->RowToTime(2000000000), cStart.AddSeconds(4000000000LL)); // no overflow
    EXPECT_EQ(f->RecordRange(), "21-01-19 08:00:00 ==> 21-01-19 09:30:00");
}

TEST(RecFileTime, TimeToRowRoundsTheDistanceThenTruncates) {
    TTempFolder tmp;
    struct TCase {
        uint16_t Interval;
        int64_t MSecs; // from the start
        int Row;
    };
    const TCase cases[] = {
        {5, 10400, 2},
        {5, -7600, 1}, // the distance is taken without sign
        {5, 12500, 2}, // 12.5 s rounds to the even 12
        {5, 13500, 2}, // 13.5 s rounds to 14
        {5, 14500, 2}, // 14.5 s rounds to the even 14
        {5, 14501, 3},
        {1, 499, 0},
        {1, 500, 0},
        {1, 1500, 2},
        {0, 7000, 7}, // an interval of 0 counts as one second
        {1, 1000LL * 4000000000LL, 2147483647},
    };
    for (const TCase& c : cases) {
        auto f = MakeFile(tmp, c.Interval, {{0, 100, true, 0}}, 1);
        EXPECT_EQ(f->TimeToRow(cStart.AddMSecs(c.MSecs)), c.Row) << c.Interval << " s, " << c.MSecs << " ms";
    }
    // Back and forth: a time after the start goes down to its row's time.
    auto f = MakeFile(tmp, 5, {{0, 100, true, 0}}, 1);
    for (int64_t ms : {0, 1, 2499, 4999, 5000, 7777, 123456}) {
        const TDateTime t = cStart.AddMSecs(ms);
        const TDateTime back = f->RowToTime(f->TimeToRow(t));
        EXPECT_LE(back, t.AddMSecs(500)) << ms; // the distance is rounded to a second first
        EXPECT_EQ(back.MSecsSince(cStart) % 5000, 0) << ms;
        EXPECT_EQ(back, cStart.AddSeconds(RoundMSecsToSecs(ms) / 5 * 5)) << ms;
    }
}

TEST(RecFileTime, ChannelsRangeFollowsTheViewSettings) {
    TTempFolder tmp;
    TIniFile& ini = AppIni();
    struct TCase {
        const char* What;
        bool Auto, EU;
        std::vector<TChan> Chans;
        double Min, Max;
    };
    const TCase cases[] = {
        {"hidden channel 0 still counts", true, true, {{0, 100, false, 0}, {200, 300, true, 0}}, -15, 315},
        {"hidden further channels do not", true, true, {{0, 100, true, 0}, {-1000, 5000, false, 0}}, -5, 105},
        {"one channel", true, true, {{-50, 150, true, 0}}, -60, 160},
        {"no channels", true, true, {}, 0, 100},
        {"percent", true, false, {{0, 100, true, 0}, {200, 300, true, 0}}, -5, 105},
        {"fixed", false, true, {{0, 100, true, 0}}, -7.5, 12.25},
    };
    for (const TCase& c : cases) {
        ini.WriteBool("ViewSet", "Y_Auto", c.Auto);
        ini.WriteBool("ViewSet", "Y_EU", c.EU);
        ini.WriteFloat("ViewSet", "Y_Min", -7.5);
        ini.WriteFloat("ViewSet", "Y_Max", 12.25);
        auto f = MakeFile(tmp, 1, c.Chans, 0);
        double lo = 1, hi = 2;
        f->CalcChansRange(lo, hi);
        EXPECT_DOUBLE_EQ(lo, c.Min) << c.What;
        EXPECT_DOUBLE_EQ(hi, c.Max) << c.What;
    }
    // Without settings: automatic, in engineering units.
    ini.EraseSection("ViewSet");
    auto f = MakeFile(tmp, 1, {{0, 100, true, 0}}, 0);
    double lo = 0, hi = 0;
    f->CalcChansRange(lo, hi);
    EXPECT_DOUBLE_EQ(lo, -5);
    EXPECT_DOUBLE_EQ(hi, 105);
}

TEST(RecFileTime, IterateDataVisitsEveryIntervalthRowWithItsTime) {
    TTempFolder tmp;
    auto f = MakeFile(tmp, 3, {{0, 65535, true, 0}, {0, 65535, true, 1}}, 3000);
    struct TVisit {
        int Row, Len;
        TDateTime X;
        double Y0, Y1;
    };
    const auto walk = [&](int aLo, int aHi, int aStep, bool aToEU) {
        std::vector<TVisit> v;
        f->IterateData(
            [&](int aRow, int aLen, TDateTime aX, const double* aYs) {
                v.push_back({aRow, aLen, aX, aYs[0], aYs[1]});
            },
            aLo, aHi, aStep, aToEU);
        return v;
    };
    auto v = walk(10, 20, 4, true);
    ASSERT_EQ(v.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        const int r = 10 + 4 * i;
        EXPECT_EQ(v[i].Row, r);
        EXPECT_EQ(v[i].Len, 2);
        EXPECT_EQ(v[i].X, cStart.AddSeconds(3 * r));
        EXPECT_EQ(v[i].Y0, r * 100);
        EXPECT_EQ(v[i].Y1, r * 100 + 1);
    }
    // In percent, only channels on the main axis are converted.
    v = walk(655, 655, 1, false);
    ASSERT_EQ(v.size(), 1u);
    EXPECT_DOUBLE_EQ(v[0].Y0, 65500.0 / 65535 * 100);
    EXPECT_EQ(v[0].Y1, 65501);
    EXPECT_EQ(f->GetCell(655, 0), 65500); // the store is not changed

    struct TRange {
        int Lo, Hi, Step;
        size_t Count;
        int First, Last;
    };
    const TRange ranges[] = {
        {20, 10, 1, 0, 0, 0},           // high below low: nothing
        {0, 2999, 1, 3000, 0, 2999},    // the whole file, across blocks
        {2990, 5000, 3, 4, 2990, 2999}, // clipped to the rows present
        {-5, 3, 2, 2, 1, 3},            // rows before 0 do not exist; the grid stays
        {0, 2999, 0, 3000, 0, 2999},    // an interval below 1 counts as 1
        {1000, 2999, 1024, 2, 1000, 2024},
    };
    for (const TRange& r : ranges) {
        v = walk(r.Lo, r.Hi, r.Step, true);
        ASSERT_EQ(v.size(), r.Count) << r.Lo << ".." << r.Hi << " / " << r.Step;
        if (r.Count == 0)
            continue;
        EXPECT_EQ(v.front().Row, r.First);
        EXPECT_EQ(v.back().Row, r.Last);
        for (const TVisit& x : v)
            EXPECT_EQ(x.X, cStart.AddSeconds(3 * x.Row));
    }
}

TEST(RecFileTime, IterateDataGoesOnWhenTheVisitorFails) {
    TTempFolder tmp;
    auto f = MakeFile(tmp, 1, {{0, 100, true, 0}}, 10);
    std::vector<int> rows;
    f->IterateData(
        [&](int aRow, int, TDateTime, const double*) {
            rows.push_back(aRow);
            if (aRow % 2 == 0)
                throw std::runtime_error("visitor failed");
            if (aRow == 5)
                f->GetCellz(aRow, 0); // reading the file from inside the walk is fine
        },
        0, 9, 1, true);
    EXPECT_EQ(rows, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
}
