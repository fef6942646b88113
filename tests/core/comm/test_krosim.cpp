// kro-sim answers every request of the recorder protocol and its history service, through a link.
#include "LinkTestKit.h"

#include "uRecFile.h"

#include <cstring>

namespace {

std::string Hex(const TBytes& aBytes) {
    return BytesToHex(aBytes.data(), aBytes.size());
}

// Only Param and Chan are set, which is enough for every step except the range request.
TBytes Request(int aStep, uint8_t aParam = 0, uint8_t aChan = 0) {
    TKroRequest r;
    r.Param = aParam;
    r.Chan = aChan;
    return BuildKroRequest(aStep, r);
}

// Each time becomes 4 bytes of seconds and is read back as a little-endian int, so BuildKroRequest
// writes those same bytes for step 17, EnqRI.
TBytes RangeRequest(uint8_t aFid, TDateTime aBegin, TDateTime aEnd) {
    uint8_t b[4], e[4];
    DateTimeToSecs(aBegin, b);
    DateTimeToSecs(aEnd, e);
    TKroRequest r;
    r.Param = aFid;
    r.Begin = GetLE32(b);
    r.End = GetLE32(e);
    return BuildKroRequest(17, r);
}

// The record must fill the rest of the reply exactly, so a reply with trailing bytes also fails.
template <class T>
bool SameRecord(const TBytes& aReply, size_t aOffset, const T& aRecord) {
    return aReply.size() == aOffset + sizeof(T) &&
           std::memcmp(aReply.data() + aOffset, &aRecord, sizeof(T)) == 0;
}

// What the simulator should serve from a generated file, read back through TRecFile so the tests
// compare against the file's own values.
struct TFileFacts {
    TUnitInfo Unit;
    TRecInfo Rec;
    TChanInfo Chan1;
    TSumData Sum;
    TDateTime First;
    int Interval;
    int Chans;
};

TFileFacts MakeFile(const std::string& aName, int aRows, int aChans, int aInterval) {
    TRecFile file(aName);
    TTestDataOptions opts;
    opts.Rows = aRows;
    opts.Channels = aChans;
    opts.Interval = aInterval;
    opts.Version = 1;
    file.NewTestData(opts);
    TChanInfo chan1{};
    // Channel 1's description is read straight from its offset in the file.
    file.ReadX(&chan1, sizeof chan1, ChanInfoOffset(1));
    return {file.UnitInfo(), file.RecInfo(), chan1, file.SumData(), file.GetStartTime(), aInterval, aChans};
}

// aFrom and aCount are byte positions counted from the start of the data, after the header for
// aChans channels.
std::string ReadData(const std::string& aName, int aChans, int64_t aFrom, int64_t aCount) {
    std::string all = TTempFolder::ReadAll(aName);
    return all.substr(static_cast<size_t>(DataOffset(aChans) + aFrom), static_cast<size_t>(aCount));
}

} // namespace

class LinkSim : public TLinkTest {
protected:
    // Sends aRequests one after the other to the recorder at aAddr and returns the replies in order.
    std::vector<TBytes> Ask(TSimProcess& aSim, const std::vector<TBytes>& aRequests, int aAddr = 1) {
        TModbusLinker* port = AddPort(true, {aAddr});
        UseTcp(port, aSim.Port());
        TTestDevice* dev = Dev(port, 0);
        dev->Plan(aRequests, static_cast<int>(aRequests.size()));
        port->SetActive(true);
        EXPECT_TRUE(PumpUntil([&] { return dev->Done(); }));
        EXPECT_EQ(dev->Timeouts(), 0);
        std::vector<TBytes> replies = dev->Received();
        FTree->DelPort(FTree->PortCount() - 1);
        return replies;
    }
};

TEST_F(LinkSim, ServesItsHistoryFiles) {
    const std::string name0 = FHome / "h0.NHD", name1 = FHome / "h1.NHD";
    TFileFacts f0 = MakeFile(name0, 100, 3, 2);
    TFileFacts f1 = MakeFile(name1, 10, 2, 1);
    TSimProcess sim({"--history", name0, "--history", name1, "--block", "100"});
    ASSERT_TRUE(sim.Started());
    // 100 rows at 2 s per row put the last row 99 × 2 = 198 s after the first.
    const TDateTime last0 = f0.First.AddSeconds(99 * 2);

    std::vector<TBytes> r = Ask(sim, {
                                         Request(15),                                     // 0 list
                                         Request(16, 0),                                  // 1 unit info
                                         Request(18, 0, 1),                               // 2 channel 1
                                         Request(19, 0),                                  // 3 accumulation
                                         RangeRequest(5, f0.First, last0),                // 4 no file 5
                                         RangeRequest(0, f0.First.AddSeconds(-2), last0), // 5 start before
                                         RangeRequest(0, f0.First, last0.AddSeconds(2)),  // 6 end after
                                         RangeRequest(0, f0.First.AddSeconds(3), last0.AddSeconds(-5)), // 7
                                     });
    ASSERT_EQ(r.size(), 8u);
    for (const TBytes& reply : r)
        EXPECT_TRUE(KroReplyLengthOk(reply.data(), reply.size())) << Hex(reply);

    // The list: two files with the seconds since 2000 of their first and last row.
    ASSERT_EQ(r[0].size(), 4u + 16u);
    EXPECT_EQ(r[0][3], 2);
    uint8_t secs[4];
    DateTimeToSecs(f0.First, secs);
    EXPECT_EQ(GetLE32(&r[0][4]), GetLE32(secs));
    DateTimeToSecs(last0, secs);
    EXPECT_EQ(GetLE32(&r[0][8]), GetLE32(secs));
    DateTimeToSecs(f1.First.AddSeconds(9), secs);
    EXPECT_EQ(GetLE32(&r[0][16]), GetLE32(secs));

    EXPECT_TRUE(SameRecord(r[1], 4, f0.Unit));
    // The history channel head carries the file id (0) and then the channel (1).
    EXPECT_EQ(Hex(TBytes(r[2].begin(), r[2].begin() + 5)), "41 FD 07 00 01");
    EXPECT_TRUE(SameRecord(r[2], 5, f0.Chan1));
    EXPECT_TRUE(SameRecord(r[3], 4, f0.Sum));
    // A missing file, a start before the first row and an end after the last row answer codes 1, 2
    // and 3 with only the 4-byte head.
    EXPECT_EQ(Hex(r[4]), "41 FD 06 01");
    EXPECT_EQ(Hex(r[5]), "41 FD 06 02");
    EXPECT_EQ(Hex(r[6]), "41 FD 06 03");

    // Rows 2 ... 96 lie in [first + 3 s, last - 5 s] at two seconds per row.
    ASSERT_EQ(r[7].size(), 132u);
    TRecInfo ri{};
    std::memcpy(&ri, &r[7][4], sizeof ri);
    EXPECT_EQ(ri.RecCount, 95u);
    EXPECT_EQ(MarkToDateTime(ri.StartTime), f0.First.AddSeconds(4));
    EXPECT_EQ(MarkToDateTime(ri.EndTime), f0.First.AddSeconds(96 * 2));
}

TEST_F(LinkSim, DeliversTheDataOfARangeInBlocksAndResendsOnRequest) {
    const std::string name = FHome / "h.NHD";
    TFileFacts f = MakeFile(name, 50, 3, 1);
    TSimProcess sim({"--history", name, "--block", "64"});
    ASSERT_TRUE(sim.Started());
    // Rows 10 ... 39: 30 rows of 6 bytes, 180 bytes in blocks of 64, 64, 52, then the end. The
    // first request already asks for a resend (as after a lost request): it gets the first block.
    std::vector<TBytes> r =
        Ask(sim, {RangeRequest(0, f.First.AddSeconds(10), f.First.AddSeconds(39)), Request(20, 1),
                  Request(20, 1), Request(20, 0), Request(20, 0), Request(20, 0)});
    ASSERT_EQ(r.size(), 6u);
    std::string data;
    std::vector<size_t> sizes;
    // Each data reply has a 5-byte head before its block. The sizes show the first resend request
    // returning block one, the second repeating it, then 64, 52 and the empty end block.
    for (size_t i = 1; i < r.size(); ++i) {
        ASSERT_TRUE(KroReplyLengthOk(r[i].data(), r[i].size())) << Hex(r[i]);
        sizes.push_back(r[i].size() - 5);
        if (i != 2) // the resent block is the same block again
            data.append(r[i].begin() + 5, r[i].end());
    }
    EXPECT_EQ(r[2], r[1]);
    EXPECT_EQ(sizes, (std::vector<size_t>{64, 64, 64, 52, 0}));
    EXPECT_EQ(data, ReadData(name, 3, 10 * 6, 180));
}

TEST_F(LinkSim, AnswersLiveRequestsOfBothDataVersions) {
    const std::string name = FHome / "desc.NHD";
    TFileFacts desc = MakeFile(name, 5, 3, 1);
    // The simulator serves two recorders. Each option after an --addr applies to that recorder:
    // address 1 uses version 0 with 4 channels, and address 7 takes its channel descriptions from
    // the file and uses interval 10.
    TSimProcess sim({"--addr", "1", "--version", "0", "--channels", "4", "--no-history", "--addr", "7",
                     "--chan-from", name, "--interval", "10", "--no-history"});
    ASSERT_TRUE(sim.Started());

    std::vector<TBytes> v0 = Ask(sim, {Request(11), Request(12, 3), BuildChanDataRequest(0, 4), Request(14),
                                       Request(22), Request(15)});
    ASSERT_EQ(v0.size(), 6u);
    TUnitInfo unit{};
    std::memcpy(&unit, &v0[0][4], sizeof unit);
    EXPECT_EQ(unit.Version, 0);
    EXPECT_EQ(unit.ChanNum, 4);
    EXPECT_EQ(v0[1].size(), 164u);
    EXPECT_EQ(Hex(TBytes(v0[1].begin(), v0[1].begin() + 4)), "41 FD 02 03");
    // A version 0 reply is the function and a byte count, then a 4-byte float for each of the 4
    // channels.
    ASSERT_EQ(v0[2].size(), 2u + 16u);
    for (int k = 0; k < 4; ++k) { // floats within the channel's scale, 0 ... 100 (k + 1)
        float v = Byte4ToSingle(&v0[2][2 + 4 * k]);
        EXPECT_GE(v, 0.0f);
        EXPECT_LE(v, 100.0f * (k + 1));
    }
    EXPECT_EQ(v0[3][3], 4); // one accumulator per channel
    EXPECT_EQ(Hex(v0[4]), "41 FD 00");
    // A recorder without history answers the list with a count of 0 and no entries.
    EXPECT_EQ(Hex(v0[5]), "41 FD 04 00"); // no history file

    std::vector<TBytes> v1 = Ask(sim, {Request(11), Request(12, 1), BuildChanDataRequest(1, 3)}, 7);
    ASSERT_EQ(v1.size(), 3u);
    std::memcpy(&unit, &v1[0][4], sizeof unit);
    EXPECT_EQ(unit.Version, 1);
    EXPECT_EQ(unit.ChanNum, 3);
    EXPECT_EQ(unit.RecInterval, 10);
    EXPECT_EQ(std::memcmp(unit.UnitName, desc.Unit.UnitName, sizeof unit.UnitName), 0);
    EXPECT_TRUE(SameRecord(v1[1], 4, desc.Chan1));
    // Version 1 data is one 2-byte register per channel: 3 channels give 6 bytes.
    ASSERT_EQ(v1[2].size(), 2u + 6u);
}

// With no arguments, the simulator serves one version 1 recorder with 8 channels at 1 s. It also
// serves two history files of 3600 s each, one after the other; step 16 for file 1 returns its
// 132-byte unit info.
TEST_F(LinkSim, ByDefaultServesOneRecorderWithTwoHistoryFiles) {
    TSimProcess sim({});
    ASSERT_TRUE(sim.Started());
    std::vector<TBytes> r = Ask(sim, {Request(11), Request(15), Request(16, 1)});
    ASSERT_EQ(r.size(), 3u);
    TUnitInfo unit{};
    std::memcpy(&unit, &r[0][4], sizeof unit);
    EXPECT_EQ(unit.Version, 1);
    EXPECT_EQ(unit.ChanNum, 8);
    EXPECT_EQ(unit.RecInterval, 1);
    ASSERT_EQ(r[1].size(), 4u + 16u);
    EXPECT_EQ(r[1][3], 2);
    const int32_t begin0 = GetLE32(&r[1][4]), end0 = GetLE32(&r[1][8]);
    const int32_t begin1 = GetLE32(&r[1][12]), end1 = GetLE32(&r[1][16]);
    EXPECT_EQ(end0 - begin0, 3600);
    EXPECT_EQ(end1 - begin1, 3600);
    EXPECT_GT(begin1, end0); // one after the other
    ASSERT_EQ(r[2].size(), 132u);
    std::memcpy(&unit, &r[2][4], sizeof unit);
    EXPECT_EQ(unit.ChanNum, 8);
}
