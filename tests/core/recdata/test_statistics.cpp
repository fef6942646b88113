#include "DataToolFiles.h"
#include "uRecStatistics.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

constexpr uint16_t cBreak = 0xFFFF;

// Channel 0 spans 0 … 6553.4, so a raw code is ten times its value; channel 1 holds breaks only.
// Interval 5 s, version 1.
class Statistics : public ::testing::Test {
protected:
    TTempFolder FTmp;
    std::unique_ptr<TRecFile> FFile;

    Statistics() {
        // 12.5, 30.0, break, 7.5, 50.0, 20.0, 20.0, break, 45.0, 10.0
        const std::vector<uint16_t> chan0 = {125, 300, cBreak, 75, 500, 200, 200, cBreak, 450, 100};
        TTestFileSpec layout;
        layout.Interval = 5;
        layout.Rows = static_cast<int>(chan0.size());
        layout.Low = {0, -500};
        layout.Range = {65534, 500};
        WriteTestFile(FTmp / "s.NHD", layout, [&](int aRow, int aChan) {
            return aChan == 0 ? chan0[static_cast<size_t>(aRow)] : cBreak;
        });
        FFile = LoadTestFile(FTmp / "s.NHD");
    }
};

} // namespace

TEST_F(Statistics, SkipsBreaksAndCountsLimitsInSeconds) {
    struct TCase {
        int Lo, Hi, Step;
        int Num;
        double Min, Max, Avg, LoTime, HiTime;
    };
    // Limits 10 and 45: the samples 10.0 and 45.0 count neither below nor above.
    const TCase cases[] = {
        {0, 9, 1, 8, 7.5, 50, 195.0 / 8, 5, 5},
        {0, 9, 2, 4, 12.5, 50, 127.5 / 4, 0, 10}, // each sample stands for 2 × 5 s
        {2, 4, 1, 2, 7.5, 50, 57.5 / 2, 5, 5},    // the range begins with a break
        {7, 7, 1, 0, 0, 0, 0, 0, 0},              // breaks only
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.Lo) + "…" + std::to_string(c.Hi) + " step " + std::to_string(c.Step));
        const TStatResult r = CalcStatistics(*FFile, c.Lo, c.Hi, c.Step, 10, 45);
        ASSERT_EQ(r.Data.size(), 2u);
        EXPECT_EQ(r.Nums[0], c.Num);
        if (c.Num > 0) {
            EXPECT_DOUBLE_EQ(r.Data[0].Min, c.Min);
            EXPECT_DOUBLE_EQ(r.Data[0].Max, c.Max);
            EXPECT_DOUBLE_EQ(r.Data[0].Avg, c.Avg);
        }
        EXPECT_EQ(r.Data[0].LoTime, c.LoTime);
        EXPECT_EQ(r.Data[0].HiTime, c.HiTime);
        // A break lies above the scale in memory; it must count as no value, not above the limit.
        EXPECT_EQ(r.Nums[1], 0);
        EXPECT_EQ(r.Data[1].LoTime, 0);
        EXPECT_EQ(r.Data[1].HiTime, 0);
    }
}

TEST_F(Statistics, TheTableAndItsCopyShowTheTickedColumns) {
    const TStatResult r = CalcStatistics(*FFile, 0, 9, 1, 10, 45);
    TStatColumns all;
    all.Min = all.Max = all.Avg = all.LoLimit = all.HiLimit = true;
    EXPECT_EQ(StatRows(*FFile, r, all), (std::vector<std::vector<std::string>>{
                                            {"1", "CH1", "7.5", "50.0", "24.4", "5", "5"},
                                            {"2", "CH2", "-.--", "-.--", "-.--", "0", "0"},
                                        }));
    EXPECT_EQ(StatCopyText(*FFile, r, all),
              "Index\tChannel\tMin Value\tMax Value\tAvg Value\tLo Limit(s)\tHi Limit(s)\r\n"
              "1\tCH1\t7.5\t50.0\t24.4\t5\t5\r\n"
              "2\tCH2\t-.--\t-.--\t-.--\t0\t0\r\n");

    TStatColumns some;
    some.Max = some.HiLimit = true;
    const std::vector<TStatColumn> cols = StatColumns(some);
    ASSERT_EQ(cols.size(), 4u);
    EXPECT_STREQ(cols[2].Caption, "Max Value");
    EXPECT_EQ(cols[3].Width, 120);
    EXPECT_EQ(StatCopyText(*FFile, r, some, "\n"), "Index\tChannel\tMax Value\tHi Limit(s)\n"
                                                   "1\tCH1\t50.0\t5\n"
                                                   "2\tCH2\t-.--\t0\n");
    EXPECT_EQ(StatCopyText(*FFile, r, TStatColumns{}), "Index\tChannel\r\n1\tCH1\r\n2\tCH2\r\n");
}

TEST_F(Statistics, ReportsProgressUpToComplete) {
    for (const auto& [lo, hi] : {std::pair{0, 9}, std::pair{4, 4}}) {
        std::vector<int> seen;
        CalcStatistics(*FFile, lo, hi, 1, 0, 0, [&](int aPos) { seen.push_back(aPos); });
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(seen.front(), 0);
        EXPECT_EQ(seen.back(), 100);
        EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
        EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end()) << "each position once";
    }
}
