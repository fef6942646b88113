// The accumulation report: the totals that a history file carries (its TSumData), as the rows of
// the report's list and as the text that its Copy puts on the clipboard.
#pragma once

#include "uRecTypes.h"

#include <string>
#include <vector>

// The entries that hold totals: SumNum, at most the 60 that the record has room for (a larger
// count comes from a damaged record).
int AccumCount(const TSumData& aData);

// The time of the totals, "yy-mm-dd hh:nn:ss".
std::string AccumTimeText(const TSumData& aData);

struct TAccumRow {
    std::string Index; // counted from 1
    std::string Flow;  // fixed-point with two decimals
    std::string Therm;
};
std::vector<TAccumRow> AccumRows(const TSumData& aData);

// One line "index<TAB>flow<TAB>therm" per entry, each ended by CR LF; no header line.
std::string AccumCopyText(const TSumData& aData);
