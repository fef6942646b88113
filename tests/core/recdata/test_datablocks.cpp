// The row store: blocks of 1024 rows of codes, growth by SetRow only, assertions for rows outside,
// and the extremes of any run of rows against the rows themselves while rows are appended, skipped,
// overwritten and the break code switched.
#include "uDataBlocks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace {

class TStore : public TDataBlocks {
public:
    explicit TStore(int aCols) : FCols(aCols) {}
    int GetColCount() const override { return FCols; }
    int GetRowCount() const override { return 0; } // the store never consults it
    int FCols;

    TCodeExtremes Extremes(int aLo, int aHi) const {
        std::shared_lock lock(FLock);
        TCodeExtremes e;
        LockedCodeExtremes(aLo, aHi, e);
        return e;
    }
    void SetBreakCode(bool aBreak) {
        std::unique_lock lock(FLock);
        LockedSetBreakCode(aBreak);
    }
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
    ExpectAssertion([&] { s.Extremes(0, 1024); }, "extremes past the last block");
    TDataBlock b(2, 0);
    std::vector<uint16_t> codes;
    ExpectAssertion([&] { b.GetCodes(1024, codes); }, "slot 1024");
    ExpectAssertion([&] { b.Extend(-1); }, "slot -1");
    ExpectAssertion([&] { b.Slot(0); }, "a slot never stored has no codes of its own");
}

TEST(DataBlocks, SetRowGrowsByWholeZeroFilledBlocks) {
    TStore s(3);
    s.SetRow(5000, {7, 8, 9});
    EXPECT_EQ(s.BlockCount(), 5); // blocks 0 ... 4
    EXPECT_EQ(s.GetRow(10), (TDataRow{0, 0, 0}));
    EXPECT_EQ(s.GetRow(5000), (TDataRow{7, 8, 9}));
    EXPECT_EQ(s.GetRow(5119), (TDataRow{0, 0, 0})); // inside the last block, never stored
    s.SetRow(1023, {1, 1, 1});
    EXPECT_EQ(s.BlockCount(), 5);
    s.Clear();
    EXPECT_EQ(s.BlockCount(), 0);
    EXPECT_EQ(s.MemoryBytes(), 0u);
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

// Memory in proportion to the rows present: a wide row takes the room of one row, not 1024.
TEST(DataBlocks, TheLastBlockIsSizedByItsRows) {
    TStore s(60000);
    s.SetRow(0, TDataRow(60000, 5));
    EXPECT_LT(s.MemoryBytes(), size_t(1) << 20);
    s.SetRow(99, TDataRow(60000, 6));
    EXPECT_EQ(s.GetRow(50)[7], 0);
    EXPECT_EQ(s.GetRow(99)[59999], 6);
    EXPECT_LT(s.MemoryBytes(), size_t(128 + 16) * 60000 * 2); // grown by doubling
}

TEST(DataBlocks, ABareStoreHoldsItsValuesAsCodes) {
    TStore s(2);
    s.SetRow(1030, {1.4, 70000});
    EXPECT_EQ(s.GetRow(1030), (TDataRow{1, 65535})); // the nearest code, kept in 0 ... 65535
    TDataRow r = s.GetRow(1030);
    r[0] = 99; // a copy
    EXPECT_EQ(s.GetCell(1030, 0), 1.0);
    s.SetCell(1030, 1, -4);
    EXPECT_EQ(s.GetRow(1030), (TDataRow{1, 0}));
    EXPECT_EQ(s.GetCode(1030, 0), 1);
    EXPECT_EQ(s.GetCell(1029, 1), 0.0);
}

TEST(DataBlocks, TheStoreKeepsTheWidthOfItsFirstBlockUntilCleared) {
    TStore s(2);
    s.SetRow(0, {1, 2});
    s.FCols = 5;
    s.SetRow(1024, {1, 2, 3, 4, 5}); // only two values fit
    EXPECT_EQ(s.GetRow(1024), (TDataRow{1, 2}));
    s.Clear();
    s.SetRow(0, {1, 2, 3, 4, 5});
    EXPECT_EQ(s.GetRow(0).size(), 5u);
}

// The extremes of runs of rows against the rows themselves, over a store that grows past a group of
// 16 blocks, with rows skipped, rows and cells overwritten (also away from an extreme, which must
// be counted again) and the break code switched on and off. A plain copy of the rows is kept beside.
TEST(DataBlocks, ExtremesOfAnyRunAreThoseOfItsRows) {
    std::mt19937 rng(17);
    // Widths that take every way of merging rows: 16, 8 and single columns at a time.
    for (const int cols : {1, 3, 11, 27}) {
        SCOPED_TRACE(std::to_string(cols) + " columns");
        TStore s(cols);
        std::vector<uint16_t> copy; // row after row
        bool breaks = false;
        const auto store = [&](int aRow, const std::vector<uint16_t>& aCodes, int aCount) {
            s.SetRowCodes(aRow, aCodes.data(), aCount);
            const size_t need = size_t(s.BlockRows()) * size_t(cols);
            copy.resize(std::max(copy.size(), need), 0);
            std::copy_n(aCodes.begin(), aCount, copy.begin() + ptrdiff_t(aRow) * cols);
        };
        const auto check = [&](int aRuns) {
            const int rows = static_cast<int>(s.BlockRows());
            for (int k = 0; k < aRuns; ++k) {
                int lo = static_cast<int>(rng() % rows), hi = static_cast<int>(rng() % rows);
                if (k == 0)
                    lo = 0, hi = rows - 1; // the whole store
                if (k == 1)
                    hi = std::min(lo + static_cast<int>(rng() % 200), rows - 1); // a short run
                if (hi < lo)
                    std::swap(lo, hi);
                TCodeExtremes want;
                want.Reset(cols);
                for (int r = lo; r <= hi; ++r)
                    for (int j = 0; j < cols; ++j) {
                        uint16_t c = copy[size_t(r) * cols + size_t(j)];
                        c = breaks && c == 0xFFFF ? 0 : c;
                        want.Min[size_t(j)] = std::min(want.Min[size_t(j)], c);
                        want.Max[size_t(j)] = std::max(want.Max[size_t(j)], c);
                    }
                const TCodeExtremes got = s.Extremes(lo, hi);
                ASSERT_EQ(got.Min, want.Min) << lo << " ... " << hi;
                ASSERT_EQ(got.Max, want.Max) << lo << " ... " << hi;
            }
        };
        // Codes near the middle, so that an overwrite can move an extreme either way; rarely a break
        // or a code at either end.
        const auto code = [&] {
            const uint32_t h = rng() % 20000;
            return uint16_t(h == 0 ? 0xFFFF : h == 1 ? 0 : h == 2 ? 65534 : 30000 + rng() % 5000);
        };
        std::vector<uint16_t> row(static_cast<size_t>(cols));
        int next = 0;
        for (int step = 0; step < 40; ++step) {
            const int appends = step == 10 ? 17 * 1024 : static_cast<int>(rng() % 700);
            for (int i = 0; i < appends; ++i, ++next) {
                for (auto& c : row)
                    c = code();
                store(next, row, cols);
            }
            if (step % 7 == 3)
                next += static_cast<int>(rng() % 100); // skipped rows hold code 0
            for (int i = 0; i < 20 && next > 0; ++i) {
                // Overwrites of whole rows, of the first codes of rows and of single cells.
                const int r = static_cast<int>(rng() % std::min<int64_t>(next, s.BlockRows()));
                if (i % 2 == 0) {
                    for (auto& c : row)
                        c = uint16_t(rng() % 2 ? 30000 + rng() % 5000 : rng() % 65536);
                    store(r, row, static_cast<int>(rng() % (cols + 1)));
                } else {
                    const int c = static_cast<int>(rng() % cols);
                    const uint16_t v = uint16_t(rng() % 2 ? 32000 : rng() % 65536);
                    s.SetCell(r, c, v);
                    copy[size_t(r) * cols + size_t(c)] = v;
                }
            }
            // The row holding the greatest code of the first column, lowered to the middle: the
            // extremes of its chunk, block and groups must be counted again.
            const auto top = std::max_element(copy.begin(), copy.end());
            if (top != copy.end() && *top > 35000) {
                const int r = static_cast<int>((top - copy.begin()) / cols),
                          c = static_cast<int>((top - copy.begin()) % cols);
                if (step % 2 == 0) {
                    std::vector<uint16_t> kept(copy.begin() + ptrdiff_t(r) * cols,
                                               copy.begin() + ptrdiff_t(r + 1) * cols);
                    kept[size_t(c)] = 32000;
                    store(r, kept, cols);
                } else {
                    s.SetCell(r, c, 32000);
                    copy[size_t(r) * cols + size_t(c)] = 32000;
                }
            }
            if (step % 13 == 5) {
                breaks = !breaks;
                s.SetBreakCode(breaks);
            }
            check(8);
        }
        std::vector<uint16_t> codes;
        int wrong = 0;
        for (int r = 0; r < s.BlockRows(); ++r) {
            s.GetRowCodes(r, codes);
            wrong += !std::equal(codes.begin(), codes.end(), copy.begin() + ptrdiff_t(r) * cols);
        }
        EXPECT_EQ(wrong, 0);
    }
}
