/*
 * Exercises record search, value replacement and go-to time checks against a five-row, two-channel
 * file built from cCodes. The Find fixture writes the file with WriteTestFile and reloads it with
 * LoadTestFile. Each search case sets the TRecFind fields, calls Start and then FindNext until it
 * returns a negative row. Each replace case rebuilds the file first, releases it, and reads the
 * written bytes back raw.
 */
#include "DataToolFiles.h"
#include "uRecFind.h"

#include <gtest/gtest.h>

namespace {

constexpr uint16_t cBreak = 0xFFFF;

// Two channels on the scale 0 … 65534, so a value is its raw code. Version 1, interval 10 s.
//   row   0   1   2      3   4
//   ch0  10  20  30     25  70
//   ch1  50  30  break  90  20
const std::vector<std::vector<uint16_t>> cCodes = {{10, 50}, {20, 30}, {30, cBreak}, {25, 90}, {70, 20}};

class Find : public ::testing::Test {
protected:
    // Declared before FName, which is built from it; members initialise in declaration order, so
    // moving this below FName would use an unconstructed folder.
    TTempFolder FTmp;
    std::string FName = FTmp / "f.NHD";
    std::unique_ptr<TRecFile> FFile;

    Find() { Reset(); }

    // The file as the table above shows it.
    void Reset() {
        // Drops the loaded file before its path is written again, so no earlier TRecFile still has
        // it open during the rewrite.
        FFile.reset();
        TTestFileLayout layout;
        layout.Rows = static_cast<int>(cCodes.size());
        layout.Low = {0};
        layout.Range = {655340};
        layout.Point = 0;
        WriteTestFile(FName, layout, [](int aRow, int aChan) {
            return cCodes[static_cast<size_t>(aRow)][static_cast<size_t>(aChan)];
        });
        FFile = LoadTestFile(FName);
    }
};

} // namespace

TEST_F(Find, FindsRowByRowInTheSearchDirection) {
    struct TCase {
        const char* Name;
        double ToFind, Tol;
        int Chan;
        bool Down;
        TFindStart Start;
        int Current;
        std::vector<int> Found; // the rows found one after the other until "Not found data!"
    };
    // In the upward case row 0 is left out because 10 lies 60 from 70, beyond the tolerance 50.
    // The break code 65535 matches nothing even when every channel (-1) is searched. Channel 5
    // yields nothing, although tolerance 100 would cover every value.
    const TCase cases[] = {
        {"tolerance 0 finds exact values only", 20, 0, 0, true, fsStartTime, 0, {1}},
        {"a distance equal to the tolerance matches", 20, 5, 0, true, fsStartTime, 0, {1, 3}},
        {"any channel", 20, 0, -1, true, fsStartTime, 0, {1, 4}},
        {"up from the end examines the last row first", 70, 50, 0, false, fsEndTime, 0, {4, 3, 2, 1}},
        {"the current row is examined first", 25, 0, 0, true, fsCurrent, 3, {3}},
        {"a break holds no value", 65535, 0, -1, true, fsStartTime, 0, {}},
        {"a channel the file does not have", 20, 100, 5, true, fsStartTime, 0, {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TRecFind find;
        find.ToFind = c.ToFind;
        find.Tol = c.Tol;
        find.Chan = c.Chan;
        find.Down = c.Down;
        EXPECT_FALSE(find.CanNext(*FFile)) << "no search under way";
        find.Start(*FFile, c.Start, c.Current);
        std::vector<int> found;
        for (int row; (row = find.FindNext(*FFile)) >= 0;) {
            found.push_back(row);
            // Caps the loop at the file's row count, so a search that keeps returning rows fails
            // instead of hanging.
            ASSERT_LE(found.size(), cCodes.size());
            EXPECT_EQ(find.Row, row + (c.Down ? 1 : -1)) << "Find Next continues past the match";
        }
        EXPECT_EQ(found, c.Found);
        EXPECT_FALSE(find.CanNext(*FFile)) << "Find Next is disabled after an unsuccessful search";
    }
}

TEST_F(Find, ReplaceClampsOneChannelAndWritesTheFile) {
    struct TCase {
        const char* Name;
        int Chan;
        bool Low;
        double Value;
        int Lo, Hi;
        int Count;
        std::vector<uint16_t> Codes; // of the channel afterwards, rows 0 … 4
    };
    // High replace lowers values above Value and low replace raises values below it, within rows
    // Lo to Hi inclusive; values already equal are not counted. Example: channel 0 high at 20
    // changes 30, 25 and 70, giving 3.
    const TCase cases[] = {
        {"high replace: equal values stay", 0, false, 20, 0, 4, 3, {10, 20, 20, 20, 20}},
        {"low replace leaves breaks alone", 1, true, 40, 0, 4, 2, {50, 40, cBreak, 90, 40}},
        {"only the rows of the range", 0, true, 100, 1, 2, 2, {10, 100, 100, 25, 70}},
        {"nothing to replace", 0, false, 70, 0, 4, 0, {10, 20, 30, 25, 70}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case starts from the table again, since the previous case rewrote the file.
        Reset();
        EXPECT_EQ(ReplaceValues(*FFile, c.Chan, c.Low, c.Value, c.Lo, c.Hi), c.Count);
        FFile.reset(); // the file on disk holds the new samples
        const std::string raw = RawRows(FName, 2, 0, 5);
        for (int r = 0; r < 5; ++r) {
            // Each raw row holds two little-endian 16-bit codes, 4 bytes per row; row 3 of channel
            // 1 sits at bytes 14 and 15.
            const auto lo = static_cast<uint8_t>(raw[size_t(4 * r + 2 * c.Chan)]);
            const auto hi = static_cast<uint8_t>(raw[size_t(4 * r + 2 * c.Chan + 1)]);
            EXPECT_EQ(uint16_t(lo | hi << 8), c.Codes[size_t(r)]) << "row " << r;
            const int other = 1 - c.Chan;
            EXPECT_EQ(uint16_t(uint8_t(raw[size_t(4 * r + 2 * other)]) |
                               uint8_t(raw[size_t(4 * r + 2 * other + 1)]) << 8),
                      cCodes[size_t(r)][size_t(other)])
                << "the other channel is untouched";
        }
    }
    EXPECT_EQ(ReplaceResultText(3), "共查找替换3行数据。");
}

TEST_F(Find, GotoAcceptsTheFilesOwnEnds) {
    const TDateTime start = FFile->GetStartTime();
    const TDateTime end = FFile->GetEndTime();
    // An empty string means the time is accepted. Both ends are inclusive, and one second outside
    // either end gives that end's message.
    EXPECT_EQ(CheckGotoTime(*FFile, start), "");
    EXPECT_EQ(CheckGotoTime(*FFile, end), "");
    EXPECT_EQ(CheckGotoTime(*FFile, start.AddSeconds(-1)), "Out of start time!");
    EXPECT_EQ(CheckGotoTime(*FFile, end.AddSeconds(1)), "Out of end time!");
}
