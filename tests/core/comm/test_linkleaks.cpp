// Opening and closing many links many times leaves no thread, socket or descriptor behind.
#include "LinkTestKit.h"

#include <filesystem>

namespace {

// The counts are only compared with each other, so anything the listing itself adds is the same on
// every call and cancels.
int CountEntries(const char* aFolder) {
    int n = 0;
    for (auto it = std::filesystem::directory_iterator(aFolder); it != std::filesystem::directory_iterator();
         ++it)
        ++n;
    return n;
}

int OpenFds() {
    return CountEntries("/proc/self/fd");
}
// /proc/self/task holds one entry per thread of this process.
int Threads() {
    return CountEntries("/proc/self/task");
}

} // namespace

class LinkLeaks : public TLinkTest {};

TEST_F(LinkLeaks, SixteenPortsOfFourRecordersOpenedAndClosedAHundredTimes) {
    TSimProcess sim({"--addr", "1", "--addr", "2", "--addr", "3", "--addr", "4", "--no-history"});
    ASSERT_TRUE(sim.Started());
    std::vector<TModbusLinker*> ports;
    for (int p = 0; p < 16; ++p) {
        ports.push_back(AddPort(true, {1, 2, 3, 4}));
        UseTcp(ports.back(), sim.Port());
        for (int d = 0; d < 4; ++d)
            Dev(ports.back(), d)->Plan({ChanDataRequest(8)}, 1000000);
    }
    // An ASSERT inside the lambda returns only from the lambda, which is why the loop checks
    // HasFatalFailure after each cycle.
    auto cycle = [&](bool aWaitForReplies) {
        FTree->SetPortsActive(true);
        if (aWaitForReplies) {
            // Every recorder answers on every port: the links really work while they are open.
            ASSERT_TRUE(PumpUntil([&] {
                for (TModbusLinker* port : ports)
                    for (int d = 0; d < 4; ++d)
                        if (Dev(port, d)->Replies() == 0)
                            return false;
                return true;
            }));
        } else {
            PumpFor(5);
        }
        FTree->SetPortsActive(false);
        for (TModbusLinker* port : ports) {
            ASSERT_FALSE(port->Active());
            ASSERT_EQ(port->State(), msBreak);
        }
        FMain.ProcessMessages();
    };
    cycle(true); // the first open makes what lives for the whole run
    // The baselines are taken after the first cycle, so what that open creates for the whole run
    // is not counted as a leak.
    const int fds = OpenFds();
    const int threads = Threads();
    for (int i = 1; i < 100; ++i) {
        // Only cycle 50 waits for replies; the others close after a 5 ms pump, which exercises
        // closing in mid-start.
        cycle(i == 50);
        if (HasFatalFailure())
            return;
    }
    EXPECT_EQ(OpenFds(), fds);
    EXPECT_EQ(Threads(), threads);
    // Sixteen ports over 100 cycles: each open runs and ends one linker thread per port, 1600 of
    // each.
    EXPECT_EQ(FLog.Count("LinkerThread enter."), 16 * 100);
    EXPECT_EQ(FLog.Count("LinkerThread leave."), 16 * 100);
}

TEST_F(LinkLeaks, ASerialLinkOpenedAndClosedAgainAndAgain) {
    TPtyPair pty(FHome.Dir());
    ASSERT_TRUE(pty.Started());
    TSimProcess sim({"--serial", pty.Sim()}, false);
    ASSERT_TRUE(sim.Started());
    TModbusLinker* port = AddPort(false, {1});
    UseSerial(port, pty.Link());
    TTestDevice* dev = Dev(port, 0);
    dev->Plan({ChanDataRequest(8)}, 1000000);
    port->SetActive(true);
    ASSERT_TRUE(PumpUntil([&] { return dev->Replies() > 0; }));
    port->SetActive(false);
    // Measured after one full round trip and close, so each of the 50 short cycles that follow
    // must give back what it takes.
    const int fds = OpenFds();
    const int threads = Threads();
    for (int i = 0; i < 50; ++i) {
        port->SetActive(true);
        PumpFor(5);
        port->SetActive(false);
    }
    FMain.ProcessMessages();
    EXPECT_EQ(OpenFds(), fds);
    EXPECT_EQ(Threads(), threads);
}
