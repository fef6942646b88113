// One outcome per request, and each reply to its own request, over both framings against kro-sim:
// replies around the deadline, late replies that fall into the next request's window, a slow reply
// handler, and kro-sim's faults mixed.
#include "LinkTestKit.h"

#include "uKroProtocol.h"
#include "uRecTypes.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

class LinkOutcome : public TLinkTest {
protected:
    // Runs aSends of the mixed requests against kro-sim with aArgs and checks the booking: no request
    // with two outcomes, no reply taken for another request, one outcome for every request.
    TTestDevice* RunBooked(bool aTcp, std::vector<std::string> aArgs, int aTimeout, int aSends,
                           int aHandlerMs = 0) {
        TSimLink link = StartSimLink(aTcp, std::move(aArgs));
        EXPECT_TRUE(link.Started());
        if (!link.Started())
            return nullptr;
        link.Port->SetTimeout(aTimeout);
        Dev(link.Port, 0)->SetHandlerMs(aHandlerMs);
        TTestDevice* dev = Run(link.Port, MixedRequests(8), aSends);
        // Anything a wrong pairing would still deliver arrives within a few deadlines.
        PumpFor(3 * aTimeout);
        EXPECT_EQ(dev->Sent(), aSends);
        EXPECT_EQ(dev->Doubles(), 0);
        EXPECT_EQ(dev->Wrong(), 0);
        EXPECT_EQ(dev->Replies() + dev->Timeouts(), aSends);
        std::printf("[ %s ] replies %d, time-outs %d of %d\n", aTcp ? "tcp" : "serial", dev->Replies(),
                    dev->Timeouts(), aSends);
        return dev;
    }
};

TEST_F(LinkOutcome, RepliesAroundTheDeadlineEndEachRequestOnce) {
    // Every reply 18 ... 22 ms after its request, with a time-out of 20 ms.
    for (bool tcp : {true, false}) {
        SCOPED_TRACE(tcp ? "tcp" : "serial");
        TTestDevice* dev = RunBooked(tcp, {"--late", "1:20", "--late-spread", "2"}, 20, 1000);
        ASSERT_NE(dev, nullptr);
        EXPECT_GT(dev->Replies(), 0);
        EXPECT_GT(dev->Timeouts(), 0);
        FTree->DelPort(0);
    }
}

TEST_F(LinkOutcome, ALateReplyInTheNextWindowAndASlowHandlerPairNothingWrongly) {
    // Every third reply comes after its time-out, inside the next request's window; the device takes
    // 20 ms over every reply.
    for (bool tcp : {true, false}) {
        SCOPED_TRACE(tcp ? "tcp" : "serial");
        TTestDevice* dev = RunBooked(tcp, {"--late", "3:150"}, 100, 40, 20);
        ASSERT_NE(dev, nullptr);
        // How many come in time depends on the machine's load; that none pairs wrongly does not.
        EXPECT_GE(dev->Timeouts(), 1);
        EXPECT_GE(dev->Replies(), 1);
        FTree->DelPort(0);
    }
}

TEST_F(LinkOutcome, KroSimFaultsMixedLeaveNineInTenRequestsAnswered) {
    // Bad CRCs (serial), garbage before a reply, replies in three chunks, late replies.
    for (bool tcp : {true, false}) {
        SCOPED_TRACE(tcp ? "tcp" : "serial");
        const int sends = 200;
        // A time-out long enough for a loaded machine; the late replies come later still.
        TTestDevice* dev = RunBooked(
            tcp, {"--bad-crc", "19", "--garbage", "29", "--split", "3:5", "--late", "37:1500"}, 1000, sends);
        ASSERT_NE(dev, nullptr);
        EXPECT_GE(dev->Replies() * 10, sends * 9);
        FTree->DelPort(0);
    }
}

namespace {

// A serial link on which the test can put bytes as if they came off the line.
class TLineLinker : public TModbusLinker {
public:
    explicit TLineLinker(TRecNode* aParent) : TModbusLinker(aParent) {}
    void Arrive(const TBytes& aBytes) { DoCommRead(aBytes.data(), aBytes.size()); }
};

// A recorder whose reply handler sends its next request at once, as the history download does, and
// keeps the number each reply carries (the unit record's channel count). Before it sends, the line
// delivers that reply once more (an echo, or a recorder that repeats itself): those bytes came
// before the request went out, so they must never be taken for its answer.
class TChainDevice : public TModbusDevice {
public:
    static constexpr int cSends = 40;
    static constexpr int cStartStep = 12;

    explicit TChainDevice(TRecNode* aParent) : TModbusDevice(aParent) {}
    void Start() { PostCmd(cStartStep); }
    std::vector<int> Numbers() const {
        std::lock_guard<std::mutex> lock(FLock);
        return FNumbers;
    }
    int Outcomes() const { return FOutcomes.load(); }

    void ExecCmd(int aStep) override {
        if (aStep == cCmdTimeout)
            ++FOutcomes;
        if (aStep == cCmdTimeout || aStep == cStartStep)
            SendNext();
    }
    void DoRcvPDU(TRecNode*, TBytes& aPDU) override {
        TUnitInfo unit{};
        if (aPDU.size() == 4 + sizeof unit)
            std::memcpy(&unit, aPDU.data() + 4, sizeof unit);
        {
            std::lock_guard<std::mutex> lock(FLock);
            FNumbers.push_back(unit.ChanNum);
        }
        ++FOutcomes;
        TBytes echo;
        Link()->Encode(static_cast<uint8_t>(Addr()), aPDU.data(), echo, static_cast<int>(aPDU.size()));
        static_cast<TLineLinker*>(Link())->Arrive(echo);
        SendNext();
    }

private:
    void SendNext() {
        if (FSent >= cSends)
            return;
        ++FSent;
        const TBytes pdu = UnitInfoRequest();
        Link()->SetRcvDev(this);
        Link()->Send(static_cast<uint8_t>(Addr()), pdu.data(), "Chain", static_cast<int>(pdu.size()));
    }
    mutable std::mutex FLock;
    std::vector<int> FNumbers;
    std::atomic<int> FOutcomes{0};
    int FSent = 0; // linker thread
};

// The far end of the line: answers request n with unit record n.
void AnswerNumbered(const std::string& aDevice, std::atomic<bool>& aStop) {
    const int fd = ::open(aDevice.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(fd, 0);
    termios tio{};
    ::tcgetattr(fd, &tio);
    ::cfmakeraw(&tio);
    ::tcsetattr(fd, TCSANOW, &tio);
    const size_t requestSize = UnitInfoRequest().size() + 3; // address and check sum
    TBytes pending;
    int number = 0;
    while (!aStop.load()) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0)
            continue;
        uint8_t buf[256];
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0)
            break;
        pending.insert(pending.end(), buf, buf + n);
        for (; pending.size() >= requestSize; pending.erase(pending.begin(), pending.begin() + requestSize)) {
            TUnitInfo unit{};
            unit.ChanNum = static_cast<uint16_t>(++number);
            TBytes frame{1};
            const TBytes pdu = BuildKroReply(ktUnitInfo, {0}, &unit, sizeof unit);
            frame.insert(frame.end(), pdu.begin(), pdu.end());
            frame.resize(frame.size() + 2);
            ModbusCrc16(frame.data(), frame.size() - 2, frame[frame.size() - 2], frame[frame.size() - 1]);
            (void)!::write(fd, frame.data(), frame.size());
        }
    }
    ::close(fd);
}

} // namespace

TEST_F(LinkOutcome, BytesOnTheLineBeforeARequestGoesOutNeverAnswerIt) {
    RegisterPortClass<TLineLinker>("TLineLinker");
    RegisterDeviceClass<TChainDevice>("TChainDevice");
    FTree->SetDeviceCls("TChainDevice");
    TPtyPair pty(FHome.Dir());
    ASSERT_TRUE(pty.Started());
    TModbusLinker* port = AddPort(false, {1}, "TLineLinker");
    UseSerial(port, pty.Link());
    port->SetTimeout(1000);
    std::atomic<bool> stop{false};
    std::thread peer(AnswerNumbered, pty.Sim(), std::ref(stop));
    auto* dev = dynamic_cast<TChainDevice*>(port->Device(0));
    ASSERT_NE(dev, nullptr);
    port->SetActive(true);
    dev->Start();
    EXPECT_TRUE(PumpUntil([&] { return dev->Outcomes() >= TChainDevice::cSends; }));
    port->SetActive(false);
    stop = true;
    peer.join();
    // Reply n carries n: an echo taken for the next request shows as a number out of step.
    const std::vector<int> numbers = dev->Numbers();
    EXPECT_EQ(numbers.size(), static_cast<size_t>(TChainDevice::cSends));
    for (size_t i = 0; i < numbers.size(); ++i)
        EXPECT_EQ(numbers[i], static_cast<int>(i) + 1) << "reply " << i;
}
