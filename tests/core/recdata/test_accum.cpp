/*
 * Checks the summary-record helpers: the time text of a TSumData mark, one row of Index, Flow and
 * Therm text per total, and the tab-separated copy text with CRLF line ends. Totals past SumNum
 * are ignored, and a SumNum beyond the record's room is held to 60 rows.
 */
#include "uRecAccum.h"

#include <gtest/gtest.h>

#include <algorithm>

TEST(Accum, RowsAndCopyOfTheTotals) {
    TSumData sum{};
    sum.SumTime = DateTimeToMark(TDateTime::Encode(2021, 1, 19, 8, 5, 9));
    sum.SumNum = 2;
    sum.Accums[0] = {10000.0f, 15000.0f};
    sum.Accums[1] = {0.125f, -3.5f};
    sum.Accums[2] = {7.0f, 7.0f}; // past SumNum: no total
    // The mark keeps a two-digit year, so the year 2021 prints as 21.
    EXPECT_EQ(AccumTimeText(sum), "21-01-19 08:05:09");
    const std::vector<TAccumRow> rows = AccumRows(sum);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].Index, "1");
    EXPECT_EQ(rows[0].Flow, "10000.00");
    EXPECT_EQ(rows[0].Therm, "15000.00");
    EXPECT_EQ(rows[1].Flow, "0.12"); // 0.125 is exact: the tie goes to the even digit
    EXPECT_EQ(rows[1].Therm, "-3.50");
    EXPECT_EQ(AccumCopyText(sum), "1\t10000.00\t15000.00\r\n2\t0.12\t-3.50\r\n");
}

TEST(Accum, EmptyAndDamagedCounts) {
    const TSumData zero{};
    EXPECT_EQ(AccumTimeText(zero), "00-00-00 00:00:00");
    EXPECT_TRUE(AccumRows(zero).empty());
    EXPECT_EQ(AccumCopyText(zero), "");

    TSumData damaged{};
    damaged.SumNum = 500; // more than the record has room for
    damaged.Accums[59] = {1.0f, 2.0f};
    // Only entry 59 is filled, yet the count is 60: it is capped at the record's room, not cut at
    // the last filled entry.
    EXPECT_EQ(AccumCount(damaged), 60);
    const std::vector<TAccumRow> rows = AccumRows(damaged);
    ASSERT_EQ(rows.size(), 60u);
    EXPECT_EQ(rows.back().Index, "60");
    EXPECT_EQ(rows.back().Therm, "2.00");
    const std::string copy = AccumCopyText(damaged);
    // Each of the 60 rows ends in CRLF, so the copy text holds 60 newlines.
    EXPECT_EQ(std::count(copy.begin(), copy.end(), '\n'), 60);
}
