/*
 * Implements the link tests' shared kit. TLogCapture keeps every log line under a mutex, as the
 * ports' threads log concurrently. TTestDevice sends one request at a time: CheckThreadMessage
 * posts a send step when no request is outstanding and the pause has passed, ExecCmd sends the
 * next PDU and opens it, and either a reply (DoRcvPDU) or the time-out command books its one
 * outcome and frees the device for the next send; each reply also posts an event that the main
 * queue delivers. TLinkTest starts the application, the main-thread poster and the classes in
 * SetUp and undoes them in reverse in TearDown.
 */
#include "LinkTestKit.h"

#include "uTickCount.h"

#include <chrono>
#include <cstdio>

void TLogCapture::Install() {
    SetLogReceiver([this](int aId, const std::string& aIdent, TLogKind, const std::string& aMsg) {
        char id[16];
        // %.4X pads the id to at least four upper-case hex digits: 0x12 becomes 0012; the log kind
        // is dropped from the line.
        std::snprintf(id, sizeof id, "%.4X", unsigned(aId));
        std::lock_guard<std::mutex> lock(FLock);
        FLines.push_back(std::string(id) + " " + aIdent + " " + aMsg);
    });
}

void TLogCapture::Remove() {
    // SetLogReceiver returns only once no call into the old receiver is in progress, so the
    // capture may be destroyed right after.
    SetLogReceiver({});
}

int TLogCapture::Count(const std::string& aText) const {
    std::lock_guard<std::mutex> lock(FLock);
    int n = 0;
    // Counts lines containing aText, not occurrences: a line holding it twice counts once.
    for (const std::string& l : FLines)
        n += l.find(aText) != std::string::npos;
    return n;
}

std::vector<std::string> TLogCapture::Lines() const {
    std::lock_guard<std::mutex> lock(FLock);
    // A copy, so the caller can look at it while other threads keep appending.
    return FLines;
}

void TLogCapture::Clear() {
    std::lock_guard<std::mutex> lock(FLock);
    FLines.clear();
}

// ---------------------------------------------------------------------------------------------

std::thread::id TTestDevice::MainThreadId;

void TTestDevice::Plan(std::vector<TBytes> aPdus, int aSends, int aPauseMs) {
    {
        std::lock_guard<std::mutex> lock(FLock);
        // The send step reads FPdus on another thread, hence the lock.
        FPdus = std::move(aPdus);
    }
    FPauseMs = aPauseMs;
    FSends = aSends;
    // Wakes the linker so the new plan starts now rather than after the device's idle interval; a
    // device not yet on a port has no link.
    if (TModbusLinker* link = Link())
        link->WakeThread();
}

int TTestDevice::NextPassMs() const {
    // While sends remain the device wants a pass every millisecond, otherwise every FIdleMs.
    return FSent.load() < FSends.load() ? 1 : FIdleMs.load();
}

std::vector<TBytes> TTestDevice::Received() const {
    std::lock_guard<std::mutex> lock(FLock);
    return FReceived;
}

void TTestDevice::CheckThreadMessage() {
    // FWaiting keeps one request outstanding at a time; it is set before posting so the next pass
    // cannot post a second send step.
    if (FWaiting.load() || FSent.load() >= FSends.load())
        return;
    if (TicksSince(FReadyTick.load()) < static_cast<uint32_t>(FPauseMs))
        return;
    FWaiting = true;
    PostCmd(cSendStep);
}

void TTestDevice::ExecCmd(int aStep) {
    if (aStep == cCmdTimeout) {
        // Book makes a time-out after the reply, or a second one, count as a double and change
        // nothing else.
        if (!Book())
            return;
        ++FTimeouts;
        ++FDone;
        // The pause before the next send counts from this outcome.
        FReadyTick = GetTickCount();
        FWaiting = false;
        return;
    }
    if (aStep == cSendStep) {
        TBytes pdu;
        {
            std::lock_guard<std::mutex> lock(FLock);
            if (FPdus.empty())
                return;
            // The PDUs are used in turn by send count: with 3 PDUs and 7 sends the order is 0, 1,
            // 2, 0, 1, 2, 0.
            pdu = FPdus[static_cast<size_t>(FSent.load()) % FPdus.size()];
        }
        ++FSent;
        // Kept so the reply can be checked against the request it arrived for.
        FOpenPdu = pdu;
        FOpen = true;
        // Routes the port's next reply to this device.
        Link()->SetRcvDev(this);
        Link()->Send(static_cast<uint8_t>(Addr()), pdu.data(), "Test", static_cast<int>(pdu.size()));
        return;
    }
    if (aStep == cReplyEvent) {
        ++FEvents;
        // The event is counted where it is delivered; one delivery off the main thread clears the
        // flag for good.
        if (std::this_thread::get_id() != MainThreadId)
            FEventsOnMain = false;
    }
}

bool TTestDevice::Book() {
    if (!FOpen) {
        ++FDoubles;
        return false;
    }
    FOpen = false;
    return true;
}

void TTestDevice::DoRcvPDU(TRecNode*, TBytes& aPDU) {
    if (!Book())
        return;
    // A wrong reply is still booked, stored and counted as a reply, so Done is still reached.
    if (!AnswersRequest(FOpenPdu, aPDU))
        ++FWrong;
    // The sleep comes before the outcome is released, so the next send waits for the slow handler.
    if (int ms = FHandlerMs.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    {
        std::lock_guard<std::mutex> lock(FLock);
        FReceived.push_back(aPDU);
    }
    ++FReplies;
    ++FDone;
    FReadyTick = GetTickCount();
    FWaiting = false;
    // Last, after the counters, so the main thread sees the reply counted when the event arrives.
    PostEvt(cReplyEvent);
}

// ---------------------------------------------------------------------------------------------

void TLinkTest::SetUp() {
    FHome.UseAsAppFolder();
    AppStartUp();
    // Recorded on the thread that pumps FMain, which ExecCmd compares against.
    TTestDevice::MainThreadId = std::this_thread::get_id();
    SetMainThreadPoster(&FMain);
    // The classes are registered before the tree is given their names.
    RegisterLinkClasses();
    RegisterDeviceClass<TTestDevice>("TTestDevice");
    FLog.Install();
    FTree = std::make_unique<TRecTree>();
    FTree->SetPortCls("TModbusLinker");
    FTree->SetDeviceCls("TTestDevice");
}

void TLinkTest::TearDown() {
    // The tree goes first, so its ports stop posting; then the events already queued are drained
    // before the poster and the log receiver go.
    FTree.reset();
    FMain.ProcessMessages();
    FLog.Remove();
    SetMainThreadPoster(nullptr);
    AppShutDown();
}

TModbusLinker* TLinkTest::AddPort(bool aTcp, const std::vector<int>& aAddrs, const std::string& aClass) {
    // The class stays on the tree for later ports; each AddPort sets it again, by default to
    // TModbusLinker.
    FTree->SetPortCls(aClass);
    auto* port = static_cast<TModbusLinker*>(FTree->AddPort(FTree->CreatePort()));
    port->SetUseTcp(aTcp);
    for (int addr : aAddrs) {
        TRecDevice* dev = FTree->AddDevice(port, FTree->CreateDevice(port));
        dev->SetAddr(addr);
    }
    return port;
}

TTestDevice* TLinkTest::Dev(TModbusLinker* aPort, int aIndex) const {
    // Null when the device at aIndex is not a TTestDevice.
    return dynamic_cast<TTestDevice*>(aPort->Device(aIndex));
}

void TLinkTest::UseTcp(TModbusLinker* aPort, uint16_t aSimPort) {
    aPort->SetUseTcp(true);
    aPort->SetDevHost("127.0.0.1");
    aPort->SetDevPort(aSimPort);
}

void TLinkTest::UseSerial(TModbusLinker* aPort, const std::string& aDevice) {
    aPort->SetUseTcp(false);
    aPort->SetComName(aDevice);
}

TLinkTest::TSimLink TLinkTest::StartSimLink(bool aTcp, std::vector<std::string> aArgs,
                                            const std::vector<int>& aAddrs) {
    TSimLink link;
    if (!aTcp) {
        // On serial the pseudo-terminal pair comes first: kro-sim is given its end; if the pair
        // did not start, the link has no simulator and Started() is false.
        link.Pty = std::make_unique<TPtyPair>(FHome.Dir());
        if (!link.Pty->Started())
            return link;
        aArgs.insert(aArgs.end(), {"--serial", link.Pty->Sim()});
    }
    link.Sim = std::make_unique<TSimProcess>(aArgs, aTcp);
    link.Port = AddPort(aTcp, aAddrs);
    if (aTcp)
        UseTcp(link.Port, link.Sim->Port());
    else
        UseSerial(link.Port, link.Pty->Link());
    return link;
}

TTestDevice* TLinkTest::Run(TModbusLinker* aPort, std::vector<TBytes> aPdus, int aSends, int aPauseMs,
                            int aIndex) {
    TTestDevice* dev = Dev(aPort, aIndex);
    dev->Plan(std::move(aPdus), aSends, aPauseMs);
    aPort->SetActive(true);
    // The plan is in place before the port opens, so the first pass already sees it.
    EXPECT_TRUE(PumpUntil([&] { return dev->Done(); }));
    return dev;
}

bool TLinkTest::PumpUntil(const std::function<bool()>& aDone, int aTimeoutMs) {
    return FMain.ProcessUntil(aDone, aTimeoutMs);
}

void TLinkTest::PumpFor(int aMs) {
    // The condition never holds, so this pumps for the whole aMs.
    FMain.ProcessUntil([] { return false; }, aMs);
}

TBytes UnitInfoRequest() {
    return BuildKroRequest(11, {});
}

TBytes ChanDataRequest(int aChannels) {
    return BuildChanDataRequest(1, aChannels);
}

TBytes ChanInfoRequest(int aChan) {
    TKroRequest req;
    req.Param = static_cast<uint8_t>(aChan);
    return BuildKroRequest(12, req);
}

bool AnswersRequest(const TBytes& aRequest, const TBytes& aReply) {
    if (aRequest.size() < 4 || aReply.size() < 2)
        return false;
    if (aRequest[0] == cReadInputRegs) {
        // A read of input registers takes its count from request byte 4; the reply is the
        // function, a byte count of twice that, and the registers: 5 registers give a 12-byte
        // reply.
        const size_t count = aRequest[4];
        return aReply[0] == cReadInputRegs && aReply[1] == 2 * count && aReply.size() == 2 + 2 * count;
    }
    // Otherwise both must be kro-function PDUs with the same type in byte 2, and channel records
    // must also repeat the channel in byte 3.
    if (aRequest[0] != cKroFunc || aReply[0] != cKroFunc || aReply.size() < 4 || aReply[2] != aRequest[2])
        return false;
    if (aRequest[2] == ktUnitInfo)
        return aReply.size() == 132;
    if (aRequest[2] == ktChanInfo)
        return aReply.size() == 164 && aReply[3] == aRequest[3];
    return false;
}

std::vector<TBytes> MixedRequests(int aChannels) {
    std::vector<TBytes> out;
    // For aChannels 4: record 0, values of 1, unit info, record 1, values of 2, record 2, values
    // of 3, record 3, values of 4, unit info: 10 PDUs.
    for (int i = 0; i < aChannels; ++i) {
        out.push_back(ChanInfoRequest(i));
        out.push_back(ChanDataRequest(i + 1));
        if (i % 3 == 0)
            out.push_back(UnitInfoRequest());
    }
    return out;
}
