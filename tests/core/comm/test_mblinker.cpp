// The link layer against kro-sim, on loopback TCP and on a socat pseudo-terminal pair.
#include "LinkTestKit.h"

#include "uRecTypes.h"
#include "uSerialPort.h"

#include <cstring>

namespace {

std::string Hex(const TBytes& aBytes) {
    return BytesToHex(aBytes.data(), aBytes.size());
}
// The count is clamped to the size, so a reply shorter than aCount yields only its own bytes and
// never reads past the end.
std::string Head(const TBytes& aBytes, size_t aCount) {
    return Hex(TBytes(aBytes.begin(), aBytes.begin() + static_cast<long>(std::min(aCount, aBytes.size()))));
}

// Only a 132-byte reply is copied, from offset 4 past the four header bytes the tests check with
// Head; any other reply gives a zeroed unit.
TUnitInfo UnitOf(const TBytes& aReply) {
    TUnitInfo unit{};
    if (aReply.size() == 132)
        std::memcpy(&unit, aReply.data() + 4, sizeof unit);
    return unit;
}

// A reply that is exactly one of the two the tests ask for.
bool IsExpectedReply(const TBytes& aPdu, int aChannels) {
    // A unit record must report aChannels. Otherwise the reply has to be channel values: function
    // 04, byte count 2n, 2+2n bytes, for example 18 bytes with count 0x10 for 8 channels.
    if (aPdu.size() == 132 && Head(aPdu, 4) == "41 FD 01 00")
        return UnitOf(aPdu).ChanNum == aChannels;
    return aPdu.size() == static_cast<size_t>(2 + 2 * aChannels) && aPdu[0] == 0x04 &&
           aPdu[1] == 2 * aChannels;
}

// The bytes that the serial link logged as received.
size_t ReceivedBytes(const TLogCapture& aLog) {
    // Each received byte is logged as two hex digits and a space, the last without a space, so
    // (length+1)/3 bytes follow the marker. For example, "01 41 FD" is 8 characters, giving 3
    // bytes.
    size_t n = 0;
    for (const std::string& line : aLog.Lines()) {
        size_t at = line.find("Rcv : ");
        if (at != std::string::npos)
            n += (line.size() - at - 6 + 1) / 3;
    }
    return n;
}

} // namespace

class LinkTcp : public TLinkTest {};
class LinkSerial : public TLinkTest {};
class LinkPort : public TLinkTest {};

TEST(LinkFrame, EncodesRtuAndTcpFrames) {
    TModbusLinker link(nullptr);
    const TBytes pdu{0x04, 0x00, 0x00, 0x00, 0x0A};
    TBytes frame;
    // RTU: the address, the PDU, then a CRC whose low byte comes first.
    link.Encode(1, pdu.data(), frame, static_cast<int>(pdu.size()));
    EXPECT_EQ(Hex(frame), "01 04 00 00 00 0A 70 0D");
    link.SetUseTcp(true);
    // The same vector is reused and holds only the TCP frame afterwards, so Encode replaces the
    // contents. The Modbus TCP header has transaction 0, protocol 0 and length 6 (unit id plus the
    // five PDU bytes), then unit 1, with no CRC.
    link.Encode(1, pdu.data(), frame, static_cast<int>(pdu.size()));
    EXPECT_EQ(Hex(frame), "00 00 00 00 00 06 01 04 00 00 00 0A");
}

TEST(LinkFrame, ComNamesResolveThroughComMap) {
    TTempFolder home;
    TIniFile ini(home / "kro.ini");
    ini.WriteString("ComMap", "COM7", "/dev/pts/5");
    // A ComMap entry takes precedence over the built-in COMn rule.
    EXPECT_EQ(TSerialPort::ResolveName("COM7", &ini), "/dev/pts/5");
    EXPECT_EQ(TSerialPort::ResolveName("COM1", &ini), "/dev/ttyS0");
    EXPECT_EQ(TSerialPort::ResolveName("COM12", nullptr), "/dev/ttyS11");
    // Device paths and names that are not COM plus a number pass through unchanged.
    EXPECT_EQ(TSerialPort::ResolveName("/dev/ttyUSB0", &ini), "/dev/ttyUSB0");
    EXPECT_EQ(TSerialPort::ResolveName("COMX", &ini), "COMX");
}

TEST_F(LinkTcp, RoundTripsAndTheTransactionCounterRestartsAfterEveryOpen) {
    TSimLink link = StartSimLink(true, {});
    ASSERT_TRUE(link.Started());
    TModbusLinker* port = link.Port;
    TTestDevice* dev = Run(port, {UnitInfoRequest(), ChanDataRequest(8)}, 2);
    ASSERT_TRUE(PumpUntil([&] { return dev->Events() == 2; }));
    EXPECT_EQ(dev->Replies(), 2);
    // Reply events must be delivered on the main thread even though a linker thread does the I/O.
    EXPECT_TRUE(dev->EventsOnMainThread());
    std::vector<TBytes> got = dev->Received();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(Head(got[0], 4), "41 FD 01 00");
    TUnitInfo unit = UnitOf(got[0]);
    EXPECT_EQ(unit.ChanNum, 8);
    EXPECT_EQ(unit.Version, 1);
    EXPECT_EQ(unit.RecInterval, 1);
    EXPECT_EQ(got[1].size(), 18u);
    EXPECT_EQ(Head(got[1], 2), "04 10");
    // The logged frames carry transaction ids 1 then 2; the length field 5 is the unit id plus the
    // four PDU bytes.
    EXPECT_TRUE(FLog.Has("Test: 00 01 00 00 00 05 01 41 FD 01 00"));
    EXPECT_TRUE(FLog.Has("Test: 00 02 00 00 00 06 01 04 01 00 00 08"));
    EXPECT_TRUE(FLog.Has("stid=2, rtid=2"));
    EXPECT_EQ(port->State(), msSpare);

    // After each close and reopen the counter starts at 1 again, so the logged frame with
    // transaction id 1 appears once per open.
    for (int open = 2; open <= 3; ++open) {
        port->SetActive(false);
        EXPECT_EQ(port->State(), msBreak);
        Run(port, {UnitInfoRequest()}, dev->Sent() + 1);
        EXPECT_EQ(port->Tid(), 1);
        EXPECT_EQ(FLog.Count("Test: 00 01 00 00 00 05 01 41 FD 01 00"), open);
    }
}

TEST_F(LinkSerial, RoundTripsOverAPseudoTerminalWithTwoRecordersOnTheLine) {
    // Two recorders share one pseudo-terminal line: address 1 with its channel count and address 2
    // with 4 channels. Each device below checks only its own kind of reply.
    TSimLink link = StartSimLink(false, {"--addr", "1", "--addr", "2", "--channels", "4"}, {1, 2});
    ASSERT_TRUE(link.Started());
    // The port is named COM7 and reaches the pty only through the ComMap lookup.
    AppIni().WriteString("ComMap", "COM7", link.Pty->Link());
    UseSerial(link.Port, "COM7");
    Dev(link.Port, 1)->Plan({UnitInfoRequest(), ChanDataRequest(4)}, 4);
    Run(link.Port, {UnitInfoRequest(), ChanDataRequest(8)}, 4);
    EXPECT_TRUE(FLog.Has("server is monitor to COM7"));
    ASSERT_TRUE(PumpUntil([&] { return Dev(link.Port, 1)->Done(); }));
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        TTestDevice* dev = Dev(link.Port, i);
        EXPECT_EQ(dev->Replies(), 4);
        EXPECT_EQ(dev->Timeouts(), 0);
        for (const TBytes& pdu : dev->Received())
            EXPECT_TRUE(IsExpectedReply(pdu, i == 0 ? 8 : 4)) << Hex(pdu);
    }
    // The unit request goes out in RTU form: address 1, the request PDU, then its CRC.
    EXPECT_TRUE(FLog.Has("Test: 01 41 FD 01 00 9D 9C"));
    link.Port->SetActive(false);
    EXPECT_TRUE(FLog.Has(TranslateText("Port is closed.")));
}

TEST_F(LinkSerial, SplitRepliesAreReassembledAndAChunkAfterTheTimeOutStartsANewFrame) {
    struct TCase {
        int Timeout;
        const char* Split;
        int Replies;
        int Timeouts;
    };
    // In the second case the sim is asked for a 1500 ms split against a 400 ms time-out. The test
    // expects that request to time out and the late half to be rejected rather than completed or
    // taken as a reply.
    const TCase cases[] = {
        {5000, "4:100", 1, 0}, // every chunk within the time-out: one frame
        {400, "2:1500", 0, 1}, // the second half comes late: it is no frame of its own
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Split);
        TSimLink link = StartSimLink(false, {"--split", c.Split});
        ASSERT_TRUE(link.Started());
        FLog.Clear();
        link.Port->SetTimeout(c.Timeout);
        TTestDevice* dev = Run(link.Port, {UnitInfoRequest()}, 1);
        // Wait for every byte of the reply (a loaded machine may read two chunks at once), then for
        // anything a wrong reassembly would deliver.
        ASSERT_TRUE(PumpUntil([&] { return ReceivedBytes(FLog) >= 135; }));
        PumpFor(200);
        EXPECT_EQ(dev->Replies(), c.Replies);
        EXPECT_EQ(dev->Timeouts(), c.Timeouts);
        for (const TBytes& pdu : dev->Received())
            EXPECT_TRUE(IsExpectedReply(pdu, 8));
        FTree->DelPort(0);
    }
}

TEST_F(LinkPort, EveryUnansweredRequestEndsInExactlyOneTimeOut) {
    for (bool tcp : {true, false}) {
        SCOPED_TRACE(tcp ? "tcp" : "serial");
        TSimLink link = StartSimLink(tcp, {"--no-reply", "1"});
        ASSERT_TRUE(link.Started());
        FLog.Clear();
        link.Port->SetTimeout(300);
        std::atomic<int> actions{0};
        // Counts only timeout actions, which should equal the device's own time-out count: three
        // of each.
        link.Port->SetOnAction([&](TRecNode*, TMdlkAction a) { actions += a == maTimeout; });
        TTestDevice* dev = Run(link.Port, {UnitInfoRequest()}, 3);
        PumpFor(300);
        EXPECT_EQ(dev->Timeouts(), 3);
        EXPECT_EQ(dev->Replies(), 0);
        EXPECT_EQ(actions.load(), 3);
        // Each unanswered request logs one state change from 2 to 1, and the port ends idle in
        // msSpare.
        EXPECT_EQ(FLog.Count("state=2 to 1"), 3);
        EXPECT_EQ(link.Port->State(), msSpare);
        FTree->DelPort(0);
    }
}

TEST_F(LinkTcp, RepliesWithAnOlderTransactionIdAreDroppedSilently) {
    struct TCase {
        const char* Offset;
        int Replies;
        const char* Logged; // the line of the first accepted reply, or none
    };
    // Offset -1 gives a reply with an older id than the request; it is dropped and nothing logs
    // "stid=". Equal ids and an id one ahead are both accepted.
    const TCase cases[] = {{"-1", 0, nullptr}, {"0", 2, "stid=1, rtid=1"}, {"1", 2, "stid=1, rtid=2"}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Offset);
        TSimLink link = StartSimLink(true, {"--tid-offset", c.Offset});
        ASSERT_TRUE(link.Started());
        FLog.Clear();
        link.Port->SetTimeout(1500);
        TTestDevice* dev = Run(link.Port, {UnitInfoRequest()}, 2);
        EXPECT_EQ(dev->Replies(), c.Replies);
        EXPECT_EQ(dev->Timeouts(), 2 - c.Replies);
        if (c.Logged)
            EXPECT_TRUE(FLog.Has(c.Logged));
        else
            EXPECT_FALSE(FLog.Has("stid="));
        FTree->DelPort(0);
    }
}

TEST_F(LinkTcp, AnOversizedLengthFieldDrainsTheSocket) {
    // Bytes before the second reply that read as a header whose frame would exceed 2048 bytes.
    for (const char* garbage : {"FFFFFFFFFFFFFFFF", "0000000007FB"}) {
        SCOPED_TRACE(garbage);
        TSimLink link = StartSimLink(true, {"--garbage", std::string("2:") + garbage});
        ASSERT_TRUE(link.Started());
        FLog.Clear();
        link.Port->SetTimeout(1500);
        TTestDevice* dev = Run(link.Port, {UnitInfoRequest()}, 2);
        // Exactly one buffer drain. That costs the second request a time-out while the first reply
        // still arrives intact.
        EXPECT_EQ(FLog.Count("error frame found, clear recv buffer"), 1);
        EXPECT_EQ(dev->Timeouts(), 1);
        ASSERT_EQ(dev->Replies(), 1);
        EXPECT_TRUE(IsExpectedReply(dev->Received()[0], 8));
        FTree->DelPort(0);
    }
}

TEST_F(LinkTcp, AResetBetweenRequestsIsSeenAtOnceAndReconnected) {
    // The sim resets after the second request, so the third must go out over a second connection,
    // opened on the second attempt.
    TSimLink link = StartSimLink(true, {"--drop", "2"});
    ASSERT_TRUE(link.Started());
    // The pause lets the reset arrive before the third request goes out (on a new connection,
    // which kro-sim would reset after its second request in turn).
    TTestDevice* dev = Run(link.Port, {UnitInfoRequest()}, 3, 300);
    EXPECT_EQ(dev->Sent(), 3);
    EXPECT_EQ(dev->Replies(), 3);
    EXPECT_EQ(dev->Timeouts(), 0);
    EXPECT_EQ(FLog.Count("Comm is disconnected."), 1);
    EXPECT_EQ(FLog.Count("Comm is connected."), 2);
    EXPECT_EQ(link.Port->ConnectAttempts(), 2);
    EXPECT_TRUE(link.Port->Active());
    EXPECT_EQ(link.Port->State(), msSpare);
}

TEST_F(LinkTcp, AResetWhileWaitingEndsTheRequestAtOnceAndThePortStaysOpen) {
    TSimLink link = StartSimLink(true, {"--no-reply", "1", "--drop", "1"});
    ASSERT_TRUE(link.Started());
    // The deadline lies beyond the wait: the request can only end through the reset.
    link.Port->SetTimeout(cWaitMs * 2);
    TTestDevice* dev = Dev(link.Port, 0);
    dev->Plan({UnitInfoRequest()}, 1);
    link.Port->SetActive(true);
    ASSERT_TRUE(PumpUntil([&] { return dev->Done(); }));
    EXPECT_EQ(dev->Timeouts(), 1);
    EXPECT_EQ(dev->Doubles(), 0);
    EXPECT_TRUE(FLog.Has("Comm is disconnected."));
    // The link comes back by itself.
    ASSERT_TRUE(PumpUntil([&] { return FLog.Count("Comm is connected.") == 2; }));
    EXPECT_TRUE(link.Port->Active());
    EXPECT_TRUE(dev->Active());
    // The linker thread survives the reset; only closing the port ends it.
    EXPECT_FALSE(FLog.Has("LinkerThread leave."));
}

TEST_F(LinkPort, APortWithoutDevicesEndsItsThreadAndStillCloses) {
    TSimLink link = StartSimLink(true, {}, {});
    ASSERT_TRUE(link.Started());
    TModbusLinker* port = link.Port;
    port->SetActive(true);
    // With no devices the linker thread exits and the state becomes msTerminated, yet the port
    // stays active until SetActive(false).
    ASSERT_TRUE(PumpUntil([&] { return port->State() == msTerminated; }));
    EXPECT_TRUE(FLog.Has(port->Name() + " LinkerThread enter."));
    EXPECT_TRUE(FLog.Has(port->Name() + " LinkerThread leave."));
    EXPECT_TRUE(port->Active());
    port->SetActive(false);
    EXPECT_FALSE(port->Active());
    EXPECT_EQ(port->State(), msBreak);
    EXPECT_TRUE(FLog.Has(TranslateText("Port is closed.")));
}

TEST_F(LinkPort, AnIdleLinkSleepsUntilItsDeviceIsDueAndWakesForItsWork) {
    for (bool tcp : {true, false}) {
        SCOPED_TRACE(tcp ? "tcp" : "serial");
        TSimLink link = StartSimLink(tcp, {});
        ASSERT_TRUE(link.Started());
        // Time-outs play no part here; on a loaded machine a reply may take more than a second.
        link.Port->SetTimeout(cWaitMs);
        TTestDevice* dev = Dev(link.Port, 0);
        // The device is due only every 5000 ms, so across the 500 ms pump the link should sleep
        // instead of scanning.
        dev->SetIdleMs(5000);
        Run(link.Port, {UnitInfoRequest()}, 1);
        const int scans = link.Port->Scan();
        PumpFor(500);
        // A link that woke every millisecond would have made hundreds of passes.
        EXPECT_LE(link.Port->Scan() - scans, 20);
        // New work wakes it: the requests go out and their replies come in.
        dev->Plan({UnitInfoRequest()}, 3);
        ASSERT_TRUE(PumpUntil([&] { return dev->Done(); }));
        EXPECT_EQ(dev->Replies(), 3);
        FTree->DelPort(0);
    }
}

TEST_F(LinkPort, SettingTheSameActiveStateTwiceDoesNothing) {
    TSimLink link = StartSimLink(true, {});
    ASSERT_TRUE(link.Started());
    TModbusLinker* port = link.Port;
    // Closing a port that is not open logs nothing.
    port->SetActive(false);
    EXPECT_FALSE(FLog.Has(TranslateText("Port is closed.")));
    port->SetActive(true);
    port->SetActive(true);
    EXPECT_EQ(FLog.Count(TranslateText("Port is opened.")), 1);
    EXPECT_TRUE(Dev(port, 0)->Active());
    port->SetActive(false);
    port->SetActive(false);
    EXPECT_EQ(FLog.Count(TranslateText("Port is closed.")), 1);
    // Repeated calls start and stop the linker thread only once.
    EXPECT_EQ(FLog.Count("LinkerThread enter."), 1);
    EXPECT_EQ(FLog.Count("LinkerThread leave."), 1);
    EXPECT_FALSE(Dev(port, 0)->Active());
}

TEST_F(LinkPort, TheSimpleLinkReloadsComSetOnEveryConnect) {
    TSimProcess sim1({});
    TSimProcess sim2({"--addr", "2", "--channels", "4"});
    ASSERT_TRUE(sim1.Started() && sim2.Started());
    TIniFile& ini = AppIni();
    ini.WriteBool("ComSet", "UseTcp", true);
    ini.WriteString("ComSet", "DevHost", "127.0.0.1");
    ini.WriteInteger("ComSet", "DevPort", sim1.Port());
    ini.WriteInteger("ComSet", "Address", 1);
    ini.WriteInteger("ComSet", "Interval", 5);
    ini.WriteInteger("ComSet", "BreakAct", 2);
    ini.WriteFloat("ComSet", "Period", 0.5);
    ini.WriteInteger("ComSet", "Timeout", 77); // not a key of the simple link

    FTree->SetPortCls("TSimpleLinker");
    auto* link = dynamic_cast<TSimpleLinker*>(FTree->GetSinglePort());
    ASSERT_NE(link, nullptr);
    auto* dev = dynamic_cast<TTestDevice*>(link->Dev());
    ASSERT_NE(dev, nullptr);
    EXPECT_EQ(link->Count(), 1);
    // Nothing has been read from ComSet yet: the TCP setting is still off until the link connects.
    EXPECT_FALSE(link->UseTcp());

    dev->Plan({UnitInfoRequest()}, 1);
    link->SetActive(true);
    EXPECT_TRUE(link->UseTcp());
    EXPECT_EQ(link->DevPort(), sim1.Port());
    EXPECT_EQ(dev->Interval(), 5);
    EXPECT_EQ(dev->BreakAct(), 2);
    EXPECT_DOUBLE_EQ(link->Period(), 0.5);
    // The ComSet value 77 is ignored and the time-out stays at 1000.
    EXPECT_EQ(link->Timeout(), 1000);
    ASSERT_TRUE(PumpUntil([&] { return dev->Done(); }));
    ASSERT_EQ(dev->Replies(), 1);
    EXPECT_EQ(UnitOf(dev->Received()[0]).ChanNum, 8);
    link->SetActive(false);

    // The settings dialog saved another recorder meanwhile: the next connect goes there.
    ini.WriteInteger("ComSet", "DevPort", sim2.Port());
    ini.WriteInteger("ComSet", "Address", 2);
    dev->Plan({UnitInfoRequest()}, 2);
    link->SetActive(true);
    // Reopening reread the address and port that were written while the link was closed.
    EXPECT_EQ(dev->Addr(), 2);
    ASSERT_TRUE(PumpUntil([&] { return dev->Done(); }));
    ASSERT_EQ(dev->Replies(), 2);
    EXPECT_EQ(UnitOf(dev->Received()[1]).ChanNum, 4);
    link->SetActive(false);

    // Address and the port settings come from the given section, three keys from "ComSet" always.
    ini.WriteInteger("Other", "Address", 9);
    ini.WriteInteger("Other", "Interval", 30);
    ini.WriteString("Other", "Port", "COM3");
    ini.WriteInteger("Other", "Baudrate", 19200);
    ini.WriteInteger("Other", "Parity", 2);
    ini.WriteInteger("Other", "StopBit", 1);
    link->LoadFromSect("Other");
    EXPECT_EQ(dev->Addr(), 9);
    // Interval, BreakAct and Period keep their ComSet values even though "Other" sets Interval to
    // 30.
    EXPECT_EQ(dev->Interval(), 5);
    EXPECT_EQ(dev->BreakAct(), 2);
    EXPECT_FALSE(link->UseTcp());
    EXPECT_EQ(link->ComName(), "COM3");
    EXPECT_EQ(link->Baudrate(), 19200);
    EXPECT_EQ(link->Parity(), 2);
    EXPECT_EQ(link->StopBit(), 1);
    // "Other" has no DevPort key, so the 502 asserted here is not read from that section.
    EXPECT_EQ(link->DevPort(), 502);
    EXPECT_EQ(link->DevHost(), "127.0.0.1");
    EXPECT_DOUBLE_EQ(link->Period(), 0.5);
}

TEST_F(LinkSerial, GarbageBeforeAReplyIsSkippedEvenBeyondTheBuffer) {
    // 2100 bytes before the second reply: more than the receive buffer holds.
    TSimLink link = StartSimLink(false, {"--garbage", "2:" + std::string(2 * 2100, 'F')});
    ASSERT_TRUE(link.Started());
    link.Port->SetTimeout(3000);
    TTestDevice* dev = Run(link.Port, {UnitInfoRequest()}, 2);
    // No time-out: once the buffer has filled with garbage the framer still finds the reply behind
    // it within the 3000 ms deadline.
    EXPECT_EQ(dev->Timeouts(), 0);
    EXPECT_EQ(dev->Replies(), 2);
    EXPECT_EQ(dev->Wrong(), 0);
}
