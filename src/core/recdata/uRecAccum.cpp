/*
 * Turns the totals record of a history file into report rows and clipboard text. AccumCount bounds
 * the entries, AccumRows formats each one, and AccumCopyText joins the rows.
 */
#include "uRecAccum.h"

#include <algorithm>

int AccumCount(const TSumData& aData) {
    // Capping at cMaxAccums keeps the loops from reading Accums past its end when a damaged record
    // has a larger SumNum.
    return std::min<int>(aData.SumNum, cMaxAccums);
}

std::string AccumTimeText(const TSumData& aData) {
    return MarkToStr(aData.SumTime);
}

std::vector<TAccumRow> AccumRows(const TSumData& aData) {
    std::vector<TAccumRow> rows;
    const int count = AccumCount(aData);
    rows.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        rows.push_back({std::to_string(i + 1), FormatDecimals(2, aData.Accums[i].Flow),
                        FormatDecimals(2, aData.Accums[i].Therm)});
    return rows;
}

std::string AccumCopyText(const TSumData& aData) {
    std::string text;
    for (const TAccumRow& row : AccumRows(aData))
        text += row.Index + "\t" + row.Flow + "\t" + row.Therm + "\r\n";
    return text;
}
