#include "uRecStatistics.h"

#include "uAppUtils.h"
#include "uRecBreakTest.h"
#include "uRecFile.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// The channels are counted in groups of a fixed width: each group's loop over a row has a constant
// trip count and independent chains, which the compiler turns into vector operations.
constexpr int cGroup = 8;

// How one channel's codes are judged. The conversion of a code is monotonic, so "the value lies
// below the low limit" holds for a run of codes (codes Below ... Below + BelowLen - 1), and likewise
// above the high limit; the extreme values belong to the extreme codes. A break is a sample whose
// code is Break (0x10000, no code, for a channel without a break code).
struct TCodeTest {
    uint32_t Break = 0x10000;
    uint32_t Below = 0, BelowLen = 0;
    uint32_t Above = 0, AboveLen = 0;
};

// The codes a monotonic predicate on the value of a code holds for, as a run [first, first + len).
template <typename TPred>
void CodeRun(const TPred& aHolds, uint32_t& aFirst, uint32_t& aLen) {
    // The predicate holds either for a run at the start or for a run at the end of 0 ... 65535.
    const bool atStart = aHolds(0);
    uint32_t lo = 0, hi = 65536; // the first code where the predicate differs from code 0's
    while (lo < hi) {
        const uint32_t mid = (lo + hi) / 2;
        if (aHolds(uint16_t(mid)) != atStart)
            hi = mid;
        else
            lo = mid + 1;
    }
    aFirst = atStart ? 0 : lo;
    aLen = atStart ? lo : 65536 - lo;
}

// The sums of one span (at most 1024 rows: no counter can overflow) per channel.
struct TSpanCounts {
    std::vector<uint32_t> Min, Max, Sum, Breaks, Below, Above;
    explicit TSpanCounts(size_t aCount)
        : Min(aCount), Max(aCount), Sum(aCount), Breaks(aCount), Below(aCount), Above(aCount) {}
};

// Counts aCount rows of cGroup codes (aStride codes apart) of the channels aFirst ... aFirst + 7.
void CountGroup(TSpanCounts& aSpan, const TCodeTest* aTests, int aFirst, const uint16_t* aRows, int aCount,
                size_t aStride) {
    uint32_t mn[cGroup], mx[cGroup], sum[cGroup], brk[cGroup], lo[cGroup], hi[cGroup];
    uint32_t brkCode[cGroup], loFirst[cGroup], loLen[cGroup], hiFirst[cGroup], hiLen[cGroup];
    for (int j = 0; j < cGroup; ++j) {
        mn[j] = 0xFFFF;
        mx[j] = sum[j] = brk[j] = lo[j] = hi[j] = 0;
        const TCodeTest& t = aTests[aFirst + j];
        brkCode[j] = t.Break;
        loFirst[j] = t.Below;
        loLen[j] = t.BelowLen;
        hiFirst[j] = t.Above;
        hiLen[j] = t.AboveLen;
    }
    const uint16_t* row = aRows;
    for (int i = 0; i < aCount; ++i, row += aStride) {
        for (int j = 0; j < cGroup; ++j) {
            const uint32_t c = row[j];
            const uint32_t isBreak = c == brkCode[j] ? 1u : 0u;
            const uint32_t valid = isBreak ^ 1u;
            const uint32_t v = valid ? c : 0u;
            brk[j] += isBreak;
            sum[j] += v;
            mx[j] = v > mx[j] ? v : mx[j];
            // A break is the greatest code: it never lowers the minimum of the valid codes.
            mn[j] = c < mn[j] ? c : mn[j];
            lo[j] += valid & (c - loFirst[j] < loLen[j] ? 1u : 0u);
            hi[j] += valid & (c - hiFirst[j] < hiLen[j] ? 1u : 0u);
        }
    }
    for (int j = 0; j < cGroup; ++j) {
        const size_t k = size_t(aFirst + j);
        aSpan.Min[k] = mn[j];
        aSpan.Max[k] = mx[j];
        aSpan.Sum[k] = sum[j];
        aSpan.Breaks[k] = brk[j];
        aSpan.Below[k] = lo[j];
        aSpan.Above[k] = hi[j];
    }
}

// The running result of one channel, in codes.
struct TChanCounts {
    uint32_t Min = 0xFFFF, Max = 0;
    uint64_t Sum = 0, Breaks = 0, Below = 0, Above = 0;
};

} // namespace

TStatResult CalcStatistics(const TRecFile& aFile, int aLo, int aHi, int aStep, double aLoLimit,
                           double aHiLimit, const TStatProgress& aProgress) {
    const int n = aFile.ColCount();
    const int step = std::max(aStep, 1);
    TStatResult result;
    result.Data.assign(static_cast<size_t>(n), TChanStat{});
    result.Nums.assign(static_cast<size_t>(n), 0);

    // Everything is counted on the codes, exactly: a value is below a limit, a break, the least or
    // the greatest exactly when its code is, and the sum of the codes has no rounding at all.
    const int groups = (n + cGroup - 1) / cGroup;
    std::vector<TCodeTest> tests(static_cast<size_t>(groups) * cGroup);
    for (int c = 0; c < n; ++c) {
        TCodeTest& t = tests[size_t(c)];
        const TRecChan* chan = aFile.GetRecChan(c);
        if (chan == nullptr)
            continue;
        // Only the code above the scale can be a break; the channel's own test decides.
        if (TBreakTest(chan).IsBreak(aFile.RawToEU(c, 0xFFFF)))
            t.Break = 0xFFFF;
        CodeRun([&](uint16_t aCode) { return aFile.RawToEU(c, aCode) < aLoLimit; }, t.Below, t.BelowLen);
        CodeRun([&](uint16_t aCode) { return aFile.RawToEU(c, aCode) > aHiLimit; }, t.Above, t.AboveLen);
    }
    std::vector<TChanCounts> totals(static_cast<size_t>(n));
    TSpanCounts span(tests.size());
    std::vector<uint16_t> tail(static_cast<size_t>(cBlockRows) * cGroup, 0);
    int visited = 0, width = n;

    const auto addSpan = [&](int, int aCount, int aWidth, const uint16_t* aRows, size_t aStride) {
        visited += aCount;
        width = std::min(width, aWidth);
        // Channels past the store's width have no codes; they are counted as zeros below.
        const int m = std::min(n, aWidth);
        const int whole = m / cGroup * cGroup;
        for (int g = 0; g < whole; g += cGroup)
            CountGroup(span, tests.data(), g, aRows + g, aCount, aStride);
        if (whole < m) {
            // The channels past the last whole group, copied into a group of their own.
            const uint16_t* row = aRows + whole;
            for (int i = 0; i < aCount; ++i, row += aStride) {
                std::copy(row, row + (m - whole), tail.begin() + ptrdiff_t(i) * cGroup);
                std::fill(tail.begin() + ptrdiff_t(i) * cGroup + (m - whole),
                          tail.begin() + ptrdiff_t(i + 1) * cGroup, uint16_t(0));
            }
            CountGroup(span, tests.data(), whole, tail.data(), aCount, cGroup);
        }
        for (int c = 0; c < m; ++c) {
            TChanCounts& t = totals[size_t(c)];
            if (span.Breaks[size_t(c)] < uint32_t(aCount)) {
                t.Min = std::min(t.Min, span.Min[size_t(c)]);
                t.Max = std::max(t.Max, span.Max[size_t(c)]);
            }
            t.Sum += span.Sum[size_t(c)];
            t.Breaks += span.Breaks[size_t(c)];
            t.Below += span.Below[size_t(c)];
            t.Above += span.Above[size_t(c)];
        }
    };

    int position = 0;
    if (aProgress)
        aProgress(position);
    const double range = aHi - aLo;
    const auto afterSpan = [&](int aLastRow) {
        // A range of one row is complete with that row.
        const int p = range > 0 ? static_cast<int>(std::nearbyint((aLastRow - aLo) / range * 100)) : 100;
        if (p != position) {
            position = p;
            aProgress(p);
        }
    };
    aFile.ScanCodes(addSpan, aLo, aHi, step, aProgress ? std::function<void(int)>(afterSpan) : nullptr);
    // A range past the rows present (a cut-off file) ends with its last row all the same.
    if (aProgress && aHi >= aFile.RowCount() && position != 100)
        aProgress(100);

    // Each counted sample stands for the seconds of one step.
    const double secsPerSample = double(step) * aFile.RecInterval();
    for (int c = 0; c < n; ++c) {
        TChanStat& s = result.Data[size_t(c)];
        const TChanCounts& t = totals[size_t(c)];
        if (c >= width) {
            // No codes: the walk passes such a channel as 0.0 in every row.
            result.Nums[size_t(c)] = visited;
            s.LoTime = visited * (0.0 < aLoLimit ? secsPerSample : 0.0);
            s.HiTime = visited * (0.0 > aHiLimit ? secsPerSample : 0.0);
            continue;
        }
        const int num = visited - static_cast<int>(t.Breaks);
        result.Nums[size_t(c)] = num;
        if (num > 0) {
            const double a = aFile.RawToEU(c, uint16_t(t.Min)), b = aFile.RawToEU(c, uint16_t(t.Max));
            s.Min = std::min(a, b);
            s.Max = std::max(a, b);
            // The mean code converted like a code: the mean of the values, rounded once.
            const TRecChan* chan = aFile.GetRecChan(c);
            const long double lo = chan->ScaleMin();
            const long double mean = static_cast<long double>(t.Sum) / num;
            s.Avg = static_cast<double>(lo + mean / chan->Divisor() * (chan->ScaleMax() - lo));
        }
        s.LoTime = double(t.Below) * secsPerSample;
        s.HiTime = double(t.Above) * secsPerSample;
    }
    return result;
}

std::vector<TStatColumn> StatColumns(const TStatColumns& aShown) {
    std::vector<TStatColumn> cols{{"Index", 50}, {"Channel", 100}};
    if (aShown.Min)
        cols.push_back({"Min Value", 90});
    if (aShown.Max)
        cols.push_back({"Max Value", 90});
    if (aShown.Avg)
        cols.push_back({"Avg Value", 90});
    if (aShown.LoLimit)
        cols.push_back({"Lo Limit(s)", 120});
    if (aShown.HiLimit)
        cols.push_back({"Hi Limit(s)", 120});
    return cols;
}

std::vector<std::vector<std::string>> StatRows(const TRecFile& aFile, const TStatResult& aResult,
                                               const TStatColumns& aShown) {
    std::vector<std::vector<std::string>> rows;
    const int n = static_cast<int>(std::min(aResult.Data.size(), aResult.Nums.size()));
    for (int c = 0; c < n; ++c) {
        const TChanStat& s = aResult.Data[static_cast<size_t>(c)];
        const bool valid = aResult.Nums[static_cast<size_t>(c)] > 0;
        const TRecChan* chan = aFile.GetRecChan(c);
        const int decimals = chan ? chan->Decimals() : 0;
        const auto value = [&](double aValue) {
            return valid ? FormatDecimals(decimals, aValue) : std::string(cBreakText);
        };
        std::vector<std::string> row{std::to_string(c + 1), chan ? chan->ChName() : std::string()};
        if (aShown.Min)
            row.push_back(value(s.Min));
        if (aShown.Max)
            row.push_back(value(s.Max));
        if (aShown.Avg)
            row.push_back(value(s.Avg));
        if (aShown.LoLimit)
            row.push_back(FormatDecimals(0, s.LoTime));
        if (aShown.HiLimit)
            row.push_back(FormatDecimals(0, s.HiTime));
        rows.push_back(std::move(row));
    }
    return rows;
}

std::string StatCopyText(const TRecFile& aFile, const TStatResult& aResult, const TStatColumns& aShown,
                         const char* aLineEnd) {
    const auto appendLine = [&](std::string& aText, const std::vector<std::string>& aCells) {
        for (size_t i = 0; i < aCells.size(); ++i) {
            if (i > 0)
                aText += '\t';
            aText += aCells[i];
        }
        aText += aLineEnd;
    };
    std::string text;
    std::vector<std::string> header;
    for (const TStatColumn& col : StatColumns(aShown))
        header.push_back(TranslateText(col.Caption));
    appendLine(text, header);
    for (const std::vector<std::string>& row : StatRows(aFile, aResult, aShown))
        appendLine(text, row);
    return text;
}
