/*
 * Writes rows of a record file into an XML Spreadsheet 2003 workbook as a stream. ExportExcel2
 * clears the target through TExportStart, opens it with TWorkbookFile, then has TExcelWriter start
 * a worksheet for each span of at most cExcelSheetRows written rows and walk that span through the
 * record file's IterateData in batches. Each visited row goes to WriteRow, which formats its cells
 * into the file's buffer and flushes it once it passes 64 KiB. A write error or a cancel from the
 * progress callback is kept in the writer rather than thrown. The loops check Stopped between
 * batches, and the sheet and workbook tails are still appended unless writing failed.
 */
#include "uExcelExport.h"

#include "uAppUtils.h"
#include "uRecBreakTest.h"
#include "uRecFile.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

const char* const cIdent = "TExportSet";

// Log ids of this unit.
constexpr int cLogElapsed = 0;
// Every failure of ExportExcel2 is logged under this id, through TExportStart.
constexpr int cLogFailed = 0x6401;

// Visited rows per call of the row iteration: between two calls a stop takes effect at once.
constexpr int cRowsPerWalk = 4096;

// The workbook's opening lines, up to the end of its styles.
constexpr const char* cWorkbookHead = "<?xml version=\"1.0\"?>\n"
                                      "<?mso-application progid=\"Excel.Sheet\"?>\n"
                                      "<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\"\n"
                                      "xmlns:o=\"urn:schemas-microsoft-com:office:office\"\n"
                                      "xmlns:x=\"urn:schemas-microsoft-com:office:excel\"\n"
                                      "xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\"\n"
                                      "xmlns:html=\"http://www.w3.org/TR/REC-html40\">\n"
                                      "<Styles><Style ss:ID=\"Default\" ss:Name=\"Normal\">\n"
                                      "<Alignment ss:Vertical=\"Center\"/><Borders/>\n"
                                      "<Font ss:FontName=\"宋体\" x:CharSet=\"134\" ss:Size=\"12\"/>\n"
                                      "<Interior/><NumberFormat/><Protection/>\n"
                                      "\n"
                                      "</Style><Style ss:ID=\"s21\">\n"
                                      "<NumberFormat ss:Format=\"yyyy/mm/dd\\ hh:mm:ss\"/>\n"
                                      "</Style></Styles>\n";

constexpr const char* cSheetTail = "</Table>\n"
                                   "<WorksheetOptions xmlns=\"urn:schemas-microsoft-com:office:excel\">\n"
                                   "<ProtectObjects>False</ProtectObjects>\n"
                                   "<ProtectScenarios>False</ProtectScenarios>\n"
                                   "</WorksheetOptions>\n"
                                   "</Worksheet>\n";

constexpr const char* cWorkbookTail = "</Workbook>\n";

constexpr std::string_view cStringCellHead = "<Cell><Data ss:Type=\"String\">";
constexpr std::string_view cNumberCellHead = "<Cell><Data ss:Type=\"Number\">";
constexpr std::string_view cTimeCellHead = "<Cell ss:StyleID=\"s21\"><Data ss:Type=\"DateTime\">";
constexpr std::string_view cCellTail = "</Data></Cell>\n";

// The output file behind a write buffer. A failed write is kept, not raised: the row iteration
// would swallow an exception of its visitor.
class TWorkbookFile {
public:
    ~TWorkbookFile() { Close(); }

    bool Create(const std::string& aFileName) {
        // O_TRUNC empties a file that appeared after PrepareExportTarget removed the old one.
        // O_CLOEXEC keeps the descriptor out of child processes.
        FFile = ::open(aFileName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (FFile < 0)
            FError = errno;
        // The buffer overshoots cBufferSize by up to one row, because FlushIfFull runs only after
        // a whole row is appended; the extra room covers that.
        FBuffer.reserve(cBufferSize + 4096);
        return FFile >= 0;
    }
    std::string& Buffer() { return FBuffer; }
    void Append(std::string_view aText) { FBuffer.append(aText); }
    void FlushIfFull() {
        if (FBuffer.size() >= cBufferSize)
            Flush();
    }
    void Flush() {
        size_t done = 0;
        // write may take fewer bytes than asked, so this loops until all are written. Once FError
        // is set, the rest is dropped, and later flushes write nothing.
        while (FError == 0 && done < FBuffer.size()) {
            const ssize_t n = ::write(FFile, FBuffer.data() + done, FBuffer.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            // A zero return counts as ENOSPC, so the loop cannot spin without progress.
            if (n <= 0)
                FError = n < 0 ? errno : ENOSPC;
            else
                done += static_cast<size_t>(n);
        }
        // The buffer is cleared even after a failure, so it does not keep growing while the
        // iteration runs to its end.
        FBuffer.clear();
    }
    // Writes what is buffered and closes the file; false when anything failed on the way.
    bool Close() {
        // The open failed or the file is already closed, as on the destructor's call after an
        // explicit Close. The answer is then only whether an error was kept.
        if (FFile < 0)
            return FError == 0;
        Flush();
        // A close error is kept only when nothing failed earlier, so Reason reports the first
        // failure.
        if (::close(FFile) != 0 && FError == 0)
            FError = errno;
        FFile = -1;
        return FError == 0;
    }
    bool Failed() const { return FError != 0; }
    std::string Reason() const { return std::strerror(FError); }

private:
    static constexpr size_t cBufferSize = 1 << 16;
    int FFile = -1;
    int FError = 0;
    std::string FBuffer;
};

// The cell text of one channel, as the record file's GetCellz gives it, without a lock or a
// string per cell.
class TCellFormat {
public:
    explicit TCellFormat(const TRecChan* aChan) : FBreak(aChan), FDecimals(aChan ? aChan->Decimals() : 0) {}

    void AppendCell(std::string& aOut, double aValue) const {
        // A break becomes a string cell with cBreakText, not a number.
        if (FBreak.IsBreak(aValue)) {
            aOut += cStringCellHead;
            aOut += cBreakText;
        } else {
            // In fixed notation a double near 1e308 has over 300 digits before the point. When
            // even 400 chars cannot hold it with its decimals, to_chars fails and FormatDecimals
            // gives the text.
            char buf[400];
            const auto r = std::to_chars(buf, buf + sizeof buf, aValue, std::chars_format::fixed, FDecimals);
            aOut += cNumberCellHead;
            if (r.ec == std::errc())
                aOut.append(buf, r.ptr);
            else
                aOut += FormatDecimals(FDecimals, aValue);
        }
        aOut += cCellTail;
    }

private:
    TBreakTest FBreak;
    int FDecimals;
};

// 100 × aDone / aSpan rounded to the nearest integer, halves to the even neighbour; a range of one
// row is complete.
int ProgressOf(int64_t aDone, int64_t aSpan) {
    if (aSpan <= 0)
        return 100;
    // Rounds half to even, as the function's comment says. Example: 3 of 8 gives num 300, q 37 and
    // twiceRem 8 == aSpan; q is odd, so the result is 38. 1 of 8 stays 12.
    const int64_t num = 100 * aDone;
    int64_t q = num / aSpan;
    const int64_t twiceRem = 2 * (num % aSpan);
    if (twiceRem > aSpan || (twiceRem == aSpan && q % 2 != 0))
        ++q;
    return static_cast<int>(q);
}

void AppendInt(std::string& aOut, int64_t aValue) {
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, aValue);
    aOut.append(buf, r.ptr);
}

// "yyyy-mm-ddThh:mm:ss"
void AppendTime(std::string& aOut, TDateTime aTime) {
    std::string text = aTime.ToText();
    // Position 10 separates date from time; a DateTime cell needs "T" there.
    if (text.size() > 10 && text[10] == ' ')
        text[10] = 'T';
    aOut += text;
}

class TExcelWriter {
public:
    TExcelWriter(const TRecFile& aFile, int aLo, int aHi, const TExportProgress& aProgress)
        : FData(aFile), FLo(aLo), FHi(aHi), FProgress(aProgress) {
        // One formatter per column is built once, so a row's cells need no channel lookup.
        for (int c = 0; c < aFile.ColCount(); ++c)
            FCells.emplace_back(aFile.GetRecChan(c));
    }

    TWorkbookFile& File() { return FFile; }
    bool Stopped() const { return FCancel || FFile.Failed(); }
    bool Cancelled() const { return FCancel; }
    int Rows() const { return FRows; }

    // A false answer from the callback sets FCancel for good; later reports cannot undo it.
    bool Report(int aPosition) {
        if (FProgress && !FProgress(aPosition))
            FCancel = true;
        return !FCancel;
    }

    void WriteSheetHead(int aSheet, int aFirst, int aLast) {
        std::string& out = FFile.Buffer();
        out += "<Worksheet ss:Name=\"Sheet";
        AppendInt(out, aSheet + 1);
        out += "\">\n<Table ss:ExpandedColumnCount=\"";
        // Columns are index, time and one per channel. Rows are the row numbers first … last plus
        // the heading; last = first - 1 gives 1, the heading alone.
        AppendInt(out, int64_t(FCells.size()) + 2);
        out += "\" ss:ExpandedRowCount=\"";
        AppendInt(out, int64_t(aLast) - aFirst + 2);
        // Column 2, the time, is auto-fitted.
        out += "\">\n<Column ss:Index=\"2\" ss:AutoFitWidth=\"1\"/>\n<Row>\n";
        AppendStringCell(TranslateText("Index"));
        AppendStringCell(TranslateText("Time"));
        for (int c = 0; c < static_cast<int>(FCells.size()); ++c) {
            const TRecChan* chan = FData.GetRecChan(c);
            // The heading is "name(unit)". A column without a channel gets an empty heading,
            // escaped like every other one.
            AppendStringCell(chan ? chan->ChName() + "(" + chan->ChUnit() + ")" : std::string());
        }
        out += "</Row>\n";
        // The index column counts within each worksheet, starting again at 1.
        FIdx = 1;
    }

    // The row writer of the iteration.
    void WriteRow(int aRow, int aLen, TDateTime aX, const double* aYs) {
        // The iteration still calls this visitor for the rest of its batch after a stop; those
        // rows are skipped here.
        if (Stopped())
            return;
        // Progress is checked at row numbers divisible by 100. Example: FLo 50, FHi 250, row 100
        // reports ProgressOf(50, 200) = 25.
        if (aRow % 100 == 0)
            Report(ProgressOf(int64_t(aRow) - FLo, int64_t(FHi) - FLo));
        std::string& out = FFile.Buffer();
        out += "<Row>\n";
        out += cNumberCellHead;
        AppendInt(out, FIdx);
        out += cCellTail;
        out += cTimeCellHead;
        AppendTime(out, aX);
        out += cCellTail;
        // A shorter row writes only its values; values past the last channel are dropped.
        const int cols = std::min(aLen, static_cast<int>(FCells.size()));
        for (int c = 0; c < cols; ++c)
            FCells[static_cast<size_t>(c)].AppendCell(out, aYs[c]);
        out += "</Row>\n";
        // The flush comes after a whole row, so a row is never split between two writes.
        FFile.FlushIfFull();
        ++FIdx;
        ++FRows;
    }

private:
    void AppendStringCell(const std::string& aText) {
        std::string& out = FFile.Buffer();
        out += cStringCellHead;
        out += XmlText(aText);
        out += cCellTail;
    }

    const TRecFile& FData;
    int FLo, FHi;
    // This is a reference to ExportExcel2's callback, which outlives the writer.
    const TExportProgress& FProgress;
    std::vector<TCellFormat> FCells;
    TWorkbookFile FFile;
    int FIdx = 1;
    int FRows = 0;
    bool FCancel = false;
};

} // namespace

// A cancelled export gets no message.
std::string TExportResult::MsgId() const {
    switch (Status) {
    case esDone:
        return cMsgDataExported;
    case esFailed:
        return cMsgExportFailed;
    case esCancelled:
        break;
    }
    return {};
}

std::string ExcelFileName(const std::string& aName) {
    fs::path p(aName);
    // "data.rec" becomes "data.xls", and "data" also becomes "data.xls".
    p.replace_extension(".xls");
    return p.string();
}

int ExcelSheetCount(int aLo, int aHi, int aStep) {
    if (aHi < aLo)
        return 0;
    // Every written row counts, the last one too when the step does not divide the range.
    const int64_t rows = (int64_t(aHi) - aLo) / std::max(aStep, 1) + 1;
    // This is ceiling division: 65535 rows need one sheet, 65536 need two.
    return static_cast<int>((rows + cExcelSheetRows - 1) / cExcelSheetRows);
}

std::string XmlText(std::string_view aText) {
    std::string out;
    out.reserve(aText.size());
    for (const char ch : aText) {
        switch (ch) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&apos;";
            break;
        default:
            // The cast keeps bytes 0x80 and above, such as UTF-8 sequences, as they are. Only the
            // C0 controls other than tab, LF and CR are replaced.
            if (static_cast<unsigned char>(ch) < 0x20 && ch != '\t' && ch != '\n' && ch != '\r')
                out += '?';
            else
                out += ch;
        }
    }
    return out;
}

TExportStart::TExportStart(const TRecFile& aFile, const std::string& aFileName, int aLogId)
    : FFileName(aFileName), FLogId(aLogId) {
    // A refused target is logged at once, and Ready is then false.
    if (const std::string why = PrepareExportTarget(aFileName, aFile.FileName()); !why.empty())
        Fail(why);
}

const TExportResult& TExportStart::Fail(const std::string& aReason) {
    Result.Status = esFailed;
    Result.Reason = aReason;
    LogEvent(FLogId, cIdent, lkError, "Export to \"" + FFileName + "\" failed: " + aReason);
    return Result;
}

std::string PrepareExportTarget(const std::string& aFileName, const std::string& aSource) {
    std::error_code error;
    // Replacing the output must never delete the recording it is made from, nor a device node.
    if (fs::equivalent(aFileName, aSource, error))
        return "it is the history file being exported";
    // symlink_status looks at a link itself, not at what it points to.
    const fs::file_status st = fs::symlink_status(aFileName, error);
    if (!fs::exists(st))
        return {};
    if (!fs::is_regular_file(st) && !fs::is_symlink(st))
        return "it is not a regular file";
    // A link to a folder or a device is refused. A dangling link, or one to a regular file, is
    // removed, which deletes only the link.
    if (fs::is_symlink(st) && fs::exists(fs::status(aFileName, error)) &&
        !fs::is_regular_file(fs::status(aFileName, error)))
        return "it is not a regular file";
    if (!fs::remove(aFileName, error))
        return error.message();
    return {};
}

TExportResult ExportExcel2(const TRecFile& aFile, const std::string& aFileName, int aLo, int aHi, int aStep,
                           const TExportProgress& aProgress) {
    const auto started = std::chrono::steady_clock::now();
    // A step below 1 counts as 1.
    const int step = std::max(aStep, 1);
    // Rows past the stored ones (an end time later than the last row) have nothing to write.
    aHi = std::min(aHi, aFile.RowCount() - 1);
    TExportStart start(aFile, aFileName, cLogFailed);
    if (!start.Ready())
        return start.Result;
    TExportResult& result = start.Result;

    TExcelWriter writer(aFile, aLo, aHi, aProgress);
    TWorkbookFile& file = writer.File();
    if (!file.Create(aFileName))
        return start.Fail(file.Reason());
    file.Append(cWorkbookHead);
    writer.Report(0);

    // A workbook needs a worksheet: without rows it gets the heading row alone.
    const int sheets = std::max(ExcelSheetCount(aLo, aHi, step), 1);
    // These are row numbers per worksheet. Example: step 2 makes each sheet span 131070 numbers,
    // so sheet 1 starts at aLo + 131070.
    const int64_t sheetSpan = int64_t(cExcelSheetRows) * step;
    const TDataCallback visit = [&writer](int aRow, int aLen, TDateTime aX, const double* aYs) {
        writer.WriteRow(aRow, aLen, aX, aYs);
    };
    // The first worksheet is begun even when the export stops at once: a workbook needs one.
    for (int w = 0; w < sheets && (w == 0 || !writer.Stopped()); ++w) {
        const int64_t first = aLo + w * sheetSpan;
        // The max keeps last at first - 1 when aHi lies before first, so the inner loop does not
        // run.
        const int64_t last = std::max(std::min<int64_t>(aHi, first + sheetSpan - 1), first - 1);
        writer.WriteSheetHead(w, static_cast<int>(first), static_cast<int>(last));
        result.Sheets = w + 1;
        // Each batch covers cRowsPerWalk written rows. Since lo moves by a multiple of step, every
        // batch starts on a row that is written.
        for (int64_t lo = first; lo <= last && !writer.Stopped(); lo += int64_t(cRowsPerWalk) * step) {
            const int64_t hi = std::min<int64_t>(last, lo + int64_t(cRowsPerWalk) * step - 1);
            aFile.IterateData(visit, static_cast<int>(lo), static_cast<int>(hi), step, true);
        }
        // A cancelled workbook is closed as well, so spreadsheet programs open the rows it holds.
        if (!file.Failed())
            file.Append(cSheetTail);
    }
    result.Rows = writer.Rows();
    if (!file.Failed())
        file.Append(cWorkbookTail);
    // Close flushes the buffer. A failure here makes the result esFailed, even for a cancelled
    // export.
    const bool written = file.Close();
    if (!written)
        return start.Fail(file.Reason());
    // A cancelled export keeps its Rows and Sheets and logs no elapsed time.
    if (writer.Cancelled()) {
        result.Status = esCancelled;
        return result;
    }
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    LogEvent(cLogElapsed, cIdent, lkInfo, std::to_string(elapsed.count()));
    return result;
}
