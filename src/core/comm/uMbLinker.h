// The link layer: request frames from the station to recorders and reply frames back, over one
// serial line (Modbus RTU, CRC-16) or one TCP connection (Modbus TCP, 7-byte header) per link.
//
// A link is a port node of the device tree; the devices under it share it and are told apart by
// their address. Only one request is outstanding on a link at a time.
//
// Threads. The main thread opens and closes links and runs every device event (WM_LINK_EVENT,
// posted to the link's hidden window). Each open link has one linker thread: it scans its devices,
// runs the commands they post (WM_LINK_COMMAND), asks an idle device for its next request, keeps
// the TCP connection up, frames the replies and watches the reply time-out. An open serial link adds
// the serial port's own thread, which only hands the received bytes over. So every outcome of a
// request (its reply or its time-out) is decided and delivered on the linker thread, one per
// request, and a device's reply handler never runs beside its time-out.
//
// A lost TCP connection (reset, the device closing its end, a frame start that cannot be found) is
// reconnected by the linker thread itself, backing off while the device stays away; the port stays
// open until it is closed. Close waits for the linker thread, so it never runs on it.
#pragma once

#include "uDevTree.h"
#include "uKroProtocol.h"
#include "uLinkFrame.h"
#include "uMsgQueue.h"

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class TSerialPort;
class TTcpClient;
class TMsgWindow;
class TModbusDevice;

constexpr uint32_t WM_LINK_COMMAND = WM_USER + 3; // to the linker thread: device, step
constexpr uint32_t WM_LINK_EVENT = WM_USER + 5;   // to the hidden window: device, event code

// The device event of a reply time-out, executed in the thread that detected it.
constexpr int cCmdTimeout = 99;

// Closed; open and idle; waiting for a reply; linker thread finished.
enum TMdlkState : uint8_t { msBreak, msSpare, msRecv, msTerminated };
enum TMdlkAction : uint8_t { maConnect, maConnected, maDisconnect, maSend, maRecv, maTimeout };
using TMdlkActionEvent = std::function<void(TRecNode* aSender, TMdlkAction aAction)>;

// The serial receive buffer and the largest TCP frame.
constexpr int cLinkBufSize = 2048;

class TModbusLinker : public TRecPort {
public:
    // A port with the defaults of the tree; closed, transaction counter 0.
    explicit TModbusLinker(TRecNode* aParent);
    // Closes the link, then frees the devices.
    ~TModbusLinker() override;

    // Opens or closes the link; nothing when aValue is the current state. Called on the linker
    // thread, the change is handed to the main thread. An open that fails leaves the port and its
    // devices inactive and raises the reason.
    void SetActive(bool aValue) override;

    // Frames and sends one request (linker thread) and opens it: it ends in exactly one outcome,
    // its reply (DoRcvPDU of the device set by SetRcvDev) or its time-out (ExecCmd(99)), both on
    // the linker thread. aLogCmd is the command's short name for the log. False when the frame could
    // not go out yet (a TCP link that is reconnecting; the request then goes out when the link is
    // back within its time-out, or times out).
    bool Send(uint8_t aAddr, const uint8_t* aPDU, const std::string& aLogCmd, int aLen);
    // The frame of aPDU for the link's framing: RTU (address, PDU, CRC low byte first) or TCP
    // (transaction id, protocol 0, length, unit id, PDU).
    void Encode(uint8_t aAddr, const uint8_t* aPDU, TBytes& aFrame, int aLen) const;

    TMdlkState State() const { return FState.load(); }
    const TMdlkActionEvent& OnAction() const { return FOnAction; }
    void SetOnAction(TMdlkActionEvent aEvent) { FOnAction = std::move(aEvent); }
    TSerialPort* Comm() const { return FComm.get(); }
    uint16_t Tid() const { return FTid.load(); }
    int Scan() const { return FScan.load(); }
    // TCP connections started since the link opened (diagnostic).
    int ConnectAttempts() const { return FConnects.load(); }

    // Reports an action: stores it with the tick count and tells OnAction.
    virtual void DoAction(TMdlkAction aAction);

    // The device whose request goes out next; it receives that request's outcome.
    void SetRcvDev(TModbusDevice* aDev) { FRcvDev.store(aDev); }
    // WM_LINK_COMMAND to the linker thread; false when the link has no running thread.
    bool PostThreadMessage(uint32_t aMsg, void* aWParam, intptr_t aLParam);
    // WM_LINK_EVENT to the hidden window; false when the link is closed.
    bool PostWindowMessage(uint32_t aMsg, void* aWParam, intptr_t aLParam);
    bool IsLinkerThread() const;
    // Ends the linker thread's wait now: something it looks at has changed.
    void WakeThread() { Wake(); }

protected:
    void SetState(TMdlkState aValue);
    // Serial: what the reader thread hands over as it comes off the line.
    void DoCommRead(const uint8_t* aData, size_t aLen);

private:
    // The request outstanding on the link. Written and read by the linker thread only; FOpenId is
    // the claim: whichever outcome takes the id first (compare-and-swap to 0) acts, the other one
    // finds it gone and does nothing.
    struct TRequest {
        uint32_t Id = 0;
        TReplyExpect Expect;
        uint32_t SendTick = 0;
        uint64_t FirstChunk = 0; // serial: the number of the first chunk queued after it went out
        uint16_t Tid = 0;
        TModbusDevice* Dev = nullptr;
        bool Written = false; // its frame went out, wholly or in part (TCP)
        bool Lost = false;    // its connection went away after that: it times out at the next check
    };
    // A chunk from the serial line, stamped when it arrived and numbered in the order it was queued.
    struct TRxChunk {
        TBytes Bytes;
        uint32_t Tick = 0;
        uint64_t Number = 0;
    };
    enum TTcpState : uint8_t { tsDown, tsConnecting, tsConnected };
    enum TTcpLogged : uint8_t { tlNone, tlUp, tlDown };

    void Open();
    void Close();
    void ThreadProc();
    void WndProc(const TMessage& aMsg);
    // Waits for what the next pass has to do: a posted command, bytes on the wire, the socket
    // becoming writable, the reply deadline, a reconnect or connect deadline, or a device due.
    void WaitPass();
    int PassWaitMs();
    void Wake();

    bool ClaimRequest(uint32_t aId);
    void DeliverReply(TBytes& aPdu);
    void ExpireRequest();
    void DoResponseCheck();

    // Serial: the reader thread queues what it receives (DoCommRead); the linker thread frames it.
    void DoSerialRecv();

    // TCP: connection upkeep, writing the request and reading replies, once per pass.
    void DoTcpCheck();
    void TcpConnect();
    void TcpLost(const std::string& aWhy);
    void TcpWrite();
    void DoRecvCheck();
    void TcpFrames();
    void TcpDrain();

    std::unique_ptr<TSerialPort> FComm;
    std::unique_ptr<TTcpClient> FClient;
    std::mutex FHandleLock; // FHandle: created and destroyed in the main thread, posted to by all
    std::unique_ptr<TMsgWindow> FHandle;
    std::atomic<uint16_t> FTid{0};
    std::thread FThread;
    std::atomic<std::thread::id> FThreadId{};
    TMsgQueue FQueue;
    std::atomic<bool> FQueueOpen{false};
    int FWakeFd = -1;
    std::atomic<int> FScan{0};
    std::atomic<TMdlkState> FState{msBreak};
    TMdlkActionEvent FOnAction;
    std::atomic<bool> FTerminated{false};
    std::atomic<TModbusDevice*> FRcvDev{nullptr};

    TRequest FReq;
    std::atomic<uint32_t> FOpenId{0};
    uint32_t FNextId = 0;

    std::mutex FRxLock; // FRxChunks: filled by the serial reader thread, taken by the linker thread
    std::vector<TRxChunk> FRxChunks;
    uint64_t FRxQueued = 0; // chunks queued since the port opened (under FRxLock)
    TRtuFramer FFramer;

    TTcpState FTcpState = tsDown;
    TTcpLogged FTcpLogged = tlNone;
    uint32_t FTcpTick = 0; // tsConnecting: when the connect started; tsDown: when the next is due
    int FTcpFailures = 0;  // failed connects and lost connections since the last good reply
    std::atomic<int> FConnects{0};
    TBytes FTx; // the request frame on its way out
    size_t FTxSent = 0;
    std::array<uint8_t, 2 * cLinkBufSize> FRx{};
    size_t FRxLen = 0;
    size_t FRxSkip = 0; // bytes still to come of a reply that was dropped at its time-out
};

// The wait before reconnecting after aFailures failed connects or lost connections in a row (since
// the last good reply): none after the first, then 250 ms doubling up to 5 s.
int ReconnectDelayMs(int aFailures);

// The one link of single-device mode. It creates its device itself and takes its settings from
// the section "ComSet" of the settings file each time it connects.
class TSimpleLinker : public TModbusLinker {
public:
    // Creates one device of the tree's device class (a TModbusDevice when the tree's class is none).
    explicit TSimpleLinker(TRecNode* aParent);

    // Loads the link and device settings; three keys come from "ComSet" whatever aSect is.
    void LoadFromSect(const std::string& aSect);
    void DoAction(TMdlkAction aAction) override;

    TModbusDevice* Dev() const { return FDev; }

private:
    TModbusDevice* FDev = nullptr;
};

// Registers TModbusLinker, TSimpleLinker and TModbusDevice with the device tree's class registry.
void RegisterLinkClasses();
