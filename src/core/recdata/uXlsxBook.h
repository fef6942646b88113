// An xlsx workbook (Office Open XML) written as a stream: rows go into the open worksheet as they
// come, each worksheet begins with the same bold heading row, kept in view (frozen), and a new
// worksheet is begun when one holds its rows. The workbook's other parts (styles, the list of
// worksheets, relations, content types) follow the worksheets when it is closed, so a workbook
// closed after any row is complete. The zip container is written by TZipWriter.
#pragma once

#include "uZipWriter.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

// Rows an xlsx worksheet holds below its heading row.
inline constexpr int cXlsxSheetRows = 1048575;

class TXlsxBook {
public:
    // Cell styles every workbook has.
    static constexpr int cPlainStyle = 0;
    static constexpr int cHeadStyle = 1; // bold
    static constexpr int cTimeStyle = 2; // "yyyy-mm-dd hh:mm:ss"

    // aSheetRows rows below the heading per worksheet: the format's limit unless a test wants to
    // see worksheets split without a million rows.
    explicit TXlsxBook(int aSheetRows = cXlsxSheetRows, TZipLimits aLimits = {});

    // Creates (or truncates) the file. False when it cannot be made (Reason tells why).
    bool Create(const std::string& aFileName);

    // The heading row of every worksheet (plain text, escaped here); set before the first row.
    void SetHeadings(std::vector<std::string> aHeadings);
    // The width of column aColumn (0 = A) in characters of the default font, for every worksheet.
    void SetColumnWidth(int aColumn, double aWidth);
    // The style of numbers shown with aDecimals decimals (kept within 0 … 15).
    int DecimalsStyle(int aDecimals);

    // A row's cells, from column A on.
    void BeginRow();
    void Integer(int64_t aValue, int aStyle = cPlainStyle);
    // A number given as its text (a decimal number, as std::to_chars writes it).
    void NumberText(std::string_view aText, int aStyle = cPlainStyle);
    // The shortest text that reads back as aValue.
    void Number(double aValue, int aStyle = cPlainStyle);
    void Text(std::string_view aText, int aStyle = cPlainStyle);
    void EndRow();

    // Ends the open worksheet (begins one with the heading alone when no row came: a workbook
    // needs one), writes the other parts and closes the file. False when anything failed.
    bool Close();

    bool Failed() const { return FZip.Failed(); }
    std::string Reason() const { return FZip.Reason(); }
    int Sheets() const { return FSheets; }

private:
    void NewSheet();
    void StartRow();
    void EndSheet();
    void CellHead(int aStyle, bool aText);
    void WriteParts();

    TZipWriter FZip;
    int FSheetRows;
    std::vector<std::string> FHeadings;
    std::map<int, double> FWidths;
    std::map<int, int> FStyleOfDecimals; // decimals → cell style
    std::vector<int> FStyleDecimals;     // cell style - 3 → decimals
    std::string FBuf;                    // the worksheet's XML not yet passed to the zip writer
    int FSheetRow = 0;                   // rows begun in the open worksheet, the heading included
    int FSheets = 0;
    bool FSheetOpen = false;
};
