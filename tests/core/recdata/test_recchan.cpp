// TRecChan: conversions between raw codes, engineering units and percent, display and alarms.
#include "RecTestFiles.h"
#include "uRecChan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {
// EUToRaw returns a signed 16-bit code. Casting it back to uint16_t lets the tests compare it
// against codes 0 ... 65535, so -1 reads as 65535.
uint16_t Code(int16_t aRaw) {
    return static_cast<uint16_t>(aRaw);
}
} // namespace

// Version 0 spreads the scale over codes 0 ... 65535. Version 1 ends the scale at 65534 and keeps
// 65535 apart: RawToEU puts it above the high end and PvToStr shows it as "-.--".
TEST(RecChan, ConvertsAtTheEndsOfTheScaleOfEachVersion) {
    TTempFolder tmp;
    auto v0 = VersionFile(tmp, 0);
    auto v1 = VersionFile(tmp, 1);
    const TRecChan c0(ChanInfo(0, 1000), v0.get()); // 0.0 ... 100.0
    const TRecChan c1(ChanInfo(0, 1000), v1.get());

    EXPECT_EQ(c0.RawToEU(0), 0.0);
    EXPECT_EQ(c0.RawToEU(65535), 100.0);
    // 50 on a 0 ... 100 scale is half of 65535 steps, which is 32767.5.
    EXPECT_EQ(Code(c0.EUToRaw(50)), 32768); // 32767.5 goes to the even neighbour
    EXPECT_EQ(c0.EUToRaw(100), -1);         // 65535 as a signed code, but no break in version 0
    EXPECT_EQ(c0.PvToStr(100), "100.0");

    EXPECT_EQ(c1.RawToEU(65534), 100.0);
    // With the high end at code 65534, EUToRaw(100) returns 65534 read as a signed value, which is
    // -2.
    EXPECT_EQ(c1.EUToRaw(100), 65534 - 65536);
    EXPECT_GT(c1.RawToEU(65535), 100.0); // the break value lies one step above the high end
    EXPECT_EQ(c1.PvToStr(c1.RawToEU(65535)), "-.--");
    EXPECT_EQ(c1.PvToStr(100), "100.0");

    // Without a file and with any version other than 1 the version-0 coding applies.
    auto v7 = VersionFile(tmp, 7);
    EXPECT_EQ(TRecChan(ChanInfo(0, 1000), v7.get()).RawToEU(65535), 100.0);
    EXPECT_EQ(TRecChan(ChanInfo(0, 1000), nullptr).Divisor(), 65535);
}

TEST(RecChan, EveryCodeSurvivesARoundTripOnManyScales) {
    TTempFolder tmp;
    struct TScale {
        int32_t Low, Range;
        uint8_t Points;
    };
    // Range is the high end, so {100, 0, 0} runs downwards. {0, 1000000, 0} makes steps of about
    // 15.26 units, and {12345, 12346, 4} spans 0.0001 units over 65535 steps, so the conversion
    // must invert exactly at both extremes.
    const TScale scales[] = {{0, 800, 1},      {1000, 1800, 1},    {-500, 150, 1},
                             {0, 1000000, 0},  {-32768, 32767, 3}, {100, 0, 0} /* reversed */,
                             {12345, 12346, 4}};
    for (uint16_t version : {0, 1}) {
        auto file = VersionFile(tmp, version);
        for (const TScale& s : scales) {
            const TRecChan c(ChanInfo(s.Low, s.Range, s.Points), file.get());
            // Counting mismatches gives one failure line per scale instead of up to 65536.
            int wrong = 0;
            // The counter is int because a uint16_t counter would wrap at 65535 and the loop would
            // never end.
            for (int code = 0; code < 65536; ++code)
                wrong += Code(c.EUToRaw(c.RawToEU(static_cast<uint16_t>(code)))) != code;
            EXPECT_EQ(wrong, 0) << "version " << version << " scale " << s.Low << ".." << s.Range;
        }
    }
}

// Each field is scaled by its own *_point count. Low 1234 with 1 point is 123.4, and AlmL 12500
// with 2 points is 125.0. Range and AlmH have 0 points and stay whole.
TEST(RecChan, ScaledFieldsUseTheirOwnPointCounts) {
    TChanInfo i = ChanInfo(0, 0);
    i.Low = 1234;
    i.Low_point = 1;
    i.Range = 5;
    i.Range_point = 0;
    i.AlmL = 12500;
    i.AlmL_point = 2;
    i.AlmH = 4;
    i.AlmH_point = 0;
    const TRecChan c(i, nullptr);
    double lo = 0, hi = 0;
    c.GetRange(lo, hi);
    EXPECT_EQ(lo, 123.4);
    EXPECT_EQ(hi, 5.0);
    EXPECT_EQ(c.AlarmLow(), 125.0);
    EXPECT_EQ(c.AlarmHigh(), 4.0);
}

TEST(RecChan, CodesOutsideTheScaleWrapToTheirLow16Bits) {
    const TRecChan c(ChanInfo(0, 1000), nullptr); // 0 ... 100, divisor 65535
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct TCase {
        double Value;
        int16_t Expected;
    };
    // On this scale a value is multiplied by 655.35 codes per unit before rounding. NaN, infinity
    // and 1e300 have no code and all give 0.
    const TCase cases[] = {{200, -2},                                 // 131070 -> 0xFFFE
                           {-1, -655},                                // -655.35 -> -655
                           {nan, 0},       {INFINITY, 0}, {1e300, 0}, // far beyond 2^64: still a defined code
                           {0.0007629, 0},                            // 0.49997 rounds down
                           {0.0007630, 1}};
    for (const TCase& c2 : cases)
        EXPECT_EQ(c.EUToRaw(c2.Value), c2.Expected) << c2.Value;
    // An empty scale makes every value 0 % and every code 0.
    const TRecChan empty(ChanInfo(500, 500), nullptr);
    EXPECT_EQ(empty.EUToPCT(123), 0.0);
    EXPECT_EQ(empty.EUToRaw(123), 0);
    // On the 0 ... 100 scale the percent equals the value itself.
    EXPECT_EQ(c.EUToPCT(25), 25.0);
}

TEST(RecChan, FormatsWithItsPointDecimals) {
    struct TCase {
        uint16_t Point;
        double Value;
        std::string Expected;
    };
    // Rounding follows printf "%.Nf". 0.125 and -3.25 are exact in binary, so their ties go to the
    // even digit: "0.12" and "-3.2".
    const TCase cases[] = {{0, 12.6, "13"}, {3, 12.6, "12.600"}, {2, 0.125, "0.12"}, {1, -3.25, "-3.2"}};
    for (const TCase& c : cases) {
        const TRecChan ch(ChanInfo(0, 1000, 1, c.Point), nullptr);
        EXPECT_EQ(ch.PvToStr(c.Value), c.Expected);
    }
    TRecChan ch(ChanInfo(0, 1000, 1, 1), nullptr);
    TChanInfo i = ch.Info();
    // Fmt follows Point once SetInfo is given the changed record: 2 decimals give "%.2f".
    i.Point = 2;
    ch.SetInfo(i);
    EXPECT_EQ(ch.Fmt(), "%.2f");
}

TEST(RecChan, OnlyTheLowAndHighAlarmsCount) {
    TChanInfo i = ChanInfo(0, 800, 1, 1, 30, 770); // alarms at 3.0 and 77.0
    i.AlmLL = 100;                                 // 10.0: not judged
    i.AlmHH = 500;
    i.AlmLL_point = i.AlmHH_point = 1;
    const TRecChan c(i, nullptr);
    struct TCase {
        double Value;
        bool Alarm;
    };
    // The limits themselves raise no alarm; only values strictly beyond them do. 5.0 lies below
    // AlmLL and 60.0 above AlmHH, yet neither alarms. NaN counts as an alarm.
    const TCase cases[] = {{3.0, false}, {77.0, false}, {2.9999, true},      {77.0001, true},
                           {5.0, false}, {60.0, false}, {std::nan(""), true}};
    for (const TCase& c2 : cases)
        EXPECT_EQ(c.IsAlarm(c2.Value), c2.Alarm) << c2.Value;
}

TEST(RecChan, LiveValueStartsUnsetAndReportsChanges) {
    TTempFolder tmp;
    auto v1 = VersionFile(tmp, 1);
    TRecChan c(ChanInfo(0, 1000, 1, 2, 100, 900), v1.get());
    // Before any SetValue the live value is -1e9.
    EXPECT_EQ(c.Value(), -1e9);
    c.SetValue(5); // no handler: nothing else happens
    std::vector<std::pair<std::string, bool>> seen;
    // The handler receives the text PvToStr gives for the value, plus the alarm flag. 50 stays
    // inside the alarms and 95 lies above the high one.
    c.OnValChanged = [&](const std::string& aVal, bool aAlarm) { seen.emplace_back(aVal, aAlarm); };
    c.SetValue(50);
    c.SetValue(95);
    // The version-1 break code is reported as "-.--" and as an alarm.
    c.SetValue(c.RawToEU(65535));
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], std::make_pair(std::string("50.00"), false));
    EXPECT_EQ(seen[1], std::make_pair(std::string("95.00"), true));
    EXPECT_EQ(seen[2], std::make_pair(std::string("-.--"), true));
    EXPECT_EQ(c.Value(), c.RawToEU(65535));
}

TEST(RecChan, DisplaySettingsAndNames) {
    TRecChan c(ChanInfo(0, 1000), nullptr);
    struct TCase {
        int Set, Stored;
    };
    // Axis accepts 0 ... 4. Any other value, including negative ones and 256, is stored as 0.
    for (const TCase t : {TCase{0, 0}, {1, 1}, {4, 4}, {5, 0}, {7, 0}, {-1, 0}, {256, 0}}) {
        c.SetAxis(t.Set);
        EXPECT_EQ(c.Axis(), t.Stored) << t.Set;
    }
    // Visibility is kept in Info().Display as 0 or 1.
    c.SetVisible(false);
    EXPECT_FALSE(c.Visible());
    EXPECT_EQ(c.Info().Display, 0);
    c.SetVisible(true);
    EXPECT_EQ(c.Info().Display, 1);
    c.SetChName("通道3");
    c.SetChUnit("℃");
    EXPECT_EQ(c.ChName(), "通道3");
    EXPECT_EQ(c.ChUnit(), "℃");
    // ChanName holds the stored multibyte bytes, not the UTF-8 text that was set: the two
    // characters take 4 bytes and the digit takes the fifth.
    EXPECT_EQ(std::string(c.Info().ChanName, 5), "\xCD\xA8\xB5\xC0"
                                                 "3");
}
