// The export's other spreadsheet formats, beside the XML workbook of ExportExcel2:
//  - xlsx (Office Open XML, written by TXlsxBook): numbers as numbers shown with the channel's
//    decimals, times as date-time cells, breaks as the text "-.--", one heading row frozen, a new
//    worksheet when one is full (1,048,575 rows below the heading);
//  - CSV: UTF-8 with a byte-order mark (so spreadsheet programs take it as UTF-8), comma-separated,
//    fields quoted where they hold a comma, a quote or a line break, ISO times
//    ("yyyy-mm-ddThh:mm:ss"), the channel's decimals, breaks as "-.--".
// Both hold what the XML workbook holds: the export's own row number ("Index"), the row's time and
// one column per channel headed "name(unit)", for the rows aLo … aHi, every aStep-th from aLo.
// A cancelled export leaves a complete file of the rows written so far: the CSV ends after its last
// whole line, the xlsx workbook is closed properly.
#pragma once

#include "uExcelExport.h"
#include "uXlsxBook.h"

#include <cstdio>
#include <string>

class TRecFile;

enum TExportFormat : int { efXml, efXlsx, efCsv };

// The format a file name asks for by its extension (".xlsx", ".csv", any case); the XML workbook
// otherwise.
TExportFormat ExportFormatOf(const std::string& aFileName);
// The format a save dialog's answer asks for: the one its extension names when it is ".xls",
// ".xlsx" or ".csv" (any case), else aChosen, the format of the filter the user left selected.
TExportFormat ExportFormatFor(const std::string& aFileName, TExportFormat aChosen);
// The format named "xml", "xlsx" or "csv"; false for another name.
bool ParseExportFormat(const std::string& aName, TExportFormat& aFormat);
// aName with the extension of aFormat (".xls", ".xlsx", ".csv"; another extension is replaced).
std::string ExportFileName(const std::string& aName, TExportFormat aFormat);

// Writes the rows into aFileName in aFormat (efXml: ExportExcel2), replacing the file when it
// exists. The same contract as ExportExcel2: progress and cancel, the result and its message.
TExportResult ExportRows(const TRecFile& aFile, const std::string& aFileName, TExportFormat aFormat, int aLo,
                         int aHi, int aStep, const TExportProgress& aProgress = {});

// ExportRows as xlsx with aSheetRows rows below the heading of each worksheet: cXlsxSheetRows, the
// format's limit, or fewer to see worksheets split without a million rows.
TExportResult ExportXlsx(const TRecFile& aFile, const std::string& aFileName, int aLo, int aHi, int aStep,
                         const TExportProgress& aProgress = {}, int aSheetRows = cXlsxSheetRows);

// The CSV of the rows to aOut (kro-cli dump --csv), with the byte-order mark when aBom. False when
// writing failed (errno tells why).
bool WriteCsv(const TRecFile& aFile, std::FILE* aOut, int aLo, int aHi, int aStep, bool aBom = true,
              const TExportProgress& aProgress = {});

// aText as one CSV field: quoted (quotes doubled) when it holds a comma, a quote or a line break.
std::string CsvField(const std::string& aText);
