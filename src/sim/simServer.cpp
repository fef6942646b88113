/*
 * Puts the simulated recorders on the wire: TCP connections and serial lines share one io_context.
 * Each line parses incoming bytes into frames, picks the recorder by address and returns its reply
 * PDU in that transport's framing. PlanReply uses one request counter shared by every line to
 * decide which faults apply to a reply: none sent, late, bad CRC or leading garbage. Each line
 * writes its queued replies and resets one at a time after their delays, so a late reply holds
 * back the ones behind it rather than being overtaken. Run blocks until Stop or a SIGINT/SIGTERM
 * ends it.
 */
#include "simServer.h"

#include "uAppUtils.h"

#ifndef ASIO_STANDALONE
#define ASIO_STANDALONE
#endif
#include <asio.hpp>

#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <deque>
#include <functional>
#include <stdexcept>

namespace {

using Ms = std::chrono::milliseconds;

// Four bytes is the shortest frame: address, function code and the two CRC bytes, which follow the
// frame low byte first.
bool CrcOk(const uint8_t* aFrame, size_t aLen) {
    if (aLen < 4)
        return false;
    uint8_t lo = 0, hi = 0;
    ModbusCrc16(aFrame, aLen - 2, lo, hi);
    return aFrame[aLen - 2] == lo && aFrame[aLen - 1] == hi;
}

} // namespace

// State shared by every line through its reference: the io_context, listeners, serial lines,
// recorders, fault settings and the request counter.
struct TSimServer::TImpl {
    // The faults PlanReply chose for one request; with all of them off, the reply is prompt and
    // correct.
    struct TPlan {
        bool Skip = false;
        int DelayMs = 0;
        bool BadCrc = false;
        bool Garbage = false;
    };

    // One connection or serial line: replies go out in order from a queue, each after its delay,
    // so late and split replies never overlap on the wire.
    class TLine : public std::enable_shared_from_this<TLine> {
    public:
        TLine(TImpl& aSrv) : FSrv(aSrv), FTimer(aSrv.Io) {}
        virtual ~TLine() = default;

        // A reset item passes through the queue like data, so it takes effect only after the items
        // queued before it have gone out.
        void Queue(TBytes aBytes, int aDelayMs, bool aReset = false) {
            FOut.push_back({std::move(aBytes), aDelayMs, aReset});
            if (!FWriting)
                Next();
        }

        // The reply frame with the faults of its plan: garbage first, then in chunks.
        void SendReply(TBytes aFrame, const TPlan& aPlan) {
            // Garbage is added before tracing, so the trace shows the bytes actually sent.
            if (aPlan.Garbage)
                aFrame.insert(aFrame.begin(), FSrv.Faults.Garbage.begin(), FSrv.Faults.Garbage.end());
            if (FSrv.Trace)
                std::fprintf(stderr, "tx %s\n", BytesToHex(aFrame.data(), aFrame.size()).c_str());
            // Example: a 10-byte frame in 3 chunks goes out as bytes 0-2, 3-5 and 6-9, the first
            // after the planned delay and each later one after SplitGapMs. Capping at the frame
            // size keeps every chunk non-empty.
            size_t chunks = static_cast<size_t>(std::max(1, FSrv.Faults.SplitChunks));
            chunks = std::min(chunks, aFrame.size());
            size_t pos = 0;
            for (size_t k = 0; k < chunks; ++k) {
                size_t end = aFrame.size() * (k + 1) / chunks;
                Queue(
                    TBytes(aFrame.begin() + static_cast<long>(pos), aFrame.begin() + static_cast<long>(end)),
                    k == 0 ? aPlan.DelayMs : FSrv.Faults.SplitGapMs);
                pos = end;
            }
        }

    protected:
        virtual void AsyncWrite(const TBytes& aBytes, std::function<void(const asio::error_code&)> aDone) = 0;
        virtual void Reset() = 0;

        // Takes the first aCount received bytes out as one request frame, traces it and returns the
        // recorder at aAddr (none: the frame is for another device).
        TSimRecorder* TakeFrame(size_t aCount, TBytes& aFrame, size_t aAddrPos) {
            // Frames for an address no recorder has are still removed from the buffer, so parsing
            // moves on to the next frame.
            aFrame.assign(FBuf.begin(), FBuf.begin() + static_cast<long>(aCount));
            FBuf.erase(FBuf.begin(), FBuf.begin() + static_cast<long>(aCount));
            if (FSrv.Trace)
                std::fprintf(stderr, "rx %s\n", BytesToHex(aFrame.data(), aFrame.size()).c_str());
            return FSrv.Recorder(aFrame[aAddrPos]);
        }

        TImpl& FSrv;
        TBytes FBuf; // received bytes not yet taken as a frame

    private:
        struct TItem {
            TBytes Bytes;
            int DelayMs;
            bool Reset;
        };

        // Drains the queue one item at a time, with each write's completion calling Next again.
        // FWriting stays true meanwhile, so Queue never starts a second chain.
        void Next() {
            if (FOut.empty()) {
                FWriting = false;
                return;
            }
            FWriting = true;
            // The captured pointer keeps the line alive while a wait or write is pending, even
            // after its socket is closed.
            auto self = shared_from_this();
            auto go = [this, self] {
                TItem item = std::move(FOut.front());
                FOut.pop_front();
                if (item.Reset) {
                    // Items queued behind a reset are discarded with it.
                    FOut.clear();
                    FWriting = false;
                    Reset();
                    return;
                }
                // The bytes move into a shared buffer held by the completion handler, since
                // async_write needs them alive until it finishes.
                auto buf = std::make_shared<TBytes>(std::move(item.Bytes));
                AsyncWrite(*buf, [this, self, buf](const asio::error_code& aErr) {
                    if (aErr) {
                        // A failed write drops everything queued; the next Queue call starts a new
                        // chain.
                        FOut.clear();
                        FWriting = false;
                        return;
                    }
                    Next();
                });
            };
            int delay = FOut.front().DelayMs;
            if (delay <= 0) {
                go();
                return;
            }
            FTimer.expires_after(Ms(delay));
            // The item goes out only when the wait completes without error.
            FTimer.async_wait([go](const asio::error_code& aErr) {
                if (!aErr)
                    go();
            });
        }

        asio::steady_timer FTimer;
        std::deque<TItem> FOut;
        bool FWriting = false;
    };

    class TTcpLine : public TLine {
    public:
        TTcpLine(TImpl& aSrv, asio::ip::tcp::socket aSock) : TLine(aSrv), FSock(std::move(aSock)) {}
        void Start() { ReadMore(); }

    private:
        void ReadMore() {
            auto self = std::static_pointer_cast<TTcpLine>(shared_from_this());
            FSock.async_read_some(
                asio::buffer(FRead), [this, self](const asio::error_code& aErr, size_t aLen) {
                    if (aErr)
                        return;
                    // Bytes are appended and parsed at once; a frame split over several reads
                    // waits in FBuf until complete.
                    FBuf.insert(FBuf.end(), FRead.begin(), FRead.begin() + static_cast<long>(aLen));
                    Parse();
                    // Once Parse has reset the connection, the socket is closed and reading stops.
                    if (FSock.is_open())
                        ReadMore();
                });
        }

        void Parse() {
            while (FBuf.size() >= 6) {
                // The MBAP length counts the unit id and the PDU, so a frame is 6 + len bytes: len
                // 6 gives a 12-byte frame with a 5-byte PDU at offset 7.
                size_t len = static_cast<size_t>(FBuf[4] << 8 | FBuf[5]);
                if (len < 2 || len > 254) { // no Modbus TCP frame: a server hangs up
                    Reset();
                    return;
                }
                if (FBuf.size() < 6 + len)
                    return;
                TBytes frame;
                if (TSimRecorder* rec = TakeFrame(6 + len, frame, 6))
                    Handle(*rec, frame);
            }
        }

        void Handle(TSimRecorder& aRec, const TBytes& aFrame) {
            // FCount counts this connection's requests only, while PlanReply's counter spans all
            // lines.
            ++FCount;
            TPlan plan = FSrv.PlanReply();
            // A recorder that keeps silent answers with no PDU: nothing at all is sent.
            TBytes pdu = plan.Skip ? TBytes() : aRec.Answer(&aFrame[7], aFrame.size() - 7);
            if (!pdu.empty()) {
                // TidOffset shifts the echoed transaction id, and the cast wraps it: 0xFFFF plus 1
                // gives 0.
                uint16_t tid = static_cast<uint16_t>((aFrame[0] << 8 | aFrame[1]) + FSrv.Faults.TidOffset);
                size_t len = pdu.size() + 1;
                TBytes frame{static_cast<uint8_t>(tid >> 8), static_cast<uint8_t>(tid), aFrame[2], aFrame[3],
                             static_cast<uint8_t>(len >> 8), static_cast<uint8_t>(len), aFrame[6]};
                frame.insert(frame.end(), pdu.begin(), pdu.end());
                // TCP frames carry no CRC, so only the delay, garbage and split faults act here.
                SendReply(std::move(frame), plan);
            }
            // Only the DropAfter-th request queues the reset, behind its own reply, so that reply
            // still goes out first.
            if (FSrv.Faults.DropAfter > 0 && FCount == FSrv.Faults.DropAfter)
                Queue({}, 0, true);
        }

        void AsyncWrite(const TBytes& aBytes, std::function<void(const asio::error_code&)> aDone) override {
            asio::async_write(FSock, asio::buffer(aBytes),
                              [aDone](const asio::error_code& aErr, size_t) { aDone(aErr); });
        }

        // A reset, not an orderly close: the client meets it at its next send.
        void Reset() override {
            asio::error_code ec;
            // A zero linger timeout makes close abort the connection.
            FSock.set_option(asio::socket_base::linger(true, 0), ec);
            FSock.close(ec);
            if (FSrv.Trace)
                std::fprintf(stderr, "connection reset\n");
        }

        asio::ip::tcp::socket FSock;
        std::array<uint8_t, 4096> FRead{};
        int FCount = 0;
    };

    class TSerialLine : public TLine {
    public:
        TSerialLine(TImpl& aSrv) : TLine(aSrv), FPort(aSrv.Io) {}
        asio::serial_port FPort;

        void Start() { ReadMore(); }

    private:
        void ReadMore() {
            auto self = std::static_pointer_cast<TSerialLine>(shared_from_this());
            FPort.async_read_some(
                asio::buffer(FRead), [this, self](const asio::error_code& aErr, size_t aLen) {
                    // A read error ends reading on this line; it stays registered but idle.
                    if (aErr) {
                        std::fprintf(stderr, "kro-sim: serial line: %s\n", aErr.message().c_str());
                        return;
                    }
                    auto now = std::chrono::steady_clock::now();
                    // A pause on the line ends whatever partial frame came before it.
                    if (now - FLastRx > Ms(100))
                        FBuf.clear();
                    FLastRx = now;
                    FBuf.insert(FBuf.end(), FRead.begin(), FRead.begin() + static_cast<long>(aLen));
                    Parse();
                    ReadMore();
                });
        }

        void Parse() {
            while (FBuf.size() >= 4) {
                // The length is taken from the bytes after the address. Zero waits for more bytes,
                // a positive value is the PDU length, and a negative value takes the CRC-scan path
                // below.
                int len = KroRequestLength(&FBuf[1], FBuf.size() - 1);
                if (len == 0)
                    return;
                size_t total = 0;
                if (len > 0) {
                    // Address, PDU and two CRC bytes: a 5-byte PDU makes an 8-byte frame.
                    total = static_cast<size_t>(len) + 3;
                    if (FBuf.size() < total)
                        return;
                    if (!CrcOk(FBuf.data(), total)) {
                        // A bad CRC means no frame starts here, so dropping one byte and retrying
                        // resynchronises on the next frame.
                        FBuf.erase(FBuf.begin());
                        continue;
                    }
                } else {
                    // A function no recorder knows: its frame ends where a CRC matches.
                    for (size_t t = 4; t <= FBuf.size() && !total; ++t)
                        if (CrcOk(FBuf.data(), t))
                            total = t;
                    if (!total) {
                        // 256 bytes is the largest Modbus RTU frame; below that, a matching CRC
                        // may still arrive, so parsing waits.
                        if (FBuf.size() <= 256)
                            return;
                        FBuf.erase(FBuf.begin());
                        continue;
                    }
                }
                TBytes frame;
                if (TSimRecorder* rec = TakeFrame(total, frame, 0)) // else another device on the line
                    Handle(*rec, frame);
            }
        }

        void Handle(TSimRecorder& aRec, const TBytes& aFrame) {
            TPlan plan = FSrv.PlanReply();
            if (plan.Skip)
                return;
            // The PDU lies between the address byte and the two CRC bytes.
            TBytes pdu = aRec.Answer(&aFrame[1], aFrame.size() - 3);
            if (pdu.empty()) // a recorder that keeps silent sends nothing at all
                return;
            TBytes frame{aFrame[0]};
            frame.insert(frame.end(), pdu.begin(), pdu.end());
            uint8_t lo = 0, hi = 0;
            ModbusCrc16(frame.data(), frame.size(), lo, hi);
            // The CRC is computed over the correct frame and then one byte is altered, so the
            // receiver sees a mismatch.
            if (plan.BadCrc)
                lo ^= 0x5A;
            frame.push_back(lo);
            frame.push_back(hi);
            SendReply(std::move(frame), plan);
        }

        void AsyncWrite(const TBytes& aBytes, std::function<void(const asio::error_code&)> aDone) override {
            asio::async_write(FPort, asio::buffer(aBytes),
                              [aDone](const asio::error_code& aErr, size_t) { aDone(aErr); });
        }

        void Reset() override {}

        std::array<uint8_t, 1024> FRead{};
        std::chrono::steady_clock::time_point FLastRx{};
    };

    TImpl(std::vector<std::unique_ptr<TSimRecorder>> aRecorders, TSimFaults aFaults, bool aTrace)
        : Signals(Io, SIGINT, SIGTERM), Recorders(std::move(aRecorders)), Faults(std::move(aFaults)),
          Trace(aTrace) {
        // The first SIGINT or SIGTERM stops the io_context, which makes Run return.
        Signals.async_wait([this](const asio::error_code& aErr, int) {
            if (!aErr)
                Io.stop();
        });
    }

    TSimRecorder* Recorder(uint8_t aAddr) {
        for (auto& r : Recorders)
            if (r->Addr() == aAddr)
                return r.get();
        return nullptr;
    }

    TPlan PlanReply() {
        const long n = ++Requests;
        // A fault set to 0 or less never fires; otherwise it fires on every aEvery-th request
        // across all lines, and several can hit the same request.
        auto hits = [n](int aEvery) { return aEvery > 0 && n % aEvery == 0; };
        TPlan plan;
        plan.Skip = hits(Faults.NoReplyEvery);
        if (hits(Faults.LateEvery)) {
            const int spread = Faults.LateSpreadMs;
            const long turn = n / Faults.LateEvery;
            // The delay steps through LateMs - LateSpreadMs ... LateMs + LateSpreadMs, one step
            // per late reply, clamped at 0. LateEvery 3, LateMs 500 and spread 100 give 401 ms on
            // request 3 and 402 ms on request 6; spread 0 always gives LateMs.
            plan.DelayMs = std::max(0, Faults.LateMs - spread + static_cast<int>(turn % (2 * spread + 1)));
        }
        plan.BadCrc = hits(Faults.BadCrcEvery);
        plan.Garbage = hits(Faults.GarbageEvery);
        return plan;
    }

    void Accept(asio::ip::tcp::acceptor* aAcceptor) {
        // Each accepted socket becomes its own line; an accept error ends accepting on this
        // listener.
        aAcceptor->async_accept([this, aAcceptor](const asio::error_code& aErr, asio::ip::tcp::socket aSock) {
            if (aErr)
                return;
            asio::error_code ec;
            // Nagle's algorithm is switched off so small frames and split chunks leave as soon as
            // they are written.
            aSock.set_option(asio::ip::tcp::no_delay(true), ec);
            std::make_shared<TTcpLine>(*this, std::move(aSock))->Start();
            Accept(aAcceptor);
        });
    }

    asio::io_context Io;
    asio::signal_set Signals;
    std::vector<std::unique_ptr<asio::ip::tcp::acceptor>> Acceptors;
    std::vector<std::shared_ptr<TSerialLine>> Lines;
    std::vector<std::unique_ptr<TSimRecorder>> Recorders;
    TSimFaults Faults;
    bool Trace;
    long Requests = 0;
};

TSimServer::TSimServer(std::vector<std::unique_ptr<TSimRecorder>> aRecorders, TSimFaults aFaults, bool aTrace)
    : FImpl(std::make_unique<TImpl>(std::move(aRecorders), std::move(aFaults), aTrace)) {}

TSimServer::~TSimServer() = default;

uint16_t TSimServer::ListenTcp(const std::string& aHost, uint16_t aPort) {
    asio::ip::tcp::resolver resolver(FImpl->Io);
    // Only the first passive result is bound, and any failure here throws.
    auto results = resolver.resolve(aHost, std::to_string(aPort), asio::ip::resolver_base::passive);
    auto acceptor = std::make_unique<asio::ip::tcp::acceptor>(FImpl->Io);
    asio::ip::tcp::endpoint ep = results.begin()->endpoint();
    acceptor->open(ep.protocol());
    acceptor->set_option(asio::socket_base::reuse_address(true));
    acceptor->bind(ep);
    acceptor->listen();
    // The port actually bound, which tells the caller what the system chose for port 0.
    uint16_t port = acceptor->local_endpoint().port();
    FImpl->Accept(acceptor.get());
    FImpl->Acceptors.push_back(std::move(acceptor));
    return port;
}

void TSimServer::OpenSerial(const std::string& aDevice, int aBaudrate, int aParity, int aStopBits) {
    auto line = std::make_shared<TImpl::TSerialLine>(*FImpl);
    using base = asio::serial_port_base;
    line->FPort.open(aDevice);
    line->FPort.set_option(base::baud_rate(static_cast<unsigned>(aBaudrate)));
    line->FPort.set_option(base::character_size(8));
    // 1 selects odd parity, 2 even, and any other value none.
    line->FPort.set_option(base::parity(aParity == 1   ? base::parity::odd
                                        : aParity == 2 ? base::parity::even
                                                       : base::parity::none));
    line->FPort.set_option(base::stop_bits(aStopBits == 2 ? base::stop_bits::two : base::stop_bits::one));
    line->FPort.set_option(base::flow_control(base::flow_control::none));
    line->Start();
    FImpl->Lines.push_back(line);
}

void TSimServer::Run() {
    // Blocks until Stop, a signal, or until no work is left, as when no listener or line was
    // opened.
    FImpl->Io.run();
}

void TSimServer::Stop() {
    // io_context::stop may be called from another thread while Run blocks.
    FImpl->Io.stop();
}
