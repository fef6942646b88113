#include "uRecFile.h"

#include "uAppUtils.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char* const cIdent = "TRecFile";

// Log ids of this unit.
constexpr int cLogShortData = 0x2401;
constexpr int cLogNoLock = 0x2402;

std::string SysText(int aErrNo) {
    return std::strerror(aErrNo);
}

std::string Quoted(const std::string& aFileName) {
    return "\"" + aFileName + "\"";
}

int ClampToInt(int64_t aValue) {
    return static_cast<int>(std::clamp<int64_t>(aValue, 0, INT_MAX));
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The file

TRecFile::TRecFile(const std::string& aFileName) : FFileName(aFileName) {
    FFile = ::open(aFileName.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (FFile < 0) {
        const int e = errno;
        throw ERecFileError("Cannot open file " + Quoted(aFileName) + ": " + SysText(e), e);
    }
    // Other openers may read the file but not write it. Every record file asks for a write lock on
    // the whole file (length 0: to any future end) and fails at once when another holds it; plain
    // readers take no lock and are not hindered, since the lock is advisory. The lock is an
    // open-file-description lock: unlike a classic fcntl lock it also keeps a second record file
    // of this process out, and closing some other descriptor of the same file (an export reading
    // it, say) does not drop it. It goes away when the descriptor is closed.
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = 0;
    if (::fcntl(FFile, F_OFD_SETLK, &fl) != 0) {
        const int e = errno;
        if (e == EAGAIN || e == EACCES) {
            ::close(FFile);
            throw ERecFileError("Cannot open file " + Quoted(aFileName) +
                                    ": the file is open for writing in another program",
                                e);
        }
        // A file system without locks (some network shares): the file is still usable.
        LogEvent(cLogNoLock, cIdent, lkWarn, "No write lock on " + Quoted(aFileName) + ": " + SysText(e));
    }
}

TRecFile::~TRecFile() {
    if (FFile >= 0)
        ::close(FFile);
}

uint64_t TRecFile::FileSize() const {
    struct stat st {};
    if (::fstat(FFile, &st) != 0) {
        const int e = errno;
        throw ERecFileError("Cannot read the size of " + Quoted(FFileName) + ": " + SysText(e), e);
    }
    return static_cast<uint64_t>(st.st_size);
}

bool TRecFile::ClearFile() {
    if (::ftruncate(FFile, 0) != 0)
        return false;
    FPos = 0;
    return true;
}

int64_t TRecFile::Seek(int64_t aOffset, TSeekOrigin aOrigin) {
    int64_t base = 0;
    if (aOrigin == soCurrent)
        base = FPos;
    else if (aOrigin == soEnd)
        base = static_cast<int64_t>(FileSize());
    FPos = std::max<int64_t>(base + aOffset, 0);
    return FPos;
}

int64_t TRecFile::ReadX(void* aBuffer, int64_t aCount, int64_t aOffset) {
    auto* p = static_cast<char*>(aBuffer);
    int64_t done = 0;
    while (done < aCount) {
        const ssize_t n = ::pread(FFile, p + done, static_cast<size_t>(aCount - done), aOffset + done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int e = errno;
            throw ERecFileError("Cannot read " + Quoted(FFileName) + ": " + SysText(e), e);
        }
        if (n == 0)
            break;
        done += n;
    }
    FPos = aOffset + done;
    return done;
}

int64_t TRecFile::WriteX(const void* aBuffer, int64_t aCount, int64_t aOffset) {
    const auto* p = static_cast<const char*>(aBuffer);
    int64_t done = 0;
    while (done < aCount) {
        const ssize_t n = ::pwrite(FFile, p + done, static_cast<size_t>(aCount - done), aOffset + done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const int e = n < 0 ? errno : ENOSPC;
            throw ERecFileError("Cannot write " + Quoted(FFileName) + ": " + SysText(e), e);
        }
        done += n;
    }
    FPos = aOffset + done;
    return done;
}

void TRecFile::ReadAll(void* aBuffer, int64_t aCount, int64_t aOffset, const char* aWhat) {
    if (ReadX(aBuffer, aCount, aOffset) != aCount)
        throw ERecFormatError("History file " + Quoted(FFileName) + " is damaged: the " + aWhat +
                              " is cut off");
}

// ---------------------------------------------------------------------------------------------
// Headers

void TRecFile::LockedSetUnitInfo(const TUnitInfo& aValue) {
    FUnitInfo = aValue;
    FVersion = aValue.Version;
    if (aValue.ChanNum != FChanInfos.size()) {
        // Blocks keep the width they were made with, so rows of the old width cannot stay.
        FChanInfos.clear();
        FChanInfos.reserve(aValue.ChanNum);
        const TChanInfo zero{};
        for (int i = 0; i < aValue.ChanNum; ++i)
            FChanInfos.push_back(std::make_unique<TRecChan>(zero, this));
        FList.clear();
    }
    FColCount = aValue.ChanNum;
}

void TRecFile::LockedSetRecInfo(const TRecInfo& aValue) {
    FRecInfo = aValue;
    FRowCount = ClampToInt(aValue.RecCount);
}

TUnitInfo TRecFile::UnitInfo() const {
    std::shared_lock lock(FLock);
    return FUnitInfo;
}

TRecInfo TRecFile::RecInfo() const {
    std::shared_lock lock(FLock);
    return FRecInfo;
}

TSumData TRecFile::SumData() const {
    std::shared_lock lock(FLock);
    return FSumData;
}

int TRecFile::RecInterval() const {
    std::shared_lock lock(FLock);
    // An interval of 0 would make every row the same time and divide by zero; 1 s is the recorder's
    // own default.
    return FUnitInfo.RecInterval == 0 ? 1 : FUnitInfo.RecInterval;
}

void TRecFile::SetUnitInfo(const TUnitInfo& aValue) {
    std::lock_guard w(FWriteLock);
    DoSetUnitInfo(aValue);
}

void TRecFile::DoSetUnitInfo(const TUnitInfo& aValue) {
    WriteAll(&aValue, sizeof aValue, cUnitInfoOffset);
    std::unique_lock lock(FLock);
    LockedSetUnitInfo(aValue);
}

void TRecFile::SetRecInfo(const TRecInfo& aValue) {
    std::lock_guard w(FWriteLock);
    DoSetRecInfo(aValue);
}

void TRecFile::DoSetRecInfo(const TRecInfo& aValue) {
    WriteAll(&aValue, sizeof aValue, cRecInfoOffset);
    std::unique_lock lock(FLock);
    LockedSetRecInfo(aValue);
}

void TRecFile::SetSumData(const TSumData& aValue) {
    std::lock_guard w(FWriteLock);
    WriteAll(&aValue, sizeof aValue, SumDataOffset(FUnitInfo.ChanNum));
    std::unique_lock lock(FLock);
    FSumData = aValue;
}

void TRecFile::SetChanInfo(int aIndex, const TChanInfo& aValue) {
    std::lock_guard w(FWriteLock);
    if (aIndex < 0 || static_cast<size_t>(aIndex) >= FChanInfos.size())
        return;
    WriteAll(&aValue, sizeof aValue, ChanInfoOffset(aIndex));
    std::unique_lock lock(FLock);
    FChanInfos[static_cast<size_t>(aIndex)]->SetInfo(aValue);
}

void TRecFile::WriteRealData() {
    std::lock_guard w(FWriteLock);
    if (!ClearFile()) {
        const int e = errno;
        throw ERecFileError("Cannot empty " + Quoted(FFileName) + ": " + SysText(e), e);
    }
    TUnitInfo ui{};
    ui.RecInterval = 1;
    DoSetUnitInfo(ui);
    TRecInfo ri{};
    ri.StartTime = DateTimeToMark(TDateTime::Now());
    ri.EndTime = ri.StartTime;
    DoSetRecInfo(ri);
}

void TRecFile::WriteAll(const void* aBuffer, int64_t aCount, int64_t aOffset) {
    WriteX(aBuffer, aCount, aOffset);
}

// ---------------------------------------------------------------------------------------------
// Loading

void TRecFile::LoadFileInfo(bool aLoadData) {
    {
        std::lock_guard w(FWriteLock);
        const uint64_t size = FileSize();
        if (size < static_cast<uint64_t>(cMinRecFileSize))
            return;
        TUnitInfo ui;
        TRecInfo ri;
        ReadAll(&ui, sizeof ui, cUnitInfoOffset, "unit header");
        ReadAll(&ri, sizeof ri, cRecInfoOffset, "record header");
        const int n = ui.ChanNum;

        // The channel records must all be there: without them no sample can be read.
        const int64_t chanBytes = 160 * int64_t(n);
        if (static_cast<uint64_t>(cChanInfoOffset + chanBytes) > size) {
            const int64_t present = (static_cast<int64_t>(size) - cChanInfoOffset) / 160;
            throw ERecFormatError("History file " + Quoted(FFileName) + " is damaged: its header declares " +
                                  std::to_string(n) + " channels, but the file holds only " +
                                  std::to_string(present) + " channel records");
        }
        std::vector<TChanInfo> infos(static_cast<size_t>(n));
        ReadAll(infos.data(), chanBytes, ChanInfoOffset(0), "channel records");

        // A cut-off accumulation record reads as far as it goes; the rest stays zeros.
        TSumData sum{};
        ReadX(&sum, sizeof sum, SumDataOffset(n));

        // Rows: only whole rows that the file holds; a header never sizes memory on its own.
        const int64_t dataStart = DataOffset(n);
        const int64_t rowBytes = 2 * int64_t(n);
        const int64_t present = (n == 0 || static_cast<int64_t>(size) <= dataStart)
                                    ? 0
                                    : (static_cast<int64_t>(size) - dataStart) / rowBytes;
        const int64_t rows = std::min<int64_t>({int64_t(ri.RecCount), present, INT_MAX});
        if (rows < int64_t(ri.RecCount)) {
            LogEvent(cLogShortData, cIdent, lkWarn,
                     "History file " + Quoted(FFileName) + " declares " + std::to_string(ri.RecCount) +
                         " rows but holds " + std::to_string(rows) + "; loading " + std::to_string(rows) +
                         " rows");
            ri.RecCount = static_cast<uint32_t>(rows);
        }

        std::unique_lock lock(FLock);
        const bool widthChanged = n != GetColCount();
        FChanInfos.clear();
        FChanInfos.reserve(infos.size());
        for (const TChanInfo& info : infos)
            FChanInfos.push_back(std::make_unique<TRecChan>(info, this));
        FUnitInfo = ui;
        FVersion = ui.Version;
        FColCount = n;
        if (widthChanged)
            FList.clear();
        LockedSetRecInfo(ri);
        FSumData = sum;
        FPos = dataStart;
    }
    if (aLoadData)
        LoadData();
}

void TRecFile::LoadData() {
    std::lock_guard w(FWriteLock);
    int n = 0, rows = 0;
    {
        std::shared_lock lock(FLock);
        if (!FList.empty())
            return;
        n = FUnitInfo.ChanNum;
        rows = GetRowCount();
    }
    if (n == 0 || rows == 0)
        return;
    DecodeRows(DataOffset(n), rows);
}

void TRecFile::DecodeRows(int64_t aDataOffset, int aRows) {
    // Runs with FWriteLock held, so the channels cannot change under it; the blocks are built
    // aside and put in place under FLock at the end.
    const int n = static_cast<int>(FChanInfos.size());
    const int64_t rowBytes = 2 * int64_t(n);

    // Each sample is converted on the spot: the extended-precision expression pipelines well, and
    // measured against tables of all 65536 codes per channel it is faster, because tables of a few
    // megabytes miss the cache on every row of a changing signal.
    struct TConv {
        double Min, Max;
        int Divisor;
    };
    std::vector<TConv> conv(static_cast<size_t>(n));
    for (int j = 0; j < n; ++j) {
        const TRecChan& c = *FChanInfos[static_cast<size_t>(j)];
        conv[static_cast<size_t>(j)] = {c.ScaleMin(), c.ScaleMax(), c.Divisor()};
    }

    // Several blocks per read, up to about 4 MB.
    const int blocksPerRead =
        static_cast<int>(std::clamp<int64_t>((4 << 20) / (rowBytes * cBlockRows), 1, 16));
    const int readRows = blocksPerRead * cBlockRows;
    std::vector<uint16_t> raw(static_cast<size_t>(readRows) * static_cast<size_t>(n));
    std::vector<std::unique_ptr<TDataBlock>> blocks;
    blocks.reserve(static_cast<size_t>((aRows + cBlockRows - 1) / cBlockRows));

    int rows = 0;
    while (rows < aRows) {
        const int want = std::min(readRows, aRows - rows);
        const int64_t got = ReadX(raw.data(), want * rowBytes, aDataOffset + rows * rowBytes);
        const int whole = static_cast<int>(got / rowBytes);
        for (int r0 = 0; r0 < whole; r0 += cBlockRows) {
            const int inBlock = std::min(cBlockRows, whole - r0);
            auto& block = blocks.emplace_back(std::make_unique<TDataBlock>(n));
            double* out = block->Slot(0);
            const uint16_t* in = raw.data() + static_cast<size_t>(r0) * static_cast<size_t>(n);
            for (int r = 0; r < inBlock; ++r) {
                for (int j = 0; j < n; ++j) {
                    const TConv& cv = conv[static_cast<size_t>(j)];
                    out[j] = RawCodeToEU(in[j], cv.Min, cv.Max, cv.Divisor);
                }
                out += n;
                in += n;
            }
        }
        rows += whole;
        if (whole < want)
            break;
    }

    std::unique_lock lock(FLock);
    FList = std::move(blocks);
    if (rows < aRows) {
        // The file shrank since its headers were read (another program truncated it).
        FRecInfo.RecCount = static_cast<uint32_t>(rows);
        FRowCount = rows;
        lock.unlock();
        LogEvent(cLogShortData, cIdent, lkWarn,
                 "History file " + Quoted(FFileName) + " ended after " + std::to_string(rows) + " of " +
                     std::to_string(aRows) + " rows");
    }
}

// ---------------------------------------------------------------------------------------------
// Rows and cells

double TRecFile::KeepInScale(int aIdx, double aValue) const {
    const TRecChan& c = *FChanInfos[static_cast<size_t>(aIdx)];
    if (std::isnan(aValue))
        return c.ScaleMin();
    // Judged on the code the value would get, so that reversed and empty scales are kept as well.
    const long double code = static_cast<long double>(c.EUToPCT(aValue)) / 100 * c.Divisor();
    if (code < 0)
        return c.ScaleMin();
    if (c.HasBreakCode()) {
        // From half a step above the high end on, the value codes as the break code; it is kept
        // as the break value so that the caller's row says what the file holds.
        return code >= 65534.5L ? c.RawToEU(0xFFFF) : aValue;
    }
    // Without a break code (version 0, and any version other than 1) the high end is the limit.
    return code >= 65535 ? c.ScaleMax() : aValue;
}

void TRecFile::WriteRow(int aRow, TDataRow& aData) {
    StoreAssert(aRow >= 0);
    std::lock_guard w(FWriteLock);
    const int n = FUnitInfo.ChanNum;
    {
        std::unique_lock lock(FLock);
        LockedSetRow(aRow, aData.data(), static_cast<int>(aData.size()));
    }
    // Channels change only under FWriteLock, which this thread holds.
    std::vector<uint16_t> codes(static_cast<size_t>(n), 0);
    const int given = std::min(n, static_cast<int>(aData.size()));
    for (int i = 0; i < given; ++i) {
        double& v = aData[static_cast<size_t>(i)];
        v = KeepInScale(i, v);
        codes[static_cast<size_t>(i)] = static_cast<uint16_t>(FChanInfos[static_cast<size_t>(i)]->EUToRaw(v));
    }
    WriteAll(codes.data(), 2 * int64_t(n), RowOffset(n, aRow));

    TRecInfo ri = FRecInfo; // stable: only writers change it
    bool changed = false;
    const TRecTimeMark now = DateTimeToMark(TDateTime::Now());
    if (aRow == 0) {
        ri.StartTime = now;
        changed = true;
    }
    if (ri.RecCount < static_cast<uint32_t>(aRow) + 1) {
        ri.RecCount = static_cast<uint32_t>(aRow) + 1;
        ri.EndTime = now;
        changed = true;
    }
    if (changed)
        DoSetRecInfo(ri);
}

void TRecFile::WriteCell(int aRow, int aCol, double aValue) {
    std::lock_guard w(FWriteLock);
    const int n = FUnitInfo.ChanNum;
    {
        std::shared_lock lock(FLock);
        int width = 0;
        StoreAssert(aCol >= 0 && aCol < n && aRow >= 0 && aRow < GetRowCount());
        LockedRow(aRow, width);
    }
    const double v = KeepInScale(aCol, aValue);
    const auto code = static_cast<uint16_t>(FChanInfos[static_cast<size_t>(aCol)]->EUToRaw(v));
    WriteAll(&code, 2, RowOffset(n, aRow) + 2 * int64_t(aCol));
    std::unique_lock lock(FLock);
    int width = 0;
    LockedRowForWrite(aRow, width)[aCol] = v;
}

std::string TRecFile::GetCellz(int aRow, int aCol) const {
    if (aCol < 0 || aCol >= GetColCount())
        return "";
    std::shared_lock lock(FLock);
    int width = 0;
    const double* row = LockedRow(aRow, width);
    StoreAssert(aCol < width && static_cast<size_t>(aCol) < FChanInfos.size());
    return FChanInfos[static_cast<size_t>(aCol)]->PvToStr(row[aCol]);
}

bool TRecFile::IsAlarm(int aRow, int aCol) const {
    std::shared_lock lock(FLock);
    int width = 0;
    const double* row = LockedRow(aRow, width);
    StoreAssert(aCol >= 0 && aCol < width && static_cast<size_t>(aCol) < FChanInfos.size());
    return FChanInfos[static_cast<size_t>(aCol)]->IsAlarm(row[aCol]);
}

bool TRecFile::IsBreak(int aCol, double aValue) const {
    return Version() == 1 && EUToRaw(aCol, aValue) == -1;
}

double TRecFile::RawToEU(int aIdx, uint16_t aValue) const {
    std::shared_lock lock(FLock);
    return LockedChan(aIdx).RawToEU(aValue);
}

int16_t TRecFile::EUToRaw(int aIdx, double aValue) const {
    std::shared_lock lock(FLock);
    return LockedChan(aIdx).EUToRaw(aValue);
}

double TRecFile::EUToPCT(int aIdx, double aValue) const {
    std::shared_lock lock(FLock);
    return LockedChan(aIdx).EUToPCT(aValue);
}

const TRecChan& TRecFile::LockedChan(int aIdx) const {
    StoreAssert(aIdx >= 0 && static_cast<size_t>(aIdx) < FChanInfos.size());
    return *FChanInfos[static_cast<size_t>(aIdx)];
}

// ---------------------------------------------------------------------------------------------
// Time and ranges

TDateTime TRecFile::GetStartTime() const {
    return MarkToDateTime(RecInfo().StartTime);
}

TDateTime TRecFile::GetEndTime() const {
    return MarkToDateTime(RecInfo().EndTime);
}

TDateTime TRecFile::RowToTime(int aRow) const {
    return GetStartTime().AddSeconds(int64_t(aRow) * RecInterval());
}

int TRecFile::TimeToRow(TDateTime aTime) const {
    const int64_t ms = aTime.MSecsSince(GetStartTime());
    const int64_t secs = RoundMSecsToSecs(ms < 0 ? -ms : ms);
    return ClampToInt(secs / RecInterval());
}

std::string TRecFile::RecordRange() const {
    const TRecInfo ri = RecInfo();
    return MarkToStr(ri.StartTime) + " ==> " + MarkToStr(ri.EndTime);
}

void TRecFile::CalcChansRange(double& aMin, double& aMax) const {
    TIniFile& ini = AppIni();
    if (!ini.ReadBool("ViewSet", "Y_Auto", true)) {
        aMin = ini.ReadFloat("ViewSet", "Y_Min", 0);
        aMax = ini.ReadFloat("ViewSet", "Y_Max", 100);
        return;
    }
    if (!ini.ReadBool("ViewSet", "Y_EU", true)) {
        aMin = -5;
        aMax = 105;
        return;
    }
    std::shared_lock lock(FLock);
    if (FChanInfos.empty()) {
        aMin = 0;
        aMax = 100;
        return;
    }
    // Channel 0 always counts, visible or not, so the range is never empty.
    FChanInfos[0]->GetRange(aMin, aMax);
    for (size_t i = 1; i < FChanInfos.size(); ++i) {
        const TRecChan& c = *FChanInfos[i];
        if (!c.Visible())
            continue;
        aMin = std::min(aMin, c.ScaleMin());
        aMax = std::max(aMax, c.ScaleMax());
    }
    const double d = (aMax - aMin) * 0.05;
    aMin -= d;
    aMax += d;
}

void TRecFile::IterateData(const TDataCallback& aFunc, int aLoRow, int aHiRow, int aInterval,
                           bool aToEU) const {
    if (aHiRow < aLoRow)
        return;
    const int64_t step = std::max(aInterval, 1);
    const TDateTime x0 = RowToTime(aLoRow);
    const int64_t stepSecs = step * RecInterval();
    // Rows before 0 do not exist; the walk starts at the first visited row that does.
    int64_t k = aLoRow < 0 ? (-int64_t(aLoRow) + step - 1) / step : 0;

    std::vector<double> buf;
    std::vector<int64_t> rowsOfBuf;
    for (;;) {
        int width = 0;
        rowsOfBuf.clear();
        {
            // One lock per batch of rows: the visitor runs without it, so it may read the file too
            // and a recording thread is never held up for long.
            std::shared_lock lock(FLock);
            const int64_t hi = std::min<int64_t>(aHiRow, int64_t(GetRowCount()) - 1);
            const int64_t lastBlockRow = int64_t(FList.size()) * cBlockRows - 1;
            const int64_t last = std::min(hi, lastBlockRow);
            width = GetColCount();
            buf.resize(static_cast<size_t>(width) * cBlockRows);
            for (; rowsOfBuf.size() < static_cast<size_t>(cBlockRows); ++k) {
                const int64_t r = aLoRow + k * step;
                if (r > last)
                    break;
                int n = 0;
                const double* src = LockedRow(static_cast<int>(r), n);
                double* dst = buf.data() + rowsOfBuf.size() * static_cast<size_t>(width);
                std::fill_n(dst, width, 0.0);
                std::copy_n(src, std::min(n, width), dst);
                if (!aToEU) {
                    for (int j = 0; j < width && static_cast<size_t>(j) < FChanInfos.size(); ++j) {
                        const TRecChan& c = *FChanInfos[static_cast<size_t>(j)];
                        if (c.Axis() == 0)
                            dst[j] = c.EUToPCT(dst[j]);
                    }
                }
                rowsOfBuf.push_back(r);
            }
        }
        if (rowsOfBuf.empty())
            return;
        for (size_t i = 0; i < rowsOfBuf.size(); ++i) {
            const int64_t r = rowsOfBuf[i];
            const TDateTime x = x0.AddSeconds((r - aLoRow) / step * stepSecs);
            try {
                aFunc(static_cast<int>(r), width, x, buf.data() + i * static_cast<size_t>(width));
            } catch (...) {
                // A visitor that fails on one row must not stop the walk of a view.
            }
        }
    }
}

void TRecFile::ScanRows(const TRowSpanFunc& aFunc, int aLoRow, int aHiRow, int aInterval,
                        const std::function<void(int aLastRow)>& aAfterSpan) const {
    if (aHiRow < aLoRow)
        return;
    const int64_t step = std::max(aInterval, 1);
    int64_t r = aLoRow;
    if (r < 0) // rows before 0 do not exist; start at the first visited row that does
        r += (-r + step - 1) / step * step;
    for (;;) {
        int64_t spanLast = 0;
        {
            std::shared_lock lock(FLock);
            const int64_t hi = std::min<int64_t>(aHiRow, int64_t(GetRowCount()) - 1);
            const int64_t last = std::min(hi, int64_t(FList.size()) * cBlockRows - 1);
            if (r > last)
                return;
            const int64_t blockLast = std::min(last, (r / cBlockRows + 1) * cBlockRows - 1);
            const int64_t count = (blockLast - r) / step + 1;
            int width = 0;
            const double* rows = LockedRow(static_cast<int>(r), width);
            spanLast = r + (count - 1) * step;
            aFunc(static_cast<int>(r), static_cast<int>(count), width, rows,
                  static_cast<size_t>(step) * static_cast<size_t>(width));
        }
        if (aAfterSpan)
            aAfterSpan(static_cast<int>(spanLast));
        r = spanLast + step;
    }
}

// ---------------------------------------------------------------------------------------------
// Channels

TRecChan* TRecFile::GetRecChan(int aIndex) const {
    std::shared_lock lock(FLock);
    if (aIndex < 0 || static_cast<size_t>(aIndex) >= FChanInfos.size())
        return nullptr;
    return FChanInfos[static_cast<size_t>(aIndex)].get();
}

int TRecFile::ChanCount() const {
    std::shared_lock lock(FLock);
    return static_cast<int>(FChanInfos.size());
}

std::string TRecFile::GetDeviceName() const {
    return FixedToStr(UnitInfo().UnitName);
}
