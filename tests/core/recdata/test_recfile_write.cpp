// Writing history files: opening, headers, rows and cells, the sample recording.
#include "NhdImage.h"
#include "RecTestFiles.h"

#include <gtest/gtest.h>

using namespace std::string_literals;

#include <cmath>
#include <fstream>
#include <limits>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Reads the whole file again from its path, so the checks see what is on disk and not what the
// record file holds in memory.
TNhdImage Disk(const TRecFile& aFile) {
    TNhdImage im;
    im.Bytes = TTempFolder::ReadAll(aFile.FileName());
    return im;
}

// A file prepared the way a recording prepares it: empty, then the recorder's headers.
void Prepare(TRecFile& aFile, uint16_t aVersion, const std::vector<TChanInfo>& aChans, int aInterval = 1) {
    // WriteRealData empties the file down to its two headers. The unit header goes next because
    // SetChanInfo ignores indexes outside the channel count, and SetUnitInfo with a new count
    // replaces the channels with empty ones. The channels therefore have to come after it.
    aFile.WriteRealData();
    TUnitInfo ui = aFile.UnitInfo();
    ui.ChanNum = static_cast<uint16_t>(aChans.size());
    ui.Version = aVersion;
    ui.RecInterval = static_cast<uint16_t>(aInterval);
    StrToFixed("Recorder", ui.UnitName);
    aFile.SetUnitInfo(ui);
    for (size_t i = 0; i < aChans.size(); ++i)
        aFile.SetChanInfo(static_cast<int>(i), aChans[i]);
    // An empty sum block written last leaves the file ending where the rows begin, at DataOff of
    // the channel count.
    aFile.SetSumData(TSumData{});
}

// Integer division truncates toward zero, so callers allow one second of difference either way.
int64_t SecondsBetween(const TRecTimeMark& a, TDateTime b) {
    return (b.MSecs() - MarkToDateTime(a).MSecs()) / 1000;
}

} // namespace

// Each test gets its own temporary folder, set as the application folder; Path names a file inside
// it.
class RecFileWrite : public ::testing::Test {
protected:
    RecFileWrite() { FTmp.UseAsAppFolder(); }
    std::string Path(const std::string& aName = "w.NHD") const { return FTmp / aName; }
    TTempFolder FTmp;
};

TEST_F(RecFileWrite, OpensReadWriteCreatingTheFileAndKeepsOtherWritersOut) {
    // The folder does not exist, so the file cannot be created and the constructor throws.
    EXPECT_THROW(TRecFile(FTmp / "no/such/folder/x.NHD"), ERecFileError);
    {
        TRecFile f(Path());
        // Opening a path that does not exist creates an empty file there.
        EXPECT_EQ(f.FileSize(), 0u);
        EXPECT_EQ(f.FileName(), Path());
        // Another record file, in this process or another, cannot open it while it is open.
        try {
            // A second open in the same process must fail with an error that names the path;
            // reaching ADD_FAILURE means the lock did not hold.
            TRecFile second(Path());
            ADD_FAILURE() << "opened twice";
        } catch (const ERecFileError& e) {
            EXPECT_NE(std::string(e.what()).find(Path()), std::string::npos) << e.what();
        }
        // The child exits with 0 only when its own open is refused, so a lock that works only
        // inside one process shows up as a nonzero status. _exit leaves without running the
        // child's exit handlers.
        const pid_t child = ::fork();
        if (child == 0) {
            try {
                TRecFile other(Path());
                ::_exit(1);
            } catch (const ERecFileError&) {
                ::_exit(0);
            }
        }
        int status = -1;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "another process could open it";
        // Plain readers are not hindered.
        f.WriteX("abc", 3, 0);
        // A plain ifstream still reads the bytes just written while the record file is open.
        std::ifstream in(Path(), std::ios::binary);
        std::string s(3, ' ');
        in.read(s.data(), 3);
        EXPECT_EQ(s, "abc");
    }
    // The first file was closed at the end of the block, so the same path opens again.
    EXPECT_NO_THROW(TRecFile again(Path())); // closed: free again
}

TEST_F(RecFileWrite, PositionalReadsWritesSeekAndClear) {
    TRecFile f(Path());
    // WriteX writes at the given offset and returns the number of bytes written.
    EXPECT_EQ(f.WriteX("0123456789", 10, 0), 10);
    EXPECT_EQ(f.WriteX("AB", 2, 12), 2); // past the end: the gap reads as zeros
    EXPECT_EQ(f.FileSize(), 14u);
    char buf[20] = {};
    // Asking for 20 bytes from offset 8 of a 14-byte file returns the 6 that exist: '8', '9', the
    // two gap zeros, then "AB".
    EXPECT_EQ(f.ReadX(buf, 20, 8), 6); // short at the end
    EXPECT_EQ(std::string(buf, 6), std::string("89\0\0AB", 6));
    // The position is 14 here. soEnd counts back from the end, 14 - 4 = 10, and soCurrent adds to
    // the position just set, 3 + 2 = 5.
    EXPECT_EQ(f.Seek(0, soCurrent), 14);
    EXPECT_EQ(f.Seek(-4, soEnd), 10);
    EXPECT_EQ(f.Seek(3, soBeginning), 3);
    EXPECT_EQ(f.Seek(2, soCurrent), 5);
    EXPECT_TRUE(f.ClearFile());
    EXPECT_EQ(f.FileSize(), 0u);
}

TEST_F(RecFileWrite, WriteRealDataLeavesAnEmptyFileOfTwoHeaders) {
    TRecFile f(Path());
    // Sample data goes in first, so the checks can see WriteRealData drop the rows, channels and
    // blocks that were already there.
    f.NewTestData(
        TTestDataOptions{.Rows = 10, .Channels = 2, .Interval = 1, .Version = 0, .Seed = 1, .Start = {}});
    const TDateTime before = TDateTime::Now();
    f.WriteRealData();
    // The two headers with no channel records take 256 bytes.
    EXPECT_EQ(f.FileSize(), 256u);
    EXPECT_EQ(f.ColCount(), 0);
    EXPECT_EQ(f.RowCount(), 0);
    EXPECT_EQ(f.ChanCount(), 0);
    EXPECT_EQ(f.BlockCount(), 0); // rows of the old width are gone with the channels
    const TNhdImage d = Disk(f);
    EXPECT_EQ(d.GetU16(34), 0);   // ChanNum
    EXPECT_EQ(d.GetU16(36), 1);   // RecInterval
    EXPECT_EQ(d.GetU32(140), 0u); // RecCount
    // The six-byte time marks at 128 and 134 are equal because both are stamped with the same
    // moment.
    EXPECT_EQ(d.Bytes.substr(128, 6), d.Bytes.substr(134, 6));
    EXPECT_LE(std::abs(SecondsBetween(f.RecInfo().StartTime, before)), 1);
    // Loading a file that holds only headers gives no channels instead of failing.
    TRecFile* loaded = &f;
    loaded->LoadFileInfo(true); // 256 bytes read as empty
    EXPECT_EQ(f.ChanCount(), 0);
}

TEST_F(RecFileWrite, HeadersGoToTheirOffsetsAtOnce) {
    TRecFile f(Path());
    // Each Set call writes its header to disk at once; Disk below reads the bytes with no save
    // step in between.
    Prepare(f, 1, {ChanInfo(0, 1000), ChanInfo(-500, 500)}, 5);
    TRecInfo ri = f.RecInfo();
    ri.RecCount = 0;
    ri.StartTime = {21, 1, 19, 8, 0, 0};
    f.SetRecInfo(ri);
    TSumData sum{};
    sum.SumNum = 2;
    sum.Accums[1].Therm = 42.5f;
    f.SetSumData(sum);
    TChanInfo c = ChanInfo(100, 200, 2);
    // ChanName is a fixed field. The stored bytes are checked at the channel offset, and ChName
    // gives the same text back.
    StrToFixed("通道2", c.ChanName);
    c.LineColor = 0x00CCBBAA;
    c.Axis = 3;
    f.SetChanInfo(1, c);

    TNhdImage d = Disk(f);
    // With every header written, the file ends exactly where the rows for two channels would
    // begin.
    EXPECT_EQ(d.Bytes.size(), TNhdImage::DataOff(2));
    EXPECT_EQ(d.GetU16(34), 2);
    EXPECT_EQ(d.GetU16(36), 5);
    // Offset 46 holds the 1 passed to Prepare as the version.
    EXPECT_EQ(d.GetU16(46), 1);
    EXPECT_EQ(d.Bytes.substr(16, 9), "Recorder\0"s);
    // The start mark begins at 128, with the year byte there and the hour byte at 131.
    EXPECT_EQ(d.GetU8(128), 21);
    EXPECT_EQ(d.GetU8(131), 8);
    const size_t c1 = TNhdImage::ChanOff(1);
    EXPECT_EQ(d.Bytes.substr(c1, 6), "\xCD\xA8\xB5\xC0"
                                     "2\0"s);
    // ChanInfo's first two arguments land at +68 and +72 of the channel record, its third at +108,
    // the color at +120 and the axis at +159.
    EXPECT_EQ(d.GetI32(c1 + 68), 100);
    EXPECT_EQ(d.GetI32(c1 + 72), 200);
    EXPECT_EQ(d.GetU8(c1 + 108), 2);
    EXPECT_EQ(d.GetU32(c1 + 120), 0x00CCBBAAu);
    EXPECT_EQ(d.GetU8(c1 + 159), 3);
    // Channel 0 keeps the range of 1000 it got in Prepare; setting channel 1 does not touch it.
    EXPECT_EQ(d.GetI32(TNhdImage::ChanOff(0) + 72), 1000);
    // SumNum sits at +6 of the sum block. Each accumulator takes 8 bytes from +8, with Therm 4
    // bytes into one, so Accums[1].Therm is at 8 + 8 + 4.
    EXPECT_EQ(d.GetU16(TNhdImage::SumOff(2) + 6), 2);
    float therm;
    std::memcpy(&therm, d.Bytes.data() + TNhdImage::SumOff(2) + 8 + 8 + 4, 4);
    EXPECT_EQ(therm, 42.5f);
    EXPECT_EQ(f.GetRecChan(1)->ChName(), "通道2");
    // ScaleMax is the range 200 scaled down by the 2 decimals given to ChanInfo, which gives 2.0.
    EXPECT_EQ(f.GetRecChan(1)->ScaleMax(), 2.0);

    // Indexes outside the channels change nothing, in memory or on disk.
    f.SetChanInfo(-1, ChanInfo(7, 8));
    f.SetChanInfo(2, ChanInfo(7, 8));
    EXPECT_EQ(TTempFolder::ReadAll(Path()), d.Bytes);
    EXPECT_EQ(f.ChanCount(), 2);

    // The same channel count keeps the channels; another count replaces them by empty ones.
    TUnitInfo ui = f.UnitInfo();
    f.SetUnitInfo(ui);
    EXPECT_EQ(f.GetRecChan(1)->ScaleMax(), 2.0);
    ui.ChanNum = 3;
    f.SetUnitInfo(ui);
    ASSERT_EQ(f.ChanCount(), 3);
    EXPECT_EQ(f.GetRecChan(1)->ScaleMax(), 0.0);
    EXPECT_EQ(Disk(f).GetI32(c1 + 72), 200); // the channel records on disk stay
}

TEST_F(RecFileWrite, WriteRowKeepsStartCountAndEndUpToDate) {
    TRecFile f(Path());
    // Start and end get an old date so the stamps written by WriteRow can be told apart from them.
    Prepare(f, 0, {ChanInfo(0, 1000), ChanInfo(0, 1000)});
    TRecInfo old = f.RecInfo();
    old.StartTime = old.EndTime = {20, 1, 1, 0, 0, 0};
    f.SetRecInfo(old);

    TDataRow row{10, 20};
    // Writing row 0 stamps the start, and any row that raises the count stamps the end, both with
    // the current time.
    f.WriteRow(0, row);
    const TDateTime now = TDateTime::Now();
    EXPECT_EQ(f.RowCount(), 1);
    EXPECT_LE(std::abs(SecondsBetween(f.RecInfo().StartTime, now)), 1);
    EXPECT_LE(std::abs(SecondsBetween(f.RecInfo().EndTime, now)), 1);
    row = {30, 40};
    f.WriteRow(1, row);
    EXPECT_EQ(f.RowCount(), 2);
    EXPECT_EQ(Disk(f).GetU32(140), 2u); // RecCount on disk too

    // Overwriting a row below the count changes neither the count nor the end time.
    TRecInfo ri = f.RecInfo();
    ri.EndTime = {20, 6, 6, 6, 6, 6};
    ri.StartTime = {20, 6, 6, 6, 6, 6};
    f.SetRecInfo(ri);
    row = {50, 60};
    f.WriteRow(1, row);
    EXPECT_EQ(MarkToStr(f.RecInfo().EndTime), "20-06-06 06:06:06");
    EXPECT_EQ(f.RowCount(), 2);
    // Writing row 0 again restamps the start.
    f.WriteRow(0, row);
    EXPECT_NE(MarkToStr(f.RecInfo().StartTime), "20-06-06 06:06:06");
    EXPECT_EQ(MarkToStr(f.RecInfo().EndTime), "20-06-06 06:06:06");

    // Skipped rows hold zero bytes on disk and zeros in the store.
    row = {80, 80};
    // Writing row 10 while the count is 2 moves the count to 11 and leaves a gap of eight rows.
    f.WriteRow(10, row);
    EXPECT_EQ(f.RowCount(), 11);
    const TNhdImage d = Disk(f);
    // Each row of two channels is two 16-bit codes, so it takes 4 bytes.
    EXPECT_EQ(d.Bytes.size(), TNhdImage::DataOff(2) + 4 * 11);
    for (int r = 2; r < 10; ++r) {
        EXPECT_EQ(d.GetU32(TNhdImage::DataOff(2) + 4 * r), 0u) << r;
        EXPECT_EQ(f.GetRow(r), (TDataRow{0, 0}));
    }
    EXPECT_EQ(d.GetU16(TNhdImage::DataOff(2) + 40), 52428); // 80 % of 65535
}

// Values outside the scale: what the caller's row shows, what the file holds, and the store, which
// holds the file's code (so the views show what a reload would show).
TEST_F(RecFileWrite, WriteRowKeepsValuesInsideTheScale) {
    // Version 1 keeps code 65535 for a break. A value above the high end by more than half a step
    // becomes the break, and the high end itself takes 65534. Other versions clamp to codes 0 and
    // 65535. For 1000 ... 1010 over 65534 steps, 1009.999 lies 0.001 / 0.0001526 = 6.55 steps
    // below the top, which gives 65527.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct TCase {
        const char* What;
        uint16_t Version;
        int32_t Low, Range; // points 1
        double Value;
        double Adjusted; // NaN: the break value RawToEU(65535)
        uint16_t Code;
    };
    const TCase cases[] = {
        {"v0 above", 0, 0, 1000, 150, 100, 65535},
        {"v0 below", 0, 0, 1000, -5, 0, 0},
        {"v0 NaN", 0, 0, 1000, nan, 0, 0},
        {"v0 inside", 0, 0, 1000, 50, 50, 32768},
        {"v0 far above", 0, 0, 1000, 1e12, 100, 65535},
        {"v1 above by more than half a step", 1, 0, 1000, 100.001, nan, 65535},
        {"v1 above by less than half a step", 1, 0, 1000, 100.0005, 100.0005, 65534},
        {"v1 high end", 1, 0, 1000, 100, 100, 65534},
        {"v1 far above", 1, 0, 1000, 1e9, nan, 65535},
        {"v1 below", 1, 0, 1000, -1, 0, 0},
        // A scale that does not start at 0 keeps its high end a value, not a break.
        {"v1 high end of 100 ... 200", 1, 1000, 2000, 200, 200, 65534},
        {"v1 just below the high end of 1000 ... 1010", 1, 10000, 10100, 1009.999, 1009.999, 65527},
        {"v1 above 1000 ... 1010", 1, 10000, 10100, 1010.001, nan, 65535},
        // Any version other than 1 is kept like version 0: no code wraps.
        {"v2 above", 2, 0, 1000, 150, 100, 65535},
        {"v7 below", 7, 0, 1000, -150, 0, 0},
        // A reversed scale (100 ... 0) is kept inside as well.
        {"reversed beyond the low end", 0, 1000, 0, 150, 100, 0},
        {"reversed beyond the high end", 0, 1000, 0, -50, 0, 65535},
    };
    // Each case uses a fresh file, so no case inherits another's version or scale.
    int i = 0;
    for (const TCase& c : cases) {
        TRecFile f(Path("k" + std::to_string(i++) + ".NHD"));
        Prepare(f, c.Version, {ChanInfo(c.Low, c.Range), ChanInfo(0, 1000)});
        TDataRow row{c.Value, 25};
        f.WriteRow(0, row);
        // For a break, the caller's row must hold what RawToEU gives for code 65535.
        const double expected = std::isnan(c.Adjusted) ? f.RawToEU(0, 65535) : c.Adjusted;
        // WriteRow rewrites the caller's row in place with the adjusted value.
        EXPECT_EQ(row[0], expected) << c.What;
        EXPECT_EQ(row[1], 25) << c.What;
        EXPECT_EQ(f.GetCell(0, 0), f.RawToEU(0, c.Code)) << c.What;
        EXPECT_EQ(f.GetCell(0, 1), f.RawToEU(1, 16384)) << c.What; // 25 % of the scale, 16383.75
        EXPECT_EQ(Disk(f).GetU16(TNhdImage::DataOff(2)), c.Code) << c.What;
    }
}

TEST_F(RecFileWrite, BreaksAndHighEndsReadBackAfterReloading) {
    {
        TRecFile f(Path());
        Prepare(f, 1, {ChanInfo(0, 1000)});
        for (double v : {100.001, 100.0005, 50.0}) {
            TDataRow row{v};
            // Appending at RowCount adds three rows in order: a break, a value within half a step
            // of the high end, and a plain value.
            f.WriteRow(f.RowCount(), row);
        }
    }
    TRecFile f(Path());
    f.LoadFileInfo(true);
    ASSERT_EQ(f.RowCount(), 3);
    // After reloading, the break code reads "-.--" and code 65534 reads as the high end, 100.0.
    EXPECT_EQ(f.GetCellz(0, 0), "-.--");
    EXPECT_EQ(f.GetCellz(1, 0), "100.0");
    EXPECT_EQ(f.GetCell(1, 0), 100.0);
    EXPECT_EQ(f.GetCellz(2, 0), "50.0");
}

TEST_F(RecFileWrite, AShortRowWritesCodeZeroForTheMissingChannels) {
    TRecFile f(Path());
    Prepare(f, 0, {ChanInfo(0, 1000), ChanInfo(0, 1000), ChanInfo(0, 1000)});
    // One value is given for three channels. 100 is the high end, code 65535 in version 0, and the
    // two missing channels get code 0, four zero bytes.
    TDataRow row{100};
    f.WriteRow(0, row);
    const TNhdImage d = Disk(f);
    EXPECT_EQ(d.Bytes.size(), TNhdImage::DataOff(3) + 6);
    EXPECT_EQ(d.GetU16(TNhdImage::DataOff(3)), 65535);
    EXPECT_EQ(d.GetU32(TNhdImage::DataOff(3) + 2), 0u);
    // A negative row fails an assertion instead of writing.
    EXPECT_THROW(
        {
            TDataRow r{1};
            f.WriteRow(-1, r);
        },
        EAssertionFailed);
}

TEST_F(RecFileWrite, WriteCellReplacesOneSampleInsideTheScale) {
    TRecFile f(Path());
    Prepare(f, 0, {ChanInfo(0, 1000), ChanInfo(0, 800)});
    for (int r = 0; r < 3; ++r) {
        TDataRow row{10, 20};
        f.WriteRow(r, row);
    }
    const std::string before = TTempFolder::ReadAll(Path());
    struct TCase {
        int Row, Col;
        double Value, Stored;
        uint16_t Code;
    };
    // The scales are 0 ... 100 and 0 ... 80. 40 of 80 is 32767.5, which becomes 32768; 250 is
    // clamped to 100, code 65535; -3 is clamped to 0.
    const TCase cases[] = {{1, 1, 40, 40, 32768}, {2, 0, 250, 100, 65535}, {0, 1, -3, 0, 0}};
    for (const TCase& c : cases) {
        f.WriteCell(c.Row, c.Col, c.Value);
        // The store holds the code written: the value kept inside the scale, to a code's step.
        EXPECT_EQ(f.GetCell(c.Row, c.Col), f.RawToEU(c.Col, c.Code));
        EXPECT_NEAR(f.GetCell(c.Row, c.Col), c.Stored, 0.001);
        // Sample offset: rows start at DataOff(2), each row takes 4 bytes and each column 2.
        EXPECT_EQ(Disk(f).GetU16(TNhdImage::DataOff(2) + 4 * c.Row + 2 * c.Col), c.Code);
    }
    // Only those three samples changed; the headers stay.
    std::string after = TTempFolder::ReadAll(Path());
    // Three samples of two bytes each change at most six bytes, or fewer if a byte keeps its old
    // value.
    int changed = 0;
    for (size_t i = 0; i < after.size(); ++i)
        changed += after[i] != before[i];
    EXPECT_LE(changed, 6);
    EXPECT_EQ(after.substr(0, TNhdImage::DataOff(2)), before.substr(0, TNhdImage::DataOff(2)));
    // Outside the rows or channels nothing is written.
    for (auto [row, col] : {std::pair{3, 0}, {-1, 0}, {0, 2}, {0, -1}})
        EXPECT_THROW(f.WriteCell(row, col, 1), EAssertionFailed) << row << "," << col;
    EXPECT_EQ(TTempFolder::ReadAll(Path()), after);
}

TEST_F(RecFileWrite, NewTestDataWritesTheDescribedDay) {
    // The generated day ends near the moment it is made, so the time is taken before and the end
    // is checked within two seconds of it.
    const TDateTime before = TDateTime::Now();
    {
        TRecFile f(Path());
        f.WriteX("old content that must go", 24, 5000);
        f.NewTestData();
        // A day at a one-second interval is 86400 seconds plus the closing row, so 86401 rows; the
        // store holds them in 85 blocks.
        EXPECT_EQ(f.RowCount(), 86401);
        EXPECT_EQ(f.BlockCount(), 85);
    }
    // The temporary TRecFile only supplies the file name; the writing file was closed at the end
    // of the block, so this open succeeds.
    const TNhdImage d = Disk(TRecFile(Path()));
    // Four channels of 2-byte codes make rows of 8 bytes.
    ASSERT_EQ(d.Bytes.size(), TNhdImage::DataOff(4) + 8 * 86401);
    EXPECT_EQ(d.Bytes.substr(0, 9), "\xB2\xE2\xCA\xD4\xC9\xE8\xB1\xB8\0"s); // 测试设备
    EXPECT_EQ(d.Bytes.substr(16, 11), "Vantel-S10\0"s);
    EXPECT_EQ(d.GetU16(32), 7);
    EXPECT_EQ(d.GetU16(34), 4);
    EXPECT_EQ(d.GetU16(36), 1);
    EXPECT_EQ(d.GetU16(46), 0);
    EXPECT_EQ(d.GetU32(140), 86401u);
    // Every channel has the same record, shifted by 1000 points per index. For channel 2 the
    // fields run 2000, 2800, 2010, 2030, 2770, 2790.
    for (int i = 0; i < 4; ++i) {
        const size_t o = TNhdImage::ChanOff(i);
        EXPECT_EQ(d.Bytes.substr(o, 6), "\xCD\xA8\xB5\xC0" + std::to_string(i + 1) + "\0"s);
        EXPECT_EQ(d.Bytes.substr(o + 32, 3), "mV\0"s);
        EXPECT_EQ(d.GetU16(o + 66), 1);
        EXPECT_EQ(d.GetI32(o + 68), 1000 * i);
        EXPECT_EQ(d.GetI32(o + 72), 1000 * i + 800);
        EXPECT_EQ(d.GetI32(o + 76), 1000 * i + 10);
        EXPECT_EQ(d.GetI32(o + 80), 1000 * i + 30);
        EXPECT_EQ(d.GetI32(o + 84), 1000 * i + 770);
        EXPECT_EQ(d.GetI32(o + 88), 1000 * i + 790);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(d.GetI32(o + 92 + 4 * k), 10);
        for (int k = 0; k < 10; ++k)
            EXPECT_EQ(d.GetU8(o + 108 + k), 1);
        EXPECT_EQ(d.GetU8(o + 118), 1); // SumFun
        EXPECT_EQ(d.GetU8(o + 119), 2); // LineX
        const uint32_t color = d.GetU32(o + 120);
        // The color's top byte is zero and each of its three lower bytes is below 255.
        EXPECT_TRUE((color >> 24) == 0 && (color & 0xFF) < 255 && (color >> 8 & 0xFF) < 255 &&
                    (color >> 16 & 0xFF) < 255);
        EXPECT_EQ(d.GetU8(o + 124), 1);
        EXPECT_EQ(d.GetU8(o + 159), 0);
    }
    const size_t s = TNhdImage::SumOff(4);
    // Accumulator i holds flow 10000 × (i + 1) and therm 15000 × (i + 1).
    EXPECT_EQ(d.GetU16(s + 6), 4);
    for (int i = 0; i < 4; ++i) {
        float flow, therm;
        std::memcpy(&flow, d.Bytes.data() + s + 8 + 8 * i, 4);
        std::memcpy(&therm, d.Bytes.data() + s + 12 + 8 * i, 4);
        EXPECT_EQ(flow, 10000.0f * (i + 1));
        EXPECT_EQ(therm, 15000.0f * (i + 1));
    }

    TRecFile f(Path());
    f.LoadFileInfo(true);
    const TDateTime start = f.GetStartTime(), end = f.GetEndTime();
    // The first and last rows are exactly 86400 seconds apart.
    EXPECT_EQ(end.MSecsSince(start), 86400 * 1000);
    EXPECT_LE(std::abs(before.MSecsSince(end)), 2000);
    // Each sample is the sine wave of its row, within half a code step.
    for (int r : {0, 1, 157, 1024, 50000, 86400})
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(f.GetCell(r, j), std::sin(r * 0.01) * 35 + 100 * j + 40, 80.0 / 65535 / 2 + 1e-9)
                << r << "," << j;
}

TEST_F(RecFileWrite, NewTestDataScalesToTheRequestedSize) {
    // Ten rows at 5 s lie 9 × 5 = 45 seconds apart from first to last, and three channels make
    // rows of 6 bytes.
    TRecFile f(Path());
    f.NewTestData(
        TTestDataOptions{.Rows = 10, .Channels = 3, .Interval = 5, .Version = 1, .Seed = 1, .Start = {}});
    EXPECT_EQ(f.RowCount(), 10);
    EXPECT_EQ(f.UnitInfo().Version, 1);
    EXPECT_EQ(f.RecInterval(), 5);
    EXPECT_EQ(f.GetEndTime().MSecsSince(f.GetStartTime()), 45 * 1000);
    EXPECT_EQ(f.SumData().SumNum, 3);
    EXPECT_EQ(f.FileSize(), uint64_t(TNhdImage::DataOff(3) + 6 * 10));
    EXPECT_EQ(f.GetRecChan(2)->ChName(), "通道3");
    // 70 channels are accepted, yet SumNum stops at 60.
    f.NewTestData(
        TTestDataOptions{.Rows = 0, .Channels = 70, .Interval = 1, .Version = 0, .Seed = 1, .Start = {}});
    EXPECT_EQ(f.RowCount(), 0);
    EXPECT_EQ(f.SumData().SumNum, 60);
    // The rejected options are negative rows, no channels, a count above what a 16-bit ChanNum
    // holds, and an interval of 0.
    for (const TTestDataOptions& bad :
         {TTestDataOptions{.Rows = -1, .Channels = 4, .Interval = 1, .Version = 0, .Seed = 1, .Start = {}},
          TTestDataOptions{.Rows = 1, .Channels = 0, .Interval = 1, .Version = 0, .Seed = 1, .Start = {}},
          TTestDataOptions{.Rows = 1, .Channels = 65536, .Interval = 1, .Version = 0, .Seed = 1, .Start = {}},
          TTestDataOptions{.Rows = 1, .Channels = 4, .Interval = 0, .Version = 0, .Seed = 1, .Start = {}}})
        EXPECT_THROW(f.NewTestData(bad), std::invalid_argument);
}
