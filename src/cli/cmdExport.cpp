// kro-cli export: the spreadsheet workbook of the export dialog (XML Spreadsheet 2003, ".xls")
// for a time range of a history file, thinned to every N-th row. The same range and step give the
// same bytes as the dialog writes.
#include "cliCommands.h"
#include "cliFile.h"
#include "cliRange.h"
#include "uAppUtils.h"
#include "uExcelExport.h"
#include "uRecFile.h"

#include <climits>
#include <cstdio>

namespace {

constexpr TOptionSpec Options[] = {
    {"--from", true},
    {"--to", true},
    {"--step", true},
};

TCliExit RunExport(const TCliArgs& aArgs) {
    const std::string& fileName = aArgs.Positional()[0];
    const std::string& outName = aArgs.Positional()[1];
    const int step = static_cast<int>(aArgs.GetUInt("--step", 1, 1, INT_MAX));
    const auto file = OpenRecFile(fileName, true);
    if (IsEmptyRecFile(*file))
        throw ECliFileError(fileName, TranslateText("Empty data file!"));
    int lo = 0, hi = 0;
    GetRowRange(aArgs, *file, lo, hi);

    const TExportResult r = ExportExcel2(*file, outName, lo, hi, step);
    if (r.Status != esDone)
        throw ECliFileError(outName, TranslateText(r.MsgId()) + " " + r.Reason);
    std::printf("%s\n", TranslateText(r.MsgId()).c_str());
    return ceOK;
}

} // namespace

extern const TCliCommand ExportCommand{
    "export",
    "FILE OUT.xls [--from TIME] [--to TIME] [--step N]",
    "writes rows as a spreadsheet workbook (XML Spreadsheet 2003); TIME is \"yyyy-mm-dd hh:nn:ss\"",
    Options,
    2,
    RunExport,
};
