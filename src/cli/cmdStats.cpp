// kro-cli stats: the statistics dialog's table for a time range of a history file: per channel the
// minimum, maximum and mean of its valid samples and, with --lo/--hi, the seconds below/above the
// limits; tab-separated with a header line.
#include "cliCommands.h"
#include "cliFile.h"
#include "cliOutput.h"
#include "cliRange.h"
#include "uAppUtils.h"
#include "uRecFile.h"
#include "uRecStatistics.h"

#include <climits>

namespace {

constexpr TOptionDef Options[] = {
    {"--from", true}, {"--to", true}, {"--step", true}, {"--lo", true}, {"--hi", true},
};

TCliExit RunStats(const TCliArgs& aArgs) {
    const std::string& fileName = aArgs.Positional()[0];
    const int step = static_cast<int>(aArgs.GetUInt("--step", 1, 1, INT_MAX));
    // Limits not given stay 0, as in the dialog; their columns are shown only when given.
    const double loLimit = GetFloatOption(aArgs, "--lo", 0);
    const double hiLimit = GetFloatOption(aArgs, "--hi", 0);
    const auto file = OpenRecFile(fileName, true);
    if (IsEmptyRecFile(*file))
        throw ECliFileError(fileName, TranslateText("Empty data file!"));
    int lo = 0, hi = 0;
    GetRowRange(aArgs, *file, lo, hi);

    const TStatResult r = CalcStatistics(*file, lo, hi, step, loLimit, hiLimit);
    TStatColumns shown;
    shown.Min = shown.Max = shown.Avg = true;
    shown.LoLimit = aArgs.Has("--lo");
    shown.HiLimit = aArgs.Has("--hi");
    TCliOutput out;
    out.Write(StatCopyText(*file, r, shown, "\n"));
    out.Finish();
    return ceOK;
}

} // namespace

extern const TCliCommand StatsCommand{
    "stats",
    "FILE [--from TIME] [--to TIME] [--step N] [--lo V] [--hi V]",
    N_("prints min, max, mean and the seconds below --lo / above --hi of every channel"),
    Options,
    1,
    RunStats,
};
