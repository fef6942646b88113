// The row store: blocks of 1024 rows, growth by SetRow only, assertions for rows outside.
#include "uDataBlocks.h"

#include <gtest/gtest.h>

namespace {

class TStore : public TDataBlocks {
public:
    explicit TStore(int aCols) : FCols(aCols) {}
    int GetColCount() const override { return FCols; }
    int GetRowCount() const override { return 0; } // the store never consults it
    int FCols;
};

// The message of the assertion names the unit and a line.
void ExpectAssertion(const std::function<void()>& aAction, const char* aWhat) {
    try {
        aAction();
        ADD_FAILURE() << aWhat << ": no assertion";
    } catch (const EAssertionFailed& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Assertion failure (uDataBlocks.cpp, line ", 0), 0u)
            << e.what();
    }
}

} // namespace

TEST(DataBlocks, RowsOutsideTheBlocksAreAssertionFailures) {
    TStore s(4);
    TDataRow row;
    ExpectAssertion([&] { s.GetRow(0, row); }, "GetRow of an empty store");
    ExpectAssertion([&] { s.GetCell(0, 0); }, "GetCell of an empty store");
    ExpectAssertion([&] { s.SetCell(0, 0, 1); }, "SetCell of an empty store");
    s.SetRow(0, {1, 2, 3, 4});
    EXPECT_EQ(s.BlockCount(), 1);
    ExpectAssertion([&] { s.GetRow(1024, row); }, "GetRow past the last block");
    ExpectAssertion([&] { s.GetRow(-1, row); }, "GetRow of a negative row");
    ExpectAssertion([&] { s.SetRow(-1, {1}); }, "SetRow of a negative row");
    ExpectAssertion([&] { s.GetCell(0, 4); }, "GetCell past the row's end");
    ExpectAssertion([&] { s.SetCell(0, -1, 0); }, "SetCell before the row's start");
    TDataBlock b(2);
    ExpectAssertion([&] { b.GetRow(1024); }, "slot 1024");
    ExpectAssertion([&] { b.SetRow(-1, {1}); }, "slot -1");
}

TEST(DataBlocks, SetRowGrowsByWholeZeroFilledBlocks) {
    TStore s(3);
    s.SetRow(5000, {7, 8, 9});
    EXPECT_EQ(s.BlockCount(), 5); // blocks 0 ... 4
    EXPECT_EQ(s.GetRow(10), (TDataRow{0, 0, 0}));
    EXPECT_EQ(s.GetRow(5000), (TDataRow{7, 8, 9}));
    EXPECT_EQ(s.GetRow(5119), (TDataRow{0, 0, 0}));
    s.SetRow(1023, {1, 1, 1});
    EXPECT_EQ(s.BlockCount(), 5);
    s.Clear();
    EXPECT_EQ(s.BlockCount(), 0);
}

TEST(DataBlocks, RowsOfOtherLengthsTouchOnlyTheirValues) {
    TStore s(4);
    s.SetRow(2, {1, 2, 3, 4});
    s.SetRow(2, {9, 9, 9}); // a shorter row leaves the fourth value
    EXPECT_EQ(s.GetRow(2), (TDataRow{9, 9, 9, 4}));
    s.SetRow(2, {5, 6, 7, 8, 100, 200}); // a longer row does not reach the next slot
    EXPECT_EQ(s.GetRow(2), (TDataRow{5, 6, 7, 8}));
    EXPECT_EQ(s.GetRow(3), (TDataRow{0, 0, 0, 0}));
    s.SetRow(2, {});
    EXPECT_EQ(s.GetRow(2), (TDataRow{5, 6, 7, 8}));
}

TEST(DataBlocks, GetRowReturnsACopyAndCellsAddressOneValue) {
    TStore s(2);
    s.SetRow(1030, {1.5, 2.5});
    TDataRow r = s.GetRow(1030);
    r[0] = 99;
    EXPECT_EQ(s.GetCell(1030, 0), 1.5);
    s.SetCell(1030, 1, -4);
    EXPECT_EQ(s.GetRow(1030), (TDataRow{1.5, -4}));
    EXPECT_EQ(s.GetCell(1029, 1), 0.0);
}

TEST(DataBlocks, OldBlocksKeepTheirWidthWhenTheColumnCountChanges) {
    TStore s(2);
    s.SetRow(0, {1, 2});
    s.FCols = 5;
    s.SetRow(1, {1, 2, 3, 4, 5}); // block 0 is two wide: only two values fit
    EXPECT_EQ(s.GetRow(1).size(), 2u);
    s.SetRow(1024, {1, 2, 3, 4, 5}); // a new block has the new width
    EXPECT_EQ(s.GetRow(1024).size(), 5u);
}
