/*
 * Find, replace and go-to checks on a history file's rows. TRecFind keeps its cursor in Row
 * between calls: Start sets it, CanNext tells whether rows remain, and FindNext walks from it in
 * the search direction, so a later call continues where the last one stopped. ReplaceValues clamps
 * one channel cell by cell through WriteCell, and ReplaceResultText formats the count it answers.
 */
#include "uRecFind.h"

#include "uAppUtils.h"
#include "uRecBreakTest.h"
#include "uRecFile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

bool TRecFind::CanNext(const TRecFile& aFile) const {
    return Row >= 0 && Row < aFile.RowCount();
}

void TRecFind::Start(const TRecFile& aFile, TFindStart aStart, int aCurrentRow) {
    switch (aStart) {
    case fsStartTime:
        Row = 0;
        break;
    case fsEndTime:
        Row = aFile.RowCount() - 1;
        break;
    case fsCurrent:
        Row = aCurrentRow;
        break;
    }
}

int TRecFind::FindNext(const TRecFile& aFile) {
    const int rows = aFile.RowCount();
    const int cols = aFile.ColCount();
    // A channel that the file does not have matches nowhere.
    const int first = Chan < 0 ? 0 : Chan;
    const int last = Chan < 0 ? cols - 1 : std::min(Chan, cols - 1);
    std::vector<TBreakTest> tests;
    for (int c = 0; c < cols; ++c)
        tests.emplace_back(aFile.GetRecChan(c));

    TDataRow values;
    while (Row >= 0 && Row < rows) {
        const int row = Row;
        // Row moves before the row is examined, so a match returns with Row already past it and
        // Find Next does not find the same row again.
        Row += Down ? 1 : -1;
        aFile.GetRow(row, values);
        const int width = std::min(last, static_cast<int>(values.size()) - 1);
        for (int c = first; c <= width; ++c) {
            const double v = values[static_cast<size_t>(c)];
            // The break test comes first, so a break never matches even when it lies within Tol;
            // with Tol 0 only an exact value matches.
            if (!tests[static_cast<size_t>(c)].IsBreak(v) && std::fabs(v - ToFind) <= Tol)
                return row;
        }
    }
    return -1;
}

int ReplaceValues(TRecFile& aFile, int aChan, bool aLow, double aValue, int aLoRow, int aHiRow) {
    if (aChan < 0 || aChan >= aFile.ColCount())
        return 0;
    const TBreakTest test(aFile.GetRecChan(aChan));
    const int lo = std::max(aLoRow, 0);
    // The range is clipped to the rows present: rows -5 … 1000 of a 100-row file become 0 … 99; a
    // range that misses the rows answers 0.
    const int hi = std::min(aHiRow, aFile.RowCount() - 1);
    int count = 0;
    for (int r = lo; r <= hi; ++r) {
        const double v = aFile.GetCell(r, aChan);
        // A break is a sample the recorder did not take: there is no value to clamp.
        if (test.IsBreak(v))
            continue;
        // Written also when the two cannot be compared (a NaN on either side).
        const bool replace = aLow ? !(v >= aValue) : !(v <= aValue);
        if (!replace)
            continue;
        aFile.WriteCell(r, aChan, aValue);
        ++count;
    }
    return count;
}

std::string ReplaceResultText(int aCount) {
    const std::string format = TranslateText(cMsgReplaced);
    char buf[512];
    const int n = std::snprintf(buf, sizeof buf, format.c_str(), aCount);
    // snprintf answers the length it would have written, so a longer text is cut to 511
    // characters; on an encoding error the format itself is shown.
    return n < 0 ? format : std::string(buf, static_cast<size_t>(std::min<int>(n, sizeof buf - 1)));
}

std::string CheckGotoTime(const TRecFile& aFile, TDateTime aTime) {
    if (aTime < aFile.GetStartTime())
        return "Out of start time!";
    if (aTime > aFile.GetEndTime())
        return "Out of end time!";
    return {};
}
