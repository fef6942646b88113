/*
 * Runs one linker thread per link. Each pass waits on a wake eventfd and the socket, scans one
 * device and takes in serial chunks or TCP bytes. It then handles one queued message, checks the
 * outstanding request's time-out, or lets one spare device check its messages. FOpenId holds the
 * id of the single outstanding request. DeliverReply and ExpireRequest each try to claim it, and
 * only the first succeeds, so a late reply or a late time-out is dropped. Serial bytes come from
 * the port's own thread through a locked chunk list, while TCP replies are cut from FRx by their
 * header length.
 */
#include "uMbLinker.h"

#include "uAppUtils.h"
#include "uMainThread.h"
#include "uModbusDevice.h"
#include "uSerialPort.h"
#include "uTcpClient.h"
#include "uTickCount.h"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// Log lines of the link (the ids the log prints), one id per line of text.
constexpr int cLogMonitor = 0x5643;
constexpr int cLogState = 0x5645;
constexpr int cLogDisconnected = 0x5647;
constexpr int cLogDisconnectReason = 0x5648;
constexpr int cLogSerialRcv = 0x5649;
constexpr int cLogBufferOverflow = 0x5651;
constexpr int cLogConnected = 0x5652;
constexpr int cLogConnectFailed = 0x5653;
constexpr int cLogSuperseded = 0x5655;
constexpr int cLogLateReply = 0x5656;
constexpr int cLogLateTimeout = 0x5657;
constexpr int cLogStrayBytes = 0x5658;
constexpr int cLogSkippedBytes = 0x5659;
constexpr int cLogReplyWithoutRequest = 0x565A;
constexpr int cLogReplyDropped = 0x565B;
constexpr int cLogErrorFrame = 0x5669;
constexpr int cLogTcpRcv = 0x5671;
constexpr int cLogTids = 0x5673;
constexpr int cLogReadError = 0x5675;
constexpr int cLogRecvCheck = 0x5677;
constexpr int cLogResponseCheck = 0x5679;
constexpr int cLogPassError = 0x5681;
constexpr int cLogNotSpare = 0x5682;
constexpr int cLogThreadError = 0x5683;
constexpr int cLogSendError = 0x5691;
constexpr int cLogSent = 0x5693;
constexpr int cLogThreadEnter = 0x6273;
constexpr int cLogThreadLeave = 0x6274;

std::string Format2(const char* aFmt, int aA, int aB) {
    char text[64];
    std::snprintf(text, sizeof text, aFmt, aA, aB);
    return text;
}

} // namespace

// The first failure reconnects at once, and later ones double from 250 ms: 2 gives 250, 3 gives
// 500, 6 gives 4000, and 7 or more give 5000. Capping at 7 also keeps the shift small.
int ReconnectDelayMs(int aFailures) {
    if (aFailures <= 1)
        return 0;
    return aFailures >= 7 ? 5000 : std::min(5000, 250 << (aFailures - 2));
}

// ---------------------------------------------------------------------------------------------
// TModbusLinker

TModbusLinker::TModbusLinker(TRecNode* aParent) : TRecPort(aParent) {
    // If the eventfd cannot be made, FWakeFd stays negative and the thread wakes only when poll
    // times out.
    FWakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
}

TModbusLinker::~TModbusLinker() {
    SetActive(false);
    // The devices talk to their link while they go (they deactivate themselves), so they are freed
    // while the link is still whole.
    FreeChildren();
    if (FWakeFd >= 0)
        ::close(FWakeFd);
}

bool TModbusLinker::IsLinkerThread() const {
    return FThreadId.load() == std::this_thread::get_id();
}

void TModbusLinker::SetActive(bool aValue) {
    if (aValue == FActive.load())
        return;
    // The linker thread cannot join itself, so the change is posted to run in the main thread.
    // Without a hidden window the change is dropped.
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
    if (FOnAction)
        FOnAction(this, aAction);
}

void TModbusLinker::SetState(TMdlkState aValue) {
    // The exchange makes a change log once, even when two threads set the same state.
    TMdlkState old = FState.exchange(aValue);
    if (old != aValue)
        Log(cLogState, Format2("state=%d to %d", old, aValue), lkDebug);
}

bool TModbusLinker::PostThreadMessage(uint32_t aMsg, void* aWParam, intptr_t aLParam) {
    // Posting is refused before Open and after Close, so no message is left in a queue that nobody
    // reads.
    if (!FQueueOpen.load())
        return false;
    TMessage msg;
    msg.Msg = aMsg;
    msg.WParam = aWParam;
    msg.LParam = aLParam;
    FQueue.Post(std::move(msg));
    Wake();
    return true;
}

bool TModbusLinker::PostWindowMessage(uint32_t aMsg, void* aWParam, intptr_t aLParam) {
    std::lock_guard<std::mutex> lock(FHandleLock);
    return FHandle && FHandle->PostMessage(aMsg, aWParam, aLParam);
}

void TModbusLinker::Wake() {
    // The linker thread itself looks at its queue before it waits again.
    if (FWakeFd >= 0) {
        // An eventfd adds the value to its counter, and any nonzero count makes poll report it
        // readable.
        uint64_t one = 1;
        (void)!::write(FWakeFd, &one, sizeof one);
    }
}

void TModbusLinker::WaitPass() {
    pollfd fds[2]{};
    int n = 0;
    // The wake fd, when there is one, sits at slot 0, and the check after poll relies on that.
    if (FWakeFd >= 0) {
        fds[n].fd = FWakeFd;
        fds[n++].events = POLLIN;
    }
    if (FClient && FClient->HasSocket()) {
        fds[n].fd = FClient->Fd();
        fds[n].events = POLLIN;
        // A non-blocking connect reports completion as writable. POLLOUT is also asked while part
        // of the request frame is still unsent.
        if (FTcpState == tsConnecting || FTxSent < FTx.size())
            fds[n].events |= POLLOUT;
        ++n;
    }
    // Reading the eventfd resets its counter to zero, so the next poll blocks again.
    if (::poll(fds, static_cast<nfds_t>(n), PassWaitMs()) > 0 && FWakeFd >= 0 && (fds[0].revents & POLLIN)) {
        uint64_t count = 0;
        (void)!::read(FWakeFd, &count, sizeof count);
    }
}

int TModbusLinker::PassWaitMs() {
    // Nothing is ever late by more than this, whatever a device answers.
    constexpr int cMaxWaitMs = 1000;
    int wait = cMaxWaitMs;
    auto until = [&wait](uint32_t aTick) {
        // The signed difference survives tick wrap-around. Example: a request sent at tick 1000
        // with FTimeout 300, now 1200, leaves 100, so wait becomes 100; an overdue deadline clamps
        // to 0.
        const int32_t left = static_cast<int32_t>(aTick - GetTickCount());
        wait = std::clamp<int32_t>(left, 0, wait);
    };
    // One message is taken per pass: the rest are due at once.
    if (!FQueue.Empty() || FTerminated.load())
        return 0;
    // A lost request is due at once.
    if (FOpenId.load() != 0)
        until(FReq.Lost ? GetTickCount() : FReq.SendTick + static_cast<uint32_t>(FTimeout));
    if (FClient && FTcpState == tsDown)
        until(FTcpTick);
    else if (FClient && FTcpState == tsConnecting)
        until(FTcpTick + static_cast<uint32_t>(FTimeout));
    // The loop stops as soon as something is due now.
    for (int i = 0, count = Count(); i < count && wait > 0; ++i)
        if (auto* dev = dynamic_cast<TModbusDevice*>(GetItem(i)))
            wait = std::clamp(dev->NextPassMs(), 0, wait);
    return wait;
}

void TModbusLinker::Encode(uint8_t aAddr, const uint8_t* aPDU, TBytes& aFrame, int aLen) const {
    // The MBAP header carries the tid high byte first, protocol 0, and a length of PDU plus unit
    // id. Example: aLen 5 gives length 6 and a 12-byte frame.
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
        // The serial frame is the address, the PDU and two CRC bytes computed over address and
        // PDU, so it is aLen + 3 bytes long.
        aFrame.resize(static_cast<size_t>(aLen) + 3);
        aFrame[0] = aAddr;
        std::memcpy(&aFrame[1], aPDU, static_cast<size_t>(aLen));
        ModbusCrc16(aFrame.data(), static_cast<size_t>(aLen) + 1, aFrame[aLen + 1], aFrame[aLen + 2]);
    }
}

// ---------------------------------------------------------------------------------------------
// Requests and their outcomes

bool TModbusLinker::Send(uint8_t aAddr, const uint8_t* aPDU, const std::string& aLogCmd, int aLen) {
    // A send while not spare is only logged; it still goes out.
    if (State() != msSpare)
        Log(cLogNotSpare, "send on not spare!", lkInfo);
    TModbusDevice* dev = FRcvDev.load();
    if (FOpenId.load() != 0) {
        // The new request supersedes the one outstanding. A device that supersedes its own request
        // has given it up; another device's request still gets its outcome, the time-out.
        if (FReq.Dev != dev)
            ExpireRequest();
        else if (ClaimRequest(FReq.Id))
            Log(cLogSuperseded, "request superseded", lkDebug);
    }
    DoAction(maSend);
    // The tid is raised before encoding, so the frame carries the id saved in FReq.Tid. It wraps
    // at 65535, which TidBefore accounts for.
    ++FTid;
    TBytes frame;
    Encode(aAddr, aPDU, frame, aLen);
    FReq = TRequest{};
    // Id 0 means no request in FOpenId, so the counter skips it when it wraps.
    FReq.Id = ++FNextId == 0 ? ++FNextId : FNextId;
    FReq.Expect = ExpectReply(aAddr, aPDU, static_cast<size_t>(aLen));
    FReq.SendTick = GetTickCount();
    FReq.Tid = FTid.load();
    FReq.Dev = dev;
    FOpenId = FReq.Id;
    SetState(msRecv);
    if (LogWanted(lkDebug))
        Log(cLogSent, aLogCmd + ": " + BytesToHex(frame.data(), frame.size()), lkDebug);
    if (!FUseTcp) {
        // Leftover bytes of an earlier reply must not join the new one.
        FFramer.Clear();
        {
            std::lock_guard<std::mutex> lock(FRxLock);
            // Chunks numbered below this arrived before the request went out; DoSerialRecv drops
            // them.
            FReq.FirstChunk = FRxQueued;
        }
        if (FComm)
            FComm->Write(frame.data(), frame.size());
        return true;
    }
    // Over TCP the frame waits in FTx and is written when the connection is up. A false return
    // still leaves the request outstanding, so it goes out later or times out.
    FTx = std::move(frame);
    FTxSent = 0;
    if (FTcpState == tsConnected)
        TcpWrite();
    return FTcpState == tsConnected;
}

// Only the caller whose compare-exchange turns FOpenId from aId to 0 wins. Id 0 never claims.
bool TModbusLinker::ClaimRequest(uint32_t aId) {
    uint32_t expected = aId;
    return aId != 0 && FOpenId.compare_exchange_strong(expected, 0);
}

void TModbusLinker::DeliverReply(TBytes& aPdu) {
    if (!ClaimRequest(FReq.Id)) {
        Log(cLogLateReply, "reply after its request ended dropped", lkDebug);
        return;
    }
    // A good reply resets the reconnect back-off.
    FTcpFailures = 0;
    TModbusDevice* dev = FReq.Dev;
    // An exception from the device is logged, and the link still returns to spare.
    try {
        if (dev)
            dev->DoRcvPDU(this, aPdu);
    } catch (const std::exception& e) {
        Log(cLogPassError, e.what(), lkError);
    }
    SetState(msSpare);
}

void TModbusLinker::ExpireRequest() {
    if (!ClaimRequest(FReq.Id)) {
        Log(cLogLateTimeout, "time-out after its request ended dropped", lkDebug);
        return;
    }
    if (FUseTcp) {
        // A reply cut short by the time-out is dropped; the rest of it, when it comes, is skipped,
        // so the next reply is found at its own start.
        if (FRxLen >= 6) {
            size_t size = (size_t(FRx[4]) << 8 | FRx[5]) + 6;
            FRxSkip = size > FRxLen ? size - FRxLen : 0;
            FRxLen = 0;
        }
        // A frame cut short on its way out would leave the device reading garbage.
        if (FTxSent > 0 && FTxSent < FTx.size())
            TcpLost("request cut short");
        FTx.clear();
        FTxSent = 0;
    } else {
        // Bytes after the time-out start a new frame.
        FFramer.Clear();
    }
    SetState(msSpare);
    // The device hears of the time-out after the link is spare, so it can send again at once.
    if (TModbusDevice* dev = FReq.Dev)
        dev->ExecCmd(cCmdTimeout);
    DoAction(maTimeout);
}

void TModbusLinker::DoResponseCheck() {
    try {
        // A lost request expires at the next check without waiting for its deadline.
        if (FOpenId.load() != 0 &&
            (FReq.Lost || TicksSince(FReq.SendTick) >= static_cast<uint32_t>(FTimeout)))
            ExpireRequest();
    } catch (const std::exception& e) {
        Log(cLogResponseCheck, std::string("DoResponseCheck: ") + e.what(), lkExcept);
    }
}

// ---------------------------------------------------------------------------------------------
// Serial reception

void TModbusLinker::DoCommRead(const uint8_t* aData, size_t aLen) {
    // The chunk is stamped in the serial thread, so deadlines are judged by when bytes arrived,
    // not when this thread reads them.
    TRxChunk chunk{TBytes(aData, aData + aLen), GetTickCount()};
    {
        std::lock_guard<std::mutex> lock(FRxLock);
        // Numbers are given under the same lock that Send reads FRxQueued under, so the FirstChunk
        // boundary is exact.
        chunk.Number = FRxQueued++;
        FRxChunks.push_back(std::move(chunk));
    }
    Wake();
}

void TModbusLinker::DoSerialRecv() {
    std::vector<TRxChunk> chunks;
    {
        std::lock_guard<std::mutex> lock(FRxLock);
        // Swapping under the lock keeps the serial thread waiting only for the swap.
        chunks.swap(FRxChunks);
    }
    for (TRxChunk& chunk : chunks) {
        if (LogWanted(lkDebug))
            Log(cLogSerialRcv, "Rcv : " + BytesToHex(chunk.Bytes.data(), chunk.Bytes.size()), lkDebug);
        // A request ends at its deadline however late this thread comes to the bytes: what arrived
        // after it belongs to no request.
        if (FOpenId.load() != 0 && TicksSince(FReq.SendTick, chunk.Tick) >= static_cast<uint32_t>(FTimeout) &&
            static_cast<int32_t>(chunk.Tick - FReq.SendTick) >= 0)
            ExpireRequest();
        // Bytes queued before the request went out answer no request of ours, even when they came
        // in the millisecond it was sent: a reply handler sends the next request in the middle of
        // the chunks taken above, and an echo or a repeated reply must not pass for its answer.
        if (FOpenId.load() == 0 || chunk.Number < FReq.FirstChunk) {
            Log(cLogStrayBytes, "bytes without a request dropped", lkDebug);
            continue;
        }
        // Push returns how many of the oldest bytes it dropped.
        if (FFramer.Push(chunk.Bytes.data(), chunk.Bytes.size()) > 0)
            Log(cLogBufferOverflow, "recv buffer overflow, clear recv buffer", lkError);
        TBytes pdu;
        size_t skipped = 0;
        // At most one reply is taken per chunk. Bytes after it stay in the framer, but they are
        // dropped with it when Send clears it for the next request.
        bool complete = FFramer.Take(FReq.Expect, pdu, skipped);
        if (skipped > 0)
            Log(cLogSkippedBytes, "skipped " + std::to_string(skipped) + " bytes that start no reply",
                lkDebug);
        if (complete)
            DeliverReply(pdu);
    }
}

// ---------------------------------------------------------------------------------------------
// TCP

void TModbusLinker::DoTcpCheck() {
    // tsDown waits for FTcpTick, which TcpLost sets ahead by the back-off. tsConnecting waits for
    // the outcome or fails after FTimeout. Once connected, pending request bytes go out and
    // replies are read.
    if (!FClient)
        return;
    switch (FTcpState) {
    case tsDown:
        if (static_cast<int32_t>(GetTickCount() - FTcpTick) >= 0)
            TcpConnect();
        break;
    case tsConnecting: {
        int err = 0;
        TTcpClient::TConnectState cs = FClient->CheckConnect(err);
        if (cs == TTcpClient::csConnected) {
            FTcpState = tsConnected;
            // FTcpLogged logs only changes, so a run of failed connects is logged once.
            if (FTcpLogged != tlUp) {
                FTcpLogged = tlUp;
                Log(cLogConnected, "Comm is connected.", lkInfo);
            }
        } else if (cs == TTcpClient::csFailed) {
            TcpLost(std::strerror(err));
        } else if (TicksSince(FTcpTick) >= static_cast<uint32_t>(FTimeout)) {
            TcpLost("connect timed out");
        }
        break;
    }
    case tsConnected:
        break;
    }
    if (FTcpState == tsConnected) {
        TcpWrite();
        // TcpWrite may have lost the connection, so the state is checked again.
        if (FTcpState == tsConnected)
            DoRecvCheck();
    }
}

void TModbusLinker::TcpConnect() {
    ++FConnects;
    FTcpTick = GetTickCount();
    // The new connection starts without the old one's bytes or skip count.
    FRxLen = 0;
    FRxSkip = 0;
    try {
        FClient->StartConnect();
        FTcpState = tsConnecting;
    } catch (const std::exception& e) {
        // The state is set first so that TcpLost sees a connect that failed, not a lost
        // connection, and logs it that way.
        FTcpState = tsConnecting;
        TcpLost(e.what());
    }
}

void TModbusLinker::TcpLost(const std::string& aWhy) {
    const bool wasUp = FTcpState == tsConnected;
    FClient->Disconnect();
    FTcpState = tsDown;
    FRxLen = 0;
    FRxSkip = 0;
    // A request whose frame went out, wholly or in part, on the lost connection gets no reply; one
    // still waiting for a connection goes out on the next.
    if (FOpenId.load() != 0 && FReq.Written)
        FReq.Lost = true;
    // A frame partly written is dropped. One not started stays in FTx for the next connection.
    if (FTxSent > 0) {
        FTx.clear();
        FTxSent = 0;
    }
    if (wasUp && FTcpLogged != tlDown) {
        FTcpLogged = tlDown;
        Log(cLogDisconnected, "Comm is disconnected.", lkInfo);
        Log(cLogDisconnectReason, aWhy, lkDebug);
    } else if (FTcpLogged != tlDown) {
        FTcpLogged = tlDown;
        Log(cLogConnectFailed, "connect to " + FDevHost + ":" + std::to_string(FDevPort) + " failed: " + aWhy,
            lkInfo);
    }
    ++FTcpFailures;
    // Example: the third failure in a row schedules the next connect 500 ms ahead.
    FTcpTick = GetTickCount() + static_cast<uint32_t>(ReconnectDelayMs(FTcpFailures));
}

void TModbusLinker::TcpWrite() {
    while (FTxSent < FTx.size()) {
        int err = 0;
        int n = FClient->Write(FTx.data() + FTxSent, FTx.size() - FTxSent, err);
        if (n > 0) {
            FTxSent += static_cast<size_t>(n);
            // Once any byte is out, losing the connection makes the request lost rather than
            // resent.
            FReq.Written = true;
            continue;
        }
        if (err == EAGAIN || err == EWOULDBLOCK || err == EINTR)
            return; // the rest goes when the socket takes it, within the request's time-out
        Log(cLogSendError, "SendErr=" + std::to_string(err), lkError);
        if (TTcpClient::IsConnectionLost(err)) {
            FReq.Written = true; // the request is lost with its connection
            TcpLost(std::strerror(err));
        } else {
            FTx.clear();
            FTxSent = 0;
        }
        return;
    }
    FTx.clear();
    FTxSent = 0;
}

void TModbusLinker::DoRecvCheck() {
    try {
        for (;;) {
            // A full buffer is framed first to make room. If framing frees nothing, reading waits
            // for a later pass.
            if (FRxLen == FRx.size()) {
                TcpFrames();
                if (FRxLen == FRx.size())
                    return;
            }
            int err = 0;
            int n = FClient->Read(FRx.data() + FRxLen, FRx.size() - FRxLen, err);
            if (n > 0) {
                FRxLen += static_cast<size_t>(n);
                TcpFrames();
                if (FTcpState != tsConnected)
                    return;
                continue;
            }
            // Read returning 0 means the device closed the connection.
            if (n == 0) {
                TcpLost("closed by the device");
                return;
            }
            if (err == EAGAIN || err == EWOULDBLOCK || err == EINTR)
                return;
            Log(cLogReadError, "xxx=" + std::to_string(err) + "vLen=" + std::to_string(FRx.size() - FRxLen),
                lkInfo);
            TcpLost(std::strerror(err));
            return;
        }
    } catch (const std::exception& e) {
        Log(cLogRecvCheck, std::string("DoRecvCheck: ") + e.what(), lkExcept);
    }
}

void TModbusLinker::TcpDrain() {
    std::array<uint8_t, 512> sink;
    int err = 0;
    // Reads until the socket has nothing more to give, discarding it all.
    while (FClient->Read(sink.data(), sink.size(), err) > 0) {
    }
    FRxLen = 0;
    FRxSkip = 0;
}

void TModbusLinker::TcpFrames() {
    size_t pos = 0;
    // Frames are walked from pos, and only at the end are the consumed bytes moved out of FRx.
    auto consume = [&](size_t aCount) { pos += aCount; };
    while (FTcpState == tsConnected) {
        size_t avail = FRxLen - pos;
        if (FRxSkip > 0) {
            size_t n = std::min(FRxSkip, avail);
            FRxSkip -= n;
            consume(n);
            if (FRxSkip > 0)
                break;
            continue;
        }
        if (avail < 6)
            break;
        const uint8_t* h = FRx.data() + pos;
        // The length counts the unit id and the PDU. Example: 0x0006 gives size 12, a unit id and
        // a 5-byte PDU.
        const size_t len = size_t(h[4]) << 8 | h[5];
        const size_t size = len + 6;
        // A header is rejected when its protocol id is not 0, its length is 0, or the frame would
        // not fit the buffer.
        if (h[2] != 0 || h[3] != 0 || len < 1 || size > cLinkBufSize) {
            // No frame starts here, so none can be found after it: what waits is drained and a new
            // connection starts clean.
            Log(cLogErrorFrame, "error frame found, clear recv buffer", lkError);
            TcpDrain();
            TcpLost("frame start lost");
            return;
        }
        if (avail < size)
            break;
        if (LogWanted(lkDebug))
            Log(cLogTcpRcv, "Rcv : " + BytesToHex(h, size), lkDebug);
        consume(size);
        const uint16_t tid = static_cast<uint16_t>(h[0] << 8 | h[1]);
        if (FOpenId.load() == 0) {
            Log(cLogReplyWithoutRequest, "reply without a request dropped", lkDebug);
            continue;
        }
        // A tid equal to the request's, or after it, goes on to be matched.
        if (TidBefore(tid, FReq.Tid))
            continue; // the reply to an earlier request
        Log(cLogTids, Format2("stid=%d, rtid=%d", FReq.Tid, tid), lkDebug);
        // A length of 1 holds only the unit id, with no PDU.
        if (len <= 1)
            continue;
        std::string why;
        if (!ReplyMatches(FReq.Expect, h[6], h + 7, len - 1, &why)) {
            Log(cLogReplyDropped, "reply dropped: " + why, lkDebug);
            continue;
        }
        // The PDU runs from byte 7 to byte 6 + len, which is len - 1 bytes.
        TBytes pdu(h + 7, h + 6 + len);
        DeliverReply(pdu);
    }
    // After TcpLost, FRxLen is already zero and pos no longer fits it.
    if (FTcpState != tsConnected)
        return;
    std::memmove(FRx.data(), FRx.data() + pos, FRxLen - pos);
    FRxLen -= pos;
}

// ---------------------------------------------------------------------------------------------
// The linker thread

void TModbusLinker::ThreadProc() {
    std::string name = "LinkerThread." + Name();
    // Linux thread names hold 15 characters plus the terminator.
    pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
    Log(cLogThreadEnter, Name() + " LinkerThread enter.", lkInfo);
    int scanIdx = 0;
    int checkIdx = 0;
    for (;;) {
        WaitPass();
        int count = Count();
        // The thread ends when the link has no devices or is told to stop.
        if (count == 0 || FTerminated.load())
            break;
        try {
            // The index is reduced again each pass, since devices may have been removed.
            scanIdx %= count;
            if (auto* dev = dynamic_cast<TModbusDevice*>(GetItem(scanIdx)))
                dev->ExecThreadScan();
            scanIdx = (scanIdx + 1) % count;
            FScan++;

            // What came over the wire is taken in on every pass, so replies are framed as they come
            // and a closed connection is seen at once.
            if (FUseTcp)
                DoTcpCheck();
            else
                DoSerialRecv();

            TMessage msg;
            if (FQueue.Peek(msg)) {
                // WParam carries the device and LParam the command number.
                if (msg.Msg == WM_LINK_COMMAND)
                    static_cast<TModbusDevice*>(msg.WParam)->ExecCmd(static_cast<int>(msg.LParam));
                else if (msg.Call)
                    msg.Call();
            } else if (State() == msRecv) {
                DoResponseCheck();
            } else if (State() == msSpare) {
                checkIdx %= count;
                auto* dev = dynamic_cast<TModbusDevice*>(GetItem(checkIdx));
                // Disabled or broken devices are skipped, but the index still moves on.
                if (dev && dev->State() != dsDisabled && dev->State() != dsBreak)
                    dev->CheckThreadMessage();
                checkIdx = (checkIdx + 1) % count;
            }
        } catch (const std::exception& e) {
            Log(cLogThreadError, e.what(), lkError);
        }
    }
    Log(cLogThreadLeave, Name() + " LinkerThread leave.", lkInfo);
    SetState(msTerminated);
}

void TModbusLinker::WndProc(const TMessage& aMsg) {
    // Runs in the main thread. An event without a device is ignored.
    if (aMsg.Msg == WM_LINK_EVENT && aMsg.WParam)
        static_cast<TModbusDevice*>(aMsg.WParam)->ExecCmd(static_cast<int>(aMsg.LParam));
}

void TModbusLinker::Open() {
    if (FActive.load())
        return;
    SetDevicesActive(true);
    // DoAction runs before FUseTcp is read, so settings that an override loads here decide the
    // kind of link.
    DoAction(maConnect);
    FTid = 0;
    FReq = TRequest{};
    FOpenId = 0;
    FFramer.Clear();
    {
        std::lock_guard<std::mutex> lock(FRxLock);
        FRxChunks.clear();
    }
    try {
        if (!FUseTcp) {
            auto comm = std::make_unique<TSerialPort>();
            try {
                // The program's ini is passed only once the program has started.
                std::string device = TSerialPort::ResolveName(FComName, AppStarted() ? &AppIni() : nullptr);
                comm->Open(device, FBaudrate, FParity, FStopBit,
                           [this](const uint8_t* aData, size_t aLen) { DoCommRead(aData, aLen); });
            } catch (const std::exception& e) {
                throw ESerialError(TranslateText("Error opening serial port") + " " + FComName + " (" +
                                   e.what() + ")");
            }
            FComm = std::move(comm);
            Log(cLogMonitor, "server is monitor to " + FComName, lkInfo);
        } else {
            auto client = std::make_unique<TTcpClient>();
            // The name is looked up here, once: the linker thread reconnects to the address found
            // and never waits for a name service.
            client->Resolve(FDevHost, std::to_string(FDevPort));
            FClient = std::move(client);
            FTcpState = tsDown;
            FTcpLogged = tlNone;
            FTcpTick = GetTickCount();
            FTcpFailures = 0;
            FConnects = 0;
            FTx.clear();
            FTxSent = 0;
            FRxLen = 0;
            FRxSkip = 0;
        }
    } catch (...) {
        // A port that cannot be opened leaves nothing running behind it.
        SetDevicesActive(false);
        throw;
    }
    SetNotice(clSkyBlue, TranslateText("Port is opened."));
    FTerminated = false;
    {
        std::lock_guard<std::mutex> lock(FHandleLock);
        // The window exists before the thread, so posts from the linker thread find it.
        FHandle = std::make_unique<TMsgWindow>([this](const TMessage& aMsg) { WndProc(aMsg); });
    }
    FQueue.Clear();
    FQueueOpen = true;
    // Active and spare before the thread runs, so that the thread never sees its own link closed.
    FActive = true;
    SetState(msSpare);
    try {
        FThread = std::thread([this] {
            // The id is set inside the new thread before ThreadProc, so IsLinkerThread is true
            // only there.
            FThreadId = std::this_thread::get_id();
            ThreadProc();
        });
    } catch (...) {
        FActive = false;
        FQueueOpen = false;
        throw;
    }
}

void TModbusLinker::Close() {
    if (!FActive.load())
        return;
    DoAction(maDisconnect);
    // The flag is set before the wake, so the woken thread sees it on its next pass.
    FTerminated = true;
    Wake();
    // The thread looks at the stop flag on every pass and never waits longer than a pass, so it
    // ends at once; a thread cannot be killed safely, so it is always joined.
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
    // No request stays outstanding across a reopen.
    FOpenId = 0;
    FActive = false;
    SetState(msBreak);
    SetNotice(clSilver, TranslateText("Port is closed."));
    // Devices are deactivated last, after the port and window are gone.
    SetDevicesActive(false);
}

// ---------------------------------------------------------------------------------------------
// TSimpleLinker

TSimpleLinker::TSimpleLinker(TRecNode* aParent) : TModbusLinker(aParent) {
    TRecTree* tree = GetTree();
    // Falls back to TModbusDevice when the configured class gives no TModbusDevice, including when
    // it yields null.
    std::unique_ptr<TRecDevice> dev = CreateDeviceOfClass(tree ? tree->DeviceCls() : "TModbusDevice", this);
    if (!dynamic_cast<TModbusDevice*>(dev.get()))
        dev = std::make_unique<TModbusDevice>(this);
    // FDev stays valid while the child list owns the device.
    FDev = static_cast<TModbusDevice*>(dev.get());
    Add(std::move(dev));
}

void TSimpleLinker::LoadFromSect(const std::string& aSect) {
    // Per-link keys come from aSect, and the timing keys come from the shared "ComSet" section.
    // DevHost keeps its current value when the key is absent.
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
    // Settings are re-read on each connect, so edits take effect when the link is reopened.
    if (aAction == maConnect)
        LoadFromSect("ComSet");
}

void RegisterLinkClasses() {
    RegisterPortClass<TModbusLinker>("TModbusLinker");
    RegisterPortClass<TSimpleLinker>("TSimpleLinker");
    RegisterDeviceClass<TModbusDevice>("TModbusDevice");
}
