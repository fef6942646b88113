#include "uRecStatistics.h"

#include "uAppUtils.h"
#include "uRecBreakTest.h"
#include "uRecFile.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The channels are summed in groups of a fixed width: each group's loop over a row has a constant
// trip count and independent chains, which the compiler turns into vector operations.
constexpr int cGroup = 8;

// The sums of the samples of a run of rows, per channel, before breaks are looked at.
struct TSpanSums {
    std::vector<double> Min, Max, Sum, Below, Above;

    explicit TSpanSums(size_t aCount) : Min(aCount), Max(aCount), Sum(aCount), Below(aCount), Above(aCount) {}

    void Reset() {
        std::fill(Min.begin(), Min.end(), std::numeric_limits<double>::infinity());
        std::fill(Max.begin(), Max.end(), -std::numeric_limits<double>::infinity());
        std::fill(Sum.begin(), Sum.end(), 0.0);
        std::fill(Below.begin(), Below.end(), 0.0);
        std::fill(Above.begin(), Above.end(), 0.0);
    }
};

// Adds aCount rows of cGroup values (aStride values apart) to the sums of the channels
// aFirst … aFirst + cGroup - 1.
void AddGroup(TSpanSums& aSums, int aFirst, const double* aRows, int aCount, size_t aStride, double aLoLimit,
              double aHiLimit) {
    double mn[cGroup], mx[cGroup], sum[cGroup], lo[cGroup], hi[cGroup];
    for (int j = 0; j < cGroup; ++j) {
        mn[j] = aSums.Min[size_t(aFirst + j)];
        mx[j] = aSums.Max[size_t(aFirst + j)];
        sum[j] = aSums.Sum[size_t(aFirst + j)];
        lo[j] = aSums.Below[size_t(aFirst + j)];
        hi[j] = aSums.Above[size_t(aFirst + j)];
    }
    const double* row = aRows;
    for (int i = 0; i < aCount; ++i, row += aStride) {
        for (int j = 0; j < cGroup; ++j) {
            const double v = row[j];
            lo[j] += v < aLoLimit ? 1.0 : 0.0;
            hi[j] += v > aHiLimit ? 1.0 : 0.0;
            mn[j] = v < mn[j] ? v : mn[j];
            mx[j] = v > mx[j] ? v : mx[j];
            sum[j] += v;
        }
    }
    for (int j = 0; j < cGroup; ++j) {
        aSums.Min[size_t(aFirst + j)] = mn[j];
        aSums.Max[size_t(aFirst + j)] = mx[j];
        aSums.Sum[size_t(aFirst + j)] = sum[j];
        aSums.Below[size_t(aFirst + j)] = lo[j];
        aSums.Above[size_t(aFirst + j)] = hi[j];
    }
}

// The running result of one channel.
struct TChanSums {
    double Min = std::numeric_limits<double>::infinity();
    double Max = -std::numeric_limits<double>::infinity();
    double Sum = 0, Below = 0, Above = 0;
    int Breaks = 0;
};

// One channel of a span sample by sample, skipping its breaks. Values beyond the row's width
// (a row narrower than the file) count as 0, as the row walk passes them.
void AddChannel(TChanSums& aChan, const TBreakTest& aTest, int aCol, int aWidth, const double* aRows,
                int aCount, size_t aStride, double aLoLimit, double aHiLimit) {
    const double* row = aRows;
    for (int i = 0; i < aCount; ++i, row += aStride) {
        const double v = aCol < aWidth ? row[aCol] : 0.0;
        if (aTest.IsBreak(v)) {
            ++aChan.Breaks;
            continue;
        }
        aChan.Below += v < aLoLimit;
        aChan.Above += v > aHiLimit;
        aChan.Min = std::min(aChan.Min, v);
        aChan.Max = std::max(aChan.Max, v);
        aChan.Sum += v;
    }
}

} // namespace

TStatResult CalcStatistics(const TRecFile& aFile, int aLo, int aHi, int aStep, double aLoLimit,
                           double aHiLimit, const TStatProgress& aProgress) {
    const int n = aFile.ColCount();
    const int step = std::max(aStep, 1);
    TStatResult result;
    result.Data.assign(static_cast<size_t>(n), TChanStat{});
    result.Nums.assign(static_cast<size_t>(n), 0);

    std::vector<TBreakTest> tests;
    std::vector<double> scaleLo, scaleHi;
    for (int c = 0; c < n; ++c) {
        const TRecChan* chan = aFile.GetRecChan(c);
        tests.emplace_back(chan);
        const bool breaks = chan && chan->HasBreakCode();
        // Without a break code every value counts; with one, a span whose values all lie inside
        // the scale holds no break.
        scaleLo.push_back(breaks ? std::min(chan->ScaleMin(), chan->ScaleMax())
                                 : -std::numeric_limits<double>::infinity());
        scaleHi.push_back(breaks ? std::max(chan->ScaleMin(), chan->ScaleMax())
                                 : std::numeric_limits<double>::infinity());
    }
    std::vector<TChanSums> totals(static_cast<size_t>(n));
    // The channels past the last whole group are copied into a group of their own, padded.
    const int groups = (n + cGroup - 1) / cGroup;
    const int tailFirst = n / cGroup * cGroup;
    std::vector<double> tail(static_cast<size_t>(cBlockRows) * cGroup, 0.0);
    TSpanSums span(static_cast<size_t>(groups) * cGroup);
    int visited = 0;

    // Each span is summed group by group at full speed; a channel whose span sums show a value
    // outside its scale (a break, or a value the scale does not hold) is summed again sample by
    // sample with the break test, so the result is that of testing every sample.
    const auto addSpan = [&](int, int aCount, int aWidth, const double* aRows, size_t aStride) {
        visited += aCount;
        const bool fast = aWidth >= n;
        if (fast) {
            span.Reset();
            for (int g = 0; g < tailFirst / cGroup; ++g)
                AddGroup(span, g * cGroup, aRows + g * cGroup, aCount, aStride, aLoLimit, aHiLimit);
            if (tailFirst < n) {
                const double* row = aRows + tailFirst;
                for (int i = 0; i < aCount; ++i, row += aStride)
                    std::copy(row, row + (n - tailFirst), tail.begin() + ptrdiff_t(i) * cGroup);
                AddGroup(span, tailFirst, tail.data(), aCount, cGroup, aLoLimit, aHiLimit);
            }
        }
        for (int c = 0; c < n; ++c) {
            TChanSums& t = totals[size_t(c)];
            if (fast && span.Min[size_t(c)] >= scaleLo[size_t(c)] &&
                span.Max[size_t(c)] <= scaleHi[size_t(c)]) {
                t.Min = std::min(t.Min, span.Min[size_t(c)]);
                t.Max = std::max(t.Max, span.Max[size_t(c)]);
                t.Sum += span.Sum[size_t(c)];
                t.Below += span.Below[size_t(c)];
                t.Above += span.Above[size_t(c)];
            } else {
                AddChannel(t, tests[size_t(c)], c, aWidth, aRows, aCount, aStride, aLoLimit, aHiLimit);
            }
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
    aFile.ScanRows(addSpan, aLo, aHi, step, aProgress ? std::function<void(int)>(afterSpan) : nullptr);

    // Each counted sample stands for the seconds of one step.
    const double secsPerSample = double(step) * aFile.RecInterval();
    for (size_t c = 0; c < static_cast<size_t>(n); ++c) {
        TChanStat& s = result.Data[c];
        const TChanSums& t = totals[c];
        const int num = visited - t.Breaks;
        result.Nums[c] = num;
        if (num > 0) {
            s.Min = t.Min;
            s.Max = t.Max;
            s.Avg = t.Sum / num;
        }
        s.LoTime = t.Below * secsPerSample;
        s.HiTime = t.Above * secsPerSample;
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
