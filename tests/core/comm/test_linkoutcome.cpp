// One outcome per request, and each reply to its own request, over both framings against kro-sim:
// replies around the deadline, late replies that fall into the next request's window, a slow reply
// handler, and kro-sim's faults mixed.
#include "LinkTestKit.h"

#include <cstdio>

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
