// kro-cli dump: the rows of a history file as tab-separated text, one line per row: the row number,
// its time "yyyy-mm-dd hh:nn:ss", then each channel's cell exactly as the grid view shows it
// (the channel's decimals, "-.--" for a break). With --csv: the CSV of the export (without its
// byte-order mark), whose index counts the rows printed from 1.
#include "cliCommands.h"
#include "cliFile.h"
#include "cliFormat.h"
#include "cliOutput.h"
#include "uAppUtils.h"
#include "uRecFile.h"
#include "uSheetExport.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

namespace {

constexpr TOptionDef Options[] = {
    {"--from", true},
    {"--to", true},
    {"--step", true},
    {"--csv", false},
};

TCliExit RunDump(const TCliArgs& aArgs) {
    const uint64_t from = aArgs.GetUInt("--from", 0, 0, INT_MAX);
    const uint64_t to = aArgs.GetUInt("--to", INT_MAX, 0, INT_MAX);
    const uint64_t step = aArgs.GetUInt("--step", 1, 1, INT_MAX);
    if (from > to)
        throw ECliUsage("--from " + std::to_string(from) + " lies after --to " + std::to_string(to));

    const std::string& fileName = aArgs.Positional()[0];
    const auto file = OpenRecFile(fileName, true);
    if (IsEmptyRecFile(*file))
        throw ECliFileError(fileName, TranslateText("Empty data file!"));
    const int rows = file->RowCount();
    if (rows == 0)
        return ceOK; // a recording that has not got its first row yet
    if (from >= static_cast<uint64_t>(rows))
        throw ECliFileError(fileName, "row " + std::to_string(from) + " is past the last row " +
                                          std::to_string(rows - 1));
    const int last = static_cast<int>(std::min<uint64_t>(to, rows - 1));

    if (aArgs.Has("--csv")) {
        if (!WriteCsv(*file, stdout, static_cast<int>(from), last, static_cast<int>(step), false))
            throw ECliFileError("-", std::strerror(errno));
        return ceOK;
    }

    bool validTimes = true;
    try {
        file->GetStartTime();
    } catch (const EConvertError&) {
        validTimes = false; // the rows are still worth reading
    }

    const int cols = file->ColCount();
    TCliOutput out;
    std::string& buf = out.Buffer();
    for (int64_t r = static_cast<int64_t>(from); r <= last; r += static_cast<int64_t>(step)) {
        const int row = static_cast<int>(r);
        buf += std::to_string(row);
        buf += '\t';
        buf += validTimes ? DateTimeToText(file->RowToTime(row)) : cInvalidTimeText;
        for (int c = 0; c < cols; ++c) {
            buf += '\t';
            buf += file->GetCellz(row, c);
        }
        buf += '\n';
        out.Flush();
    }
    out.Finish();
    return ceOK;
}

} // namespace

extern const TCliCommand DumpCommand{
    "dump",
    "FILE [--from ROW] [--to ROW] [--step N] [--csv]",
    N_("prints rows as tab-separated text: row, time, each channel's value as the grid shows it (--csv: as "
       "CSV)"),
    Options,
    1,
    RunDump,
};
