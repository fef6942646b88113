// kro-cli gen: writes the sample recording of NewTestData, by default exactly the station's
// developer file (one day at one row per second, four channels, ending now); the options scale it.
// The output depends on the options alone, once --start fixes the time: files made with one seed,
// channel count and interval hold equal channel records, as files of one recorder do, and merge.
#include "cliCommands.h"
#include "cliFile.h"
#include "cliRange.h"
#include "uRecFile.h"

#include <climits>
#include <cstdint>

namespace {

constexpr TOptionDef Options[] = {
    {"--rows", true},    {"--channels", true}, {"--interval", true},
    {"--version", true}, {"--seed", true},     {"--start", true},
};

TCliExit RunGen(const TCliArgs& aArgs) {
    const TTestDataOptions defaults;
    TTestDataOptions opt;
    opt.Rows = static_cast<int>(aArgs.GetUInt("--rows", defaults.Rows, 1, INT_MAX));
    // A row visitor receives at most 256 values.
    opt.Channels = static_cast<int>(aArgs.GetUInt("--channels", defaults.Channels, 1, 256));
    opt.Interval = static_cast<int>(aArgs.GetUInt("--interval", defaults.Interval, 1, 65535));
    opt.Version = static_cast<uint16_t>(aArgs.GetUInt("--version", defaults.Version, 0, 1));
    opt.Seed = static_cast<uint32_t>(aArgs.GetUInt("--seed", defaults.Seed, 0, UINT32_MAX));
    if (aArgs.Has("--start")) {
        // A history file's time stamps hold the years 2000 … 2099.
        const TDateTime start = GetTimeOption(aArgs, "--start", {});
        const TDateTime end = start.AddSeconds(int64_t(opt.Rows - 1) * opt.Interval);
        if (start.Decode().Year < 2000 || end.Decode().Year > 2099)
            throw ECliUsage(CliText("option --start: the rows must lie in the years 2000 to 2099"));
        opt.Start = start;
    }

    const std::string& fileName = aArgs.Positional()[0];
    try {
        TRecFile file(fileName);
        file.NewTestData(opt);
    } catch (const std::exception& e) {
        throw FileError(fileName, e);
    }
    return ceOK;
}

} // namespace

extern const TCliCommand GenCommand{
    "gen",
    "FILE [--rows N] [--channels N] [--interval S] [--version 0|1] [--seed N] [--start TIME]",
    N_("writes a sample history file (overwrites FILE): sine curves, one row per interval up to now or from "
       "--start"),
    Options,
    1,
    RunGen,
};
