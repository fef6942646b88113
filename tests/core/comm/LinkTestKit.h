// What the link tests share: kro-sim and socat started for one test, a device of the tests' own,
// the log lines of the run, and a fixture with the application started in a temporary folder and
// a main-thread queue that the test pumps.
#pragma once

#include "SimProcess.h"
#include "TempFolder.h"
#include "uAppUtils.h"
#include "uMainThread.h"
#include "uMbLinker.h"
#include "uModbusDevice.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Generous: the tests must pass on a loaded two-core machine and under ThreadSanitizer.
constexpr int cWaitMs = 30000;

// Every log line of the run ("id ident message" with the id as four hexadecimal digits).
class TLogCapture {
public:
    void Install();
    void Remove();
    int Count(const std::string& aText) const;
    bool Has(const std::string& aText) const { return Count(aText) > 0; }
    std::vector<std::string> Lines() const;
    void Clear();

private:
    mutable std::mutex FLock;
    std::vector<std::string> FLines;
};

// A device that sends the requests it is given, one at a time, and keeps what comes back. It books
// every outcome against the request outstanding when it arrives: a second outcome of a request, or
// a reply that does not answer the request it arrived for, is counted, so no fault of the link can
// hide in a total.
class TTestDevice : public TModbusDevice {
public:
    static constexpr int cSendStep = 11;
    static constexpr int cReplyEvent = 83;

    explicit TTestDevice(TRecNode* aParent) : TModbusDevice(aParent) {}

    // Sends aSends requests, taking the PDUs of aPdus in turn, pausing aPauseMs after each answer
    // or time-out.
    void Plan(std::vector<TBytes> aPdus, int aSends, int aPauseMs = 0);
    // All planned requests are answered or timed out.
    bool Done() const { return FDone.load() >= FSends.load(); }

    // Each reply handler takes this long, as a slow device would.
    void SetHandlerMs(int aMs) { FHandlerMs = aMs; }
    // With nothing planned, the device needs a pass only every aMs (the base: every millisecond).
    void SetIdleMs(int aMs) { FIdleMs = aMs; }
    int NextPassMs() const override;

    int Replies() const { return FReplies.load(); }
    int Doubles() const { return FDoubles.load(); } // outcomes of a request that had one already
    int Wrong() const { return FWrong.load(); }     // replies that answer another request
    int Timeouts() const { return FTimeouts.load(); }
    int Sent() const { return FSent.load(); }
    int Events() const { return FEvents.load(); } // reply events that reached the main thread
    bool EventsOnMainThread() const { return FEventsOnMain.load(); }
    std::vector<TBytes> Received() const;

    void CheckThreadMessage() override;
    void ExecCmd(int aStep) override;
    void DoRcvPDU(TRecNode* aSender, TBytes& aPDU) override;

    static std::thread::id MainThreadId;

private:
    mutable std::mutex FLock;
    std::vector<TBytes> FPdus;
    std::vector<TBytes> FReceived;
    std::atomic<int> FSends{0};
    std::atomic<int> FSent{0};
    std::atomic<int> FDone{0};
    std::atomic<int> FReplies{0};
    std::atomic<int> FTimeouts{0};
    std::atomic<int> FEvents{0};
    std::atomic<bool> FEventsOnMain{true};
    std::atomic<bool> FWaiting{false};
    std::atomic<uint32_t> FReadyTick{0};
    int FPauseMs = 0;
    std::atomic<int> FHandlerMs{0};
    std::atomic<int> FIdleMs{1};
    // The request outstanding and whether it has had its outcome (linker thread).
    TBytes FOpenPdu;
    bool FOpen = false;
    std::atomic<int> FDoubles{0};
    std::atomic<int> FWrong{0};
    // Books one outcome of the open request; false when it had one already.
    bool Book();
};

class TLinkTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A port of aClass in the test's tree with aAddrs devices of the test's class.
    TModbusLinker* AddPort(bool aTcp, const std::vector<int>& aAddrs,
                           const std::string& aClass = "TModbusLinker");
    TTestDevice* Dev(TModbusLinker* aPort, int aIndex) const;
    void UseTcp(TModbusLinker* aPort, uint16_t aSimPort);
    void UseSerial(TModbusLinker* aPort, const std::string& aDevice);
    // kro-sim with aArgs on TCP, or on a new pseudo-terminal pair, and a new port of the test's tree
    // on it with devices at aAddrs.
    struct TSimLink {
        std::unique_ptr<TPtyPair> Pty;
        std::unique_ptr<TSimProcess> Sim;
        TModbusLinker* Port = nullptr;
        bool Started() const { return Sim && Sim->Started() && (!Pty || Pty->Started()); }
    };
    TSimLink StartSimLink(bool aTcp, std::vector<std::string> aArgs, const std::vector<int>& aAddrs = {1});
    // Device aIndex of aPort sends aSends requests (aPdus in turn); opens the port and pumps until
    // every request is answered or timed out.
    TTestDevice* Run(TModbusLinker* aPort, std::vector<TBytes> aPdus, int aSends, int aPauseMs = 0,
                     int aIndex = 0);
    // Pumps the main queue until aDone or cWaitMs.
    bool PumpUntil(const std::function<bool()>& aDone, int aTimeoutMs = cWaitMs);
    void PumpFor(int aMs);

    TTempFolder FHome;
    TMainQueue FMain;
    TLogCapture FLog;
    std::unique_ptr<TRecTree> FTree;
};

// Request PDUs the tests send.
TBytes UnitInfoRequest();              // 41 FD 01 00
TBytes ChanDataRequest(int aChannels); // 04 01 00 00 nn
TBytes ChanInfoRequest(int aChan);     // 41 FD 02 i
// Whether aReply is kro-sim's answer to aRequest (one of the three above): its function, type,
// channel and length.
bool AnswersRequest(const TBytes& aRequest, const TBytes& aReply);
// Distinct neighbours: unit information, channel records and channel values of varying counts, so
// that the reply to any one of them answers none of the requests next to it.
std::vector<TBytes> MixedRequests(int aChannels);
