#include "uSheetExport.h"

#include "uAppUtils.h"
#include "uRecBreakTest.h"
#include "uRecFile.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <map>
#include <vector>

namespace fs = std::filesystem;

namespace {

const char* const cIdent = "TExportSet";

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
    explicit TValueText(const TRecChan* aChan) : FBreak(aChan), FDecimals(aChan ? aChan->Decimals() : 0) {}

    bool IsBreak(double aValue) const { return FBreak.IsBreak(aValue); }
    int Decimals() const { return FDecimals; }
    void Append(std::string& aOut, double aValue) const {
        if (IsBreak(aValue)) {
            aOut += cBreakText;
            return;
        }
        char buf[400];
        const auto r = std::to_chars(buf, buf + sizeof buf, aValue, std::chars_format::fixed, FDecimals);
        if (r.ec == std::errc())
            aOut.append(buf, r.ptr);
        else
            aOut += FormatDecimals(FDecimals, aValue);
    }
    // The number the cell text stands for: the value rounded to the channel's decimals exactly as
    // its text is, so a workbook holds what the station shows (and what the XML workbook holds),
    // not the conversion's binary tail.
    double Shown(double aValue) const {
        char buf[400];
        const auto r = std::to_chars(buf, buf + sizeof buf, aValue, std::chars_format::fixed, FDecimals);
        double shown = aValue;
        if (r.ec == std::errc())
            std::from_chars(buf, r.ptr, shown);
        return shown;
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
    TXlsxWriter(const TRecFile& aFile, lxw_workbook* aBook)
        : FFile(aFile), FBook(aBook), FValues(ValueTexts(aFile)) {
        FTimeFormat = workbook_add_format(FBook);
        format_set_num_format(FTimeFormat, "yyyy-mm-dd hh:mm:ss");
        FHeadFormat = workbook_add_format(FBook);
        format_set_bold(FHeadFormat);
        for (const TValueText& v : FValues)
            FValueFormats.push_back(DecimalsFormat(v.Decimals()));
    }

    bool Failed() const { return FError != LXW_NO_ERROR; }
    std::string Reason() const { return lxw_strerror(FError); }
    int Sheets() const { return FSheets; }

    void Row(int aIndex, int aLen, TDateTime aX, const double* aYs) {
        if (!FSheet || FSheetRow > cXlsxSheetRows)
            NewSheet();
        const lxw_row_t r = FSheetRow++;
        Check(worksheet_write_number(FSheet, r, 0, aIndex, nullptr));
        Check(worksheet_write_number(FSheet, r, 1, SerialDay(aX), FTimeFormat));
        const int cols = std::min(aLen, static_cast<int>(FValues.size()));
        for (int c = 0; c < cols; ++c) {
            const auto col = static_cast<lxw_col_t>(c + 2);
            const TValueText& value = FValues[static_cast<size_t>(c)];
            if (value.IsBreak(aYs[c]))
                Check(worksheet_write_string(FSheet, r, col, cBreakText, nullptr));
            else
                Check(worksheet_write_number(FSheet, r, col, value.Shown(aYs[c]),
                                             FValueFormats[static_cast<size_t>(c)]));
        }
    }

    // A workbook needs a worksheet: without rows it gets the heading row alone.
    void EnsureSheet() {
        if (!FSheet)
            NewSheet();
    }

private:
    void Check(lxw_error aError) {
        if (aError != LXW_NO_ERROR && FError == LXW_NO_ERROR)
            FError = aError;
    }

    lxw_format* DecimalsFormat(int aDecimals) {
        aDecimals = std::clamp(aDecimals, 0, 15);
        auto it = FByDecimals.find(aDecimals);
        if (it != FByDecimals.end())
            return it->second;
        std::string pattern = aDecimals > 0 ? "0." + std::string(static_cast<size_t>(aDecimals), '0') : "0";
        lxw_format* f = workbook_add_format(FBook);
        format_set_num_format(f, pattern.c_str());
        FByDecimals[aDecimals] = f;
        return f;
    }

    void NewSheet() {
        const std::string name = "Sheet" + std::to_string(++FSheets);
        FSheet = workbook_add_worksheet(FBook, name.c_str());
        FSheetRow = 1;
        if (!FSheet) {
            FError = LXW_ERROR_MEMORY_MALLOC_FAILED;
            return;
        }
        worksheet_freeze_panes(FSheet, 1, 0);
        worksheet_set_column(FSheet, 1, 1, 20, nullptr);
        Check(worksheet_write_string(FSheet, 0, 0, TranslateText("Index").c_str(), FHeadFormat));
        Check(worksheet_write_string(FSheet, 0, 1, TranslateText("Time").c_str(), FHeadFormat));
        for (int c = 0; c < static_cast<int>(FValues.size()); ++c)
            Check(worksheet_write_string(FSheet, 0, static_cast<lxw_col_t>(c + 2),
                                         ChannelHeading(FFile.GetRecChan(c)).c_str(), FHeadFormat));
    }

    const TRecFile& FFile;
    lxw_workbook* FBook;
    std::vector<TValueText> FValues;
    std::vector<lxw_format*> FValueFormats;
    std::map<int, lxw_format*> FByDecimals;
    lxw_format* FTimeFormat = nullptr;
    lxw_format* FHeadFormat = nullptr;
    lxw_worksheet* FSheet = nullptr;
    lxw_row_t FSheetRow = 1;
    int FSheets = 0;
    lxw_error FError = LXW_NO_ERROR;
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

TExportResult ExportRows(const TRecFile& aFile, const std::string& aFileName, TExportFormat aFormat, int aLo,
                         int aHi, int aStep, const TExportProgress& aProgress) {
    if (aFormat == efXml)
        return ExportExcel2(aFile, aFileName, aLo, aHi, aStep, aProgress);
    const int step = std::max(aStep, 1);
    aLo = std::max(aLo, 0);
    aHi = std::min(aHi, aFile.RowCount() - 1);
    TExportResult result;
    const auto fail = [&](const std::string& aReason) {
        result.Status = esFailed;
        result.Reason = aReason;
        LogEvent(cLogFailed, cIdent, lkError, "Export to \"" + aFileName + "\" failed: " + aReason);
        return result;
    };
    if (const std::string why = PrepareExportTarget(aFileName, aFile.FileName()); !why.empty())
        return fail(why);

    int rows = 0;
    bool complete = true;
    if (aFormat == efCsv) {
        std::FILE* out = std::fopen(aFileName.c_str(), "wb");
        if (!out)
            return fail(std::strerror(errno));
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
            return fail(std::strerror(closeError ? closeError : errno ? errno : EIO));
        result.Sheets = 1;
    } else {
        // Worksheets are written row after row in order, so the library keeps one row in memory
        // instead of the whole workbook.
        // The library creates the file only when it closes the workbook, with a message of its own
        // on the standard error: whether the file can be made is found out here, with the system's.
        std::FILE* probe = std::fopen(aFileName.c_str(), "wb");
        if (!probe)
            return fail(std::strerror(errno));
        std::fclose(probe);
        lxw_workbook_options options{};
        options.constant_memory = LXW_TRUE;
        options.use_zip64 = LXW_TRUE;
        lxw_workbook* book = workbook_new_opt(aFileName.c_str(), &options);
        if (!book)
            return fail(std::strerror(errno ? errno : EIO));
        TXlsxWriter writer(aFile, book);
        complete = WalkRows(
            aFile, aLo, aHi, step, aProgress, [&writer] { return writer.Failed(); },
            [&](int aIndex, int aLen, TDateTime aX, const double* aYs) {
                writer.Row(aIndex, aLen, aX, aYs);
                rows = aIndex;
            });
        writer.EnsureSheet();
        result.Sheets = writer.Sheets();
        const bool rowsOk = !writer.Failed();
        const std::string reason = writer.Reason();
        const lxw_error closed = workbook_close(book);
        if (!rowsOk)
            return fail(reason);
        if (closed != LXW_NO_ERROR)
            return fail(lxw_strerror(closed));
    }
    result.Rows = rows;
    if (!complete)
        result.Status = esCancelled;
    return result;
}
