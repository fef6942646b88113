// The recorder: its step machine, reply handlers and break actions driven by hand (the test plays
// the linker thread), and whole recordings against kro-sim on loopback TCP and on a socat
// pseudo-terminal pair.
#include "LinkTestKit.h"

#include "uKroDevice.h"
#include "uRecFile.h"
#include "uSerialPort.h"

#include <cstring>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// A view that keeps the rows its document hands it.
class TRowView : public TChildView {
public:
    TRowView(TRecDocMgr* aDoc, TChildViewKind aKind) : TChildView(aDoc) { FKind = aKind; }
    void WriteRow(int aRow, const TDataRow& aData) override { Rows.emplace_back(aRow, aData); }
    std::vector<std::pair<int, TDataRow>> Rows;
};

// The station's windows as the recorder reaches them: the main window, message boxes with the
// answer the test chose, the save dialog, the view factory.
class TStationFake : public TDocHost, public TDeviceHost, public TWindowHooks, public TViewFactory {
public:
    bool Multi = true;
    int Answer = idNo;
    std::string SaveAs; // the save dialog's answer; empty: cancelled
    std::vector<std::string> Boxes;
    std::vector<std::string> Notices;
    int SaveDialogs = 0;
    int OnlineStops = 0;

    bool IsMultiDevice() const override { return Multi; }
    void Notify(const std::string& aText) override { Notices.push_back(aText); }
    void OnlineStop() override { ++OnlineStops; }
    int ShowMsg(void*, const std::string& aText, unsigned) override {
        Boxes.push_back(aText);
        return Answer;
    }
    bool SelectFolder(void*, const std::string&, const std::string&, std::string&) override { return false; }
    bool InputText(const std::string&, const std::string&, std::string&) override { return false; }
    bool SelectSaveFile(void*, const std::string&, std::string& aFileName) override {
        ++SaveDialogs;
        aFileName = SaveAs;
        return !SaveAs.empty();
    }
    TChildView* CreateView(TChildViewKind aKind, TRecDocMgr& aDoc) override {
        return new TRowView(&aDoc, aKind);
    }
    int Count(const std::vector<std::string>& aList, const std::string& aText) const {
        return static_cast<int>(std::count(aList.begin(), aList.end(), aText));
    }
};

// The progress notifications a device posts, in the order they arrive.
class TProgressLog : public TDeviceEventSink {
public:
    explicit TProgressLog(std::vector<std::pair<int, int>>& aEvents) : FEvents(aEvents) {}
    void DeviceEvent(TKroDevice&, int aKind, int aValue, const std::string&) override {
        if (aKind != dePgbHint)
            FEvents.emplace_back(aKind, aValue);
    }

private:
    std::vector<std::pair<int, int>>& FEvents;
};

TUnitInfo Unit(int aChannels, int aVersion) {
    TUnitInfo u{};
    StrToFixed("KRO-TEST", u.ProductName);
    StrToFixed("UNIT7", u.UnitName);
    u.UnitType = 7;
    u.ChanNum = static_cast<uint16_t>(aChannels);
    u.RecInterval = 1;
    u.Version = static_cast<uint16_t>(aVersion);
    return u;
}

// A channel of 0.0 … 100.0.
TChanInfo Chan(int aIndex) {
    TChanInfo c{};
    StrToFixed("T" + std::to_string(aIndex), c.ChanName);
    c.Point = 1;
    c.Range = 1000;
    c.Low_point = c.Range_point = 1;
    return c;
}

TBytes UnitReply(const TUnitInfo& aUnit) {
    return BuildKroReply(ktUnitInfo, {0}, &aUnit, sizeof aUnit);
}
TBytes ChanReply(int aIndex) {
    const TChanInfo c = Chan(aIndex);
    return BuildKroReply(ktChanInfo, {static_cast<uint8_t>(aIndex)}, &c, sizeof c);
}
TBytes RawData(const std::vector<uint16_t>& aCodes) {
    return BuildRegsReply(cReadInputRegs, aCodes.data(), aCodes.size());
}
TBytes FloatData(const std::vector<float>& aValues) {
    std::vector<uint16_t> regs;
    for (float v : aValues) {
        uint8_t b[4];
        SingleToByte4(v, b);
        regs.push_back(static_cast<uint16_t>(b[0] << 8 | b[1]));
        regs.push_back(static_cast<uint16_t>(b[2] << 8 | b[3]));
    }
    return BuildRegsReply(cReadInputRegs, regs.data(), regs.size());
}

// kro-sim's known waveform (--wave count): the n-th value reply carries this code on channel k.
uint16_t CountCode(long aN, int aChan) {
    return static_cast<uint16_t>((aN + 1000L * aChan) % 65534);
}

uint16_t RawOf(const TRecFile& aFile, int aChan, double aValue) {
    return static_cast<uint16_t>(aFile.EUToRaw(aChan, aValue));
}

// The sample number n of a row whose channels all hold the codes of kro-sim's n-th reply, else -1.
long CountSample(const TRecFile& aFile, const TDataRow& aRow) {
    const long n = RawOf(aFile, 0, aRow[0]);
    for (int c = 1; c < aFile.ChanCount(); ++c)
        if (RawOf(aFile, c, aRow[static_cast<size_t>(c)]) != CountCode(n, c))
            return -1;
    return n >= 1 ? n : -1;
}

int Rows(const TKroDevice* aDev) {
    return aDev->RealDoc() ? aDev->RealDoc()->Data().GetRowCount() : 0;
}

} // namespace

class KroDevice : public TLinkTest {
protected:
    void SetUp() override {
        TLinkTest::SetUp();
        RegisterKroDeviceClass();
        FTree->SetDeviceCls("TKroDevice");
        SetDocHost(&FStation);
        SetDeviceHost(&FStation);
        SetWindowHooks(&FStation);
        SetViewFactory(&FStation);
    }
    void TearDown() override {
        // The devices talk to the station's windows while they go.
        FTree.reset();
        SetViewFactory(nullptr);
        SetWindowHooks(nullptr);
        SetDeviceHost(nullptr);
        SetDocHost(nullptr);
        TLinkTest::TearDown();
    }

    static TKroDevice* Kro(TModbusLinker* aPort, int aIndex = 0) {
        return dynamic_cast<TKroDevice*>(aPort->Device(aIndex));
    }
    // The test plays the linker thread: the device asks for its next step, gets its reply.
    static void Feed(TKroDevice* aDev, TBytes aPdu) { aDev->DoRcvPDU(nullptr, aPdu); }
    static void Timeouts(TKroDevice* aDev, int aCount) {
        for (int i = 0; i < aCount; ++i)
            aDev->ExecCmd(cCmdTimeout);
    }

    // An active recorder on a port that is not open, its unit and channels read, its first sample
    // in: the state the linker thread would leave after starting it up.
    TKroDevice* Sampling(bool aTcp, int aVersion, const std::vector<uint16_t>& aCodes) {
        TModbusLinker* port = AddPort(aTcp, {1});
        port->SetPeriod(10);
        TKroDevice* dev = Kro(port);
        dev->SetActive(true);
        dev->CheckThreadMessage();
        Feed(dev, UnitReply(Unit(static_cast<int>(aCodes.size()), aVersion)));
        dev->CheckThreadMessage();
        for (size_t i = 0; i < aCodes.size(); ++i) {
            Feed(dev, ChanReply(static_cast<int>(i)));
            dev->CheckThreadMessage();
        }
        if (aVersion == 1) {
            Feed(dev, BuildKroReply(ktSumData, {0}, nullptr, 0));
            dev->CheckThreadMessage();
        }
        EXPECT_EQ(dev->Step(), ksChanData);
        Feed(dev,
             aVersion == 1 ? RawData(aCodes) : FloatData(std::vector<float>(aCodes.begin(), aCodes.end())));
        EXPECT_EQ(dev->State(), dsSample);
        return dev;
    }

    TStationFake FStation;
};

// ---- the device driven by hand --------------------------------------------------------------

TEST_F(KroDevice, StartUpReadsUnitAndChannelsThenPollsByVersion) {
    for (int version : {0, 1}) {
        SCOPED_TRACE(version);
        TModbusLinker* port = AddPort(false, {1});
        port->SetPeriod(10);
        TKroDevice* dev = Kro(port);
        dev->SetInterval(7);
        std::vector<std::pair<int, int>> progress;
        dev->SetProgress(std::make_unique<TProgressLog>(progress));
        dev->SetActive(true);
        EXPECT_EQ(dev->State(), dsSync);
        dev->CheckThreadMessage();
        EXPECT_EQ(dev->Step(), ksUnitInfo);

        // A unit reply of the wrong length leaves the document as it was and is asked for again.
        const TUnitInfo unit = Unit(3, version);
        for (size_t len : {131u, 133u}) {
            TBytes bad = UnitReply(unit);
            bad.resize(len);
            Feed(dev, bad);
            EXPECT_EQ(dev->RealDoc()->Data().ChanCount(), 0);
            dev->CheckThreadMessage();
            EXPECT_EQ(dev->Step(), ksUnitInfo);
        }
        Feed(dev, UnitReply(unit));
        const TUnitInfo got = dev->RealDoc()->Data().UnitInfo();
        EXPECT_EQ(got.ChanNum, 3);
        EXPECT_EQ(got.Version, version);
        EXPECT_EQ(got.RecInterval, 7) << "the station records at its own interval";
        EXPECT_EQ(FixedToStr(got.UnitName), "UNIT7");

        dev->CheckThreadMessage();
        EXPECT_EQ(dev->Step(), ksChanInfo);
        for (int i = 0; i < 3; ++i) {
            if (i == 1) { // a channel reply of the wrong length asks for the same channel again
                TBytes bad = ChanReply(i);
                bad.pop_back();
                Feed(dev, bad);
                dev->CheckThreadMessage();
                EXPECT_EQ(dev->RowIdx(), 1);
            }
            Feed(dev, ChanReply(i));
            dev->CheckThreadMessage();
        }
        EXPECT_EQ(dev->RealDoc()->Data().GetRecChan(2)->ChName(), "T2");
        EXPECT_EQ(dev->ShowRow(), TDataRow(3, 0.0));
        // Version 1 asks for the accumulation before each value poll; version 0 polls values only.
        if (version == 1) {
            EXPECT_EQ(dev->Step(), ksSumData);
            Feed(dev, BuildKroReply(ktSumData, {0}, nullptr, 0));
            dev->CheckThreadMessage();
        }
        EXPECT_EQ(dev->Step(), ksChanData);
        Feed(dev, version == 1 ? RawData({0, 32767, 65534}) : FloatData({0.0f, 50.0f, 100.0f}));
        EXPECT_EQ(dev->State(), dsSample);
        EXPECT_TRUE(dev->SyncOk());
        const TDataRow row = dev->ShowRow();
        ASSERT_EQ(row.size(), 3u);
        EXPECT_DOUBLE_EQ(row[0], 0.0);
        EXPECT_NEAR(row[1], 50.0, 0.001);
        EXPECT_DOUBLE_EQ(row[2], 100.0);
        // Within the poll period the machine waits at the value poll.
        dev->CheckThreadMessage();
        EXPECT_EQ(dev->Step(), ksChanData);

        ASSERT_TRUE(PumpUntil([&] { return progress.size() >= 7; }));
        const std::vector<std::pair<int, int>> want{{dePgbPos, 0}, {dePgbShow, 1}, {dePgbMax, 3},
                                                    {dePgbPos, 1}, {dePgbPos, 2},  {dePgbPos, 3},
                                                    {dePgbShow, 0}};
        EXPECT_EQ(progress, want);
        FTree->DelPort(0);
    }
}

TEST_F(KroDevice, ValueRepliesOfTheWrongLengthAreNoSample) {
    TKroDevice* dev = Sampling(false, 1, {100, 200});
    const TDataRow before = dev->ShowRow();
    for (TBytes bad : {RawData({1, 2, 3}), RawData({1}), FloatData({1.0f, 2.0f})}) {
        Feed(dev, bad);
        EXPECT_EQ(dev->ShowRow(), before) << BytesToHex(bad.data(), bad.size());
    }
    TBytes countOff = RawData({1, 2});
    countOff[1] = 5; // the byte count disagrees with the length
    Feed(dev, countOff);
    EXPECT_EQ(dev->ShowRow(), before);
    EXPECT_EQ(FLog.Count("expected: no sample"), 1) << "logged once per activation";
    Feed(dev, RawData({65534, 0}));
    EXPECT_EQ(dev->ShowRow(), (TDataRow{100.0, 0.0}));
}

TEST_F(KroDevice, FloatValuesOfVersionZero) {
    TKroDevice* dev = Sampling(false, 0, {0, 0});
    EXPECT_EQ(dev->KroVer(), 0);
    // Low register first, each big-endian: 1.0 travels as 00 00 3F 80.
    TBytes wire{cReadInputRegs, 8, 0x00, 0x00, 0x3F, 0x80, 0x00, 0x00, 0xC2, 0x48};
    Feed(dev, wire);
    EXPECT_EQ(dev->ShowRow(), (TDataRow{1.0, -50.0}));
}

TEST_F(KroDevice, AccumulationTakesAtMostSixtyEntriesAndOnlyTheBytesReceived) {
    TKroDevice* dev = Sampling(false, 1, {1});
    struct TCase {
        int Announced;
        int Carried;
        int Stored;
    };
    for (const TCase& c :
         {TCase{3, 3, 3}, TCase{61, 61, 60}, TCase{255, 70, 60}, TCase{10, 2, 2}, TCase{0, 0, 0}}) {
        SCOPED_TRACE(c.Announced);
        std::vector<TAccum> acc(static_cast<size_t>(c.Carried));
        for (int i = 0; i < c.Carried; ++i)
            acc[static_cast<size_t>(i)] = {float(i + 1), float(-i - 1)};
        Feed(dev, BuildKroReply(ktSumData, {static_cast<uint8_t>(c.Announced)}, acc.data(),
                                acc.size() * sizeof(TAccum)));
        const TSumData sum = dev->RealDoc()->Data().SumData();
        EXPECT_EQ(sum.SumNum, c.Stored);
        for (int i = 0; i < cMaxAccums; ++i) {
            EXPECT_EQ(sum.Accums[i].Flow, i < c.Stored ? float(i + 1) : 0.0f) << i;
            EXPECT_EQ(sum.Accums[i].Therm, i < c.Stored ? float(-i - 1) : 0.0f) << i;
        }
    }
}

TEST_F(KroDevice, TheThirdTimeOutAppliesTheBreakAction) {
    struct TCase {
        int Act;
        TDevState State;
        int Raw; // the code of every channel of the newest sample; -1: the last sample stays
    };
    const TCase cases[] = {{baShutdown, dsBreak, -1},
                           {baKeepCurrent, dsTimeout, -1},
                           {baFillMax, dsTimeout, 65534},
                           {baFillMin, dsTimeout, 0},
                           {baFillBreak, dsTimeout, 65535}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Act);
        TKroDevice* dev = Sampling(false, 1, {1000, 2000});
        dev->SetBreakAct(c.Act);
        const TDataRow sample = dev->ShowRow();
        Timeouts(dev, 2);
        EXPECT_EQ(dev->Try(), 2);
        EXPECT_EQ(dev->State(), dsSample) << "two repeats before the recorder counts as silent";
        EXPECT_EQ(dev->ShowRow(), sample);
        Timeouts(dev, 1);
        EXPECT_EQ(dev->State(), c.State);
        EXPECT_EQ(dev->SyncOk(), c.Act != baShutdown) << "a broken recorder records no more rows";
        const TRecFile& file = dev->RealDoc()->Data();
        if (c.Raw < 0) {
            EXPECT_EQ(dev->ShowRow(), sample);
        } else {
            for (int k = 0; k < 2; ++k)
                EXPECT_EQ(RawOf(file, k, dev->ShowRow()[static_cast<size_t>(k)]), c.Raw) << k;
        }
        if (c.Act == baFillBreak) {
            EXPECT_TRUE(file.IsBreak(0, dev->ShowRow()[0]));
        }
        // The step is repeated; every further time-out applies the action again (a broken
        // recorder is asked nothing more).
        EXPECT_EQ(dev->Step(), ksChanData);
        Timeouts(dev, 1);
        EXPECT_EQ(dev->Try(), c.Act == baShutdown ? 3 : 4);
        EXPECT_EQ(dev->State(), c.State);
        if (c.Act != baShutdown) {
            Feed(dev, RawData({3000, 4000}));
            EXPECT_EQ(dev->State(), dsSample);
            EXPECT_EQ(dev->Try(), 0);
        }
        FTree->DelPort(0);
    }
}

TEST_F(KroDevice, ASilentRecorderBeforeItsFirstSampleTimesOutWhateverItsBreakAction) {
    TModbusLinker* port = AddPort(false, {1});
    TKroDevice* dev = Kro(port);
    dev->SetBreakAct(baShutdown);
    dev->SetActive(true);
    dev->CheckThreadMessage();
    Timeouts(dev, 3);
    EXPECT_EQ(dev->State(), dsTimeout);
    // In the time-out state the same request goes out again.
    dev->CheckThreadMessage();
    EXPECT_EQ(dev->Step(), ksUnitInfo);
    EXPECT_EQ(dev->Try(), 3);
    // Any answer brings it back in sync.
    Feed(dev, UnitReply(Unit(2, 1)));
    EXPECT_EQ(dev->State(), dsSync);
}

TEST_F(KroDevice, AHeartbeatOnTcpReturnsToTheStepItInterrupted) {
    for (bool tcp : {true, false}) {
        SCOPED_TRACE(tcp);
        FLog.Clear();
        TKroDevice* dev = Sampling(tcp, 1, {1, 2});
        // Waiting for the next poll cycle, long after the last request (none went out here).
        dev->CheckThreadMessage();
        if (!tcp) {
            EXPECT_EQ(dev->Step(), ksChanData);
            EXPECT_FALSE(FLog.Has("heart beat is triggled!"));
        } else {
            EXPECT_EQ(dev->Step(), ksHeartbeat);
            EXPECT_TRUE(FLog.Has("6849 D1 heart beat is triggled!"));
            Feed(dev, BuildKroReply(ktHeartbeat, {}, nullptr, 0));
            dev->CheckThreadMessage();
            EXPECT_EQ(dev->Step(), ksChanData);
            EXPECT_FALSE(FLog.Has("unexpected step:"));
        }
        FTree->DelPort(0);
    }
}

// Sampling starts (the document stamps its start time) while the linker thread appends rows: no
// row may lose its place in the row count to a header copied before it was written.
TEST_F(KroDevice, StampingTheStartWhileRowsAreAppendedLosesNoRow) {
    TRecDocMgr doc(FHome / "rows.NHD");
    doc.Data().WriteRealData();
    doc.Data().SetUnitInfo(Unit(2, 1));
    constexpr int cRows = 3000;
    std::atomic<bool> done{false};
    std::atomic<int> lost{0};
    std::thread writer([&] {
        for (int r = 0; r < cRows; ++r) {
            TDataRow row{1.0, 2.0};
            doc.Data().WriteRow(r, row);
            if (doc.Data().GetRowCount() < r + 1)
                ++lost;
        }
        done = true;
    });
    while (!done)
        doc.ExecEvt(cEvtSampleStarted);
    writer.join();
    EXPECT_EQ(lost.load(), 0);
    EXPECT_EQ(doc.Data().GetRowCount(), cRows);
    EXPECT_EQ(doc.Data().RecInfo().RecCount, static_cast<uint32_t>(cRows));
}

TEST_F(KroDevice, MultiDeviceFilesAreNamedAfterPortDeviceAndStart) {
    const TDateTime at = TDateTime::Encode(2024, 1, 31, 23, 59, 59);
    const std::string sep(1, fs::path::preferred_separator);
    EXPECT_EQ(TKroDevice::RealFileName("Data" + sep, "P1", "D1", at),
              "Data" + sep + "P1" + sep + "D1" + sep + "D1_20240131_235959.nhd");
    EXPECT_EQ(TKroDevice::RealFileName("Data" + sep, "P/1", "D\x01x\\", at),
              "Data" + sep + "P_1" + sep + "D_x_" + sep + "D_x__20240131_235959.nhd");
    EXPECT_EQ(TKroDevice::FileNamePart(".."), "__");
    EXPECT_EQ(TKroDevice::FileNamePart(""), "_");
    EXPECT_EQ(TKroDevice::FileNamePart("a.b"), "a.b");

    // Each activation records into a new file below the data folder; the names stay as they are.
    TModbusLinker* port = AddPort(true, {1});
    port->SetName("P/1");
    TKroDevice* dev = Kro(port);
    dev->SetName("..");
    dev->SetActive(true);
    const fs::path file = dev->RealDoc()->Data().FileName();
    EXPECT_TRUE(fs::exists(file));
    EXPECT_EQ(file.parent_path(), fs::path(GetDataPath()) / "P_1" / "__");
    EXPECT_EQ(file.filename().string().substr(0, 3), "___");
    EXPECT_EQ(dev->Name(), "..");
    EXPECT_EQ(port->Name(), "P/1");
}

TEST_F(KroDevice, APortNameForNoDeviceFailsToOpenWithItsName) {
    const std::string name = "COM99999999999999999999";
    EXPECT_EQ(TSerialPort::ResolveName(name, nullptr), name);
    EXPECT_EQ(TSerialPort::ResolveName("COM256", nullptr), "/dev/ttyS255");
    EXPECT_EQ(TSerialPort::ResolveName("COM257", nullptr), "COM257");
    TModbusLinker* port = AddPort(false, {1});
    port->SetComName(name);
    try {
        port->SetActive(true);
        ADD_FAILURE() << "the port opened";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find(name), std::string::npos) << e.what();
    }
    EXPECT_FALSE(port->Active());
    EXPECT_FALSE(Kro(port)->Active());
}

// ---- recordings against kro-sim -------------------------------------------------------------

// kro-sim serving the channels of a history file of aChannels channels and data version aVersion
// with its known waveform.
class KroRecording : public KroDevice, public testing::WithParamInterface<std::tuple<bool, int>> {};

TEST_P(KroRecording, RecordsWhatTheRecorderServed) {
    const auto [tcp, version] = GetParam();
    const std::string source = FHome / "source.NHD";
    {
        TRecFile f(source);
        f.NewTestData({.Rows = 2,
                       .Channels = 16,
                       .Interval = 1,
                       .Version = static_cast<uint16_t>(version),
                       .Seed = 1,
                       .Start = {}});
    }
    TSimLink link = StartSimLink(tcp, {"--chan-from", source, "--version", std::to_string(version), "--wave",
                                       "count", "--no-history"});
    ASSERT_TRUE(link.Started());
    link.Port->SetPeriod(0.1);
    TKroDevice* dev = Kro(link.Port);
    dev->SetInterval(1);
    link.Port->SetActive(true);
    ASSERT_TRUE(dev->RealDoc()->GetGridView() != nullptr);
    ASSERT_TRUE(PumpUntil([&] { return Rows(dev) >= 3; }));
    link.Port->SetActive(false);
    EXPECT_EQ(dev->State(), dsOffline);
    EXPECT_EQ(dev->Step(), ksStopped);

    // "EnqD" asks for 16 raw codes from 0x0100, or 32 registers of floats from 0.
    const std::string enqD = version == 1 ? "04 01 00 00 10" : "04 00 00 00 20";
    bool polled = false;
    for (const std::string& line : FLog.Lines())
        polled = polled || (line.find("EnqD: ") != std::string::npos && line.find(enqD) != std::string::npos);
    EXPECT_TRUE(polled) << enqD;

    const auto* view = static_cast<TRowView*>(dev->RealDoc()->FindView(cvkGrid));
    const std::vector<std::pair<int, TDataRow>> viewRows = view->Rows;
    const std::string name = dev->RealDoc()->Data().FileName();
    FTree->DelPort(FTree->IndexOf(link.Port));

    TRecFile src(source);
    src.LoadFileInfo(false);
    TRecFile got(name);
    got.LoadFileInfo(true);
    TUnitInfo want = src.UnitInfo();
    want.RecInterval = 1;
    const TUnitInfo unit = got.UnitInfo();
    EXPECT_EQ(std::memcmp(&unit, &want, sizeof unit), 0);
    ASSERT_EQ(got.ChanCount(), 16);
    for (int c = 0; c < 16; ++c)
        EXPECT_EQ(std::memcmp(&got.GetRecChan(c)->Info(), &src.GetRecChan(c)->Info(), sizeof(TChanInfo)), 0)
            << c;

    // Every row holds one whole sample as served, in the order served; the views were handed the
    // same rows with the values the file holds.
    const int rows = got.RowCount();
    ASSERT_GE(rows, 3);
    ASSERT_EQ(static_cast<int>(viewRows.size()), rows);
    long last = 0;
    for (int r = 0; r < rows; ++r) {
        SCOPED_TRACE(r);
        const TDataRow row = got.GetRow(r);
        const long n = CountSample(got, row);
        EXPECT_GE(n, last);
        last = n;
        EXPECT_EQ(viewRows[static_cast<size_t>(r)].first, r);
        for (int c = 0; c < 16; ++c)
            EXPECT_EQ(RawOf(got, c, viewRows[static_cast<size_t>(r)].second[static_cast<size_t>(c)]),
                      RawOf(got, c, row[static_cast<size_t>(c)]));
    }
    EXPECT_EQ(got.GetEndTime(), got.RowToTime(rows - 1)) << "the end time is that of the last row";
}

INSTANTIATE_TEST_SUITE_P(TcpAndSerial, KroRecording, testing::Combine(testing::Bool(), testing::Values(0, 1)),
                         [](const testing::TestParamInfo<std::tuple<bool, int>>& aInfo) {
                             return std::string(std::get<0>(aInfo.param) ? "Tcp" : "Serial") + "Version" +
                                    std::to_string(std::get<1>(aInfo.param));
                         });

TEST_F(KroDevice, ANeverAnsweringRecorderKeepsBeingAskedForItsUnit) {
    TSimLink link = StartSimLink(true, {"--silent-after", "0"});
    ASSERT_TRUE(link.Started());
    link.Port->SetTimeout(100);
    TKroDevice* dev = Kro(link.Port);
    const std::string timeout = TranslateText("Communication timout!");
    link.Port->SetActive(true);
    ASSERT_TRUE(PumpUntil([&] { return FStation.Count(FStation.Notices, timeout) >= 3; }));
    link.Port->SetActive(false);
    EXPECT_GE(FLog.Count("Send EnqU"), 5);
    EXPECT_FALSE(FLog.Has("Send EnqC"));
    EXPECT_EQ(Rows(dev), 0);
    EXPECT_TRUE(FStation.Boxes.empty());
}

// A recorder that falls silent while sampling, and answers again four seconds later, next to one
// that keeps answering.
class KroBreak : public KroDevice, public testing::WithParamInterface<int> {};

TEST_P(KroBreak, AfterThreeTimeOutsTheBreakActionApplies) {
    const int act = GetParam();
    // Unit, two channels, then five poll cycles of "EnqRS" and "EnqD".
    TSimLink link = StartSimLink(true,
                                 {"--addr", "1", "--channels", "2", "--wave", "count", "--silent-after",
                                  "13:4000", "--addr", "2", "--channels", "2", "--wave", "count"},
                                 {1, 2});
    ASSERT_TRUE(link.Started());
    link.Port->SetTimeout(100);
    link.Port->SetPeriod(0.1);
    TKroDevice* dev = Kro(link.Port, 0);
    TKroDevice* other = Kro(link.Port, 1);
    dev->SetBreakAct(act);
    link.Port->SetActive(true);
    const TDevState state = act == baShutdown ? dsBreak : dsTimeout;
    ASSERT_TRUE(PumpUntil([&] { return dev->State() == state; }));
    const int rowsAtBreak = Rows(dev);
    const int otherAtBreak = Rows(other);
    const TRecFile& file = dev->RealDoc()->Data();
    long lastServed = -1; // the newest sample recorded before the silence
    for (int r = 0; r < rowsAtBreak; ++r)
        lastServed = std::max(lastServed, CountSample(file, file.GetRow(r)));
    ASSERT_GE(lastServed, 1) << "the recorder sampled before it fell silent";

    if (act == baShutdown) {
        // Multi-device mode: the recorder is left alone, the other one goes on.
        ASSERT_TRUE(PumpUntil([&] { return Rows(other) >= otherAtBreak + 2; }));
        EXPECT_EQ(Rows(dev), rowsAtBreak);
        EXPECT_EQ(dev->State(), dsBreak);
        EXPECT_TRUE(FStation.Boxes.empty());
        return;
    }
    // Rows go on at the interval while the recorder is silent, with the values of the action ...
    ASSERT_TRUE(PumpUntil([&] { return Rows(dev) >= rowsAtBreak + 2; }));
    const TDataRow silent = file.GetRow(rowsAtBreak + 1);
    const long kept = CountSample(file, silent);
    if (act == baKeepCurrent) {
        EXPECT_GE(kept, lastServed) << "the last sample stays";
    }
    for (int c = 0; c < 2; ++c) {
        const uint16_t raw = RawOf(file, c, silent[static_cast<size_t>(c)]);
        switch (act) {
        case baFillMax:
            EXPECT_EQ(raw, 65534);
            break;
        case baFillMin:
            EXPECT_EQ(raw, 0);
            break;
        case baFillBreak:
            EXPECT_EQ(file.GetCellz(rowsAtBreak + 1, c), "-.--");
            break;
        }
    }
    // ... and once it answers again, rows carry its new samples.
    ASSERT_TRUE(PumpUntil([&] { return dev->State() == dsSample; }));
    const int resumed = Rows(dev);
    ASSERT_TRUE(PumpUntil([&] { return Rows(dev) >= resumed + 2; }));
    EXPECT_GT(CountSample(file, file.GetRow(resumed + 1)), std::max(kept, lastServed));
    EXPECT_GE(Rows(other), otherAtBreak + 3);
    link.Port->SetActive(false);
}

INSTANTIATE_TEST_SUITE_P(EachAction, KroBreak,
                         testing::Values(baShutdown, baKeepCurrent, baFillMax, baFillMin, baFillBreak));

class KroSingle : public KroDevice {
protected:
    void SetUp() override {
        KroDevice::SetUp();
        FStation.Multi = false;
    }
};

TEST_F(KroSingle, ShutdownCommStopsTheLinkAndOffersTheRecording) {
    TSimLink link = StartSimLink(true, {"--channels", "2", "--silent-after", "13"});
    ASSERT_TRUE(link.Started());
    link.Port->SetTimeout(100);
    link.Port->SetPeriod(0.1);
    TKroDevice* dev = Kro(link.Port);
    EXPECT_EQ(dev->RealDoc()->Data().FileName(), GetAppDir() + "RealData");
    dev->SetBreakAct(baShutdown);
    link.Port->SetActive(true);
    ASSERT_TRUE(PumpUntil([&] { return !link.Port->Active(); }));
    PumpFor(200);
    const std::vector<std::string> boxes{TranslateText("Communication error!"),
                                         TranslateText("Do you want to save the real data?")};
    EXPECT_EQ(FStation.Boxes, boxes);
    EXPECT_GE(FStation.OnlineStops, 1);
    EXPECT_EQ(dev->State(), dsOffline);
    EXPECT_EQ(dev->Step(), ksStopped);
    EXPECT_FALSE(dev->Active());
    EXPECT_GE(Rows(dev), 1);
    EXPECT_TRUE(dev->CanSave());
    EXPECT_TRUE(dev->Saved()) << "answered No";
}

TEST_F(KroSingle, TheSaveQuestionComesOncePerRecording) {
    TSimLink link = StartSimLink(true, {"--channels", "2"});
    ASSERT_TRUE(link.Started());
    link.Port->SetPeriod(0.1);
    TKroDevice* dev = Kro(link.Port);
    const std::string question = TranslateText("Do you want to save the real data?");
    auto record = [&] {
        link.Port->SetActive(true);
        ASSERT_TRUE(PumpUntil([&] { return Rows(dev) >= 1; }));
        link.Port->SetActive(false);
    };

    // No: not asked again for this recording.
    record();
    EXPECT_EQ(FStation.Count(FStation.Boxes, question), 1);
    dev->CheckIsSaved();
    EXPECT_EQ(FStation.Count(FStation.Boxes, question), 1);
    // Yes, and a name: the recording is copied there as a history file.
    FStation.Answer = idYes;
    FStation.SaveAs = FHome / "copy.dat";
    record();
    EXPECT_EQ(FStation.Count(FStation.Boxes, question), 2);
    EXPECT_TRUE(dev->Saved());
    EXPECT_EQ(TTempFolder::ReadAll(FHome / "copy.NHD"), TTempFolder::ReadAll(GetAppDir() + "RealData"));
    // Yes, then the dialog cancelled: the question comes again at the next check.
    FStation.SaveAs.clear();
    record();
    EXPECT_EQ(FStation.Count(FStation.Boxes, question), 3);
    EXPECT_FALSE(dev->Saved());
    dev->CheckIsSaved();
    EXPECT_EQ(FStation.Count(FStation.Boxes, question), 4);
    EXPECT_EQ(FStation.SaveDialogs, 3);
}

// An idle recorder on TCP is asked for a heartbeat every 3 s; on a serial line it never is.
class KroHeartbeat : public KroDevice, public testing::WithParamInterface<bool> {};

TEST_P(KroHeartbeat, OnlyOnTcpAndPollingGoesOn) {
    const bool tcp = GetParam();
    TSimLink link = StartSimLink(tcp, {"--channels", "2"});
    ASSERT_TRUE(link.Started());
    link.Port->SetPeriod(3.5); // longer than the heartbeat's 3 s
    link.Port->SetActive(true);
    ASSERT_TRUE(PumpUntil([&] { return FLog.Count("Send EnqRS") >= 2; }));
    link.Port->SetActive(false);
    EXPECT_EQ(FLog.Count("Send EnqHS") >= 1, tcp);
    EXPECT_FALSE(FLog.Has("unexpected step:"));
}

INSTANTIATE_TEST_SUITE_P(TcpAndSerial, KroHeartbeat, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& aInfo) {
                             return std::string(aInfo.param ? "Tcp" : "Serial");
                         });
