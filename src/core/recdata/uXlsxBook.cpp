/*
 * Streams an xlsx workbook through TZipWriter. Create opens the file. Rows go between BeginRow and
 * EndRow as XML into FBuf, which is handed to the open zip entry whenever it reaches cSheetChunk
 * bytes. BeginRow opens the first worksheet and a new one whenever the open worksheet holds
 * FSheetRows rows, and NewSheet writes the widths and the heading row, so SetHeadings and
 * SetColumnWidth must come before the first row. DecimalsStyle records the decimals it hands out
 * in FStyleDecimals, and Close turns them into styles.xml after the last worksheet, together with
 * the workbook's other parts.
 */
#include "uXlsxBook.h"

#include "uExcelExport.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <ctime>

namespace {

// The worksheet XML is handed to the zip writer in pieces of about this size.
constexpr size_t cSheetChunk = 256 * 1024;

// Custom number formats are numbered from here on (lower ids are the built-in ones).
constexpr int cFirstCustomFormat = 164;
// Cell styles 0, 1 and 2 are cPlainStyle, cHeadStyle and cTimeStyle, so the styles from
// DecimalsStyle start at 3; their number formats are 165 on, because 164 is the time format.
constexpr int cFirstDecimalsStyle = 3;

constexpr const char* cXmlHead = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
constexpr const char* cMainNs = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr const char* cRelNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr const char* cPackageRelNs = "http://schemas.openxmlformats.org/package/2006/relationships";

// An int64_t needs at most 20 characters with its sign, so 24 bytes always hold it, and it is
// appended without a temporary string.
void AppendInt(std::string& aOut, int64_t aValue) {
    char buf[24];
    aOut.append(buf, std::to_chars(buf, buf + sizeof buf, aValue).ptr);
}

std::string Relationship(const std::string& aId, const std::string& aType, const std::string& aTarget) {
    return "<Relationship Id=\"" + aId + "\" Type=\"" + aType + "\" Target=\"" + aTarget + "\"/>";
}

// "2026-05-04T12:00:00Z"
std::string UtcNow() {
    // The UTC creation time for docProps/core.xml, taken through the POSIX gmtime_r.
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    gmtime_r(&now, &t);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &t);
    return buf;
}

} // namespace

// Values below 1 are taken as 1.
TXlsxBook::TXlsxBook(int aSheetRows, TZipLimits aLimits)
    : FZip(aLimits), FSheetRows(std::max(aSheetRows, 1)) {}

bool TXlsxBook::Create(const std::string& aFileName) {
    // EndRow hands the buffer on once it reaches cSheetChunk, so it grows past that by at most one
    // row; the extra room keeps that last row from reallocating it in most cases.
    FBuf.reserve(cSheetChunk + 64 * 1024);
    return FZip.Create(aFileName);
}

void TXlsxBook::SetHeadings(std::vector<std::string> aHeadings) {
    FHeadings = std::move(aHeadings);
}

// The map keeps one width per column, so a later call for the same column replaces the earlier
// one; 0 or less is stored as 0. Example: 10 characters gives floor((70 + 5) / 7 × 256) / 256 =
// 2742 / 256 = 10.7109375.
void TXlsxBook::SetColumnWidth(int aColumn, double aWidth) {
    // The stored width counts the cell's margins as well: 5 pixels at 7 pixels per character,
    // in 1/256 of a character, as spreadsheet programs store a width typed by the user.
    FWidths[aColumn] = aWidth <= 0 ? 0 : std::floor((aWidth * 7 + 5) / 7 * 256) / 256;
}

// Styles are numbered in the order their decimals are first asked for: 2 → 3, then 0 → 4, then 2
// again → 3. Must come before Close, which writes the styles.
int TXlsxBook::DecimalsStyle(int aDecimals) {
    aDecimals = std::clamp(aDecimals, 0, 15);
    const auto it = FStyleOfDecimals.find(aDecimals);
    if (it != FStyleOfDecimals.end())
        return it->second;
    const int style = cFirstDecimalsStyle + static_cast<int>(FStyleDecimals.size());
    FStyleDecimals.push_back(aDecimals);
    FStyleOfDecimals[aDecimals] = style;
    return style;
}

// Ends the previous worksheet first, so its zip entry is closed before the next one begins.
// Worksheets are numbered from 1, as WriteParts names them.
void TXlsxBook::NewSheet() {
    EndSheet();
    ++FSheets;
    FZip.BeginEntry("xl/worksheets/sheet" + std::to_string(FSheets) + ".xml");
    FSheetOpen = true;
    FSheetRow = 0;
    FBuf = cXmlHead;
    FBuf += "<worksheet xmlns=\"";
    FBuf += cMainNs;
    FBuf += "\" xmlns:r=\"";
    FBuf += cRelNs;
    FBuf += "\"><sheetViews><sheetView ";
    // Only the first worksheet is marked selected, so the workbook opens on it.
    if (FSheets == 1)
        FBuf += "tabSelected=\"1\" ";
    // The frozen split below row 1 keeps the heading in view, and the cursor starts on the first
    // data cell.
    FBuf += "workbookViewId=\"0\"><pane ySplit=\"1\" topLeftCell=\"A2\" activePane=\"bottomLeft\" "
            "state=\"frozen\"/>"
            "<selection pane=\"bottomLeft\" activeCell=\"A2\" sqref=\"A2\"/></sheetView></sheetViews>"
            "<sheetFormatPr defaultRowHeight=\"15\"/>";
    // Written only when a width was set. The map yields columns in ascending order, each one
    // turned from 0-based to the 1-based numbers of the col element.
    if (!FWidths.empty()) {
        FBuf += "<cols>";
        for (const auto& [column, width] : FWidths) {
            char buf[64];
            const auto end = std::to_chars(buf, buf + sizeof buf, width).ptr;
            FBuf += "<col min=\"" + std::to_string(column + 1) + "\" max=\"" + std::to_string(column + 1) +
                    "\" width=\"" + std::string(buf, end) + "\" customWidth=\"1\"/>";
        }
        FBuf += "</cols>";
    }
    FBuf += "<sheetData>";
    // StartRow and not BeginRow, which would test the row count again. The heading is row 1 and
    // counts in FSheetRow. With no headings, row 1 is still written, empty.
    StartRow();
    for (const std::string& heading : FHeadings)
        Text(heading, cHeadStyle);
    EndRow();
}

// Does nothing when no worksheet is open, so NewSheet and Close call it in any state.
void TXlsxBook::EndSheet() {
    if (!FSheetOpen)
        return;
    FBuf += "</sheetData></worksheet>\n";
    FZip.Write(FBuf);
    FBuf.clear();
    FZip.EndEntry();
    FSheetOpen = false;
}

// FSheetRow counts the heading. With the default 1,048,575, data rows are 2 … 1,048,576; after
// that FSheetRow is 1,048,576 > 1,048,575, and the next row opens a new worksheet.
void TXlsxBook::BeginRow() {
    if (!FSheetOpen || FSheetRow > FSheetRows)
        NewSheet();
    StartRow();
}

// The row's r attribute is the count after the increment, so the heading gets r="1".
void TXlsxBook::StartRow() {
    ++FSheetRow;
    FBuf += "<row r=\"";
    AppendInt(FBuf, FSheetRow);
    FBuf += "\">";
}

void TXlsxBook::CellHead(int aStyle, bool aText) {
    // Cells follow each other without gaps, so they go without their reference ("B7"): a reader
    // counts them along the row. References in every cell made the workbook twice the size and its
    // deflate a third slower.
    FBuf += "<c";
    // The s attribute is left out for the plain style, which is style 0. Text goes inline
    // (t="inlineStr"), so the workbook has no shared-string part.
    if (aStyle != cPlainStyle) {
        FBuf += " s=\"";
        AppendInt(FBuf, aStyle);
        FBuf += '"';
    }
    FBuf += aText ? " t=\"inlineStr\">" : ">";
}

void TXlsxBook::Integer(int64_t aValue, int aStyle) {
    CellHead(aStyle, false);
    FBuf += "<v>";
    AppendInt(FBuf, aValue);
    FBuf += "</v></c>";
}

// The text goes into the value as it stands, unescaped and unchecked.
void TXlsxBook::NumberText(std::string_view aText, int aStyle) {
    CellHead(aStyle, false);
    FBuf += "<v>";
    FBuf += aText;
    FBuf += "</v></c>";
}

// std::to_chars writes infinities and NaN as letters, which are no number value, so those cells
// become text. Were the conversion to fail, the cell would be empty text.
void TXlsxBook::Number(double aValue, int aStyle) {
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, aValue);
    if (!std::isfinite(aValue) || r.ec != std::errc())
        Text(std::string_view(buf, r.ec == std::errc() ? static_cast<size_t>(r.ptr - buf) : 0), aStyle);
    else
        NumberText(std::string_view(buf, static_cast<size_t>(r.ptr - buf)), aStyle);
}

// Text with a space at either end is marked xml:space="preserve" so readers keep those spaces; the
// characters pass through XmlText.
void TXlsxBook::Text(std::string_view aText, int aStyle) {
    CellHead(aStyle, true);
    const bool spaced = !aText.empty() && (std::isspace(static_cast<unsigned char>(aText.front())) ||
                                           std::isspace(static_cast<unsigned char>(aText.back())));
    FBuf += spaced ? "<is><t xml:space=\"preserve\">" : "<is><t>";
    FBuf += XmlText(aText);
    FBuf += "</t></is></c>";
}

// The buffer is handed on only here, between rows, so every Write takes whole rows, in pieces of
// about cSheetChunk bytes; the rest waits for EndSheet.
void TXlsxBook::EndRow() {
    FBuf += "</row>";
    if (FBuf.size() >= cSheetChunk) {
        FZip.Write(FBuf);
        FBuf.clear();
    }
}

// The worksheet must be ended before WriteParts, which lists FSheets worksheets. The result is
// that of the zip writer's Close.
bool TXlsxBook::Close() {
    if (FSheets == 0)
        NewSheet();
    EndSheet();
    WriteParts();
    return FZip.Close();
}

// Worksheet n is named "Sheetn", with sheetId n and relation rIdn; the styles relation takes
// rId(FSheets + 1) so the ids don't clash. With 2 worksheets: rId1, rId2, then rId3 for styles.
void TXlsxBook::WriteParts() {
    const std::string sheetType = std::string(cRelNs) + "/worksheet";
    std::string sheets, sheetRels, sheetTypes;
    for (int s = 1; s <= FSheets; ++s) {
        const std::string n = std::to_string(s);
        sheets += "<sheet name=\"Sheet" + n + "\" sheetId=\"" + n + "\" r:id=\"rId" + n + "\"/>";
        sheetRels += Relationship("rId" + n, sheetType, "worksheets/sheet" + n + ".xml");
        sheetTypes += "<Override PartName=\"/xl/worksheets/sheet" + n +
                      ".xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml."
                      "worksheet+xml\"/>";
    }

    // One content-type Override per worksheet, from the loop above.
    FZip.AddEntry(
        "[Content_Types].xml",
        std::string(cXmlHead) +
            "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
            "<Default Extension=\"rels\" "
            "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
            "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
            "<Override PartName=\"/xl/workbook.xml\" "
            "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>" +
            sheetTypes +
            "<Override PartName=\"/xl/styles.xml\" "
            "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
            "<Override PartName=\"/docProps/core.xml\" "
            "ContentType=\"application/vnd.openxmlformats-package.core-properties+xml\"/>"
            "<Override PartName=\"/docProps/app.xml\" "
            "ContentType=\"application/vnd.openxmlformats-officedocument.extended-properties+xml\"/>"
            "</Types>\n");
    FZip.AddEntry("_rels/.rels",
                  std::string(cXmlHead) + "<Relationships xmlns=\"" + cPackageRelNs + "\">" +
                      Relationship("rId1", std::string(cRelNs) + "/officeDocument", "xl/workbook.xml") +
                      Relationship("rId2",
                                   "http://schemas.openxmlformats.org/package/2006/relationships/metadata/"
                                   "core-properties",
                                   "docProps/core.xml") +
                      Relationship("rId3", std::string(cRelNs) + "/extended-properties", "docProps/app.xml") +
                      "</Relationships>\n");
    FZip.AddEntry("docProps/app.xml",
                  std::string(cXmlHead) +
                      "<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                      "extended-properties\"><DocSecurity>0</DocSecurity></Properties>\n");
    FZip.AddEntry(
        "docProps/core.xml",
        std::string(cXmlHead) +
            "<cp:coreProperties "
            "xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
            "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:dcterms=\"http://purl.org/dc/terms/\" "
            "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"
            "<dcterms:created xsi:type=\"dcterms:W3CDTF\">" +
            UtcNow() + "</dcterms:created></cp:coreProperties>\n");
    FZip.AddEntry("xl/workbook.xml", std::string(cXmlHead) + "<workbook xmlns=\"" + cMainNs +
                                         "\" xmlns:r=\"" + cRelNs +
                                         "\"><bookViews><workbookView/></bookViews><sheets>" + sheets +
                                         "</sheets></workbook>\n");
    FZip.AddEntry(
        "xl/_rels/workbook.xml.rels",
        std::string(cXmlHead) + "<Relationships xmlns=\"" + cPackageRelNs + "\">" + sheetRels +
            Relationship("rId" + std::to_string(FSheets + 1), std::string(cRelNs) + "/styles", "styles.xml") +
            "</Relationships>\n");

    // Styles: the plain cell, the bold heading, the time, one per number of decimals.
    std::string formats = "<numFmt numFmtId=\"" + std::to_string(cFirstCustomFormat) +
                          "\" formatCode=\"yyyy-mm-dd hh:mm:ss\"/>";
    // The order fixes the style numbers: 0 plain, 1 bold (font 1), 2 the time format. Then one per
    // entry of FStyleDecimals, so style 3 + i uses format 165 + i, as DecimalsStyle numbered them.
    std::string xfs =
        "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>"
        "<xf numFmtId=\"0\" fontId=\"1\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyFont=\"1\"/>"
        "<xf numFmtId=\"" +
        std::to_string(cFirstCustomFormat) +
        "\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/>";
    for (size_t i = 0; i < FStyleDecimals.size(); ++i) {
        const int decimals = FStyleDecimals[i];
        const std::string id = std::to_string(cFirstCustomFormat + 1 + static_cast<int>(i));
        // For example, 3 decimals → "0.000" and 0 → "0".
        const std::string code = decimals > 0 ? "0." + std::string(static_cast<size_t>(decimals), '0') : "0";
        formats += "<numFmt numFmtId=\"" + id + "\" formatCode=\"" + code + "\"/>";
        xfs += "<xf numFmtId=\"" + id +
               "\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/>";
    }
    const std::string font = "<sz val=\"11\"/><name val=\"Calibri\"/><family val=\"2\"/>";
    // The counts follow the lists: 1 + the decimals styles number formats, and 3 + the decimals
    // styles cell styles.
    FZip.AddEntry(
        "xl/styles.xml",
        std::string(cXmlHead) + "<styleSheet xmlns=\"" + cMainNs + "\"><numFmts count=\"" +
            std::to_string(1 + FStyleDecimals.size()) + "\">" + formats +
            "</numFmts><fonts count=\"2\"><font>" + font + "</font><font><b/>" + font +
            "</font></fonts><fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill>"
            "<fill><patternFill patternType=\"gray125\"/></fill></fills>"
            "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
            "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/>"
            "</cellStyleXfs><cellXfs count=\"" +
            std::to_string(cFirstDecimalsStyle + FStyleDecimals.size()) + "\">" + xfs +
            "</cellXfs><cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/>"
            "</cellStyles></styleSheet>\n");
}
