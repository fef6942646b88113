// ExportExcel2: writes rows of a history file into a spreadsheet workbook in the XML Spreadsheet
// 2003 format (a UTF-8 text file saved as ".xls" that spreadsheet programs open directly).
//
// The file is written line by line as it is produced; nothing of the export is held in memory
// beyond a write buffer, and the rows are read through the record file's row iteration. A
// worksheet holds at most 65535 rows below its heading row. Names, units and cell texts are
// escaped, so the workbook is well-formed whatever a recorder calls its channels.
//
// The export dialog asks for the file name, calls ExportExcel2 with a progress callback (which
// also lets the user cancel) and shows the message of the result; kro-cli export writes the same
// bytes.
#pragma once

#include <functional>
#include <string>
#include <string_view>

class TRecFile;

enum TExportStatus : int {
    esDone,      // the workbook is complete
    esCancelled, // stopped on request: a complete file of the rows written so far
    esFailed,    // the file could not be replaced, created or written
};

inline constexpr const char* cMsgDataExported = "Data exported";
inline constexpr const char* cMsgExportFailed = "Export failed!";

// Rows a worksheet holds below its heading row.
inline constexpr int cExcelSheetRows = 65535;

struct TExportResult {
    TExportStatus Status = esDone;
    int Rows = 0;       // data rows written
    int Sheets = 0;     // worksheets begun
    std::string Reason; // why it failed, in the system's words

    // The untranslated message to show: "Data exported", "Export failed!", or empty (cancelled).
    std::string MsgId() const;
};

// Called before each row whose number is a multiple of 100 with the progress 0 … 100, so the
// user interface can run and show it; answers false to stop the export after that row.
using TExportProgress = std::function<bool(int aPosition)>;

// The name the workbook is saved under: aName with the extension ".xls" (another extension is
// replaced).
std::string ExcelFileName(const std::string& aName);

// The number of worksheets for rows aLo … aHi with step aStep: every row written (aLo and every
// aStep-th row after it) gets its place, at most cExcelSheetRows per worksheet.
int ExcelSheetCount(int aLo, int aHi, int aStep);

// Makes way for an export into aFileName from the history file aSource: removes an existing
// regular file (or link) of that name. Empty when done, else why not: the output is the history
// file itself, or something other than a regular file (a device node, a folder, a pipe), which an
// export never replaces, or it cannot be removed.
std::string PrepareExportTarget(const std::string& aFileName, const std::string& aSource);

// The start every spreadsheet export shares: the target made way for (PrepareExportTarget), and a
// failure booked with its cause in the result and in the log (under aLogId).
class TExportStart {
public:
    TExportStart(const TRecFile& aFile, const std::string& aFileName, int aLogId);
    // False when the target cannot be replaced; Result says why.
    bool Ready() const { return Result.Status != esFailed; }
    // Result, failed for aReason.
    const TExportResult& Fail(const std::string& aReason);

    TExportResult Result;

private:
    std::string FFileName;
    int FLogId;
};

// Writes rows aLo … aHi of aFile, every aStep-th row from aLo, into the workbook aFileName, which
// is replaced when it is a regular file (PrepareExportTarget). Logs the milliseconds taken when the workbook
// is complete.
TExportResult ExportExcel2(const TRecFile& aFile, const std::string& aFileName, int aLo, int aHi, int aStep,
                           const TExportProgress& aProgress = {});

// aText for the text of an XML element or attribute: & < > " ' as entities, and the control
// characters that XML 1.0 does not allow as "?".
std::string XmlText(std::string_view aText);
