#include "uSheetExport.h"

#include "uAppUtils.h"
#include "uRecBreakTest.h"
#include "uRecFile.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Log ids of this unit.
constexpr int cLogFailed = 0x6402;

// Visited rows per call of the row iteration: between two calls a stop takes effect at once.
constexpr int cRowsPerWalk = 4096;

std::string Lower(std::string aText) {
    for (char& c : aText)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return aText;
}

// 100 × aDone / aSpan, rounded; a range of one row is complete.
int ProgressOf(int64_t aDone, int64_t aSpan) {
    return aSpan <= 0 ? 100 : static_cast<int>((200 * aDone + aSpan) / (2 * aSpan));
}

// The heading of a channel's column.
std::string ChannelHeading(const TRecChan* aChan) {
    return aChan ? aChan->ChName() + "(" + aChan->ChUnit() + ")" : std::string();
}

// One channel's value as its cell text: the break text, or the value with the channel's decimals.
class TValueText {
public:
    static constexpr size_t cTextSize = 400;

    explicit TValueText(const TRecChan* aChan) : FBreak(aChan), FDecimals(aChan ? aChan->Decimals() : 0) {}

    bool IsBreak(double aValue) const { return FBreak.IsBreak(aValue); }
    int Decimals() const { return FDecimals; }
    void Append(std::string& aOut, double aValue) const {
        if (IsBreak(aValue)) {
            aOut += cBreakText;
            return;
        }
        char buf[cTextSize];
        const std::string_view text = Fixed(buf, aValue);
        if (!text.empty())
            aOut += text;
        else
            aOut += FormatDecimals(FDecimals, aValue);
    }
    // The value with the channel's decimals in aBuf; empty when it does not fit.
    std::string_view Fixed(char (&aBuf)[cTextSize], double aValue) const {
        const auto r = std::to_chars(aBuf, aBuf + sizeof aBuf, aValue, std::chars_format::fixed, FDecimals);
        return r.ec == std::errc() ? std::string_view(aBuf, static_cast<size_t>(r.ptr - aBuf))
                                   : std::string_view();
    }

private:
    TBreakTest FBreak;
    int FDecimals;
};

std::vector<TValueText> ValueTexts(const TRecFile& aFile) {
    std::vector<TValueText> out;
    for (int c = 0; c < aFile.ColCount(); ++c)
        out.emplace_back(aFile.GetRecChan(c));
    return out;
}

// Walks rows aLo … aHi, every aStep-th, in slices, reporting progress before every hundredth row;
// aRow gets the row's time, its values and its number within the export (1, 2 …). Stops when
// aStopped answers true. False when the progress callback asked to stop.
template <class TRow, class TStopped>
bool WalkRows(const TRecFile& aFile, int aLo, int aHi, int aStep, const TExportProgress& aProgress,
              TStopped aStopped, TRow aRow) {
    bool cancelled = false;
    int index = 0;
    const TDataCallback visit = [&](int aRowNo, int aLen, TDateTime aX, const double* aYs) {
        if (cancelled || aStopped())
            return;
        if (aRowNo % 100 == 0 && aProgress &&
            !aProgress(ProgressOf(int64_t(aRowNo) - aLo, int64_t(aHi) - aLo))) {
            cancelled = true;
            return;
        }
        aRow(++index, aLen, aX, aYs);
    };
    if (aProgress && !aProgress(0))
        return false;
    for (int64_t lo = aLo; lo <= aHi && !cancelled && !aStopped(); lo += int64_t(cRowsPerWalk) * aStep) {
        const int64_t hi = std::min<int64_t>(aHi, lo + int64_t(cRowsPerWalk) * aStep - 1);
        aFile.IterateData(visit, static_cast<int>(lo), static_cast<int>(hi), aStep, true);
    }
    return !cancelled;
}

// A spreadsheet's date-time number: days since 1899-12-30, the time of day as the fraction.
double SerialDay(TDateTime aTime) {
    constexpr int64_t cDaysTo1970 = 25569;
    const int64_t ms = aTime.MSecs();
    const int64_t day = ms >= 0 ? ms / TDateTime::MSecsPerDay : -((-ms - 1) / TDateTime::MSecsPerDay) - 1;
    return double(day + cDaysTo1970) + double(ms - day * TDateTime::MSecsPerDay) / TDateTime::MSecsPerDay;
}

// "yyyy-mm-ddThh:mm:ss"
std::string IsoTime(TDateTime aTime) {
    std::string text = aTime.ToText();
    if (text.size() > 10 && text[10] == ' ')
        text[10] = 'T';
    return text;
}

// ---------------------------------------------------------------------------------------------
// CSV

class TCsvWriter {
public:
    TCsvWriter(const TRecFile& aFile, std::FILE* aOut)
        : FFile(aFile), FOut(aOut), FValues(ValueTexts(aFile)) {}

    bool Failed() const { return FFailed; }

    void Head(bool aBom) {
        std::string line = aBom ? "\xEF\xBB\xBF" : "";
        line += CsvField(TranslateText("Index")) + "," + CsvField(TranslateText("Time"));
        for (int c = 0; c < static_cast<int>(FValues.size()); ++c)
            line += "," + CsvField(ChannelHeading(FFile.GetRecChan(c)));
        line += "\r\n";
        Put(line);
    }

    void Row(int aIndex, int aLen, TDateTime aX, const double* aYs) {
        FLine.clear();
        char buf[24];
        FLine.append(buf, std::to_chars(buf, buf + sizeof buf, aIndex).ptr);
        FLine += ',';
        FLine += IsoTime(aX);
        const int cols = std::min(aLen, static_cast<int>(FValues.size()));
        for (int c = 0; c < cols; ++c) {
            FLine += ',';
            FValues[static_cast<size_t>(c)].Append(FLine, aYs[c]);
        }
        FLine += "\r\n";
        Put(FLine);
    }

    bool Finish() {
        if (std::fflush(FOut) != 0)
            FFailed = true;
        return !FFailed;
    }

private:
    void Put(const std::string& aText) {
        if (!FFailed && std::fwrite(aText.data(), 1, aText.size(), FOut) != aText.size())
            FFailed = true;
    }

    const TRecFile& FFile;
    std::FILE* FOut;
    std::vector<TValueText> FValues;
    std::string FLine;
    bool FFailed = false;
};

// ---------------------------------------------------------------------------------------------
// xlsx

class TXlsxWriter {
public:
    TXlsxWriter(const TRecFile& aFile, TXlsxBook& aBook) : FBook(aBook), FValues(ValueTexts(aFile)) {
        std::vector<std::string> headings = {TranslateText("Index"), TranslateText("Time")};
        for (int c = 0; c < static_cast<int>(FValues.size()); ++c) {
            headings.push_back(ChannelHeading(aFile.GetRecChan(c)));
            FValueStyles.push_back(FBook.DecimalsStyle(FValues[static_cast<size_t>(c)].Decimals()));
        }
        FBook.SetHeadings(std::move(headings));
        FBook.SetColumnWidth(1, 20);
    }

    bool Failed() const { return FBook.Failed(); }

    // The values are written as the text of the channel's decimals: the number a cell holds is
    // then the value rounded as the station shows it (and as the XML workbook holds it), not the
    // conversion's binary tail.
    void Row(int aIndex, int aLen, TDateTime aX, const double* aYs) {
        FBook.BeginRow();
        FBook.Integer(aIndex);
        FBook.Number(SerialDay(aX), TXlsxBook::cTimeStyle);
        const int cols = std::min(aLen, static_cast<int>(FValues.size()));
        for (int c = 0; c < cols; ++c) {
            const TValueText& value = FValues[static_cast<size_t>(c)];
            if (value.IsBreak(aYs[c])) {
                FBook.Text(cBreakText);
                continue;
            }
            char buf[TValueText::cTextSize];
            const std::string_view text = value.Fixed(buf, aYs[c]);
            const int style = FValueStyles[static_cast<size_t>(c)];
            if (!text.empty() && std::isfinite(aYs[c]))
                FBook.NumberText(text, style);
            else
                FBook.Number(aYs[c], style); // a value without digits is written as its text
        }
        FBook.EndRow();
    }

private:
    TXlsxBook& FBook;
    std::vector<TValueText> FValues;
    std::vector<int> FValueStyles;
};

} // namespace

TExportFormat ExportFormatOf(const std::string& aFileName) {
    const std::string ext = Lower(fs::path(aFileName).extension().string());
    if (ext == ".xlsx")
        return efXlsx;
    if (ext == ".csv")
        return efCsv;
    return efXml;
}

TExportFormat ExportFormatFor(const std::string& aFileName, TExportFormat aChosen) {
    const std::string ext = Lower(fs::path(aFileName).extension().string());
    return ext == ".xls" || ext == ".xlsx" || ext == ".csv" ? ExportFormatOf(aFileName) : aChosen;
}

bool ParseExportFormat(const std::string& aName, TExportFormat& aFormat) {
    const std::string name = Lower(aName);
    if (name == "xml" || name == "xls")
        aFormat = efXml;
    else if (name == "xlsx")
        aFormat = efXlsx;
    else if (name == "csv")
        aFormat = efCsv;
    else
        return false;
    return true;
}

std::string ExportFileName(const std::string& aName, TExportFormat aFormat) {
    if (aFormat == efXml)
        return ExcelFileName(aName);
    fs::path p(aName);
    p.replace_extension(aFormat == efXlsx ? ".xlsx" : ".csv");
    return p.string();
}

std::string CsvField(const std::string& aText) {
    if (aText.find_first_of(",\"\r\n") == std::string::npos)
        return aText;
    std::string out = "\"";
    for (char c : aText) {
        out += c;
        if (c == '"')
            out += '"';
    }
    return out + "\"";
}

bool WriteCsv(const TRecFile& aFile, std::FILE* aOut, int aLo, int aHi, int aStep, bool aBom,
              const TExportProgress& aProgress) {
    const int step = std::max(aStep, 1);
    aHi = std::min(aHi, aFile.RowCount() - 1);
    TCsvWriter writer(aFile, aOut);
    writer.Head(aBom);
    WalkRows(
        aFile, std::max(aLo, 0), aHi, step, aProgress, [&writer] { return writer.Failed(); },
        [&writer](int aIndex, int aLen, TDateTime aX, const double* aYs) {
            writer.Row(aIndex, aLen, aX, aYs);
        });
    return writer.Finish();
}

namespace {

// ExportRows in the CSV or the xlsx format, with aSheetRows rows per xlsx worksheet.
TExportResult ExportSheets(const TRecFile& aFile, const std::string& aFileName, TExportFormat aFormat,
                           int aLo, int aHi, int aStep, const TExportProgress& aProgress, int aSheetRows) {
    const int step = std::max(aStep, 1);
    aLo = std::max(aLo, 0);
    aHi = std::min(aHi, aFile.RowCount() - 1);
    TExportStart start(aFile, aFileName, cLogFailed);
    if (!start.Ready())
        return start.Result;
    TExportResult& result = start.Result;

    int rows = 0;
    bool complete = true;
    if (aFormat == efCsv) {
        std::FILE* out = std::fopen(aFileName.c_str(), "wb");
        if (!out)
            return start.Fail(std::strerror(errno));
        TCsvWriter writer(aFile, out);
        writer.Head(true);
        complete = WalkRows(
            aFile, aLo, aHi, step, aProgress, [&writer] { return writer.Failed(); },
            [&](int aIndex, int aLen, TDateTime aX, const double* aYs) {
                writer.Row(aIndex, aLen, aX, aYs);
                rows = aIndex;
            });
        const bool written = writer.Finish();
        const int closeError = std::fclose(out) != 0 ? errno : 0;
        if (!written || closeError)
            return start.Fail(std::strerror(closeError ? closeError : errno ? errno : EIO));
        result.Sheets = 1;
    } else {
        // Worksheets are written row after row into the zip container, so the export holds a
        // few hundred kilobytes of XML at a time, never the workbook.
        TXlsxBook book(aSheetRows);
        if (!book.Create(aFileName))
            return start.Fail(book.Reason());
        TXlsxWriter writer(aFile, book);
        complete = WalkRows(
            aFile, aLo, aHi, step, aProgress, [&writer] { return writer.Failed(); },
            [&](int aIndex, int aLen, TDateTime aX, const double* aYs) {
                writer.Row(aIndex, aLen, aX, aYs);
                rows = aIndex;
            });
        // A cancelled export is closed as well: the workbook holds the rows written so far.
        const bool written = book.Close();
        result.Sheets = book.Sheets();
        if (!written)
            return start.Fail(book.Reason());
    }
    result.Rows = rows;
    if (!complete)
        result.Status = esCancelled;
    return result;
}

} // namespace

TExportResult ExportRows(const TRecFile& aFile, const std::string& aFileName, TExportFormat aFormat, int aLo,
                         int aHi, int aStep, const TExportProgress& aProgress) {
    if (aFormat == efXml)
        return ExportExcel2(aFile, aFileName, aLo, aHi, aStep, aProgress);
    return ExportSheets(aFile, aFileName, aFormat, aLo, aHi, aStep, aProgress, cXlsxSheetRows);
}

TExportResult ExportXlsx(const TRecFile& aFile, const std::string& aFileName, int aLo, int aHi, int aStep,
                         const TExportProgress& aProgress, int aSheetRows) {
    return ExportSheets(aFile, aFileName, efXlsx, aLo, aHi, aStep, aProgress, aSheetRows);
}
