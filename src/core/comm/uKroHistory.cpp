/*
 * Downloads one history file from the recorder into a local record file, step by step over the
 * device's link. StartDownload resets the state under FLock and posts step 16. Each reply handler
 * then checks that a download is running and that the device is on the matching step. It stores
 * what arrived in FRecFile and posts the next step: 16 unit info, 17 record info, 18 one request
 * per channel, 19 summary data, then 20 repeated for each data block until an empty block arrives.
 * Data bytes are buffered and written in batches. CloseTarget, always called with FLock held,
 * finishes the file so that it claims only the whole rows it holds.
 */
#include "uKroHistory.h"

#include "uAppUtils.h"
#include "uKroDevice.h"
#include "uRecFile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Log ids of the history download.
constexpr int cLogHistUnit = 0x6853;
constexpr int cLogHistChan = 0x6854;
constexpr int cLogHistDone = 0x6850;
constexpr int cLogHistError = 0x6851;
constexpr int cLogHistPartial = 0x6852;
constexpr int cLogHistRefused = 0x6855;

// A request is asked twice more when its reply does not come or cannot be used.
constexpr int cMaxTries = 3;

// Each list entry is two 4-byte second counts, the file's begin and end, read at offsets 4 + 8i
// and 8 + 8i.
constexpr size_t cListEntry = 8;
constexpr size_t cRecordReply = 4 + sizeof(TUnitInfo); // unit and record information: 132 bytes
// A record-info reply of only these 4 bytes is a refusal whose code sits in byte 3.
constexpr size_t cRecErrorReply = 4;
// Channel replies have one more header byte: the channel info starts at offset 5.
constexpr size_t cChanReply = 5 + sizeof(TChanInfo);
constexpr size_t cSumReply = 4 + sizeof(TSumData);
// Bytes 3 and 4 of a data reply hold the block's byte count, high byte first.
constexpr size_t cDataHead = 5;
// Data bytes are gathered up to this size before one write to the file.
constexpr size_t cPendingBytes = 64 * 1024;

// Unit-info and record-info replies are both checked against cRecordReply, so both structures must
// have one size.
static_assert(sizeof(TRecInfo) == sizeof(TUnitInfo));

// Turns a time into the recorder's second count, the value EnqRI puts into Begin and End.
int32_t SecsOf(TDateTime aTime) {
    uint8_t b[4];
    DateTimeToSecs(aTime, b);
    return GetLE32(b);
}

// Texts longer than the 160-byte buffer are cut; the format may use up to three ints, and unused
// ones are ignored.
std::string Printf(const char* aFormat, int aA, int aB = 0, int aC = 0) {
    char text[160];
    std::snprintf(text, sizeof text, aFormat, aA, aB, aC);
    return text;
}

} // namespace

// Byte 3 gives the file count, capped by the whole entries present. For example, 23 bytes with a
// count of 5 yields (23 - 4) / 8 = 2 files. Each file's read range starts as the whole file, and
// its save name is HistData<i>.NHD. Fewer than 4 bytes yields no files.
std::vector<TDevFileInfo> ParseHistList(const TBytes& aPDU) {
    std::vector<TDevFileInfo> files;
    if (aPDU.size() < 4)
        return files;
    const size_t count = std::min<size_t>(aPDU[3], (aPDU.size() - 4) / cListEntry);
    files.resize(count);
    for (size_t i = 0; i < count; ++i) {
        TDevFileInfo& f = files[i];
        f.FileBegin = SecsToDateTime(&aPDU[4 + cListEntry * i]);
        f.FileEnd = SecsToDateTime(&aPDU[8 + cListEntry * i]);
        f.ReadBegin = f.FileBegin;
        f.ReadEnd = f.FileEnd;
        f.SaveFile = "HistData" + std::to_string(i) + ".NHD";
    }
    return files;
}

// Scales aNum against the expected size, which is the data in KiB plus one unit per channel, onto
// 0 … 97. For example, 3600 s at an interval of 10 with 4 channels gives 360*4*2/1024 + 4 = 6, and
// aNum 3 gives lround(48.5) = 49. A zero interval or a zero expected size gives 0.
int CalcPos(const TDevFileInfo& aInfo, const TUnitInfo& aUnit, int aNum) {
    const int64_t secs = (aInfo.ReadEnd.MSecs() - aInfo.ReadBegin.MSecs()) / TDateTime::MSecsPerSec;
    const int64_t interval = aUnit.RecInterval;
    const int64_t chans = aUnit.ChanNum;
    if (interval == 0)
        return 0;
    const int64_t expected = (secs / interval) * chans * 2 / 1024 + chans;
    if (expected == 0)
        return 0;
    return static_cast<int>(std::lround(static_cast<double>(aNum) * 97 / static_cast<double>(expected)));
}

// Codes other than 1 … 3 come back as their number; callers translate the result.
std::string HistRecErrorText(int aCode) {
    switch (aCode) {
    case 1:
        return "file id error!";
    case 2:
        return "start time out of range!";
    case 3:
        return "end time out of range!";
    default:
        return std::to_string(aCode);
    }
}

// The extension is always forced to .NHD, and an absolute save name ignores aSaveDir. For example,
// "a.dat" in "D" becomes "D/a.NHD".
std::string HistTargetName(const std::string& aSaveDir, const std::string& aSaveFile) {
    fs::path name = fs::path(aSaveFile).replace_extension(".NHD");
    if (name.is_absolute())
        return name.string();
    return (fs::path(aSaveDir) / name).string();
}

// ---------------------------------------------------------------------------------------------

TKroHistory::TKroHistory(TKroDevice& aDevice) : FDev(aDevice) {}

// A download still running when the object dies is closed as partial, so its file claims only the
// rows it received.
TKroHistory::~TKroHistory() {
    std::lock_guard<std::mutex> lock(FLock);
    if (FRunning) {
        FRunning = false;
        CloseTarget(true);
    }
    FRecFile.reset();
}

// Moves FFid past entries that are not checked. Past the end it leaves FFid equal to the list size
// and returns nullptr, so Current then also returns nullptr.
TDevFileInfo* TKroHistory::NextFileInfo() {
    int i = FFid.load() + 1;
    while (i < static_cast<int>(FFiles.size()) && !FFiles[static_cast<size_t>(i)].Checked)
        ++i;
    FFid = std::min(i, static_cast<int>(FFiles.size()));
    return i < static_cast<int>(FFiles.size()) ? &FFiles[static_cast<size_t>(i)] : nullptr;
}

// A running download is closed as partial before the next begins. All counters are reset under the
// lock, and the step is posted only after the lock is released. FTargetName later becomes the hint
// tail of the data requests.
void TKroHistory::StartDownload(const std::string& aFileName) {
    {
        std::lock_guard<std::mutex> lock(FLock);
        if (FRunning)
            CloseTarget(true);
        FRunning = false;
        FRecFile.reset();
        FRecFile = std::make_unique<TRecFile>(aFileName);
        FRecFile->WriteRealData();
        FTargetName = fs::path(aFileName).filename().string();
        FPending.clear();
        FIdx = 0;
        FDataEnd = 0;
        FExpected = 0;
        FRowsWritten = 0;
        FLastError.clear();
        FRunning = true;
    }
    FDev.PostCmd(ksHistFirst + 1);
}

// Calling this again, or with nothing running, does nothing.
void TKroHistory::End() {
    std::lock_guard<std::mutex> lock(FLock);
    if (!FRunning)
        return;
    FRunning = false;
    CloseTarget(true);
}

bool TKroHistory::Running() const {
    std::lock_guard<std::mutex> lock(FLock);
    return FRunning;
}

std::string TKroHistory::LastError() const {
    std::lock_guard<std::mutex> lock(FLock);
    return FLastError;
}

// Returns nullptr for any FFid outside the list, including the end position left by NextFileInfo.
const TDevFileInfo* TKroHistory::Current() const {
    const int fid = FFid.load();
    return fid >= 0 && fid < static_cast<int>(FFiles.size()) ? &FFiles[static_cast<size_t>(fid)] : nullptr;
}

// Gives 0 until a record file exists; the unit info read at step 16 sets the real count.
int TKroHistory::ChanNum() const {
    return FRecFile ? FRecFile->UnitInfo().ChanNum : 0;
}

// FPendingAt is the file offset of the first buffered byte; the bytes are contiguous from there.
void TKroHistory::FlushPending() {
    if (FPending.empty() || !FRecFile)
        return;
    FRecFile->WriteX(FPending.data(), static_cast<int64_t>(FPending.size()), FPendingAt);
    FPending.clear();
}

// Takes whole rows beyond the header, at most FExpected. For example, 4 channels give 8-byte rows,
// and 50 data bytes give 6 rows with 2 bytes cut off. When the write fails, FDataEnd falls back to
// where the unwritten buffer began.
void TKroHistory::CloseTarget(bool aPartial) {
    if (!FRecFile)
        return;
    try {
        FlushPending();
    } catch (const std::exception& e) {
        // The file still gets the record count of what reached it.
        FDev.Log(cLogHistError, e.what(), lkError);
        FDataEnd = std::min<int64_t>(FDataEnd, FPendingAt);
        FPending.clear();
    }
    const int n = ChanNum();
    const int64_t rowBytes = 2 * int64_t(n);
    int64_t rows = rowBytes > 0 ? std::max<int64_t>(0, FDataEnd - DataOffset(n)) / rowBytes : 0;
    rows = std::min<int64_t>(rows, FExpected);
    const bool partial = aPartial || rows < FExpected;
    if (partial) {
        // The file claims the rows it holds, so it opens cleanly with exactly those.
        const int interval = FRecFile->RecInterval();
        // With 6 rows the end time becomes IncMark(StartTime, 5 * interval). With no rows only
        // RecCount changes.
        FRecFile->ChangeRecInfo([&](TRecInfo& aInfo) {
            aInfo.RecCount = static_cast<uint32_t>(rows);
            if (rows > 0)
                aInfo.EndTime = IncMark(aInfo.StartTime, (rows - 1) * interval);
        });
    }
    FRowsWritten = static_cast<int>(rows);
    const std::string name = FRecFile->FileName();
    FRecFile.reset();
    // Bytes of a row received in part are no row.
    std::error_code ec;
    const int64_t size = DataOffset(n) + rows * rowBytes;
    // Only shrinks the file, never grows it; errors from file_size and resize_file stay in ec and
    // are ignored.
    if (n > 0 && static_cast<int64_t>(fs::file_size(name, ec)) > size && !ec)
        fs::resize_file(name, static_cast<uintmax_t>(size), ec);
    // A refusal text already stored in FLastError is kept; only the first error is reported there.
    if (partial) {
        const std::string text = Printf(TranslateText("history file %d is partial: %d of %d rows").c_str(),
                                        FFid.load(), static_cast<int>(rows), static_cast<int>(FExpected));
        FDev.Log(cLogHistPartial, text, lkWarn);
        if (FLastError.empty())
            FLastError = text;
        FDev.SetHint(text);
    }
}

// ---------------------------------------------------------------------------------------------
// Requests (linker thread)

void TKroHistory::SendHistCmd(int aStep, uint8_t aParam, const std::string& aHintTail) {
    // A request carrying only Param; the device fills in the rest from its request table.
    TKroRequest req;
    req.Param = aParam;
    FDev.SendCmd(aStep, req, 0, aHintTail);
}

// The file's read range is copied under the lock; the request is sent after the lock is released.
// Nothing is sent when no download is running or no file is current.
void TKroHistory::EnqRI() {
    TKroRequest req;
    {
        std::lock_guard<std::mutex> lock(FLock);
        const TDevFileInfo* info = Current();
        if (!FRunning || info == nullptr)
            return;
        req.Param = static_cast<uint8_t>(FFid.load());
        req.Begin = SecsOf(info->ReadBegin);
        req.End = SecsOf(info->ReadEnd);
    }
    FDev.SendCmd(ksHistFirst + 2, req);
}

// aChan also fills the "%d" of the channel hint.
void TKroHistory::EnqHistChan(int aChan) {
    TKroRequest req;
    req.Param = static_cast<uint8_t>(FFid.load());
    req.Chan = static_cast<uint8_t>(aChan);
    FDev.SendCmd(ksHistFirst + 3, req, aChan);
}

// The list request (step 15) needs no running download; every other step does. The target name and
// index are copied out under the lock so requests are sent without it.
void TKroHistory::ExecStep(int aStep) {
    if (aStep == ksHistFirst) {
        SendHistCmd(aStep, 0);
        return;
    }
    std::string target;
    int64_t idx = 0;
    {
        std::lock_guard<std::mutex> lock(FLock);
        if (!FRunning || !FRecFile)
            return;
        target = FTargetName;
        idx = FIdx;
    }
    const auto fid = static_cast<uint8_t>(FFid.load());
    switch (aStep - ksHistFirst) {
    case 1:
        SendHistCmd(aStep, fid);
        break;
    case 2:
        EnqRI();
        break;
    case 3:
        EnqHistChan(static_cast<int>(idx));
        break;
    case 4:
        SendHistCmd(aStep, fid);
        break;
    case 5:
        // After a time-out the recorder sends the same block again.
        SendHistCmd(aStep, FDev.Try() > 0 ? 1 : 0, target);
        break;
    default:
        break;
    }
}

// Step 15 is retried even with no download running, since the list is asked before any download.
// Try goes 0 → 1 and 1 → 2 with the step repeated; 2 → 3 posts keHistEnded. At 3 or more nothing
// happens.
void TKroHistory::CheckMessage() {
    // The link is idle on a history step: the last request had its outcome and moved nothing on,
    // so its reply could not be used. After three time-outs the device has already ended it.
    const int step = FDev.Step();
    if (step != ksHistFirst && !Running())
        return;
    if (FDev.Try() >= cMaxTries)
        return;
    if (++FDev.FTry < cMaxTries) {
        FDev.PostCmd(step);
        return;
    }
    FDev.PostEvt(keHistEnded);
}

// ---------------------------------------------------------------------------------------------
// Replies (linker thread)

void TKroHistory::DoReply(const TBytes& aPDU) {
    // Byte 2 of the PDU is the reply type.
    switch (aPDU[2]) {
    case ktHistList:
        DoHistList(aPDU);
        break;
    case ktHistUnitInfo:
        DoHistUnitInfo(aPDU);
        break;
    case ktHistRecInfo:
        DoHistRecInfo(aPDU);
        break;
    case ktHistChanInfo:
        DoHistChanInfo(aPDU);
        break;
    case ktHistSumData:
        DoHistSumData(aPDU);
        break;
    case ktHistData:
        DoHistData(aPDU);
        break;
    default:
        break;
    }
}

// A list is taken only while step 15 is pending; the device then goes idle and the window is told
// the list arrived.
void TKroHistory::DoHistList(const TBytes& aPDU) {
    if (FDev.Step() != ksHistFirst || aPDU.size() < 4)
        return;
    FFiles = ParseHistList(aPDU);
    FDev.FStep = ksIdle;
    FDev.NotifyPGB(heListed, 0);
}

// The size must match exactly. FIdx restarts at 0 and from here counts channels.
void TKroHistory::DoHistUnitInfo(const TBytes& aPDU) {
    if (aPDU.size() != cRecordReply)
        return;
    TUnitInfo unit;
    std::memcpy(&unit, &aPDU[4], sizeof unit);
    {
        std::lock_guard<std::mutex> lock(FLock);
        if (!FRunning || FDev.Step() != ksHistFirst + 1)
            return;
        FRecFile->SetUnitInfo(unit);
        FIdx = 0;
    }
    FDev.NotifyPGB(dePgbPos, 1);
    FDev.Log(cLogHistUnit, "get unit info, chan num=" + std::to_string(unit.ChanNum), lkInfo);
    FDev.PostCmd(ksHistFirst + 2);
}

void TKroHistory::DoHistRecInfo(const TBytes& aPDU) {
    // A 4-byte reply ends the download. FExpected is still 0, so CloseTarget treats the file as
    // complete with no rows. The hint, notice and end event follow outside the lock.
    if (aPDU.size() == cRecErrorReply) {
        const std::string text =
            TranslateText("history record info: ") + TranslateText(HistRecErrorText(aPDU[3]));
        {
            std::lock_guard<std::mutex> lock(FLock);
            if (!FRunning || FDev.Step() != ksHistFirst + 2)
                return;
            FLastError = text;
            FRunning = false;
            CloseTarget(false);
        }
        FDev.Log(cLogHistRefused, text, lkWarn);
        FDev.SetHint(text);
        FDev.Notify(text);
        FDev.PostEvt(keHistEnded);
        return;
    }
    if (aPDU.size() != cRecordReply)
        return;
    TRecInfo info;
    std::memcpy(&info, &aPDU[4], sizeof info);
    int n = 0;
    {
        std::lock_guard<std::mutex> lock(FLock);
        if (!FRunning || FDev.Step() != ksHistFirst + 2)
            return;
        FRecFile->SetRecInfo(info);
        FExpected = info.RecCount;
        n = ChanNum();
    }
    FDev.NotifyPGB(dePgbPos, 2);
    // A file without channels skips straight to the summary data.
    FDev.PostCmd(n > 0 ? ksHistFirst + 3 : ksHistFirst + 4);
}

// Replies beyond the announced channel count are ignored. For example, with 3 channels, the
// replies for channels 0 and 1 post step 18 again and channel 2 posts step 19. Each accepted
// channel resets Try.
void TKroHistory::DoHistChanInfo(const TBytes& aPDU) {
    if (aPDU.size() != cChanReply)
        return;
    TChanInfo chan;
    std::memcpy(&chan, &aPDU[5], sizeof chan);
    int idx = 0, n = 0, pos = 0;
    {
        std::lock_guard<std::mutex> lock(FLock);
        n = ChanNum();
        idx = static_cast<int>(FIdx);
        if (!FRunning || FDev.Step() != ksHistFirst + 3 || idx >= n)
            return;
        FRecFile->SetChanInfo(idx, chan);
        FIdx = idx + 1;
        if (const TDevFileInfo* info = Current())
            pos = CalcPos(*info, FRecFile->UnitInfo(), idx + 1) + 2;
    }
    FDev.Log(cLogHistChan, "get chan info" + std::to_string(idx), lkInfo);
    FDev.FTry = 0;
    FDev.NotifyPGB(dePgbPos, pos);
    FDev.PostCmd(idx + 1 < n ? ksHistFirst + 3 : ksHistFirst + 4);
}

// Once the summary data is stored, FIdx changes meaning from channel index to file byte offset,
// starting where the row data begins. FLastPos is the baseline that DoHistData compares against.
void TKroHistory::DoHistSumData(const TBytes& aPDU) {
    if (aPDU.size() != cSumReply)
        return;
    TSumData sum;
    std::memcpy(&sum, &aPDU[4], sizeof sum);
    int pos = 0;
    {
        std::lock_guard<std::mutex> lock(FLock);
        if (!FRunning || FDev.Step() != ksHistFirst + 4)
            return;
        FRecFile->SetSumData(sum);
        if (const TDevFileInfo* info = Current())
            pos = CalcPos(*info, FRecFile->UnitInfo(), static_cast<int>(FIdx)) + 3;
        FIdx = DataOffset(ChanNum());
        FDataEnd = FIdx;
        FLastPos = pos;
    }
    FDev.NotifyPGB(dePgbPos, pos);
    FDev.PostCmd(ksHistFirst + 5);
}

void TKroHistory::DoHistData(const TBytes& aPDU) {
    if (aPDU.size() < cDataHead)
        return;
    // For example, bytes 0x01 and 0x00 give 256 data bytes.
    const size_t count = static_cast<size_t>(aPDU[3] << 8 | aPDU[4]);
    // A count beyond the bytes received makes no block: the same block is asked for again.
    if (count > aPDU.size() - cDataHead)
        return;
    const int fid = FFid.load();
    // An empty block marks the file's end. CloseTarget still marks it partial if fewer rows than
    // announced arrived.
    if (count == 0) {
        {
            std::lock_guard<std::mutex> lock(FLock);
            if (!FRunning || FDev.Step() != ksHistFirst + 5)
                return;
            FRunning = false;
            CloseTarget(false);
        }
        FDev.Log(cLogHistDone, Printf("his file %d is finished.", fid), lkInfo);
        FDev.FStep = ksIdle;
        FDev.NotifyPGB(heFileDone, 0);
        return;
    }
    int pos = 0;
    bool moved = false;
    {
        std::lock_guard<std::mutex> lock(FLock);
        if (!FRunning || FDev.Step() != ksHistFirst + 5)
            return;
        const int n = ChanNum();
        // Never more rows than the record information announced.
        const int64_t end = DataOffset(n) + int64_t(FExpected) * 2 * n;
        // Bytes past the announced rows are dropped, but FIdx still advances by the full count.
        // For example, with 2 channels and FExpected 10, the end lies 40 bytes past the header; at
        // 32 bytes in, a 16-byte block keeps only 8.
        const int64_t take = std::clamp<int64_t>(end - FIdx, 0, static_cast<int64_t>(count));
        if (take > 0) {
            if (FPending.empty())
                FPendingAt = FIdx;
            FPending.insert(FPending.end(), aPDU.begin() + cDataHead, aPDU.begin() + cDataHead + take);
            if (FPending.size() >= cPendingBytes)
                FlushPending();
        }
        FIdx += static_cast<int64_t>(count);
        FDataEnd = std::min(FIdx, end);
        if (const TDevFileInfo* info = Current())
            pos =
                CalcPos(*info, FRecFile->UnitInfo(), n + static_cast<int>((FIdx - DataOffset(n)) / 1024)) + 2;
        // The position moves about a hundred times over a file of any size; each block posting it
        // would wake the main thread once per block.
        moved = pos != FLastPos;
        FLastPos = pos;
    }
    // An accepted block resets Try, so the next block request goes out with Param 0.
    FDev.FTry = 0;
    if (moved)
        FDev.NotifyPGB(dePgbPos, pos);
    FDev.PostCmd(ksHistFirst + 5);
}
