// The history download: the list and record error rules by themselves, and whole downloads from
// kro-sim serving a generated history file, on loopback TCP and on a socat pseudo-terminal pair.
#include "LinkTestKit.h"

#include "uKroDevice.h"
#include "uKroHistory.h"
#include "uRecFile.h"

#include <cstdio>
#include <cstring>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Builds a history list reply: the announced count as the single head byte, then 8 bytes per
// entry, begin and end seconds, both little-endian. Two entries give a 16-byte body.
TBytes ListReply(uint8_t aAnnounced, const std::vector<std::pair<int32_t, int32_t>>& aEntries) {
    std::vector<uint8_t> body(8 * aEntries.size());
    for (size_t i = 0; i < aEntries.size(); ++i) {
        PutLE32(aEntries[i].first, &body[8 * i]);
        PutLE32(aEntries[i].second, &body[8 * i + 4]);
    }
    return BuildKroReply(ktHistList, {aAnnounced}, body.data(), body.size());
}

// ParseHistList takes no more entries than were announced and only whole 8-byte ones. Each file's
// times are the epoch plus the entry's seconds, its SaveFile is named from its index, and it
// starts unchecked.
TEST(KroHistoryRules, AListReplyYieldsItsCompleteEntriesOnly) {
    const TBytes full = ListReply(2, {{0, 3600}, {7200, 10800}});
    std::vector<TDevFileInfo> files = ParseHistList(full);
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[1].FileBegin, RecEpoch().AddSeconds(7200));
    EXPECT_EQ(files[1].ReadEnd, RecEpoch().AddSeconds(10800));
    EXPECT_EQ(files[1].SaveFile, "HistData1.NHD");
    EXPECT_FALSE(files[0].Checked);

    // Five announced, two carried and half of a third: the two.
    TBytes shortReply = ListReply(5, {{0, 3600}, {7200, 10800}});
    // Four extra bytes are half of a third entry, so only two complete entries remain.
    shortReply.insert(shortReply.end(), {1, 2, 3, 4});
    EXPECT_EQ(ParseHistList(shortReply).size(), 2u);
    // An announced count of 0 wins over the entry actually carried.
    EXPECT_TRUE(ParseHistList(ListReply(0, {{0, 1}})).empty());
    // A reply cut before its count byte gives no files.
    EXPECT_TRUE(ParseHistList(TBytes{cKroFunc, cKroSubFunc, ktHistList}).empty());
}

// Both calls scale with the third argument: 64 gives 97, and 32 gives exactly 48.5, which rounds
// up to 49. No progress, a zero interval or zero channels each report position 0.
TEST(KroHistoryRules, ProgressPositionsAndTheirDegenerateFiles) {
    TDevFileInfo info;
    info.ReadBegin = RecEpoch();
    info.ReadEnd = RecEpoch().AddSeconds(3600);
    TUnitInfo unit{};
    unit.ChanNum = 8;
    unit.RecInterval = 1;
    // 3600 rows of 16 bytes: 56 KiB and 8 channel descriptions.
    EXPECT_EQ(CalcPos(info, unit, 64), 97);
    EXPECT_EQ(CalcPos(info, unit, 32), 49); // 48.5 rounds up
    EXPECT_EQ(CalcPos(info, unit, 0), 0);
    unit.RecInterval = 0;
    EXPECT_EQ(CalcPos(info, unit, 10), 0);
    unit.RecInterval = 1;
    unit.ChanNum = 0;
    EXPECT_EQ(CalcPos(info, unit, 10), 0);
}

// Codes 1 to 3 have texts, and any other code shows as its decimal number. A bare name is joined
// to the folder, and its extension becomes .NHD even with a space in the name. A name with its own
// directory keeps that directory, and .nhd becomes .NHD.
TEST(KroHistoryRules, ErrorTextsAndTargetNames) {
    EXPECT_EQ(HistRecErrorText(1), "file id error!");
    EXPECT_EQ(HistRecErrorText(2), "start time out of range!");
    EXPECT_EQ(HistRecErrorText(3), "end time out of range!");
    EXPECT_EQ(HistRecErrorText(200), "200");
    EXPECT_EQ(HistTargetName("/data/hist", "HistData0.NHD"), "/data/hist/HistData0.NHD");
    EXPECT_EQ(HistTargetName("/data/hist", "a b.txt"), "/data/hist/a b.NHD");
    EXPECT_EQ(HistTargetName("/data/hist", "/elsewhere/x.nhd"), "/elsewhere/x.NHD");
}

// The main window and the history window as the recorder reaches them.
class THistStation : public TDocHost, public TDeviceHost, public TDeviceEventSink {
public:
    bool IsMultiDevice() const override { return true; }
    void Notify(const std::string& aText) override { Notices.push_back(aText); }
    void DeviceEvent(TKroDevice&, int aKind, int aValue, const std::string& aText) override {
        if (aKind == dePgbHint)
            Hints.push_back(aText);
        else if (aKind == dePgbPos)
            Positions.push_back(aValue);
        else
            Events.push_back(aKind);
    }
    int Count(int aKind) const { return static_cast<int>(std::count(Events.begin(), Events.end(), aKind)); }

    std::vector<std::string> Notices, Hints;
    std::vector<int> Positions, Events;
};

// cRows rows at one second each, 4 channels of 2 bytes: 8 bytes per row and 24000 data bytes in
// the source.
constexpr int cChans = 4;
constexpr int cRows = 3000;
// 1001 is not a multiple of the 8-byte row, so a row can arrive split across two blocks.
constexpr int cBlock = 1001; // blocks that end inside a row

class KroHistory : public TLinkTest {
protected:
    // The device class is registered before the tree is told its name, and the station is set as
    // both hosts before any port exists. The source is then written with a fixed seed, interval 1
    // and version 1.
    void SetUp() override {
        TLinkTest::SetUp();
        RegisterKroDeviceClass();
        FTree->SetDeviceCls("TKroDevice");
        SetDocHost(&FStation);
        SetDeviceHost(&FStation);
        FSource = FHome / "source.NHD";
        TRecFile src(FSource);
        src.NewTestData(TTestDataOptions{
            .Rows = cRows, .Channels = cChans, .Interval = 1, .Version = 1, .Seed = 1, .Start = {}});
    }
    // Undoes SetUp in reverse order: the tree is released while the hosts are still set, then the
    // hosts are cleared.
    void TearDown() override {
        FTree.reset();
        SetDeviceHost(nullptr);
        SetDocHost(nullptr);
        TLinkTest::TearDown();
    }

    // kro-sim serving the source file, the port open in history mode and the list read.
    TKroDevice* Open(bool aTcp, std::vector<std::string> aArgs = {}) {
        // The history source and block size are appended after any per-test simulator arguments.
        aArgs.insert(aArgs.end(), {"--history", FSource, "--block", std::to_string(cBlock)});
        FLink = StartSimLink(aTcp, aArgs);
        // Returns null when the simulator or link failed to start, which each caller asserts on.
        if (!FLink.Started())
            return nullptr;
        FLink.Port->SetTimeout(300);
        auto* dev = dynamic_cast<TKroDevice*>(FLink.Port->Device(0));
        // History mode and the history window are set before the port becomes active, then
        // ksHistFirst asks for the list. The wait ends once heListed has come exactly once.
        dev->SetHistMode(true);
        dev->SetHistWindow(&FStation);
        FLink.Port->SetActive(true);
        dev->PostCmd(ksHistFirst);
        EXPECT_TRUE(PumpUntil([&] { return FStation.Count(heListed) == 1; }));
        return dev;
    }
    // Downloads file 0 for [aBegin, aEnd] (the whole file when unset) into aTarget; true when it
    // completed, false when it ended early.
    bool Download(TKroDevice* aDev, const std::string& aTarget, std::optional<TDateTime> aBegin = {},
                  std::optional<TDateTime> aEnd = {}) {
        // Only file 0 is expected. Marking it Checked and resetting the file id makes NextFileInfo
        // pick it, and that is checked before the download starts.
        TKroHistory& hist = aDev->History();
        EXPECT_EQ(hist.Files().size(), 1u);
        TDevFileInfo& info = hist.Files().at(0);
        info.Checked = true;
        info.ReadBegin = aBegin.value_or(info.FileBegin);
        info.ReadEnd = aEnd.value_or(info.FileEnd);
        hist.ResetFid();
        // Clearing the positions keeps only this download's progress for the tests to read.
        FStation.Positions.clear();
        EXPECT_EQ(hist.NextFileInfo(), &info);
        hist.StartDownload(aTarget);
        // A download ends with either heFileDone or heEnded. The extra 50 of pumping lets trailing
        // events and log lines arrive before the caller inspects them.
        EXPECT_TRUE(PumpUntil([&] { return FStation.Count(heFileDone) + FStation.Count(heEnded) > 0; }));
        PumpFor(50);
        return FStation.Count(heFileDone) == 1;
    }
    void Close() {
        FLink.Port->SetActive(false);
        FLink = {};
    }

    // The row of the source at aTime (rows are one second apart).
    int SourceRow(TDateTime aTime) const {
        TRecFile src(FSource);
        src.LoadFileInfo(false);
        return static_cast<int>(aTime.MSecsSince(src.GetStartTime()) / 1000);
    }

    // aName holds the source's headers and the source rows aFirst … aFirst + aRows - 1.
    void ExpectRowsOfSource(const std::string& aName, int aFirst, int aRows) const {
        const std::string src = TTempFolder::ReadAll(FSource), got = TTempFolder::ReadAll(aName);
        const size_t head = static_cast<size_t>(DataOffset(cChans));
        const size_t rowBytes = 2 * cChans;
        ASSERT_EQ(got.size(), head + rowBytes * static_cast<size_t>(aRows));
        EXPECT_EQ(got.substr(0, static_cast<size_t>(cRecInfoOffset)),
                  src.substr(0, static_cast<size_t>(cRecInfoOffset)));
        EXPECT_EQ(
            got.substr(static_cast<size_t>(cChanInfoOffset), head - static_cast<size_t>(cChanInfoOffset)),
            src.substr(static_cast<size_t>(cChanInfoOffset), head - static_cast<size_t>(cChanInfoOffset)));
        // Row aFirst of the source starts 8 × aFirst bytes into its data. For aFirst 1234 and 1112
        // rows, that is 8896 bytes read from head + 9872.
        EXPECT_TRUE(got.compare(head, std::string::npos, src, head + rowBytes * static_cast<size_t>(aFirst),
                                rowBytes * static_cast<size_t>(aRows)) == 0)
            << "data bytes differ";
        TRecFile file(aName);
        file.LoadFileInfo(true);
        EXPECT_EQ(file.GetRowCount(), aRows);
        TRecFile source(FSource);
        source.LoadFileInfo(false);
        // A file without rows has no first row whose time could be compared.
        if (aRows > 0) {
            EXPECT_EQ(file.GetStartTime(), source.RowToTime(aFirst));
        }
    }

    THistStation FStation;
    TSimLink FLink;
    std::string FSource;
};

// The parameter picks the wire: true is loopback TCP, false is the serial pair, as the instance
// names show.
class KroHistoryWire : public KroHistory, public testing::WithParamInterface<bool> {};

TEST_P(KroHistoryWire, TheWholeFileAndASubRangeAreTheSourcesRows) {
    TKroDevice* dev = Open(GetParam());
    ASSERT_NE(dev, nullptr);
    const TDevFileInfo listed = dev->History().Files().at(0);
    // The listed end is the time of the last row, 2999, not one past it.
    EXPECT_EQ(SourceRow(listed.FileEnd), cRows - 1);

    const std::string whole = FHome / "out/whole.NHD";
    fs::create_directories(std::string(FHome / "out"));
    ASSERT_TRUE(Download(dev, whole));
    ExpectRowsOfSource(whole, 0, cRows);
    EXPECT_TRUE(FLog.Has("his file 0 is finished."));
    EXPECT_TRUE(FLog.Has("get unit info, chan num=4"));
    EXPECT_TRUE(FLog.Has("get chan info3"));
    EXPECT_EQ(dev->History().LastError(), "");
    // Progress starts at 1 and ends between 95 and 100. The hint must begin with the translated
    // prefix, since rfind at position 0 only matches there.
    EXPECT_EQ(FStation.Positions.front(), 1);
    EXPECT_GE(FStation.Positions.back(), 95);
    EXPECT_LE(FStation.Positions.back(), 100);
    EXPECT_EQ(FStation.Hints.back().rfind(TranslateText("Downloading: "), 0), 0u);

    // A range inside the file: exactly its rows.
    FStation.Events.clear();
    const std::string part = FHome / "out/part.NHD";
    // The range is inclusive at both ends: rows 1234 to 2345, 1112 rows.
    const TDateTime begin = listed.FileBegin.AddSeconds(1234), end = listed.FileBegin.AddSeconds(2345);
    ASSERT_TRUE(Download(dev, part, begin, end));
    ExpectRowsOfSource(part, 1234, 2345 - 1234 + 1);
    Close();
}

INSTANTIATE_TEST_SUITE_P(TcpAndSerial, KroHistoryWire, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& aInfo) {
                             return std::string(aInfo.param ? "Tcp" : "Serial");
                         });

// A begin 10 s before the file gives code 2, and an end 10 s after gives code 3. Codes 1 and 77
// are forced by the simulator, and 77 has no text, so its reason is the number itself. The reason
// must reach LastError, one notice, the last hint and one heEnded.
TEST_F(KroHistory, ARefusedRangeEndsTheDownloadWithTheRecordersReason) {
    struct TCase {
        std::vector<std::string> SimArgs;
        int BeginShift, EndShift; // seconds moved from the file's own begin and end
        int Code;
    };
    const TCase cases[] = {
        {{}, -10, 0, 2},
        {{}, 0, 10, 3},
        {{"--refuse-range", "1"}, 0, 0, 1},
        {{"--refuse-range", "77"}, 0, 0, 77},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Code);
        // A fresh station per case makes the single notice and the heEnded count belong to this
        // case alone.
        FStation = THistStation();
        TKroDevice* dev = Open(true, c.SimArgs);
        ASSERT_NE(dev, nullptr);
        const TDevFileInfo listed = dev->History().Files().at(0);
        const std::string target = FHome / ("refused" + std::to_string(c.Code) + ".NHD");
        EXPECT_FALSE(Download(dev, target, listed.FileBegin.AddSeconds(c.BeginShift),
                              listed.FileEnd.AddSeconds(c.EndShift)));
        const std::string text =
            TranslateText("history record info: ") + TranslateText(HistRecErrorText(c.Code));
        EXPECT_EQ(dev->History().LastError(), text);
        EXPECT_EQ(FStation.Notices, std::vector<std::string>{text});
        EXPECT_EQ(FStation.Hints.back(), text);
        EXPECT_EQ(FStation.Count(heEnded), 1);
        // No EnqC send may follow the refusal, so the channel descriptions are not requested at
        // all.
        EXPECT_FALSE(FLog.Has("Send EnqC")) << "nothing asked after the refusal";
        // What was written opens as a file without rows.
        TRecFile file(target);
        file.LoadFileInfo(true);
        EXPECT_EQ(file.GetRowCount(), 0);
        Close();
        // The log is cleared so the next case's Has checks see only its own lines.
        FLog.Clear();
    }
}

TEST_F(KroHistory, ARecorderThatFallsSilentLeavesTheWholeRowsReceived) {
    // The list, "HU", "EnqRI", four channels and "HS" are answered, then five data blocks.
    const int blocks = 5;
    // 4 + 4 + 5 = 13 replies are answered: the list, HU, EnqRI, four channels, HS and five data
    // blocks.
    TKroDevice* dev = Open(true, {"--silent-after", std::to_string(4 + cChans + blocks)});
    ASSERT_NE(dev, nullptr);
    const std::string target = FHome / "partial.NHD";
    EXPECT_FALSE(Download(dev, target));
    EXPECT_EQ(FStation.Count(heEnded), 1);
    // The first unanswered HD is repeated twice, so 5 + 3 = 8 HD sends are logged.
    EXPECT_EQ(FLog.Count("Send HD"), blocks + 3) << "the silent block, asked again twice";
    // 5 × 1001 = 5005 bytes arrived, which is 625 whole 8-byte rows. The 5 bytes of the split row
    // are not written.
    const int rows = blocks * cBlock / (2 * cChans);
    EXPECT_EQ(dev->History().RowsWritten(), rows);
    ExpectRowsOfSource(target, 0, rows);
    // In the language of the station, whichever it is.
    char partial[160];
    // The format text goes through the same translation as the station's, so the check holds in
    // any language.
    std::snprintf(partial, sizeof partial, TranslateText("history file %d is partial: %d of %d rows").c_str(),
                  0, rows, cRows);
    EXPECT_EQ(dev->History().LastError(), partial);
    EXPECT_TRUE(FLog.Has(partial));
    EXPECT_FALSE(FLog.Has("is finished."));
    Close();
}

// After the short list, the device keeps the one file the list carried and returns to ksIdle
// instead of waiting for more.
TEST_F(KroHistory, AListShorterThanAnnouncedGivesTheFilesItCarries) {
    TKroDevice* dev = Open(true, {"--short-list", "3"});
    ASSERT_NE(dev, nullptr);
    EXPECT_EQ(dev->History().Files().size(), 1u);
    EXPECT_EQ(dev->Step(), ksIdle);
    Close();
}

} // namespace
