/*
 * Tests statistics over a recording: per channel the count, minimum, maximum and average of the
 * non-break samples, and the seconds spent below and above two limits. The fixture writes and
 * loads a ten-row, two-channel file before each test, and every test reads it through FFile.
 * Further tests cover the table rows and copy text built from a result, the progress reports, and
 * agreement with a plain sample-by-sample walk over larger files.
 */
#include "DataToolFiles.h"
#include "uRecStatistics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

// The code written where a sample is a break; it is never counted as a value.
constexpr uint16_t cBreak = 0xFFFF;

// Channel 0 spans 0 … 6553.4, so a raw code is ten times its value; channel 1 holds breaks only.
// Interval 5 s, version 1.
class Statistics : public ::testing::Test {
protected:
    TTempFolder FTmp;
    std::unique_ptr<TRecFile> FFile;

    // The file is written and then loaded here, so each test starts from the same ten rows.
    Statistics() {
        // 12.5, 30.0, break, 7.5, 50.0, 20.0, 20.0, break, 45.0, 10.0
        const std::vector<uint16_t> chan0 = {125, 300, cBreak, 75, 500, 200, 200, cBreak, 450, 100};
        TTestFileLayout layout;
        layout.Interval = 5;
        layout.Rows = static_cast<int>(chan0.size());
        layout.Low = {0, -500};
        layout.Range = {65534, 500};
        WriteTestFile(FTmp / "s.NHD", layout, [&](int aRow, int aChan) {
            // Channel 0 takes its code from the list by row; channel 1 gets a break in every row.
            return aChan == 0 ? chan0[static_cast<size_t>(aRow)] : cBreak;
        });
        FFile = LoadTestFile(FTmp / "s.NHD");
    }
};

} // namespace

TEST_F(Statistics, SkipsBreaksAndCountsLimitsInSeconds) {
    struct TCase {
        int Lo, Hi, Step;
        // Num is the count of non-break samples; LoTime and HiTime are seconds, not sample counts.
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
        // Min, Max and Avg are compared only where values were counted; with none the test makes
        // no claim on them.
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
    // The average 24.375 shows as "24.4", and the channel with no values shows "-.--" with zero
    // seconds.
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
    // Index and Channel always lead, followed by the ticked columns in their fixed order, so Max
    // and Hi Limit make four.
    const std::vector<TStatColumn> cols = StatColumns(some);
    ASSERT_EQ(cols.size(), 4u);
    EXPECT_STREQ(cols[2].Caption, "Max Value");
    EXPECT_EQ(cols[3].Width, 120);
    // The last argument sets the line ending; without it lines end in "\r\n".
    EXPECT_EQ(StatCopyText(*FFile, r, some, "\n"), "Index\tChannel\tMax Value\tHi Limit(s)\n"
                                                   "1\tCH1\t50.0\t5\n"
                                                   "2\tCH2\t-.--\t0\n");
    EXPECT_EQ(StatCopyText(*FFile, r, TStatColumns{}), "Index\tChannel\r\n1\tCH1\r\n2\tCH2\r\n");
}

TEST_F(Statistics, ReportsProgressUpToComplete) {
    // A ten-row range and a single row must both report 0 first and 100 last, rising, with no
    // position repeated.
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

// The computation sums whole runs of rows at once and goes back to the samples only where a run
// holds a value outside a channel's scale. Over several blocks, with breaks here and there, channel
// counts with and without a partial group of channels, steps and ranges that cut blocks, it must
// give what testing every sample gives.
TEST(StatisticsOverBlocks, EqualsTheSampleBySampleResult) {
    TTempFolder tmp;
    for (const int chans : {3, 11, 16}) {
        TTestFileLayout layout;
        layout.Chans = chans;
        layout.Interval = 2;
        layout.Rows = 2600;
        layout.Low = {0, -500, 100, -30000, 0};
        layout.Range = {65534, 500, 400, 30000, 1000};
        const auto name = tmp / ("b" + std::to_string(chans) + ".NHD");
        WriteTestFile(name, layout, [](int aRow, int aChan) -> uint16_t {
            // A multiplicative hash of row and channel gives repeatable codes; h % 65535 stays at
            // or below 65534, so breaks come only from the two returns below.
            const uint32_t h = uint32_t(aRow) * 2654435761u ^ uint32_t(aChan) * 40503u;
            if (aChan % 3 == 1 && h % 97 == 0)
                return cBreak; // scattered breaks
            // Rows 1100 to 1299 of channel 2 are all breaks.
            if (aChan == 2 && aRow >= 1100 && aRow < 1300)
                return cBreak; // a run of breaks across a block's end
            return static_cast<uint16_t>(h % 65535);
        });
        auto file = LoadTestFile(name);

        struct TCase {
            int Lo, Hi, Step;
            double LoLimit, HiLimit;
        };
        // The reference walks the same Lo, Hi and Step through IterateData, so ranges reaching
        // past the file (-7, 5000) and single rows at 1023 and 2048 are judged by exactly the rows
        // that walk visits.
        const TCase cases[] = {
            {0, 2599, 1, 10, 45},      {5, 2599, 3, -100, 100}, {-7, 1500, 2, 0, 0},
            {100, 5000, 1500, 20, 30}, {1023, 1024, 1, 0, 1e9}, {2048, 2048, 1, -1e9, 1e9},
        };
        for (const TCase& c : cases) {
            SCOPED_TRACE(std::to_string(chans) + " channels, " + std::to_string(c.Lo) + "…" +
                         std::to_string(c.Hi) + " step " + std::to_string(c.Step));
            std::vector<int> nums(size_t(chans), 0);
            // Starting extremes of plus and minus 1e300 are replaced by the first value counted.
            std::vector<double> mins(size_t(chans), 1e300), maxs(size_t(chans), -1e300),
                sums(size_t(chans), 0);
            std::vector<double> below(size_t(chans), 0), above(size_t(chans), 0);
            file->IterateData(
                [&](int, int aLen, TDateTime, const double* aYs) {
                    // Rows shorter than the channel count are read only as far as they reach.
                    for (int ch = 0; ch < std::min(aLen, chans); ++ch) {
                        const double v = aYs[ch];
                        if (file->IsBreak(ch, v))
                            continue;
                        const size_t i = size_t(ch);
                        ++nums[i];
                        mins[i] = std::min(mins[i], v);
                        maxs[i] = std::max(maxs[i], v);
                        sums[i] += v;
                        // The comparison adds 1 or 0, so below and above count samples.
                        below[i] += v < c.LoLimit;
                        above[i] += v > c.HiLimit;
                    }
                },
                c.Lo, c.Hi, c.Step, true);

            const TStatResult r = CalcStatistics(*file, c.Lo, c.Hi, c.Step, c.LoLimit, c.HiLimit);
            for (size_t ch = 0; ch < size_t(chans); ++ch) {
                SCOPED_TRACE("channel " + std::to_string(ch));
                ASSERT_EQ(r.Nums[ch], nums[ch]);
                if (nums[ch] > 0) {
                    EXPECT_EQ(r.Data[ch].Min, mins[ch]);
                    EXPECT_EQ(r.Data[ch].Max, maxs[ch]);
                    // Sums of whole runs may add in another order, so the average is compared with
                    // a relative tolerance while Min and Max must match exactly.
                    EXPECT_NEAR(r.Data[ch].Avg, sums[ch] / nums[ch],
                                1e-9 * (1 + std::fabs(sums[ch] / nums[ch])));
                }
                // Seconds are samples times the step times the 2 s interval; e.g. 3 samples at
                // step 3 give 18 s.
                EXPECT_EQ(r.Data[ch].LoTime, below[ch] * c.Step * 2);
                EXPECT_EQ(r.Data[ch].HiTime, above[ch] * c.Step * 2);
            }
        }
    }
}
