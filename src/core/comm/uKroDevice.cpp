#include "uKroDevice.h"

#include "uAppUtils.h"
#include "uKroHistory.h"
#include "uMbLinker.h"
#include "uRecFile.h"
#include "uRowObserver.h"
#include "uTickCount.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Log ids of the recorder.
constexpr int cLogSend = 0x2374;
constexpr int cLogUnexpectedStep = 0x2344;
constexpr int cLogSaveError = 0x6846;
constexpr int cLogWriteRowError = 0x684C;
constexpr int cLogUnitInfo = 0x6847;
constexpr int cLogChanInfo = 0x6848;
constexpr int cLogInit = 0x684B;
constexpr int cLogHeartbeat = 0x6849;
constexpr int cLogBadDataLength = 0x684A;

// A request is repeated twice after a time-out before the recorder counts as not answering.
constexpr int cMaxTries = 3;
// An idle recorder on TCP is asked for a heartbeat after this long without a request.
constexpr uint32_t cHeartbeatMs = 3000;
// The first row is recorded this long after the first sample.
constexpr uint32_t cFirstRowMs = 50;

// The raw codes of the filling break actions.
constexpr uint16_t cRawMax = 65534;
constexpr uint16_t cRawMin = 0;
constexpr uint16_t cRawBreak = 65535;

TDeviceHost GPlainDeviceHost;
TDeviceHost* GDeviceHost = &GPlainDeviceHost;

// aText with its "%d" replaced by aValue (a translated text may carry any other "%" as it is).
std::string WithNumber(std::string aText, int aValue) {
    const size_t pos = aText.find("%d");
    if (pos != std::string::npos)
        aText.replace(pos, 2, std::to_string(aValue));
    return aText;
}

uint16_t GetBE16(const uint8_t* aP) {
    return static_cast<uint16_t>(aP[0] << 8 | aP[1]);
}

} // namespace

void SetDeviceHost(TDeviceHost* aHost) {
    GDeviceHost = aHost != nullptr ? aHost : &GPlainDeviceHost;
}

TDeviceHost& DeviceHost() {
    return *GDeviceHost;
}

// ---------------------------------------------------------------------------------------------
// Creation

TKroDevice::TKroDevice(TRecNode* aParent) : TModbusDevice(aParent) {
    FEvents = std::make_unique<TMsgWindow>([](const TMessage&) {});
    FHist = std::make_unique<TKroHistory>(*this);
    ResetStates();
    if (aParent != nullptr && !IsMultiDevice()) {
        SetProgress(DeviceHost().CreateProgress(*this));
        FRealDoc = std::make_unique<TRecDocMgr>(GetAppDir() + "RealData");
        InitLink();
    }
}

TKroDevice::~TKroDevice() {
    SetActive(false);
    CheckIsSaved();
    // Calls still on their way to the main thread refer to this device: they are dropped first.
    FEvents.reset();
    FProgressSink = nullptr;
    FProgress.reset();
    FRecFile.reset();
    FRealDoc.reset();
}

void TKroDevice::SetProgress(std::unique_ptr<TDeviceEventSink> aSink) {
    FProgress = std::move(aSink);
    FProgressSink = FProgress.get();
}

void TKroDevice::SetHistWindow(TDeviceEventSink* aSink) {
    FHistWindow = aSink;
}

bool TKroDevice::IsMultiDevice() const {
    return DocHost().IsMultiDevice();
}

uint32_t TKroDevice::PollPeriodMs() const {
    const TModbusLinker* link = Link();
    return link != nullptr ? static_cast<uint32_t>(std::lround(std::max(0.0, link->Period()) * 1000)) : 1000;
}

bool TKroDevice::IsTcp() const {
    const TModbusLinker* link = Link();
    return link != nullptr && link->UseTcp();
}

int TKroDevice::ChanCount() const {
    return FRealDoc ? FRealDoc->Data().GetColCount() : 0;
}

// ---------------------------------------------------------------------------------------------
// Activation

void TKroDevice::SetActive(bool aValue) {
    if (State() == dsDisabled || aValue == Active())
        return;
    if (aValue) {
        CheckIsSaved();
        InitLink();
        NotifyPGB(dePgbShow, 1);
        FActive = true;
        return;
    }
    // Stopping may close the link (single-device mode), and the link deactivates its devices as it
    // closes: that call finds the stop under way and leaves it to this one.
    if (FStopping)
        return;
    FStopping = true;
    struct TStopped {
        TKroDevice& Dev;
        ~TStopped() {
            Dev.FActive = false;
            Dev.FStopping = false;
        }
    } stopped{*this};
    ExecCmd(keStop);
    // Every row the file holds reaches the views before the document learns its end.
    DeliverRows();
    if (FRealDoc)
        FRealDoc->ExecEvt(cEvtDeactivated);
    CheckIsSaved();
}

std::string TKroDevice::FileNamePart(const std::string& aName) {
    std::string part = aName;
    for (char& ch : part) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7F || ch == '/' || ch == '\\')
            ch = '_';
    }
    // "", "." and ".." name no folder of their own.
    if (part.find_first_not_of('.') == std::string::npos)
        part = std::string(std::max<size_t>(part.size(), 1), '_');
    return part;
}

std::string TKroDevice::RealFileName(const std::string& aDataPath, const std::string& aPort,
                                     const std::string& aDevice, TDateTime aNow) {
    const TDateParts t = aNow.Decode();
    const std::string dev = FileNamePart(aDevice);
    char stamp[48];
    std::snprintf(stamp, sizeof stamp, "_%.4d%.2d%.2d_%.2d%.2d%.2d.nhd", t.Year, t.Month, t.Day, t.Hour,
                  t.Minute, t.Second);
    return (fs::path(aDataPath) / FileNamePart(aPort) / dev / (dev + stamp)).string();
}

void TKroDevice::InitLink() {
    std::string file = FRecordFile;
    if (file.empty() && IsMultiDevice()) {
        const std::string port = Parent() != nullptr ? Parent()->Name() : std::string();
        file = RealFileName(GetDataPath(), port, Name(), TDateTime::Now());
        fs::create_directories(fs::path(file).parent_path());
    }
    if (file.empty() && !FRealDoc)
        file = GetAppDir() + "RealData";
    if (!file.empty() && (!FRealDoc || FRealDoc->Data().FileName() != file)) {
        // The file of the previous recording is closed before the new one is opened: both may be
        // the same file.
        FRealDoc.reset();
        FRealDoc = std::make_unique<TRecDocMgr>(file);
    }
    FRealDoc->SetDevice(this);
    FRealDoc->Data().WriteRealData();
    if (TRowObserver* observer = RowObserver())
        observer->RecordingStarted(Parent() != nullptr ? Parent()->Name() : std::string(), Name(),
                                   FRealDoc->Data().FileName());
    FRealDoc->SetIsReal(true);
    FRealDoc->SetIsRoll(true);
    ResetStates();
    SetState(dsSync);
    Log(cLogInit, "device init.", lkInfo);
}

void TKroDevice::ResetStates() {
    FSaved = false;
    FStep = ksStart;
    FIdx = 0;
    FTry = 0;
    FSaveTick = GetTickCount();
    {
        std::lock_guard<std::mutex> lock(FRingLock);
        for (TDataRow& row : FData)
            row.clear();
        FDataIdx = 0;
        FShowIdx = 0;
    }
    {
        std::lock_guard<std::mutex> lock(FRowsLock);
        FRows.clear();
    }
    FRecFile.reset();
    FSyncOk = false;
    FUnitOk = false;
    FBadLenLogged = false;
    FHeartbeatFrom = ksIdle;
    FSentHint.clear();
    if (State() != dsDisabled)
        SetState(dsOffline);
    NotifyPGB(dePgbPos, 0);
}

// ---------------------------------------------------------------------------------------------
// The step machine (linker thread)

void TKroDevice::CheckThreadMessage() {
    if (!Active())
        return;
    if (State() == dsTimeout) {
        PostCmd(Step());
        return;
    }
    const int step = Step();
    const bool raw = FKroVer.load() == 1;
    switch (step) {
    case ksIdle:
        CheckHandshake();
        break;
    case ksStart:
        if (!FHistMode)
            PostCmd(ksUnitInfo);
        break;
    case ksUnitInfo:
        // Without the unit information there is nothing to read the channels into: a reply that
        // was not one (wrong length, refused) asks again.
        if (!FUnitOk) {
            PostCmd(ksUnitInfo);
            break;
        }
        FIdx = 0;
        PostCmd(ksChanInfo);
        break;
    case ksChanInfo:
        if (FIdx < ChanCount()) {
            PostCmd(ksChanInfo);
            break;
        }
        FIdx = 0;
        FSampTick = GetTickCount();
        PostCmd(raw ? ksSumData : ksChanData);
        break;
    case ksChanData:
        // One poll cycle per period, the first at once after the channels. Polling whenever the
        // link is idle would ask a recorder thousands of times a second over TCP and leave no
        // room on a shared serial line; the rows keep their own interval either way.
        if (TicksSince(FSampTick) < PollPeriodMs()) {
            CheckHandshake();
            break;
        }
        FSampTick += PollPeriodMs();
        if (TicksSince(FSampTick) >= PollPeriodMs())
            FSampTick = GetTickCount(); // a cycle that was late does not bring the next ones forward
        PostCmd(raw ? ksSumData : ksChanData);
        break;
    case ksSumData:
        PostCmd(ksChanData);
        break;
    case ksHeartbeat:
        // The heartbeat has been answered: back to what it interrupted.
        FTry = 0;
        FStep = FHeartbeatFrom.load();
        break;
    default:
        if (step >= ksHistFirst && step <= ksHistLast) {
            CheckHistMessage();
            break;
        }
        PostCmd(ksIdle);
        Log(cLogUnexpectedStep, "unexpected step:" + std::to_string(step), lkWarn);
        break;
    }
}

int TKroDevice::NextPassMs() const {
    constexpr int cIdleMs = 1000;
    if (!Active())
        return cIdleMs;
    const uint32_t now = GetTickCount();
    // Milliseconds from now until aTick (0 when it has passed).
    const auto until = [now](uint32_t aTick) {
        return static_cast<int>(std::max<int32_t>(0, static_cast<int32_t>(aTick - now)));
    };
    int wait = cIdleMs;
    if (FSyncOk) {
        const uint32_t interval = static_cast<uint32_t>(std::max(1, Interval())) * 1000;
        wait = std::min(wait, until(FSaveTick.load() + interval + 1));
    }
    const TModbusLinker* link = Link();
    // The next request is chosen only while the link is idle; a reply or a time-out wakes it.
    if (link == nullptr || link->State() != msSpare || State() == dsBreak)
        return wait;
    const int step = Step();
    // The history download drives itself (its window posts the first step); its steps keep the
    // pace of a pass a millisecond.
    if (step == ksStart && FHistMode.load())
        return wait;
    if (step >= ksHistFirst && step <= ksHistLast)
        return std::min(wait, 1);
    const uint32_t heartbeat = IsTcp() ? until(FSendTick.load() + cHeartbeatMs + 1) : cIdleMs;
    if (State() != dsTimeout && step == ksChanData)
        return std::min({wait, until(FSampTick.load() + PollPeriodMs()), static_cast<int>(heartbeat)});
    if (State() != dsTimeout && (step == ksIdle || step == ksStopped))
        return std::min(wait, static_cast<int>(heartbeat));
    return 0;
}

void TKroDevice::CheckHandshake() {
    if (!IsTcp() || TicksSince(FSendTick) <= cHeartbeatMs)
        return;
    Log(cLogHeartbeat, "heart beat is triggled!", lkInfo);
    FHeartbeatFrom = Step();
    PostCmd(ksHeartbeat);
}

void TKroDevice::ExecThreadScan() {
    if (Active() && FSyncOk)
        CheckSaveRow();
}

void TKroDevice::CheckSaveRow() {
    const uint32_t interval = static_cast<uint32_t>(std::max(1, Interval())) * 1000;
    // Whole intervals from the first row on, so rows do not drift and a late pass catches up.
    if (static_cast<int32_t>(GetTickCount() - FSaveTick) <= static_cast<int32_t>(interval))
        return;
    FSaveTick += interval;
    TRecordedRow row{FIdx.load(), ShowRow()};
    try {
        FRealDoc->Data().WriteRow(row.Row, row.Values);
    } catch (const std::exception& e) {
        // The row index stays: the next interval writes this row again.
        Log(cLogSaveError, std::string("Save Data Error: ") + e.what(), lkError);
        return;
    }
    FIdx = row.Row + 1;
    if (TRowObserver* observer = RowObserver())
        observer->RowRecorded(Parent() != nullptr ? Parent()->Name() : std::string(), Name(), row.Row);
    {
        std::lock_guard<std::mutex> lock(FRowsLock);
        FRows.push_back(std::move(row));
    }
    PostEvt(keRowRecorded);
}

void TKroDevice::ExecCmd(int aStep) {
    if (!Active())
        return;
    switch (aStep) {
    case ksIdle:
    case ksStart:
    case ksStopped:
        break;
    case ksUnitInfo:
        EnqU();
        break;
    case ksChanInfo:
        EnqC(FIdx);
        break;
    case ksChanData:
        EnqD();
        break;
    case ksSumData:
        EnqRS();
        break;
    case ksHeartbeat:
        EnqHS();
        break;

    // Events, in the main thread. The device state that goes with them was set where they were
    // decided, so the linker thread acts on it at once.
    case keBreak:
        if (!IsMultiDevice()) {
            ShowMsg(nullptr, TranslateText("Communication error!"), mbOK | mbIconError);
            PostEvt(keStop);
        }
        break;
    case keStop:
        DoStop();
        break;
    case keRowRecorded:
        DeliverRows();
        break;
    case keSampleStart:
        FRealDoc->ExecEvt(cEvtSampleStarted);
        PostToMain([this] {
            const TRecTree* tree = GetTree();
            if (TDeviceEventSink* digits = tree != nullptr ? tree->ChList() : nullptr)
                digits->DeviceEvent(*this, deSampling, 0, std::string());
        });
        break;
    case keHistEnded:
        FHist->End(); // a download cut short keeps the rows received
        NotifyPGB(keHistEnded, 0);
        FStep = ksStopped;
        break;
    case keSampling:
    case keAnswering:
        break;
    case keTimeout:
        DeviceHost().Notify(TranslateText("Communication timout!"));
        break;

    case cCmdTimeout:
        DoLinkerAction(Link(), maTimeout);
        break;
    default:
        if (aStep >= ksHistFirst && aStep <= ksHistLast)
            ExecHistStep(aStep);
        break;
    }
}

void TKroDevice::DoStop() {
    if (TModbusLinker* link = Link(); link != nullptr && link->Active() && !IsMultiDevice()) {
        link->SetActive(false);
        if (!Active())
            return; // the link's closing has stopped this device
    }
    FActive = false;
    FSyncOk = false;
    SetState(dsOffline);
    FStep = ksStopped;
    NotifyPGB(dePgbShow, 0);
    // The one recorder of single-device mode is the whole acquisition. In multi-device mode a
    // recorder stops with its port, and a port that cannot be opened must not stop the others.
    if (!IsMultiDevice())
        DeviceHost().OnlineStop();
    DocHost().Update_Actions();
}

// ---------------------------------------------------------------------------------------------
// Requests (linker thread)

void TKroDevice::SendCmd(int aStep, const TKroRequest& aReq, int aHintArg, const std::string& aHintTail) {
    SendPdu(aStep, BuildKroRequest(aStep, aReq), aHintArg, aHintTail);
}

void TKroDevice::SendPdu(int aStep, const TBytes& aPdu, int aHintArg, const std::string& aHintTail) {
    TModbusLinker* link = Link();
    const TKroCmd* cmd = FindKroCmd(aStep);
    if (State() == dsDisabled || link == nullptr || cmd == nullptr || aPdu.empty())
        return;
    link->SetRcvDev(this);
    link->Send(static_cast<uint8_t>(Addr()), aPdu.data(), cmd->Name, static_cast<int>(aPdu.size()));
    FSendTick = GetTickCount();
    if (LogWanted(lkDebug))
        Log(cLogSend, std::string("Send ") + cmd->Name, lkDebug);
    std::string hint;
    if (cmd->Hint != nullptr)
        hint = WithNumber(cmd->TranslateHint ? TranslateText(cmd->Hint) : std::string(cmd->Hint), aHintArg) +
               aHintTail;
    // A request sent again and again (data blocks, polls) shows its hint once, rather than waking
    // the main thread for the same text at every request.
    if (hint != FSentHint) {
        FSentHint = hint;
        SetHint(hint);
    }
}

void TKroDevice::ExecHistStep(int aStep) {
    FHist->ExecStep(aStep);
}

void TKroDevice::CheckHistMessage() {
    FHist->CheckMessage();
}

void TKroDevice::DoHistReply(TBytes& aPDU) {
    FHist->DoReply(aPDU);
}

void TKroDevice::EnqU() {
    SendCmd(ksUnitInfo, {});
}

void TKroDevice::EnqC(int aChan) {
    TKroRequest req;
    req.Param = static_cast<uint8_t>(aChan);
    SendCmd(ksChanInfo, req, aChan);
}

void TKroDevice::EnqRS() {
    SendCmd(ksSumData, {});
}

void TKroDevice::EnqD() {
    SendPdu(ksChanData, BuildChanDataRequest(FKroVer.load(), ChanCount()));
}

void TKroDevice::EnqHS() {
    SendCmd(ksHeartbeat, {});
}

// ---------------------------------------------------------------------------------------------
// Replies (receiving thread)

void TKroDevice::DoRcvPDU(TRecNode* /*aSender*/, TBytes& aPDU) {
    if (!Active() || aPDU.empty())
        return;
    try {
        const uint8_t func = aPDU[0];
        if (func == cReadInputRegs || func == cReadHoldingRegs) {
            DoChanData(aPDU);
            return;
        }
        if (func != cKroFunc || aPDU.size() < 3)
            return; // a Modbus exception reply, or no reply of this recorder
        const uint8_t type = aPDU[2];
        switch (type) {
        case ktHeartbeat:
            break;
        case ktUnitInfo:
            DoUnitInfo(aPDU);
            break;
        case ktChanInfo:
            DoChanInfo(aPDU);
            break;
        case ktSumData:
            DoSumData(aPDU);
            break;
        case ktHistList:
        case ktHistUnitInfo:
        case ktHistRecInfo:
        case ktHistChanInfo:
        case ktHistSumData:
        case ktHistData:
            DoHistReply(aPDU);
            break;
        default:
            return;
        }
        if (State() == dsTimeout) {
            // The recorder answers again.
            const bool sampling = type == ktSumData;
            SetState(sampling ? dsSample : dsSync);
            PostEvt(sampling ? keSampling : keAnswering);
        }
    } catch (const std::exception& e) {
        Notify(e.what());
    }
}

void TKroDevice::DoUnitInfo(const TBytes& aPDU) {
    if (aPDU.size() != 4 + sizeof(TUnitInfo))
        return;
    TUnitInfo unit;
    std::memcpy(&unit, &aPDU[4], sizeof unit);
    // The station records at its own interval.
    unit.RecInterval = static_cast<uint16_t>(Interval());
    FRealDoc->Data().SetUnitInfo(unit);
    FKroVer = unit.Version;
    FUnitOk = true;
    NotifyPGB(dePgbMax, unit.ChanNum);
    Log(cLogUnitInfo, "get unit info, chan num=" + std::to_string(unit.ChanNum), lkInfo);
}

void TKroDevice::DoChanInfo(const TBytes& aPDU) {
    if (aPDU.size() != 4 + sizeof(TChanInfo))
        return;
    const int idx = FIdx.load();
    const int count = ChanCount();
    if (idx >= count)
        return;
    TChanInfo chan;
    std::memcpy(&chan, &aPDU[4], sizeof chan);
    FRealDoc->Data().SetChanInfo(idx, chan);
    NotifyPGB(dePgbPos, idx + 1);
    Log(cLogChanInfo, "get chan info" + std::to_string(idx), lkInfo);
    FIdx = idx + 1;
    FTry = 0;
    if (idx + 1 == count) {
        {
            std::lock_guard<std::mutex> lock(FRingLock);
            for (TDataRow& row : FData)
                row.assign(static_cast<size_t>(count), 0.0);
        }
        NotifyPGB(dePgbShow, 0);
    }
}

void TKroDevice::DoSumData(const TBytes& aPDU) {
    if (aPDU.size() < 4)
        return;
    TSumData sum{};
    sum.SumTime = DateTimeToMark(TDateTime::Now());
    // As many entries as announced, as the record holds and as the reply carries, whichever is
    // fewest.
    const size_t count = std::min(
        {static_cast<size_t>(aPDU[3]), static_cast<size_t>(cMaxAccums), (aPDU.size() - 4) / sizeof(TAccum)});
    sum.SumNum = static_cast<uint16_t>(count);
    std::memcpy(sum.Accums, &aPDU[4], count * sizeof(TAccum));
    FRealDoc->Data().SetSumData(sum);
}

void TKroDevice::DoChanData(const TBytes& aPDU) {
    const int count = ChanCount();
    const bool raw = FKroVer.load() == 1;
    const size_t want = (raw ? 2 : 4) * static_cast<size_t>(count) + 2;
    // A reply of another length is no sample: presenting the previous values as a new one would
    // record them again as if measured.
    if (count == 0 || aPDU.size() != want || aPDU[1] + 2u != want) {
        if (!FBadLenLogged.exchange(true))
            Log(cLogBadDataLength,
                "channel data of " + std::to_string(aPDU.size()) + " bytes, " + std::to_string(want) +
                    " expected: no sample",
                lkWarn);
        return;
    }
    TDataRow values(static_cast<size_t>(count));
    const TRecFile& file = FRealDoc->Data();
    for (int k = 0; k < count; ++k)
        values[static_cast<size_t>(k)] =
            raw ? file.RawToEU(k, GetBE16(&aPDU[2 + 2 * static_cast<size_t>(k)]))
                : static_cast<double>(Byte4ToSingle(&aPDU[2 + 4 * static_cast<size_t>(k)]));
    PushSample(values);
    FTry = 0;
    if (State() != dsSample) {
        SetState(dsSample);
        PostEvt(keSampling);
    }
    if (!FSyncOk) {
        FSaveTick = GetTickCount() - static_cast<uint32_t>(std::max(1, Interval())) * 1000 + cFirstRowMs;
        FSyncOk = true;
        PostEvt(keSampleStart);
    }
}

void TKroDevice::PushSample(const TDataRow& aValues) {
    std::lock_guard<std::mutex> lock(FRingLock);
    FData[static_cast<size_t>(FDataIdx)] = aValues;
    FShowIdx = FDataIdx;
    FDataIdx = (FDataIdx + 1) % cRingRows;
}

TDataRow TKroDevice::ShowRow() const {
    std::lock_guard<std::mutex> lock(FRingLock);
    return FData[static_cast<size_t>(FShowIdx)];
}

// ---------------------------------------------------------------------------------------------
// Time-outs and break actions (linker thread)

void TKroDevice::DoLinkerAction(TRecNode* /*aSender*/, TMdlkAction aAction) {
    const int step = Step();
    // A broken recorder is asked nothing more until its link restarts.
    if (aAction != maTimeout || step < 2 || step > ksHeartbeat || State() == dsBreak)
        return;
    if (++FTry < cMaxTries) {
        PostCmd(step);
        return;
    }
    if (FHistMode) {
        PostEvt(keHistEnded);
        return;
    }
    if (!FSyncOk) {
        SetState(dsTimeout);
        PostEvt(keTimeout);
        return;
    }
    switch (BreakAct()) {
    case baShutdown:
        FSyncOk = false;
        SetState(dsBreak);
        PostEvt(keBreak);
        break;
    case baFillMax:
        FillErrVal(cRawMax);
        break;
    case baFillMin:
        FillErrVal(cRawMin);
        break;
    case baFillBreak:
        FillErrVal(cRawBreak);
        break;
    default: // baKeepCurrent: the last values stay in the ring and keep being recorded
        SetState(dsTimeout);
        PostEvt(keTimeout);
        break;
    }
}

void TKroDevice::FillErrVal(uint16_t aRaw) {
    const int count = ChanCount();
    TDataRow values(static_cast<size_t>(count));
    for (int k = 0; k < count; ++k)
        values[static_cast<size_t>(k)] = FRealDoc->Data().RawToEU(k, aRaw);
    PushSample(values);
    SetState(dsTimeout);
    PostEvt(keTimeout);
}

// ---------------------------------------------------------------------------------------------
// The main thread's side

void TKroDevice::DeliverRows() {
    for (;;) {
        TRecordedRow row;
        {
            std::lock_guard<std::mutex> lock(FRowsLock);
            if (FRows.empty())
                return;
            row = std::move(FRows.front());
            FRows.pop_front();
        }
        DoTimerAct(row);
    }
}

void TKroDevice::DoTimerAct(const TRecordedRow& aRow) {
    try {
        FRealDoc->WriteRow(aRow.Row, aRow.Values);
        DeviceHost().ShowDocStatus();
    } catch (const std::exception& e) {
        Log(cLogWriteRowError, std::string("Save Data Error: ") + e.what(), lkError);
    }
    if (aRow.Row == 2) {
        if (!IsMultiDevice())
            if (TChildView* trend = FRealDoc->GetTrendView())
                trend->UpdateView();
        DocHost().Update_Actions();
    }
}

bool TKroDevice::CanSave() const {
    return FRealDoc && Step() == ksStopped && !IsMultiDevice() && FRealDoc->Data().GetRowCount() > 0;
}

void TKroDevice::CheckIsSaved() {
    if (!CanSave() || FSaved)
        return;
    if (ShowMsg(nullptr, TranslateText("Do you want to save the real data?"), mbYesNo | mbIconQuestion) !=
        idYes) {
        FSaved = true;
        return;
    }
    std::string name;
    if (!SelectSaveFile(nullptr, TranslateText("History files (*.NHD)|*.NHD"), name) || name.empty())
        return; // asked again at the next check
    name = fs::path(name).replace_extension(".NHD").string();
    try {
        fs::copy_file(FRealDoc->Data().FileName(), name, fs::copy_options::overwrite_existing);
        FSaved = true;
    } catch (const fs::filesystem_error& e) {
        ShowMsg(nullptr, e.what(), mbOK | mbIconError);
    }
}

TDeviceEventSink* TKroDevice::NotifySink() const {
    if (TDeviceEventSink* hist = FHistWindow.load())
        return hist;
    return FProgressSink.load();
}

void TKroDevice::NotifyPGB(int aMsg, int aVal) {
    if (NotifySink() == nullptr)
        return;
    PostToMain([this, aMsg, aVal] {
        if (TDeviceEventSink* sink = NotifySink())
            sink->DeviceEvent(*this, aMsg, aVal, std::string());
    });
}

void TKroDevice::SetHint(const std::string& aHint) {
    if (NotifySink() == nullptr)
        return;
    PostToMain([this, aHint] {
        if (TDeviceEventSink* sink = NotifySink())
            sink->DeviceEvent(*this, dePgbHint, 0, aHint);
    });
}

void TKroDevice::Notify(const std::string& aText) {
    PostToMain([aText] { DeviceHost().Notify(aText); });
}

void TKroDevice::PostToMain(std::function<void()> aCall) {
    if (FEvents)
        FEvents->PostCall(std::move(aCall));
}

void RegisterKroDeviceClass() {
    RegisterLinkClasses();
    RegisterDeviceClass<TKroDevice>("TKroDevice");
}
