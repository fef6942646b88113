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

// Values a walk converts at a time: a batch of rows up to this many values (at least one row),
// so that a wide file does not make a walk allocate for 1024 rows it may not have.
constexpr int cBatchValues = 32768;

// Rows of one batch of a walk over aRows rows of aWidth values.
int BatchRows(int aWidth, int64_t aRows) {
    return static_cast<int>(std::clamp<int64_t>(cBatchValues / std::max(aWidth, 1), 1,
                                                std::min<int64_t>(cBlockRows, std::max<int64_t>(aRows, 1))));
}

// The value buffer of a walk, taken from the buffers of this thread's earlier walks and given back
// when the walk ends; a visitor that walks again meanwhile takes another one.
class TWalkBuffer {
public:
    TWalkBuffer() {
        std::vector<std::vector<double>>& pool = Pool();
        if (!pool.empty()) {
            FData = std::move(pool.back());
            pool.pop_back();
        }
    }
    ~TWalkBuffer() {
        std::vector<std::vector<double>>& pool = Pool();
        if (pool.size() < 4)
            pool.push_back(std::move(FData));
    }
    TWalkBuffer(const TWalkBuffer&) = delete;
    TWalkBuffer& operator=(const TWalkBuffer&) = delete;
    double* Get(size_t aCount) {
        if (FData.size() < aCount)
            FData.resize(aCount);
        return FData.data();
    }

private:
    static std::vector<std::vector<double>>& Pool() {
        thread_local std::vector<std::vector<double>> pool;
        return pool;
    }
    std::vector<double> FData;
};

} // namespace

// ---------------------------------------------------------------------------------------------
// The file

TRecFile::TRecFile(const std::string& aFileName, TRecOpenMode aMode) : FFileName(aFileName) {
    if (aMode == omRead) {
        OpenForReading(rorAsked);
        return;
    }
    FFile = ::open(aFileName.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (FFile < 0) {
        const int e = errno;
        // A file that is there but may not be written (rights, a read-only medium) can still be
        // read: a viewer asked for it so.
        if (aMode == omReadIfLocked && (e == EACCES || e == EPERM || e == EROFS) &&
            ::access(aFileName.c_str(), F_OK) == 0) {
            OpenForReading(e == EROFS ? rorReadOnlyMedium : rorNoRights);
            return;
        }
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
            FFile = -1;
            if (aMode == omReadIfLocked) {
                OpenForReading(rorHeldByWriter);
                return;
            }
            throw ERecFileError("Cannot open file " + Quoted(aFileName) +
                                    ": the file is open for writing in another program",
                                e);
        }
        // A file system without locks (some network shares): the file is still usable.
        LogEvent(cLogNoLock, cIdent, lkWarn, "No write lock on " + Quoted(aFileName) + ": " + SysText(e));
    }
}

void TRecFile::OpenForReading(TReadOnlyReason aReason) {
    FFile = ::open(FFileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (FFile < 0) {
        const int e = errno;
        throw ERecFileError("Cannot open file " + Quoted(FFileName) + ": " + SysText(e), e);
    }
    FReadOnly = aReason;
}

void TRecFile::CheckWritable() const {
    if (ReadOnly())
        throw ERecFileError("Cannot write " + Quoted(FFileName) + ": the file is open for reading only",
                            EBADF);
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
    CheckWritable();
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
        // The store's rows have the width they were made with, so rows of the old width cannot stay.
        FChanInfos.clear();
        FChanInfos.reserve(aValue.ChanNum);
        const TChanInfo zero{};
        for (int i = 0; i < aValue.ChanNum; ++i)
            FChanInfos.push_back(std::make_unique<TRecChan>(zero, this));
        LockedClear();
    }
    FColCount = aValue.ChanNum;
    // The version decides the divisor and the break code of every channel.
    LockedRebuildScales();
}

void TRecFile::LockedRebuildScales() {
    FScales.resize(FChanInfos.size());
    for (size_t i = 0; i < FChanInfos.size(); ++i) {
        const TRecChan& c = *FChanInfos[i];
        FScales[i] = {c.ScaleMin(), c.ScaleMax(), c.Divisor()};
    }
    LockedSetBreakCode(FVersion == 1);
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

void TRecFile::ChangeRecInfo(const std::function<void(TRecInfo&)>& aChange) {
    std::lock_guard w(FWriteLock);
    TRecInfo ri = FRecInfo; // stable: only writers change it
    aChange(ri);
    DoSetRecInfo(ri);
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
    TRecChan& c = *FChanInfos[static_cast<size_t>(aIndex)];
    c.SetInfo(aValue);
    // The rows already stored are read through the new record, as a reload would read them.
    FScales[static_cast<size_t>(aIndex)] = {c.ScaleMin(), c.ScaleMax(), c.Divisor()};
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
        const int64_t chanBytes = int64_t(sizeof(TChanInfo)) * n;
        if (static_cast<uint64_t>(cChanInfoOffset + chanBytes) > size) {
            const int64_t present =
                (static_cast<int64_t>(size) - cChanInfoOffset) / int64_t(sizeof(TChanInfo));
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
        const uint32_t declared = ri.RecCount;
        if (rows < int64_t(ri.RecCount)) {
            LogEvent(cLogShortData, cIdent, lkWarn,
                     "History file " + Quoted(FFileName) + " declares " + std::to_string(ri.RecCount) +
                         " rows but holds " + std::to_string(rows) + "; loading " + std::to_string(rows) +
                         " rows");
            ri.RecCount = static_cast<uint32_t>(rows);
        }
        EndAtLastRow(ri, ui.RecInterval == 0 ? 1 : ui.RecInterval, rows < int64_t(declared));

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
            LockedClear();
        LockedRebuildScales();
        LockedSetRecInfo(ri);
        FSumData = sum;
        FDeclaredRows = declared;
        FPos = dataStart;
    }
    if (aLoadData)
        LoadData();
}

void TRecFile::EndAtLastRow(TRecInfo& aRec, int aInterval, bool aCutOff) {
    if (aRec.RecCount == 0)
        return;
    try {
        const TDateTime start = MarkToDateTime(aRec.StartTime);
        const TDateTime last = start.AddSeconds(int64_t(aRec.RecCount - 1) * aInterval);
        if (aCutOff || MarkToDateTime(aRec.EndTime) < start)
            aRec.EndTime = DateTimeToMark(last);
    } catch (const EConvertError&) {
        // Without a valid start time the rows have no times either, and the opener reports the
        // file; an end that is no date stays as it is, for the reports of the headers to show.
    }
}

void TRecFile::LoadData() {
    std::lock_guard w(FWriteLock);
    int n = 0, rows = 0;
    {
        std::shared_lock lock(FLock);
        if (LockedBlockRows() > 0)
            return;
        n = FUnitInfo.ChanNum;
        rows = GetRowCount();
    }
    if (n == 0 || rows == 0)
        return;
    ReadRows(DataOffset(n), rows);
}

void TRecFile::ReadRows(int64_t aDataOffset, int aRows) {
    // Runs with FWriteLock held, so the channels and the version cannot change under it; the blocks
    // are built aside and put in place under FLock at the end. The codes are read as they are into
    // one piece of memory that the blocks share, as a plain read of the data area would take it:
    // nothing is decoded, nothing is copied.
    const int n = static_cast<int>(FChanInfos.size());
    const int64_t rowBytes = 2 * int64_t(n);
    const bool breaks = FVersion == 1;
    auto* memory = static_cast<uint16_t*>(std::malloc(size_t(aRows) * size_t(rowBytes) + 2));
    if (memory == nullptr)
        throw std::bad_alloc();
    const std::shared_ptr<uint16_t[]> rows(memory, std::free);
    // Reads of whole blocks, about 64 KB each: each block's extremes are taken while its rows are
    // still in the cache (a bigger read leaves them in memory only: measured a third slower).
    const int readRows =
        static_cast<int>(std::clamp<int64_t>((1 << 16) / (rowBytes * cBlockRows), 1, 64)) * cBlockRows;
    TLoad load(n, breaks, aRows);
    int done = 0;
    while (done < aRows) {
        const int want = std::min(readRows, aRows - done);
        uint16_t* at = memory + size_t(done) * size_t(n);
        const int whole =
            static_cast<int>(ReadX(at, want * rowBytes, aDataOffset + done * rowBytes) / rowBytes);
        for (int r0 = 0; r0 < whole; r0 += cBlockRows) {
            const int count = std::min(cBlockRows, whole - r0);
            TDataBlock block = TDataBlock::ForLoad(n, count, rows, at + size_t(r0) * size_t(n));
            block.Seal(count);
            load.Add(std::move(block));
        }
        done += whole;
        if (whole < want)
            break;
    }

    std::unique_lock lock(FLock);
    LockedSetBlocks(std::move(load));
    if (done < aRows) {
        // The file shrank since its headers were read (another program truncated it).
        FRecInfo.RecCount = static_cast<uint32_t>(done);
        FRowCount = done;
        lock.unlock();
        LogEvent(cLogShortData, cIdent, lkWarn,
                 "History file " + Quoted(FFileName) + " ended after " + std::to_string(done) + " of " +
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

uint16_t TRecFile::CodeOf(int aIdx, double aValue) const {
    return static_cast<uint16_t>(FChanInfos[static_cast<size_t>(aIdx)]->EUToRaw(KeepInScale(aIdx, aValue)));
}

void TRecFile::WriteRow(int aRow, TDataRow& aData) {
    StoreAssert(aRow >= 0);
    CheckWritable(); // before the store takes the row
    std::lock_guard w(FWriteLock);
    const int n = FUnitInfo.ChanNum;
    // Channels change only under FWriteLock, which this thread holds.
    std::vector<uint16_t> codes(static_cast<size_t>(n), 0);
    const int given = std::min(n, static_cast<int>(aData.size()));
    for (int i = 0; i < given; ++i) {
        double& v = aData[static_cast<size_t>(i)];
        v = KeepInScale(i, v);
        codes[static_cast<size_t>(i)] = static_cast<uint16_t>(FChanInfos[static_cast<size_t>(i)]->EUToRaw(v));
    }
    {
        // The store holds what the file will hold, so the views show the recording as it reloads.
        std::unique_lock lock(FLock);
        LockedSetRowCodes(aRow, codes.data(), n);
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
    CheckWritable(); // before the store takes the value
    std::lock_guard w(FWriteLock);
    const int n = FUnitInfo.ChanNum;
    {
        std::shared_lock lock(FLock);
        StoreAssert(aCol >= 0 && aCol < n && aRow >= 0 && aRow < GetRowCount());
        (void)LockedRow(aRow);
    }
    const uint16_t code = CodeOf(aCol, aValue);
    WriteAll(&code, 2, RowOffset(n, aRow) + 2 * int64_t(aCol));
    std::unique_lock lock(FLock);
    LockedSetCode(aRow, aCol, code);
}

double TRecFile::DecodeValue(int aCol, uint16_t aCode) const {
    return aCol >= 0 && static_cast<size_t>(aCol) < FScales.size() ? Decode(aCol, aCode) : 0.0;
}

uint16_t TRecFile::EncodeValue(int aCol, double aValue) const {
    return aCol >= 0 && static_cast<size_t>(aCol) < FChanInfos.size() ? CodeOf(aCol, aValue) : 0;
}

void TRecFile::DecodeValues(const uint16_t* aCodes, int aCount, double* aValues) const {
    const int known = std::min(aCount, static_cast<int>(FScales.size()));
    for (int j = 0; j < known; ++j)
        aValues[j] = Decode(j, aCodes[j]);
    std::fill(aValues + std::max(known, 0), aValues + aCount, 0.0);
}

std::string TRecFile::GetCellz(int aRow, int aCol) const {
    if (aCol < 0 || aCol >= GetColCount())
        return "";
    std::shared_lock lock(FLock);
    const uint16_t* row = LockedRow(aRow);
    StoreAssert(aCol < LockedWidth() && static_cast<size_t>(aCol) < FChanInfos.size());
    return FChanInfos[static_cast<size_t>(aCol)]->PvToStr(Decode(aCol, row[aCol]));
}

bool TRecFile::IsAlarm(int aRow, int aCol) const {
    std::shared_lock lock(FLock);
    const uint16_t* row = LockedRow(aRow);
    StoreAssert(aCol >= 0 && aCol < LockedWidth() && static_cast<size_t>(aCol) < FChanInfos.size());
    return FChanInfos[static_cast<size_t>(aCol)]->IsAlarm(Decode(aCol, row[aCol]));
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

int64_t TRecFile::LockedLastRow(int aHiRow) const {
    return std::min<int64_t>({aHiRow, int64_t(GetRowCount()) - 1, LockedBlockRows() - 1});
}

void TRecFile::LockedPercentChannels(int aWidth, std::vector<char>& aPercent) const {
    aPercent.assign(static_cast<size_t>(std::max(aWidth, 0)), 0);
    for (int j = 0; j < aWidth && static_cast<size_t>(j) < FChanInfos.size(); ++j)
        aPercent[static_cast<size_t>(j)] = FChanInfos[static_cast<size_t>(j)]->Axis() == 0;
}

void TRecFile::LockedDecodeRow(int aRow, int aWidth, double* aOut, const std::vector<char>* aPercent) const {
    const uint16_t* codes = LockedRow(aRow);
    const int known = std::min({aWidth, LockedWidth(), static_cast<int>(FScales.size())});
    for (int j = 0; j < known; ++j)
        aOut[j] = Decode(j, codes[j]);
    std::fill(aOut + std::max(known, 0), aOut + aWidth, 0.0);
    if (aPercent != nullptr)
        for (int j = 0; j < aWidth; ++j)
            if ((*aPercent)[static_cast<size_t>(j)])
                aOut[j] = FChanInfos[static_cast<size_t>(j)]->EUToPCT(aOut[j]);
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

    TWalkBuffer buffer;
    std::vector<char> percent;
    for (;;) {
        int width = 0, count = 0;
        const int64_t k0 = k;
        double* buf = nullptr;
        {
            // One lock per batch of rows: the visitor runs without it, so it may read the file too
            // and a recording thread is never held up for long.
            std::shared_lock lock(FLock);
            const int64_t hi = LockedLastRow(aHiRow);
            const int64_t first = aLoRow + k * step;
            if (first > hi)
                return;
            width = GetColCount();
            const int rows = BatchRows(width, (hi - first) / step + 1);
            buf = buffer.Get(static_cast<size_t>(rows) * static_cast<size_t>(std::max(width, 1)));
            if (!aToEU)
                LockedPercentChannels(width, percent);
            for (; count < rows; ++k, ++count) {
                const int64_t r = aLoRow + k * step;
                if (r > hi)
                    break;
                LockedDecodeRow(static_cast<int>(r), width, buf + size_t(count) * size_t(width),
                                aToEU ? nullptr : &percent);
            }
        }
        for (int i = 0; i < count; ++i) {
            const int64_t r = aLoRow + (k0 + i) * step;
            const TDateTime x = x0.AddSeconds((k0 + i) * stepSecs);
            try {
                aFunc(static_cast<int>(r), width, x, buf + size_t(i) * size_t(width));
            } catch (...) {
                // A visitor that fails on one row must not stop the walk of a view.
            }
        }
    }
}

namespace {

// The first row at or after aLoRow of a walk from aLoRow with aStep that is not before row 0.
int64_t FirstWalkRow(int aLoRow, int64_t aStep) {
    int64_t r = aLoRow;
    if (r < 0)
        r += (-r + aStep - 1) / aStep * aStep;
    return r;
}

} // namespace

void TRecFile::ScanRows(const TRowSpanFunc& aFunc, int aLoRow, int aHiRow, int aInterval,
                        const std::function<void(int aLastRow)>& aAfterSpan) const {
    if (aHiRow < aLoRow)
        return;
    const int64_t step = std::max(aInterval, 1);
    int64_t r = FirstWalkRow(aLoRow, step);
    TWalkBuffer buffer;
    for (;;) {
        int width = 0, count = 0;
        double* buf = nullptr;
        {
            std::shared_lock lock(FLock);
            const int64_t hi = LockedLastRow(aHiRow);
            if (r > hi)
                return;
            width = LockedWidth();
            const int64_t blockLast = std::min(hi, (r / cBlockRows + 1) * cBlockRows - 1);
            count = BatchRows(width, (blockLast - r) / step + 1);
            buf = buffer.Get(static_cast<size_t>(count) * static_cast<size_t>(std::max(width, 1)));
            for (int i = 0; i < count; ++i)
                LockedDecodeRow(static_cast<int>(r + i * step), width, buf + size_t(i) * size_t(width),
                                nullptr);
        }
        const int64_t spanLast = r + (count - 1) * step;
        aFunc(static_cast<int>(r), count, width, buf, static_cast<size_t>(width));
        if (aAfterSpan)
            aAfterSpan(static_cast<int>(spanLast));
        r = spanLast + step;
    }
}

void TRecFile::ScanCodes(const TCodeSpanFunc& aFunc, int aLoRow, int aHiRow, int aInterval,
                         const std::function<void(int aLastRow)>& aAfterSpan) const {
    if (aHiRow < aLoRow)
        return;
    const int64_t step = std::max(aInterval, 1);
    int64_t r = FirstWalkRow(aLoRow, step);
    for (;;) {
        int64_t spanLast = 0;
        {
            std::shared_lock lock(FLock);
            const int64_t hi = LockedLastRow(aHiRow);
            if (r > hi)
                return;
            // The rows stored in the block; slots never stored (code 0) come one at a time.
            const int64_t blockStart = r / cBlockRows * cBlockRows;
            const int64_t blockLast = std::min(hi, blockStart + cBlockRows - 1);
            const uint16_t* rows = LockedRow(static_cast<int>(r));
            const int64_t stored = blockStart + LockedStoredRows(static_cast<int>(r / cBlockRows)) - 1;
            const int64_t last = r <= stored ? std::min(blockLast, stored) : r;
            const int64_t count = (last - r) / step + 1;
            spanLast = r + (count - 1) * step;
            aFunc(static_cast<int>(r), static_cast<int>(count), LockedWidth(), rows,
                  static_cast<size_t>(step) * static_cast<size_t>(LockedWidth()));
        }
        if (aAfterSpan)
            aAfterSpan(static_cast<int>(spanLast));
        r = spanLast + step;
    }
}

bool TRecFile::RowEnvelope(int aLoRow, int aHiRow, bool aToEU, TRowEnvelope& aEnv, int aNextRow) const {
    std::shared_lock lock(FLock);
    LockedPrefetch(aNextRow);
    const int lo = std::max(aLoRow, 0);
    const int hi = static_cast<int>(LockedLastRow(aHiRow));
    if (hi < lo)
        return false;
    const int width = GetColCount();
    aEnv.First = lo;
    aEnv.Last = hi;
    for (auto* v : {&aEnv.FirstYs, &aEnv.LastYs, &aEnv.MinYs, &aEnv.MaxYs})
        v->resize(static_cast<size_t>(width));
    thread_local std::vector<char> percent;
    if (!aToEU)
        LockedPercentChannels(width, percent);
    LockedDecodeRow(lo, width, aEnv.FirstYs.data(), aToEU ? nullptr : &percent);
    LockedDecodeRow(hi, width, aEnv.LastYs.data(), aToEU ? nullptr : &percent);
    thread_local TCodeExtremes extremes;
    LockedCodeExtremes(lo, hi, extremes);
    const int known = std::min({width, LockedWidth(), static_cast<int>(FScales.size())});
    for (int j = 0; j < width; ++j) {
        // The conversion is monotonic (rising or falling with the scale): the extreme values
        // belong to the extreme codes.
        double a = 0, b = 0;
        if (j < known) {
            a = Decode(j, extremes.Min[static_cast<size_t>(j)]);
            b = Decode(j, extremes.Max[static_cast<size_t>(j)]);
            if (!aToEU && percent[static_cast<size_t>(j)]) {
                a = FChanInfos[static_cast<size_t>(j)]->EUToPCT(a);
                b = FChanInfos[static_cast<size_t>(j)]->EUToPCT(b);
            }
        }
        aEnv.MinYs[static_cast<size_t>(j)] = std::min(a, b);
        aEnv.MaxYs[static_cast<size_t>(j)] = std::max(a, b);
    }
    return true;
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
