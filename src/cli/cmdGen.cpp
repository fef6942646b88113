// kro-cli gen: writes the sample recording of NewTestData, by default exactly the station's
// developer file (one day at one row per second, four channels); the options scale it.
#include "cliCommands.h"
#include "cliFile.h"
#include "uRecFile.h"

#include <climits>

namespace {

constexpr TOptionSpec Options[] = {
    {"--rows", true},
    {"--channels", true},
    {"--interval", true},
    {"--version", true},
};

TCliExit RunGen(const TCliArgs& aArgs) {
    const TTestDataOptions defaults;
    TTestDataOptions opt;
    opt.Rows = static_cast<int>(aArgs.GetUInt("--rows", defaults.Rows, 1, INT_MAX));
    // A row visitor receives at most 256 values.
    opt.Channels = static_cast<int>(aArgs.GetUInt("--channels", defaults.Channels, 1, 256));
    opt.Interval = static_cast<int>(aArgs.GetUInt("--interval", defaults.Interval, 1, 65535));
    opt.Version = static_cast<uint16_t>(aArgs.GetUInt("--version", defaults.Version, 0, 1));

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
    "FILE [--rows N] [--channels N] [--interval S] [--version 0|1]",
    "writes a sample history file (overwrites FILE): sine curves, one row per interval up to now",
    Options,
    1,
    RunGen,
};
