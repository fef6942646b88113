// The checks of the document dialogs: time ranges in the reported order, and row intervals.
#include "uRangeCheck.h"

#include <gtest/gtest.h>

// Each row pairs a start and an end against the fixed window 08:00 to 09:30, and an empty message
// means the pair passes. The order check is reported before either bound, and the start bound
// before the end bound.
TEST(RangeCheck, ReportsTheFirstFailingCheckInOrder) {
    const TDateTime first = TDateTime::Encode(2021, 1, 19, 8, 0, 0);
    const TDateTime last = TDateTime::Encode(2021, 1, 19, 9, 30, 0);
    // before and after lie one second outside the window, so they test its exact edges; mid is
    // 08:30, inside it.
    const TDateTime before = first.AddSeconds(-1), after = last.AddSeconds(1), mid = first.AddMinutes(30);
    struct TCase {
        TDateTime Start, End;
        std::string Message;
    } cases[] = {
        {first, last, ""},                                         // the ends themselves
        {mid, mid, "Be sure start time less than end time!"},      // not earlier
        {after, before, "Be sure start time less than end time!"}, // wins over both others
        {before, last, "Out of start time!"},
        {before, after, "Out of start time!"}, // start is checked first
        {first, after, "Out of end time!"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(CheckTimeRange(c.Start, c.End, first, last), c.Message)
            << c.Start.ToText() << " .. " << c.End.ToText();
}

// ParseInterval trims the text in place even when it rejects it. Whitespace-only input becomes
// empty, and a sign is kept, as in "+7". "99999999999" is beyond int, so it fails.
TEST(RangeCheck, TakesAWholePositiveIntervalAndTrimsIt) {
    struct TCase {
        std::string Text;
        bool Valid;
        int Value;
        std::string Trimmed;
    } cases[] = {
        {"5", true, 5, "5"},
        {"  5 ", true, 5, "5"},
        {"\t12\t", true, 12, "12"},
        {"+7", true, 7, "+7"},
        {"", false, 0, ""},
        {"   ", false, 0, ""},
        {"0", false, 0, "0"},
        {"-3", false, 0, "-3"},
        {"2.5", false, 0, "2.5"},
        {"1e3", false, 0, "1e3"},
        {"5 5", false, 0, "5 5"},
        {"abc", false, 0, "abc"},
        {"99999999999", false, 0, "99999999999"},
    };
    for (const TCase& c : cases) {
        std::string text = c.Text;
        int value = 0;
        EXPECT_EQ(ParseInterval(text, value), c.Valid) << "'" << c.Text << "'";
        EXPECT_EQ(text, c.Trimmed);
        // Rejected input leaves value unspecified, so it is compared only for valid cases.
        if (c.Valid) {
            EXPECT_EQ(value, c.Value);
        }
    }
}
