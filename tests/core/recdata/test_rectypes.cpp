// Time stamps, second counts and the small formatting helpers of history files.
#include "uRecTypes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {
// Each argument is narrowed to a byte, so a value above 255 would wrap modulo 256.
TRecTimeMark M(int y, int mo, int d, int h, int mi, int s) {
    return TRecTimeMark{uint8_t(y), uint8_t(mo), uint8_t(d), uint8_t(h), uint8_t(mi), uint8_t(s)};
}
// Compares the six fields one by one.
bool SameMark(const TRecTimeMark& a, const TRecTimeMark& b) {
    return a.Year == b.Year && a.Month == b.Month && a.Day == b.Day && a.Hour == b.Hour &&
           a.Minute == b.Minute && a.Second == b.Second;
}
} // namespace

TEST(TimeMark, ConvertsBothWaysAndDropsMilliseconds) {
    // A mark holds whole seconds, so the 999 ms are lost.
    const TRecTimeMark m = DateTimeToMark(TDateTime::Encode(2021, 1, 19, 8, 5, 9, 999));
    EXPECT_TRUE(SameMark(m, M(21, 1, 19, 8, 5, 9)));
    EXPECT_EQ(MarkToStr(m), "21-01-19 08:05:09");
    EXPECT_EQ(MarkToDateTime(m), TDateTime::Encode(2021, 1, 19, 8, 5, 9));
    // The year is stored modulo 100: 2105 comes back as 2005.
    const TRecTimeMark far = DateTimeToMark(TDateTime::Encode(2105, 6, 1));
    EXPECT_EQ(far.Year, 5);
    EXPECT_EQ(MarkToDateTime(far), TDateTime::Encode(2005, 6, 1));
}

TEST(TimeMark, InvalidMarksRaiseTheConversionError) {
    // Each mark breaks one rule: month and day 0, month 13, February 29 of 2021, April 31, hour
    // 24, minute 60, second 60, and every byte 255.
    const TRecTimeMark bad[] = {M(0, 0, 0, 0, 0, 0),   M(21, 13, 1, 0, 0, 0),          M(21, 2, 29, 0, 0, 0),
                                M(21, 4, 31, 0, 0, 0), M(21, 1, 1, 24, 0, 0),          M(21, 1, 1, 0, 60, 0),
                                M(21, 1, 1, 0, 0, 60), M(255, 255, 255, 255, 255, 255)};
    for (const TRecTimeMark& m : bad)
        EXPECT_THROW(MarkToDateTime(m), EConvertError) << MarkToStr(m);
    // 2020 is a leap year, so February 29 converts.
    EXPECT_NO_THROW(MarkToDateTime(M(20, 2, 29, 23, 59, 59)));
    // The text form never fails, whatever the bytes.
    EXPECT_EQ(MarkToStr(M(255, 0, 7, 0, 0, 0)), "255-00-07 00:00:00");
}

TEST(TimeMark, IncMarkMovesBySecondsAcrossDaysAndYears) {
    struct TCase {
        TRecTimeMark From;
        int64_t Secs;
        TRecTimeMark To;
    };
    // The cases cross an hour, back over a year end, and forward over February 28 in a leap year
    // and in a plain year.
    const TCase cases[] = {
        {M(21, 1, 19, 8, 0, 0), 3600, M(21, 1, 19, 9, 0, 0)},
        {M(21, 1, 1, 0, 0, 0), -1, M(20, 12, 31, 23, 59, 59)},
        {M(20, 2, 28, 12, 0, 0), 86400, M(20, 2, 29, 12, 0, 0)},
        {M(21, 2, 28, 12, 0, 0), 86400, M(21, 3, 1, 12, 0, 0)},
    };
    for (const TCase& c : cases)
        EXPECT_TRUE(SameMark(IncMark(c.From, c.Secs), c.To)) << MarkToStr(c.From) << " + " << c.Secs;
    // Moving an invalid mark raises the same conversion error as converting it.
    EXPECT_THROW(IncMark(M(0, 0, 0, 0, 0, 0), 1), EConvertError);
}

TEST(TimeMark, DateTimeToTextIsFourDigitYearFirst) {
    EXPECT_EQ(DateTimeToText(TDateTime::Encode(2021, 1, 19, 8, 30, 0, 600)), "2021-01-19 08:30:00");
}

TEST(SecondCounts, ReadSignedCountsFromUnalignedBytes) {
    struct TCase {
        uint8_t Bytes[4];
        TDateTime Expected;
    };
    // The bytes are a little-endian signed second count from 2000-01-01: 0x00015180 is 86400, all
    // ones is -1, and 0x7FFFFFFF lands in 2068.
    const TCase cases[] = {
        {{0, 0, 0, 0}, TDateTime::Encode(2000, 1, 1)},
        {{0x80, 0x51, 0x01, 0x00}, TDateTime::Encode(2000, 1, 2)}, // 86400
        {{0xFF, 0xFF, 0xFF, 0xFF}, TDateTime::Encode(1999, 12, 31, 23, 59, 59)},
        {{0xFF, 0xFF, 0xFF, 0x7F}, TDateTime::Encode(2068, 1, 19, 3, 14, 7)},
    };
    for (const TCase& c : cases) {
        // The guard byte in front puts the count at an odd address, so the read must not rely on
        // alignment.
        uint8_t buf[5] = {0xEE, c.Bytes[0], c.Bytes[1], c.Bytes[2], c.Bytes[3]};
        EXPECT_EQ(SecsToDateTime(buf + 1), c.Expected) << c.Expected.ToText();
    }
}

TEST(SecondCounts, WriteTheAbsoluteDistanceRoundedTiesToEven) {
    const TDateTime epoch = TDateTime::Encode(2000, 1, 1);
    struct TCase {
        TDateTime Time;
        uint32_t Expected;
    };
    // Ties go to even seconds: 0.5 s gives 0, 1.5 s gives 2, and 2.5 s gives 2.
    const TCase cases[] = {
        {epoch, 0},
        {epoch.AddMSecs(499), 0},
        {epoch.AddMSecs(500), 0}, // tie: to the even 0
        {epoch.AddMSecs(1500), 2},
        {epoch.AddMSecs(2500), 2},
        {epoch.AddSeconds(86400), 86400},
        {epoch.AddSeconds(-10), 10},                          // before 2000: the distance, without sign
        {TDateTime::Encode(2021, 1, 19, 8, 0, 0), 664358400}, // 7689 days and 8 hours
    };
    for (const TCase& c : cases) {
        // Guard bytes on both sides show that exactly four bytes are written.
        uint8_t buf[6] = {0xEE, 0, 0, 0, 0, 0xEE};
        DateTimeToSecs(c.Time, buf + 1);
        // Reassembles the four bytes low byte first.
        const uint32_t got =
            uint32_t(buf[1]) | uint32_t(buf[2]) << 8 | uint32_t(buf[3]) << 16 | uint32_t(buf[4]) << 24;
        EXPECT_EQ(got, c.Expected) << c.Time.ToTextMSecs();
        EXPECT_EQ(buf[0], 0xEE);
        EXPECT_EQ(buf[5], 0xEE);
    }
}

TEST(ClampValue, HighTestComesLastAndNaNGivesHigh) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct TCase {
        double Value, Low, High, Expected;
    };
    // With low 10 and high 0, 5 is first raised to 10, and then the high test brings it down to 0.
    const TCase cases[] = {
        {5, 0, 10, 5},         {-1, 0, 10, 0},        {11, 0, 10, 10}, {0, 0, 10, 0},
        {10, 0, 10, 10},       {nan, 0, 10, 10},      {5, 10, 0, 0}, // low above high: the high test wins
        {-INFINITY, 0, 10, 0}, {INFINITY, 0, 10, 10},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(ClampValue(c.Value, c.Low, c.High), c.Expected)
            << c.Value << " in " << c.Low << ".." << c.High;
}

TEST(FormatDecimals, FixedPointWithTheGivenDecimals) {
    struct TCase {
        int Decimals;
        double Value;
        std::string Expected;
    };
    // 12.6 with no decimals rounds to 13, and -0.5 keeps its sign.
    const TCase cases[] = {
        {0, 12.6, "13"},
        {3, 12.6, "12.600"},
        {1, 123.4, "123.4"},
        {2, -0.5, "-0.50"},
        {-3, 12.6, "13"}, // a negative count is no decimals
        {1, 1e20, "100000000000000000000.0"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(FormatDecimals(c.Decimals, c.Value), c.Expected);
    // A damaged decimal count does not make texts of kilobytes.
    EXPECT_EQ(FormatDecimals(65535, 1.0).size(), 22u);
    EXPECT_EQ(DecimalsFormat(2), "%.2f");
    // Only the decimal count is capped; 1e308 still prints all 309 integer digits.
    EXPECT_EQ(FormatDecimals(0, 1e308).size(), 309u);
}

TEST(ScaledValue, DividesByItsOwnPowerOfTen) {
    // ScaledValue(v, d) is v over ten to the d. Exact equality holds for 123.4 and 0.001, while
    // the huge powers are compared within a tolerance.
    EXPECT_EQ(ScaledValue(1234, 1), 123.4);
    EXPECT_EQ(ScaledValue(800, 1), 80.0);
    EXPECT_EQ(ScaledValue(-5, 0), -5.0);
    EXPECT_EQ(ScaledValue(1, 3), 0.001);
    EXPECT_NEAR(ScaledValue(7, 30), 7e-30, 1e-44);
    EXPECT_DOUBLE_EQ(ScaledValue(123, 255), 123e-255);
}
