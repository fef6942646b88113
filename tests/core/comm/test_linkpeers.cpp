// A TCP link against peers that refuse, never answer a connect, stall in the middle of a reply,
// close their end, half-close or reset: each request still has one outcome, the link notices a lost
// connection at once, reconnects with a back-off and keeps its thread's pace.
#include "LinkTestKit.h"
#include "TcpPeer.h"

#include "uRecTypes.h"

#include <sys/socket.h>

namespace {

TBytes UnitInfoReply() {
    TUnitInfo unit{};
    unit.ChanNum = 8;
    return BuildKroReply(ktUnitInfo, {0}, &unit, sizeof unit);
}

// Answers every request of the connection until the peer stops.
void AnswerAll(TTcpPeer& aPeer, int aFd) {
    TBytes req;
    while (aPeer.ReadRequest(aFd, req)) {
        TBytes reply = TTcpPeer::ReplyTo(req, UnitInfoReply());
        TTcpPeer::WriteAll(aFd, reply.data(), reply.size());
    }
}

} // namespace

class LinkPeer : public TLinkTest {
protected:
    TModbusLinker* PortTo(uint16_t aPort, int aTimeout) {
        TModbusLinker* port = AddPort(true, {1});
        UseTcp(port, aPort);
        port->SetTimeout(aTimeout);
        return port;
    }
};

TEST_F(LinkPeer, ARefusedPortIsRetriedWithABackOffAndLoggedOnce) {
    TRefusingPort refusing;
    TModbusLinker* port = PortTo(refusing.Port(), 200);
    TTestDevice* dev = Dev(port, 0);
    dev->Plan({UnitInfoRequest()}, 1000000);
    port->SetActive(true);
    // Attempts are due at 0, 0, 0.25, 0.75, 1.75 and 3.75 s.
    PumpFor(3000);
    port->SetActive(false);
    EXPECT_GE(port->ConnectAttempts(), 3);
    EXPECT_LE(port->ConnectAttempts(), 5);
    EXPECT_EQ(FLog.Count("failed: "), 1);
    EXPECT_FALSE(FLog.Has("Comm is connected."));
    // Meanwhile every request ends in one time-out at its deadline.
    EXPECT_GT(dev->Timeouts(), 0);
    EXPECT_EQ(dev->Replies(), 0);
    EXPECT_EQ(dev->Doubles(), 0);
}

TEST_F(LinkPeer, AConnectThatNeverCompletesKeepsTheLinkerThreadPassing) {
    TBlackHole hole;
    TModbusLinker* port = PortTo(hole.Port(), 300);
    TTestDevice* dev = Dev(port, 0);
    dev->Plan({UnitInfoRequest()}, 1000000);
    port->SetActive(true);
    const int scans = port->Scan();
    PumpFor(1500);
    // The thread never waits on the connect: it goes on scanning (at about one pass per
    // millisecond), the connect is given up at the port's time-out and tried again.
    EXPECT_GT(port->Scan() - scans, 100);
    EXPECT_GE(port->ConnectAttempts(), 2);
    EXPECT_GT(dev->Timeouts(), 0);
    EXPECT_EQ(dev->Doubles(), 0);
    EXPECT_EQ(FLog.Count("failed: connect timed out"), 1);
}

TEST_F(LinkPeer, AReplyThatStallsCostsOneTimeOutAndItsRestIsSkipped) {
    TTcpPeer peer([](TTcpPeer& aPeer, int aFd, int) {
        TBytes req;
        if (!aPeer.ReadRequest(aFd, req))
            return;
        TBytes reply = TTcpPeer::ReplyTo(req, UnitInfoReply());
        TTcpPeer::WriteAll(aFd, reply.data(), 10);
        aPeer.Hold(400);
        TTcpPeer::WriteAll(aFd, reply.data() + 10, reply.size() - 10);
        AnswerAll(aPeer, aFd);
    });
    TModbusLinker* port = PortTo(peer.Port(), 300);
    TTestDevice* dev = Run(port, {UnitInfoRequest()}, 5);
    EXPECT_EQ(dev->Timeouts(), 1);
    EXPECT_EQ(dev->Replies(), 4);
    EXPECT_EQ(dev->Wrong(), 0);
    EXPECT_EQ(dev->Doubles(), 0);
    EXPECT_EQ(peer.Connections(), 1);
    EXPECT_FALSE(FLog.Has("error frame found"));
}

TEST_F(LinkPeer, APeerThatClosesHalfClosesOrResetsIsSeenAtOnceAndReconnected) {
    enum TEnd { teFin, teHalfClose, teReset };
    struct TCase {
        const char* Name;
        TEnd End;
        bool Answer; // answers the first request before it ends the connection
    };
    const TCase cases[] = {
        {"FIN after a reply", teFin, true},
        {"half-close after a reply", teHalfClose, true},
        {"reset after a reply", teReset, true},
        {"FIN while the request waits", teFin, false},
        {"half-close while the request waits", teHalfClose, false},
        {"reset while the request waits", teReset, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        FLog.Clear();
        TTcpPeer peer([&c](TTcpPeer& aPeer, int aFd, int aConn) {
            if (aConn > 0)
                return AnswerAll(aPeer, aFd);
            TBytes req;
            if (!aPeer.ReadRequest(aFd, req))
                return;
            if (c.Answer) {
                TBytes reply = TTcpPeer::ReplyTo(req, UnitInfoReply());
                TTcpPeer::WriteAll(aFd, reply.data(), reply.size());
            }
            if (c.End == teReset)
                TTcpPeer::Reset(aFd);
            if (c.End == teHalfClose) {
                ::shutdown(aFd, SHUT_WR);
                aPeer.Hold(cWaitMs); // still open for reading
            }
        });
        // The deadline lies beyond the wait: a request can only end early through the link seeing
        // the connection go.
        TModbusLinker* port = PortTo(peer.Port(), 2 * cWaitMs);
        TTestDevice* dev = Run(port, {UnitInfoRequest()}, 3, 300);
        EXPECT_EQ(dev->Replies(), c.Answer ? 3 : 2);
        EXPECT_EQ(dev->Timeouts(), c.Answer ? 0 : 1);
        EXPECT_EQ(dev->Doubles(), 0);
        EXPECT_EQ(dev->Wrong(), 0);
        EXPECT_EQ(FLog.Count("Comm is disconnected."), 1);
        EXPECT_EQ(peer.Connections(), 2);
        EXPECT_TRUE(port->Active());
        FTree->DelPort(0);
    }
}
