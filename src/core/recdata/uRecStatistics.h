// Statistics of a history file over a time range: for every channel the minimum, maximum and mean
// of its valid samples and the time spent below a lower and above an upper limit; and the table of
// the statistics dialog (its columns, its cells and the text that Copy puts on the clipboard).
//
// The dialog gathers the range, the row step and the limits, calls CalcStatistics and shows the
// table; kro-cli prints the same table.
#pragma once

#include <functional>
#include <string>
#include <vector>

class TRecFile;

// The result of one channel: the least, greatest and mean value and the seconds the samples below
// and above the limits stand for.
struct TChanStat {
    double Min = 0;
    double Max = 0;
    double Avg = 0;
    double LoTime = 0;
    double HiTime = 0;
};

struct TStatResult {
    std::vector<TChanStat> Data; // one per channel
    std::vector<int> Nums;       // valid samples counted per channel
};

// Progress of the computation, 0 … 100; called each time the position changes.
using TStatProgress = std::function<void(int aPosition)>;

// Walks rows aLo … aHi with the step aStep (every aStep-th row from aLo) in engineering units,
// counting on the rows' codes: every figure is exact, the mean taken from the exact sum of the codes.
// Breaks are skipped. A sample below aLoLimit or above aHiLimit counts in LoTime or HiTime, a
// sample equal to a limit in neither; each counted sample stands for aStep × RecInterval seconds.
TStatResult CalcStatistics(const TRecFile& aFile, int aLo, int aHi, int aStep, double aLoLimit,
                           double aHiLimit, const TStatProgress& aProgress = {});

// The columns the list shows besides "Index" and "Channel".
struct TStatColumns {
    bool Min = false;
    bool Max = false;
    bool Avg = false;
    bool LoLimit = false;
    bool HiLimit = false;
};

struct TStatColumn {
    const char* Caption; // untranslated
    int Width;           // pixels
};

// "Index" (50), "Channel" (100), then in this order those that are ticked: "Min Value" (90),
// "Max Value" (90), "Avg Value" (90), "Lo Limit(s)" (120), "Hi Limit(s)" (120).
std::vector<TStatColumn> StatColumns(const TStatColumns& aShown);

// The cells of each list row: the channel's number counted from 1, its name, then per shown column
// the value with the channel's decimals ("-.--" without a valid sample) or the seconds ("%.0f").
std::vector<std::vector<std::string>> StatRows(const TRecFile& aFile, const TStatResult& aResult,
                                               const TStatColumns& aShown);

// The clipboard text of the list: a line of the translated captions of every shown column, then
// one line per list row, cells separated by tabs, each line ended by aLineEnd.
std::string StatCopyText(const TRecFile& aFile, const TStatResult& aResult, const TStatColumns& aShown,
                         const char* aLineEnd = "\r\n");
