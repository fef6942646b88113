// kro-cli export: the spreadsheet of the export dialog for a time range of a history file, thinned
// to every N-th row: the XML Spreadsheet 2003 workbook (".xls", the same bytes as the dialog writes
// for the same range and step), an xlsx workbook or CSV, chosen by the output's extension or by
// --format.
#include "cliCommands.h"
#include "cliFile.h"
#include "cliRange.h"
#include "uAppUtils.h"
#include "uRecFile.h"
#include "uSheetExport.h"

#include <climits>
#include <cstdio>

namespace {

constexpr TOptionDef Options[] = {
    {"--from", true},
    {"--to", true},
    {"--step", true},
    {"--format", true},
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

    TExportFormat format = ExportFormatOf(outName);
    if (const std::string* name = aArgs.Value("--format"); name && !ParseExportFormat(*name, format))
        throw ECliUsage("--format: xml, xlsx or csv");
    const TExportResult r = ExportRows(*file, outName, format, lo, hi, step);
    if (r.Status != esDone)
        throw ECliFileError(outName, TranslateText(r.MsgId()) + " " + r.Reason);
    std::printf("%s\n", TranslateText(r.MsgId()).c_str());
    return ceOK;
}

} // namespace

extern const TCliCommand ExportCommand{
    "export",
    "FILE OUT.xls|OUT.xlsx|OUT.csv [--format xml|xlsx|csv] [--from TIME] [--to TIME] [--step N]",
    N_("writes rows as a spreadsheet: XML Spreadsheet 2003, xlsx or CSV (by OUT's extension or --format); "
       "TIME "
       "is "
       "\"yyyy-mm-dd hh:nn:ss\""),
    Options,
    2,
    RunExport,
};
