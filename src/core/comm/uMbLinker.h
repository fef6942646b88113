// The link layer: request frames from the station to recorders and reply frames back, over one
// serial line (Modbus RTU, CRC-16) or one TCP connection (Modbus TCP, 7-byte header) per link.
//
// A link is a port node of the device tree; the devices under it share it and are told apart by
// their address. Only one request is outstanding on a link at a time.
//
// Threads. The main thread opens and closes links and runs every device event (WM_LINK_EVENT,
// posted to the link's hidden window). Each open link has one linker thread: it scans its devices,
// runs the commands they post (WM_LINK_COMMAND), asks an idle device for its next request, watches
// the reply time-out and reads TCP replies. An open serial link adds the serial port's own thread,
// which reassembles replies and hands them to the devices. Close waits for the linker thread, so it
// never runs on it: what the linker thread meets that would close the link (a connection closed by
// the other side) is handed to the main thread.
#pragma once

#include "uDevTree.h"
#include "uKroProtocol.h"
#include "uMsgQueue.h"

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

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
    // thread, the change is handed to the main thread.
    void SetActive(bool aValue) override;

    // Frames and sends one request (linker thread). aLogCmd is the command's short name for the
    // log. False only on the TCP reconnect path.
    bool Send(uint8_t aAddr, const uint8_t* aPDU, const std::string& aLogCmd, int aLen);
    // The frame of aPDU for the link's framing: RTU (address, PDU, CRC low byte first) or TCP
    // (transaction id, protocol 0, length, unit id, PDU).
    void Encode(uint8_t aAddr, const uint8_t* aPDU, TBytes& aFrame, int aLen) const;

    TMdlkState State() const { return FState.load(); }
    bool Terminated() const { return FTerminated.load(); }
    const TMdlkActionEvent& OnAction() const { return FOnAction; }
    void SetOnAction(TMdlkActionEvent aEvent) { FOnAction = std::move(aEvent); }
    uint32_t ActTick() const { return FActTick.load(); }
    TMdlkAction Acting() const { return FActing.load(); }
    TSerialPort* Comm() const { return FComm.get(); }
    uint16_t Tid() const { return FTid.load(); }
    int Scan() const { return FScan.load(); }

    // Reports an action: stores it with the tick count and tells OnAction.
    virtual void DoAction(TMdlkAction aAction);

    // The device whose request is outstanding; it receives the time-out.
    void SetRcvDev(TModbusDevice* aDev) { FRcvDev.store(aDev); }
    TModbusDevice* RcvDev() const { return FRcvDev.load(); }
    // WM_LINK_COMMAND to the linker thread; false when the link has no running thread.
    bool PostThreadMessage(uint32_t aMsg, void* aWParam, intptr_t aLParam);
    // WM_LINK_EVENT to the hidden window; false when the link is closed.
    bool PostWindowMessage(uint32_t aMsg, void* aWParam, intptr_t aLParam);
    bool IsLinkerThread() const;

protected:
    void SetState(TMdlkState aValue);

private:
    void Open();
    void Close();
    void ThreadProc();
    void WndProc(const TMessage& aMsg);
    void DoCommRead(const uint8_t* aData, size_t aLen);
    void DoRecvCheck();
    void DoResponseCheck();
    void DoDisconnect();
    // The reconnect path of Send: time-out to the requesting device, a new connection.
    void Reconnect();
    // True when at least aCount bytes are waiting on the socket; they are peeked into aBuf.
    bool IsCanRecv(uint8_t* aBuf, int aCount);
    TModbusDevice* DeviceAt(uint8_t aAddr) const;

    std::unique_ptr<TSerialPort> FComm;
    std::unique_ptr<TTcpClient> FClient;
    std::mutex FHandleLock; // FHandle: created and destroyed in the main thread, posted to by all
    std::unique_ptr<TMsgWindow> FHandle;
    std::atomic<uint16_t> FTid{0};
    std::mutex FAckLock; // FAck and FAckLen: filled by the serial thread, reset by Send
    int FAckLen = 0;
    std::array<uint8_t, cLinkBufSize> FAck{};
    std::thread FThread;
    std::atomic<std::thread::id> FThreadId{};
    TMsgQueue FQueue;
    std::atomic<bool> FQueueOpen{false};
    std::atomic<int> FScan{0};
    std::atomic<TMdlkState> FState{msBreak};
    std::atomic<TMdlkAction> FActing{maDisconnect};
    std::atomic<uint32_t> FActTick{0};
    std::atomic<uint32_t> FSendTick{0};
    TMdlkActionEvent FOnAction;
    std::atomic<bool> FTerminated{false};
    std::atomic<TModbusDevice*> FRcvDev{nullptr};
};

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
