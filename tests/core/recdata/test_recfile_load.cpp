// Loading history files built byte by byte from the layout, including damaged ones.
#include "NhdImage.h"
#include "RecTestFiles.h"
#include "uAppUtils.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <random>

namespace {

const std::string cTongDao = "\xCD\xA8\xB5\xC0"; // "通道" in GBK

// Captures the warnings that loading writes to the log.
class TLogCapture {
public:
    // The receiver keeps only lkWarn messages. The mutex guards the list between the receiver
    // appending to it and Warnings() reading it.
    TLogCapture() {
        SetLogReceiver([this](int, const std::string&, TLogKind aKind, const std::string& aMsg) {
            std::lock_guard g(FMutex);
            if (aKind == lkWarn)
                FWarnings.push_back(aMsg);
        });
    }
    // Removing the receiver stops later logging from calling into a destroyed capture.
    ~TLogCapture() { SetLogReceiver(nullptr); }
    // Returns a copy taken under the lock.
    std::vector<std::string> Warnings() {
        std::lock_guard g(FMutex);
        return FWarnings;
    }

private:
    std::mutex FMutex;
    std::vector<std::string> FWarnings;
};

// A two-channel version-0 file of three rows with names in GBK, one name filling its 32 bytes.
TNhdImage SampleImage() {
    TNhdImage im;
    // Sets two channels, three rows, version 0 and an interval of 2, which UnitInfo reports as
    // RecInterval.
    im.Headers(2, 3, 0, 2);
    im.Raw(0, "\xB2\xE2\xCA\xD4\xC9\xE8\xB1\xB8"); // 测试设备
    // The device name is at offset 16, the unit type at 32, and FileType takes 8 bytes from 38,
    // whose first byte reads back as 1 and whose last as 8.
    im.Raw(16, "Vantel-S10");
    im.U16(32, 0x0107);
    im.Raw(38, "\x01\x02\x03\x04\x05\x06\x07\x08");
    im.Chan(0, cTongDao + "1", "mV", 0, 1, 800, 1, 1, 30, 770);                     // 0.0 ... 80.0
    // The name fills all 32 bytes with no terminator, so the reader must stop at the field's end.
    // Low -5000 at 2 points is -50, and Range 15 at 0 points is 15, shown with 3 decimals.
    im.Chan(1, "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345", "\xA1\xE6", -5000, 2, 15, 0, 3); // -50 ... 15, ℃
    im.U16(TNhdImage::ChanOff(1) + 64, 0x00AB);                                     // SType
    im.U8(TNhdImage::ChanOff(1) + 118, 3);                                          // SumFun
    im.U8(TNhdImage::ChanOff(1) + 119, 4);                                          // LineX
    im.U32(TNhdImage::ChanOff(1) + 120, 0x00112233);                                // LineColor
    im.U8(TNhdImage::ChanOff(1) + 124, 0);                                          // hidden
    im.U8(TNhdImage::ChanOff(1) + 159, 2);                                          // ruler axis 2
    // SumOff(2) is where the accumulation record follows two channel records. It holds a time
    // mark, SumNum at +6, then pairs of floats read back as Flow and Therm of each accumulation.
    const size_t sum = TNhdImage::SumOff(2);
    im.Mark(sum, 21, 1, 19, 9, 30, 5);
    im.U16(sum + 6, 2);
    im.F32(sum + 8, 1.5f);
    im.F32(sum + 12, 2.5f);
    im.F32(sum + 16, 10000.0f);
    im.F32(sum + 20, 15000.0f);
    im.Row(2, 0, {0, 0});
    // Code 32768 on 0.0 ... 80.0 is 32768 / 65535 × 80 ≈ 40.0006, shown as "40.0". Code 65535 on
    // channel 1 is its high end 15.0, because version 0 has no break code.
    im.Row(2, 1, {32768, 65535});
    // 13107 / 65535 = 0.2 of channel 1's 65-unit span, so -50 + 13 gives -37, shown as "-37.000".
    im.Row(2, 2, {65535, 13107});
    return im;
}

} // namespace

class RecFileLoad : public ::testing::Test {
protected:
    // Every test here runs with the temp folder as the application folder.
    RecFileLoad() { FTmp.UseAsAppFolder(); }
    // Open writes the bytes into the temp folder and builds a TRecFile on that path. Fixture does
    // the same with a prepared file copied from the fixtures directory.
    std::unique_ptr<TRecFile> Open(const std::string& aBytes, const std::string& aName = "t.NHD") {
        const std::string path = FTmp / aName;
        TTempFolder::WriteAll(path, aBytes);
        return std::make_unique<TRecFile>(path);
    }
    std::unique_ptr<TRecFile> Fixture(const std::string& aName) {
        const std::string path = FTmp / aName;
        std::filesystem::copy_file(std::string(KRO_FIXTURES_DIR) + "/recdata/" + aName, path);
        return std::make_unique<TRecFile>(path);
    }
    TTempFolder FTmp;
};

TEST_F(RecFileLoad, ReadsEveryFieldAtItsOffset) {
    auto f = Open(SampleImage().Bytes);
    f->LoadFileInfo(true);
    const TUnitInfo ui = f->UnitInfo();
    EXPECT_EQ(FixedToStr(ui.ProductName), "测试设备");
    EXPECT_EQ(f->GetDeviceName(), "Vantel-S10");
    EXPECT_EQ(ui.UnitType, 0x0107);
    EXPECT_EQ(ui.ChanNum, 2);
    EXPECT_EQ(ui.RecInterval, 2);
    EXPECT_EQ(ui.FileType[0], 1);
    EXPECT_EQ(ui.FileType[7], 8);
    EXPECT_EQ(f->ColCount(), 2);
    EXPECT_EQ(f->RowCount(), 3);
    EXPECT_EQ(f->RecordRange(), "21-01-19 08:00:00 ==> 21-01-19 09:30:00");
    EXPECT_EQ(f->GetStartTime(), TDateTime::Encode(2021, 1, 19, 8));

    const TRecChan* c0 = f->GetRecChan(0);
    const TRecChan* c1 = f->GetRecChan(1);
    ASSERT_TRUE(c0 && c1);
    // An index outside 0 ... ColCount()-1 gives nullptr.
    EXPECT_EQ(f->GetRecChan(2), nullptr);
    EXPECT_EQ(f->GetRecChan(-1), nullptr);
    EXPECT_EQ(c0->ChName(), "通道1");
    EXPECT_EQ(c0->ChUnit(), "mV");
    EXPECT_EQ(c1->ChName(), "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345");
    EXPECT_EQ(c1->ChUnit(), "℃");
    EXPECT_EQ(c0->ScaleMin(), 0.0);
    EXPECT_EQ(c0->ScaleMax(), 80.0); // Range is the high end, not a span
    EXPECT_EQ(c1->ScaleMin(), -50.0);
    EXPECT_EQ(c1->ScaleMax(), 15.0);
    EXPECT_EQ(c0->AlarmLow(), 3.0);
    EXPECT_EQ(c0->AlarmHigh(), 77.0);
    EXPECT_EQ(c1->Info().SType, 0x00AB);
    EXPECT_EQ(c1->Info().SumFun, 3);
    EXPECT_EQ(c1->Info().LineX, 4);
    EXPECT_EQ(c1->Info().LineColor, 0x00112233u);
    EXPECT_FALSE(c1->Visible());
    EXPECT_EQ(c1->Axis(), 2);

    const TSumData sum = f->SumData();
    EXPECT_EQ(MarkToStr(sum.SumTime), "21-01-19 09:30:05");
    EXPECT_EQ(sum.SumNum, 2);
    EXPECT_EQ(sum.Accums[0].Flow, 1.5f);
    EXPECT_EQ(sum.Accums[0].Therm, 2.5f);
    EXPECT_EQ(sum.Accums[1].Therm, 15000.0f);

    // Rows hold engineering units, exactly what the channel's conversion gives.
    EXPECT_EQ(f->GetCell(0, 0), 0.0);
    EXPECT_EQ(f->GetCell(0, 1), -50.0);
    EXPECT_EQ(f->GetCell(1, 0), c0->RawToEU(32768));
    EXPECT_EQ(f->GetCell(1, 1), 15.0);
    EXPECT_EQ(f->GetCell(2, 0), 80.0);
    EXPECT_EQ(f->GetCellz(1, 0), "40.0");
    EXPECT_EQ(f->GetCellz(2, 1), "-37.000");
    // The text of any column past the last one is empty, however far past.
    EXPECT_EQ(f->GetCellz(2, 2), "");
    EXPECT_EQ(f->GetCellz(2, 99), "");
    EXPECT_TRUE(f->IsAlarm(0, 0));  // 0.0 below 3.0
    EXPECT_FALSE(f->IsAlarm(1, 0)); // 40.0
    EXPECT_TRUE(f->IsAlarm(2, 0));  // 80.0 above 77.0
}

TEST_F(RecFileLoad, BreakCodesBelongToVersionOneOnly) {
    struct TCase {
        uint16_t Version;
        std::string Text65535, Text65534;
    };
    // Only version 1 treats 65535 as a break. Versions 0 and 2 show it as the high end, 100.0, and
    // 65534 is 100.0 under all three.
    const TCase cases[] = {{0, "100.0", "100.0"}, {1, "-.--", "100.0"}, {2, "100.0", "100.0"}};
    for (const TCase& c : cases) {
        TNhdImage im;
        im.Headers(1, 2, c.Version);
        im.Chan(0, "T", "mV", 0, 1, 1000, 1); // 0.0 ... 100.0
        im.Row(1, 0, {65535});
        im.Row(1, 1, {65534});
        auto f = Open(im.Bytes, "v" + std::to_string(c.Version) + ".NHD");
        f->LoadFileInfo(true);
        EXPECT_EQ(f->GetCellz(0, 0), c.Text65535) << "version " << c.Version;
        EXPECT_EQ(f->GetCellz(1, 0), c.Text65534) << "version " << c.Version;
        // IsBreak judges the converted value, so only row 0 of the version-1 file is a break.
        EXPECT_EQ(f->IsBreak(0, f->GetCell(0, 0)), c.Version == 1);
        EXPECT_FALSE(f->IsBreak(0, f->GetCell(1, 0)));
    }
    auto f = Fixture("v1_breaks.NHD");
    f->LoadFileInfo(true);
    ASSERT_EQ(f->RowCount(), 4);
    EXPECT_EQ(f->GetRecChan(0)->ChName(), "通道1");
    const char* texts[] = {"0.0", "50.0", "100.0", "-.--"};
    for (int r = 0; r < 4; ++r)
        EXPECT_EQ(f->GetCellz(r, 0), texts[r]) << r;
}

TEST_F(RecFileLoad, ExactlyTheHeadersOfOneChannelLoadWithoutRows) {
    TNhdImage im;
    im.Headers(1, 0);
    im.Chan(0, "T", "mV", 0, 1, 1000, 1);
    // 928 is the 256-byte unit header, one 160-byte channel record and 512 bytes up to the data.
    // The same sum gives 1088 for two channels.
    ASSERT_EQ(im.Bytes.size(), 928u);
    auto f = Open(im.Bytes);
    f->LoadFileInfo(true);
    EXPECT_EQ(f->ColCount(), 1);
    EXPECT_EQ(f->RowCount(), 0);
    EXPECT_EQ(f->BlockCount(), 0);
    EXPECT_EQ(f->GetRecChan(0)->ChName(), "T");
}

TEST_F(RecFileLoad, FilesShorterThanTheHeadersOfOneChannelAreEmpty) {
    TNhdImage full = SampleImage();
    // Every size below 928, down to an empty file, loads as no channels and no rows, without an
    // exception.
    for (size_t size : {size_t(0), size_t(1), size_t(128), size_t(256), size_t(927)}) {
        auto f = Open(full.Bytes.substr(0, size), "s" + std::to_string(size) + ".NHD");
        f->LoadFileInfo(true);
        EXPECT_EQ(f->ColCount(), 0) << size;
        EXPECT_EQ(f->RowCount(), 0) << size;
        EXPECT_EQ(f->ChanCount(), 0) << size;
        EXPECT_EQ(f->UnitInfo().ChanNum, 0) << size;
        EXPECT_EQ(f->FileSize(), size); // the reader writes nothing
    }
}

TEST_F(RecFileLoad, ChannelRecordsThatDoNotFitMakeTheFileUnreadable) {
    struct TCase {
        uint16_t ChanNum;
        size_t Size;
    };
    // 65535 channel records need 256 + 160 × 65535 bytes and 5 records need 1056, both beyond 1000
    // bytes. The 4-channel file loads even though its accumulation record is cut short.
    const TCase cases[] = {{65535, 1000}, {5, 1000}, {4, 928 + 1} /* 4 records end at 896: fits */};
    for (const TCase& c : cases) {
        TNhdImage im;
        im.Headers(c.ChanNum, 1);
        im.Bytes.resize(c.Size);
        const std::string name = "c" + std::to_string(c.ChanNum) + ".NHD";
        auto f = Open(im.Bytes, name);
        // Whether a case must fail is decided by the channel records alone.
        if (256 + 160 * size_t(c.ChanNum) <= c.Size) {
            EXPECT_NO_THROW(f->LoadFileInfo(true));
            continue;
        }
        try {
            f->LoadFileInfo(true);
            ADD_FAILURE() << c.ChanNum << " channels in " << c.Size << " bytes loaded";
        } catch (const ERecFormatError& e) {
            EXPECT_NE(std::string(e.what()).find(name), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find("channel"), std::string::npos) << e.what();
        }
        // A failed load leaves no channels and no rows behind.
        EXPECT_EQ(f->ChanCount(), 0);
        EXPECT_EQ(f->RowCount(), 0);
    }
    auto f = Fixture("chan_cut.NHD");
    EXPECT_THROW(f->LoadFileInfo(true), ERecFormatError);
}

TEST_F(RecFileLoad, AShortDataAreaLoadsTheWholeRowsPresentAndWarns) {
    struct TCase {
        const char* What;
        uint16_t ChanNum;
        uint32_t RecCount;
        size_t DataBytes; // bytes present after the headers
        int Rows;
    };
    // Rows come from the bytes present, at 4 bytes per row with two channels. 8 bytes give 2 rows
    // whatever the header declares, 15 bytes give 3 whole rows plus a dropped partial row, and 40
    // bytes with 1 row declared still give 1.
    const TCase cases[] = {
        {"huge count", 2, 0xFFFFFFFF, 8, 2},  {"partial last row", 2, 10, 4 * 3 + 3, 3},
        {"no data at all", 2, 5, 0, 0},       {"count fits", 2, 2, 8, 2},
        {"more data than rows", 2, 1, 40, 1}, {"no channels", 0, 7, 500, 0},
    };
    for (const TCase& c : cases) {
        TNhdImage im;
        im.Headers(c.ChanNum, c.RecCount);
        for (int i = 0; i < c.ChanNum; ++i)
            im.Chan(i, "T", "mV", 0, 1, 1000, 1);
        im.Grow(TNhdImage::DataOff(c.ChanNum) + c.DataBytes);
        // Codes 1000, 2000, ... fill consecutive words, so row r, channel j holds code 1000 × (r ×
        // ChanNum + j + 1).
        for (size_t k = 0; k < c.DataBytes / 2; ++k)
            im.U16(TNhdImage::DataOff(c.ChanNum) + 2 * k, uint16_t(1000 * (k + 1)));
        TLogCapture log;
        auto f = Open(im.Bytes, std::string(c.What) + ".NHD");
        f->LoadFileInfo(true);
        EXPECT_EQ(f->RowCount(), c.Rows) << c.What;
        // The record count in memory is lowered to the rows actually present.
        EXPECT_EQ(int64_t(f->RecInfo().RecCount), c.Rows) << c.What;
        // There is exactly one warning when fewer rows exist than were declared, and none
        // otherwise. "no channels" declares 7 rows and has none, so it warns too.
        EXPECT_EQ(log.Warnings().size(), c.Rows < int64_t(c.RecCount) ? 1u : 0u) << c.What;
        for (int r = 0; r < c.Rows; ++r)
            for (int j = 0; j < c.ChanNum; ++j)
                EXPECT_EQ(f->GetCell(r, j), f->RawToEU(j, uint16_t(1000 * (r * c.ChanNum + j + 1))));
        // The header on disk is left as it was.
        EXPECT_EQ(TTempFolder::ReadAll(f->FileName()), im.Bytes) << c.What;
    }
    TLogCapture log;
    auto f = Fixture("short_rows.NHD");
    f->LoadFileInfo(true);
    EXPECT_EQ(f->RowCount(), 3);
    // 2000 / 65535 × 80 ≈ 2.44.
    EXPECT_EQ(f->GetCellz(2, 0), "2.4"); // code 2000 of 0.0 ... 80.0
    ASSERT_EQ(log.Warnings().size(), 1u);
    // The warning names the file.
    EXPECT_NE(log.Warnings()[0].find("short_rows.NHD"), std::string::npos) << log.Warnings()[0];
}

TEST_F(RecFileLoad, ACutOffAccumulationRecordReadsAsFarAsItGoes) {
    TNhdImage im;
    im.Headers(2, 4);
    im.Chan(0, "A", "", 0, 0, 100, 0);
    im.Chan(1, "B", "", 0, 0, 100, 0);
    // SumNum 3 sits at +6 of the accumulation record, inside the bytes that are kept.
    im.U16(TNhdImage::SumOff(2) + 6, 3);
    im.Bytes.resize(1000); // the record would end at 1088
    auto f = Open(im.Bytes);
    f->LoadFileInfo(true);
    EXPECT_EQ(f->ChanCount(), 2);
    EXPECT_EQ(f->SumData().SumNum, 3);
    // There are no rows because the data area would begin beyond the file's end.
    EXPECT_EQ(f->RowCount(), 0);
}

TEST_F(RecFileLoad, InvalidTimeMarksLoadAndFailOnlyWhereConverted) {
    TNhdImage im = SampleImage();
    // With both time marks zeroed, RecordRange prints them as they are. Every conversion to
    // TDateTime throws EConvertError, but loading and cell text still work.
    im.Mark(128, 0, 0, 0, 0, 0, 0);
    im.Mark(134, 0, 0, 0, 0, 0, 0);
    im.U16(36, 0); // RecInterval 0 too
    auto f = Open(im.Bytes);
    ASSERT_NO_THROW(f->LoadFileInfo(true));
    EXPECT_EQ(f->RowCount(), 3);
    EXPECT_EQ(f->RecordRange(), "00-00-00 00:00:00 ==> 00-00-00 00:00:00");
    EXPECT_THROW(f->GetStartTime(), EConvertError);
    EXPECT_THROW(f->GetEndTime(), EConvertError);
    EXPECT_THROW(f->RowToTime(1), EConvertError);
    EXPECT_THROW(f->IterateData([](int, int, TDateTime, const double*) {}, 0, 2, 1, true), EConvertError);
    EXPECT_EQ(f->GetCellz(1, 0), "40.0");
}

TEST_F(RecFileLoad, LoadDataDecodesOnceAndOnlyAfterTheHeaders) {
    auto f = Open(SampleImage().Bytes);
    // Passing false reads the headers only: the rows are counted, but no block is decoded until
    // LoadData.
    f->LoadFileInfo(false);
    EXPECT_EQ(f->RowCount(), 3);
    EXPECT_EQ(f->BlockCount(), 0);
    f->LoadData();
    EXPECT_EQ(f->BlockCount(), 1);
    const double value = f->RawToEU(0, 1234); // the store keeps codes: a value that has one
    // On disk, cell 0,0 holds code 0, so a repeated decode would bring back 0.0 instead of this
    // value.
    f->SetCell(0, 0, value);
    f->LoadData(); // the store already holds blocks: nothing happens
    EXPECT_EQ(f->GetCell(0, 0), value);
}

// Long files are decoded in big reads across many blocks; every code must give exactly RawToEU.
TEST_F(RecFileLoad, LongFilesHoldExactlyTheConvertedCodes) {
    for (uint16_t version : {0, 1}) {
        // The row count is more than a 16-bit count can hold.
        const int rows = 65536 + 1500;
        TNhdImage im;
        im.Headers(3, rows, version);
        im.Chan(0, "A", "", 1000, 1, 1800, 1);
        im.Chan(1, "B", "", -12345, 3, 12345, 3);
        im.Chan(2, "C", "", 1000, 1, 1800, 1); // the same scale as channel 0
        im.Grow(TNhdImage::DataOff(3) + 6 * size_t(rows));
        for (int r = 0; r < rows; ++r)
            im.Row(3, r, {uint16_t(r), uint16_t(65535 - r), uint16_t(r * 7)});
        auto f = Open(im.Bytes, "long" + std::to_string(version) + ".NHD");
        f->LoadFileInfo(true);
        ASSERT_EQ(f->RowCount(), rows);
        int wrong = 0;
        for (int r = 0; r < rows; ++r) {
            const TDataRow row = f->GetRow(r);
            wrong += row[0] != f->RawToEU(0, uint16_t(r));
            wrong += row[1] != f->RawToEU(1, uint16_t(65535 - r));
            wrong += row[2] != f->RawToEU(2, uint16_t(r * 7));
        }
        EXPECT_EQ(wrong, 0) << "version " << version;
    }
}

// Random bytes behind plausible headers: loading either works or raises a file error, and every
// loaded cell can be read. Nothing crashes, nothing allocates from the headers' counts.
TEST_F(RecFileLoad, GarbageNeverCrashes) {
    // A fixed seed keeps the 300 files the same on every run.
    std::mt19937 rng(20210119);
    int loaded = 0;
    for (int i = 0; i < 300; ++i) {
        // Sizes of 900 ... 3899 bytes straddle the 928 bytes that one channel's headers need.
        std::string bytes(900 + rng() % 3000, '\0');
        for (char& b : bytes)
            b = static_cast<char>(rng());
        TNhdImage im;
        im.Bytes = bytes;
        if (i % 3 != 0)
            im.U16(34, uint16_t(rng() % 6)); // mostly few channels, so that rows get decoded
        const std::string name = "g" + std::to_string(i) + ".NHD";
        auto f = Open(im.Bytes, name);
        try {
            f->LoadFileInfo(true);
        } catch (const ERecFileError&) {
            continue;
        }
        ++loaded;
        for (int r = 0; r < f->RowCount(); ++r)
            for (int c = 0; c < f->ColCount(); ++c)
                (void)f->GetCellz(r, c), (void)f->IsAlarm(r, c);
        try {
            // With no rows the end row is -1. Only EConvertError, raised by invalid time marks, is
            // tolerated here.
            f->IterateData([](int, int, TDateTime, const double*) {}, 0, f->RowCount() - 1, 1, false);
            double lo, hi;
            f->CalcChansRange(lo, hi);
        } catch (const EConvertError&) {
        }
    }
    // More than 50 files must load, so that the cell reads above actually run.
    EXPECT_GT(loaded, 50);
}
