#include "uRecStatistics.h"

#include "uAppUtils.h"
#include "uRecBreakTest.h"
#include "uRecFile.h"

#include <algorithm>
#include <cmath>
#include <limits>

TStatResult CalcStatistics(const TRecFile& aFile, int aLo, int aHi, int aStep, double aLoLimit,
                           double aHiLimit, const TStatProgress& aProgress) {
    const int n = aFile.ColCount();
    const int step = std::max(aStep, 1);
    TStatResult result;
    result.Data.assign(static_cast<size_t>(n), TChanStat{});
    result.Nums.assign(static_cast<size_t>(n), 0);

    // The walk keeps each quantity in an array of its own, so that the loop over the channels of
    // a row stays free of branches where the file has no break code.
    std::vector<TBreakTest> tests;
    bool anyBreakCode = false;
    for (int c = 0; c < n; ++c) {
        const TRecChan* chan = aFile.GetRecChan(c);
        tests.emplace_back(chan);
        anyBreakCode = anyBreakCode || (chan && chan->HasBreakCode());
    }
    const size_t count = static_cast<size_t>(n);
    std::vector<double> mins(count, std::numeric_limits<double>::infinity());
    std::vector<double> maxs(count, -std::numeric_limits<double>::infinity());
    std::vector<double> sums(count, 0.0), below(count, 0.0), above(count, 0.0);
    // Valid samples per channel: the rows visited less the channel's breaks.
    std::vector<int> breaks(count, 0);
    int visited = 0;

    int position = 0;
    if (aProgress)
        aProgress(position);
    const double span = aHi - aLo;
    double* const mnData = mins.data();
    double* const mxData = maxs.data();
    double* const sumData = sums.data();
    double* const loData = below.data();
    double* const hiData = above.data();
    int* const breakData = breaks.data();
    const TBreakTest* test = tests.data();
    const double loLimit = aLoLimit, hiLimit = aHiLimit;
    aFile.IterateData(
        [&](int aRow, int aLen, TDateTime, const double* aYs) {
            // The arrays do not overlap one another, the row or the limits.
            double* __restrict mn = mnData;
            double* __restrict mx = mxData;
            double* __restrict sum = sumData;
            double* __restrict lo = loData;
            double* __restrict hi = hiData;
            const auto add = [&](int c, double v) {
                lo[c] += v < loLimit;
                hi[c] += v > hiLimit;
                mn[c] = std::min(mn[c], v);
                mx[c] = std::max(mx[c], v);
                sum[c] += v;
            };
            const int cols = std::min(aLen, n);
            if (anyBreakCode) {
                for (int c = 0; c < cols; ++c) {
                    if (test[c].IsBreak(aYs[c]))
                        ++breakData[c];
                    else
                        add(c, aYs[c]);
                }
            } else {
                for (int c = 0; c < cols; ++c)
                    add(c, aYs[c]);
            }
            for (int c = cols; c < n; ++c) // a short row has no value for the rest
                ++breakData[c];
            ++visited;
            if (aProgress) {
                // A range of one row is complete with that row.
                const int p = span > 0 ? static_cast<int>(std::nearbyint((aRow - aLo) / span * 100)) : 100;
                if (p != position) {
                    position = p;
                    aProgress(p);
                }
            }
        },
        aLo, aHi, step, true);

    // Each counted sample stands for the seconds of one step.
    const double secsPerSample = double(step) * aFile.RecInterval();
    for (size_t c = 0; c < count; ++c) {
        TChanStat& s = result.Data[c];
        const int num = visited - breaks[c];
        result.Nums[c] = num;
        if (num > 0) {
            s.Min = mins[c];
            s.Max = maxs[c];
            s.Avg = sums[c] / num;
        }
        s.LoTime = below[c] * secsPerSample;
        s.HiTime = above[c] * secsPerSample;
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
