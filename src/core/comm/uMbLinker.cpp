#include "uMbLinker.h"

#include "uAppUtils.h"
#include "uMainThread.h"
#include "uModbusDevice.h"
#include "uSerialPort.h"
#include "uTcpClient.h"
#include "uTickCount.h"

#include <pthread.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

namespace {

void SleepMs(int aMs) {
    std::this_thread::sleep_for(std::chrono::milliseconds(aMs));
}

std::string Format2(const char* aFmt, int aA, int aB) {
    char text[64];
    std::snprintf(text, sizeof text, aFmt, aA, aB);
    return text;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TModbusLinker

TModbusLinker::TModbusLinker(TRecNode* aParent) : TRecPort(aParent) {}

TModbusLinker::~TModbusLinker() {
    SetActive(false);
    // The devices talk to their link while they go (they deactivate themselves), so they are freed
    // while the link is still whole.
    FreeChildren();
}

bool TModbusLinker::IsLinkerThread() const {
    return FThreadId.load() == std::this_thread::get_id();
}

void TModbusLinker::SetActive(bool aValue) {
    if (aValue == FActive.load())
        return;
    if (IsLinkerThread()) {
        std::lock_guard<std::mutex> lock(FHandleLock);
        if (FHandle)
            FHandle->PostCall([this, aValue] { SetActive(aValue); });
        return;
    }
    if (FActive.load())
        Close();
    if (aValue)
        Open();
}

void TModbusLinker::DoAction(TMdlkAction aAction) {
    FActing = aAction;
    FActTick = GetTickCount();
    if (FOnAction)
        FOnAction(this, aAction);
}

void TModbusLinker::SetState(TMdlkState aValue) {
    TMdlkState old = FState.exchange(aValue);
    if (old != aValue)
        Log(0x5645, Format2("state=%d to %d", old, aValue), lkDebug);
}

bool TModbusLinker::PostThreadMessage(uint32_t aMsg, void* aWParam, intptr_t aLParam) {
    if (!FQueueOpen.load())
        return false;
    TMessage msg;
    msg.Msg = aMsg;
    msg.WParam = aWParam;
    msg.LParam = aLParam;
    FQueue.Post(std::move(msg));
    return true;
}

bool TModbusLinker::PostWindowMessage(uint32_t aMsg, void* aWParam, intptr_t aLParam) {
    std::lock_guard<std::mutex> lock(FHandleLock);
    return FHandle && FHandle->PostMessage(aMsg, aWParam, aLParam);
}

TModbusDevice* TModbusLinker::DeviceAt(uint8_t aAddr) const {
    return dynamic_cast<TModbusDevice*>(FindByAddr(aAddr));
}

void TModbusLinker::Encode(uint8_t aAddr, const uint8_t* aPDU, TBytes& aFrame, int aLen) const {
    if (FUseTcp) {
        uint16_t tid = FTid.load();
        aFrame.resize(static_cast<size_t>(aLen) + 7);
        aFrame[0] = static_cast<uint8_t>(tid >> 8);
        aFrame[1] = static_cast<uint8_t>(tid);
        aFrame[2] = 0;
        aFrame[3] = 0;
        aFrame[4] = static_cast<uint8_t>((aLen + 1) >> 8);
        aFrame[5] = static_cast<uint8_t>(aLen + 1);
        aFrame[6] = aAddr;
        std::memcpy(&aFrame[7], aPDU, static_cast<size_t>(aLen));
    } else {
        aFrame.resize(static_cast<size_t>(aLen) + 3);
        aFrame[0] = aAddr;
        std::memcpy(&aFrame[1], aPDU, static_cast<size_t>(aLen));
        ModbusCrc16(aFrame.data(), static_cast<size_t>(aLen) + 1, aFrame[aLen + 1], aFrame[aLen + 2]);
    }
}

bool TModbusLinker::Send(uint8_t aAddr, const uint8_t* aPDU, const std::string& aLogCmd, int aLen) {
    if (State() != msSpare)
        Log(0x5682, "send on not spare!", lkInfo);
    DoAction(maSend);
    {
        std::lock_guard<std::mutex> lock(FAckLock);
        FAckLen = 0;
    }
    ++FTid;
    TBytes frame;
    Encode(aAddr, aPDU, frame, aLen);
    if (FUseTcp) {
        if (!FActive.load() && !IsLinkerThread()) {
            Open();
            Log(0x5683, "reconnect to send", lkInfo);
        }
        // No time limit but the socket's own failure report: a connection that fails shows as an
        // exception. Close stops the wait through the stop flag.
        bool except = false;
        while (!FClient || !FClient->PollWritable(except)) {
            if (!FClient || except) {
                Log(0x5689, "select to send error", lkError);
                Reconnect();
                return false;
            }
            if (FTerminated.load())
                return false;
            SleepMs(1);
        }
        int err = 0;
        if (FClient->Write(frame.data(), frame.size(), err) < 0) {
            Log(0x5691, "SendErr=" + std::to_string(err), lkError);
            if (TTcpClient::IsConnectionLost(err)) {
                Reconnect();
                return false;
            }
        }
        FSendTick = GetTickCount();
        SetState(msRecv);
    } else {
        // The reply may come back on the serial thread before this thread runs on, so the link
        // waits for it before the frame goes out.
        FSendTick = GetTickCount();
        SetState(msRecv);
        if (FComm)
            FComm->Write(frame.data(), frame.size());
    }
    Log(0x5693, aLogCmd + ": " + BytesToHex(frame.data(), frame.size()), lkDebug);
    return true;
}

void TModbusLinker::Reconnect() {
    if (TModbusDevice* dev = FRcvDev.load())
        dev->ExecCmd(cCmdTimeout);
    if (!FClient)
        return;
    FClient->Disconnect();
    try {
        FClient->Connect(FDevHost, std::to_string(FDevPort));
    } catch (const std::exception& e) {
        // The next send finds no connection and comes back here.
        Log(0x5689, e.what(), lkError);
    }
}

void TModbusLinker::DoCommRead(const uint8_t* aData, size_t aLen) {
    Log(0x5649, "Rcv : " + BytesToHex(aData, aLen), lkDebug);
    TModbusDevice* dev = nullptr;
    TBytes pdu;
    {
        std::lock_guard<std::mutex> lock(FAckLock);
        // Bytes that arrive after the reply time-out start a new frame.
        if (TicksSince(FSendTick.load()) > static_cast<uint32_t>(FTimeout))
            FAckLen = 0;
        if (aLen > static_cast<size_t>(cLinkBufSize)) {
            aData += aLen - cLinkBufSize;
            aLen = cLinkBufSize;
        }
        if (FAckLen + static_cast<int>(aLen) > cLinkBufSize) {
            // What the buffer holds is stale or garbage: no valid frame is that long.
            FAckLen = 0;
            Log(0x5651, "recv buffer overflow, clear recv buffer", lkError);
        }
        std::memcpy(&FAck[static_cast<size_t>(FAckLen)], aData, aLen);
        FAckLen += static_cast<int>(aLen);
        dev = DeviceAt(FAck[0]);
        if (!dev || FAckLen < 4)
            return;
        uint8_t lo = 0, hi = 0;
        ModbusCrc16(FAck.data(), static_cast<size_t>(FAckLen) - 2, lo, hi);
        if (lo != FAck[static_cast<size_t>(FAckLen) - 2] || hi != FAck[static_cast<size_t>(FAckLen) - 1])
            return;
        pdu.assign(FAck.begin() + 1, FAck.begin() + FAckLen - 2);
        // A delivered frame is used up: bytes after it begin the next frame.
        FAckLen = 0;
    }
    dev->DoRcvPDU(this, pdu);
    SetState(msSpare);
}

bool TModbusLinker::IsCanRecv(uint8_t* aBuf, int aCount) {
    try {
        int err = 0;
        int n = FClient->Peek(aBuf, static_cast<size_t>(aCount), err);
        if (n < 0 && err != EAGAIN && err != EWOULDBLOCK)
            Log(0x0000, "Socket Error=" + std::to_string(err), lkError);
        return n >= aCount;
    } catch (const std::exception& e) {
        Log(0x0000, std::string("IsCanRecv: ") + e.what(), lkExcept);
        return false;
    }
}

void TModbusLinker::DoRecvCheck() {
    if (!FClient)
        return;
    std::array<uint8_t, cLinkBufSize> buf;
    if (!IsCanRecv(buf.data(), 6))
        return;
    int len = buf[4] * 256 + buf[5];
    int size = len + 6;
    if (size > cLinkBufSize) {
        int err = 0;
        while (FClient->Read(buf.data(), buf.size(), err) > 0) {
        }
        Log(0x5669, "error frame found, clear recv buffer", lkError);
        return;
    }
    if (!IsCanRecv(buf.data(), size))
        return;
    int err = 0;
    int got = FClient->Read(buf.data(), static_cast<size_t>(size), err);
    Log(0x5671, "Rcv : " + BytesToHex(buf.data(), got > 0 ? static_cast<size_t>(got) : 0), lkDebug);
    if (got < 0) {
        Log(0x5675, "xxx=" + std::to_string(err) + "vLen=" + std::to_string(size), lkInfo);
        return;
    }
    if (got != size || len <= 1)
        return;
    int tid = buf[0] * 256 + buf[1];
    int stid = FTid.load();
    if (tid < stid)
        return; // the reply to an earlier request
    Log(0x5673, Format2("stid=%d, rtid=%d", stid, tid), lkDebug);
    if (TModbusDevice* dev = DeviceAt(buf[6])) {
        TBytes pdu(buf.begin() + 7, buf.begin() + 7 + (len - 1));
        dev->DoRcvPDU(this, pdu);
        SetState(msSpare);
    }
}

void TModbusLinker::DoResponseCheck() {
    try {
        if (FUseTcp) {
            try {
                DoRecvCheck();
            } catch (const std::exception& e) {
                Log(0x5677, std::string("DoRecvCheck: ") + e.what(), lkExcept);
            }
        }
        // Also after a reply that has just come in: one that completes after the deadline counts
        // as a time-out as well.
        if (TicksSince(FSendTick.load()) >= static_cast<uint32_t>(FTimeout)) {
            SetState(msSpare);
            if (TModbusDevice* dev = FRcvDev.load())
                dev->ExecCmd(cCmdTimeout);
            DoAction(maTimeout);
        }
    } catch (const std::exception& e) {
        Log(0x5679, std::string("DoResponseCheck: ") + e.what(), lkExcept);
    }
}

void TModbusLinker::ThreadProc() {
    std::string name = "LinkerThread." + Name();
    pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
    Log(0x6273, Name() + " LinkerThread enter.", lkInfo);
    int scanIdx = 0;
    int checkIdx = 0;
    for (;;) {
        SleepMs(1);
        int count = Count();
        if (count == 0 || FTerminated.load())
            break;
        try {
            scanIdx %= count;
            if (auto* dev = dynamic_cast<TModbusDevice*>(GetItem(scanIdx)))
                dev->ExecThreadScan();
            scanIdx = (scanIdx + 1) % count;
            FScan++;

            TMessage msg;
            if (FQueue.Peek(msg)) {
                if (msg.Msg == WM_LINK_COMMAND)
                    static_cast<TModbusDevice*>(msg.WParam)->ExecCmd(static_cast<int>(msg.LParam));
                else if (msg.Call)
                    msg.Call();
            } else if (State() == msRecv) {
                DoResponseCheck();
            } else if (State() == msSpare) {
                checkIdx %= count;
                auto* dev = dynamic_cast<TModbusDevice*>(GetItem(checkIdx));
                if (dev && dev->State() != dsDisabled && dev->State() != dsBreak)
                    dev->CheckThreadMessage();
                checkIdx = (checkIdx + 1) % count;
            }
        } catch (const std::exception& e) {
            Log(0x5681, e.what(), lkError);
        }
    }
    SetState(msTerminated);
    Log(0x6273, Name() + " LinkerThread leave.", lkInfo);
}

void TModbusLinker::WndProc(const TMessage& aMsg) {
    if (aMsg.Msg == WM_LINK_EVENT && aMsg.WParam)
        static_cast<TModbusDevice*>(aMsg.WParam)->ExecCmd(static_cast<int>(aMsg.LParam));
}

void TModbusLinker::DoDisconnect() {
    Log(0x5647, "Comm is disconnected.", lkInfo);
    Close();
}

void TModbusLinker::Open() {
    if (FActive.load())
        return;
    SetDevicesActive(true);
    DoAction(maConnect);
    FTid = 0;
    if (!FUseTcp) {
        auto comm = std::make_unique<TSerialPort>();
        std::string device = TSerialPort::ResolveName(FComName, AppStarted() ? &AppIni() : nullptr);
        try {
            comm->Open(device, FBaudrate, FParity, FStopBit,
                       [this](const uint8_t* aData, size_t aLen) { DoCommRead(aData, aLen); });
        } catch (const ESerialError& e) {
            throw ESerialError(TranslateText("Error opening serial port") + " " + FComName + " (" + e.what() +
                               ")");
        }
        FComm = std::move(comm);
        Log(0x5643, "server is monitor to " + FComName, lkInfo);
    } else {
        auto client = std::make_unique<TTcpClient>();
        // The socket notices a closed connection on the linker thread; closing the link is the
        // main thread's business.
        client->SetOnDisconnect([this] {
            std::lock_guard<std::mutex> lock(FHandleLock);
            if (FHandle)
                FHandle->PostCall([this] { DoDisconnect(); });
        });
        client->Connect(FDevHost, std::to_string(FDevPort));
        FClient = std::move(client);
    }
    SetNotice(clSkyBlue, TranslateText("Port is opened."));
    FTerminated = false;
    {
        std::lock_guard<std::mutex> lock(FHandleLock);
        FHandle = std::make_unique<TMsgWindow>([this](const TMessage& aMsg) { WndProc(aMsg); });
    }
    FQueue.Clear();
    FQueueOpen = true;
    // Active before the thread runs, so that the thread never sees its own link closed.
    FActive = true;
    try {
        FThread = std::thread([this] {
            FThreadId = std::this_thread::get_id();
            ThreadProc();
        });
    } catch (...) {
        FActive = false;
        FQueueOpen = false;
        throw;
    }
    SetState(msSpare);
}

void TModbusLinker::Close() {
    if (!FActive.load())
        return;
    DoAction(maDisconnect);
    FTerminated = true;
    // The thread looks at the stop flag on every pass and in every wait, so it ends within a pass;
    // a thread cannot be killed safely, so it is always joined.
    if (FThread.joinable())
        FThread.join();
    FThreadId = std::thread::id();
    FQueueOpen = false;
    FQueue.Clear();
    // The serial thread may still post device events: it stops before the hidden window goes.
    if (FComm) {
        FComm->Close();
        FComm.reset();
    }
    if (FClient) {
        FClient->Disconnect();
        FClient.reset();
    }
    {
        std::lock_guard<std::mutex> lock(FHandleLock);
        FHandle.reset();
    }
    FActive = false;
    SetState(msBreak);
    SetNotice(clSilver, TranslateText("Port is closed."));
    SetDevicesActive(false);
}

// ---------------------------------------------------------------------------------------------
// TSimpleLinker

TSimpleLinker::TSimpleLinker(TRecNode* aParent) : TModbusLinker(aParent) {
    TRecTree* tree = GetTree();
    std::unique_ptr<TRecDevice> dev = CreateDeviceOfClass(tree ? tree->DeviceCls() : "TModbusDevice", this);
    if (!dynamic_cast<TModbusDevice*>(dev.get()))
        dev = std::make_unique<TModbusDevice>(this);
    FDev = static_cast<TModbusDevice*>(dev.get());
    Add(std::move(dev));
}

void TSimpleLinker::LoadFromSect(const std::string& aSect) {
    TIniFile& ini = AppIni();
    FDev->SetAddr(ini.ReadInteger(aSect, "Address", 1));
    FDev->SetInterval(ini.ReadInteger("ComSet", "Interval", 1));
    FDev->SetBreakAct(ini.ReadInteger("ComSet", "BreakAct", 0));
    FUseTcp = ini.ReadBool(aSect, "UseTcp", false);
    FPeriod = ini.ReadFloat("ComSet", "Period", 3.0);
    FComName = ini.ReadString(aSect, "Port", "COM1");
    FBaudrate = ini.ReadInteger(aSect, "Baudrate", 9600);
    FParity = ini.ReadInteger(aSect, "Parity", 0);
    FStopBit = ini.ReadInteger(aSect, "StopBit", 0);
    FDevPort = ini.ReadInteger(aSect, "DevPort", 502);
    FDevHost = ini.ReadString(aSect, "DevHost", FDevHost);
}

void TSimpleLinker::DoAction(TMdlkAction aAction) {
    TModbusLinker::DoAction(aAction);
    if (aAction == maConnect)
        LoadFromSect("ComSet");
}

void RegisterLinkClasses() {
    RegisterPortClass<TModbusLinker>("TModbusLinker");
    RegisterPortClass<TSimpleLinker>("TSimpleLinker");
    RegisterDeviceClass<TModbusDevice>("TModbusDevice");
}
