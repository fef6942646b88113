// Opening history files for reading only, and what the opener learns about damaged ones: a file
// that another record file holds (a recording) opens read-only and nothing can write it; a reader
// sees the rows written so far; cut-off rows, an end before the start, no channels and an invalid
// start time.
#include "NhdImage.h"
#include "RecTestFiles.h"
#include "uRecFileCheck.h"
#include "uRecStatistics.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Two channels, 0.0 ... 100.0, interval 1, start 2021-01-19 08:00:00; aPresent of aDeclared rows.
TNhdImage TwoChannels(uint32_t aDeclared, int aPresent) {
    TNhdImage im;
    im.Headers(2, aDeclared);
    im.Chan(0, "A", "mV", 0, 1, 1000, 1);
    im.Chan(1, "B", "mV", 0, 1, 1000, 1);
    for (int r = 0; r < aPresent; ++r)
        im.Row(2, r, {uint16_t(1000 * (r + 1)), uint16_t(2000 * (r + 1))});
    return im;
}

TDateTime At(int aHour, int aMin, int aSec) {
    return TDateTime::Encode(2021, 1, 19, aHour, aMin, aSec);
}

} // namespace

class RecFileOpen : public ::testing::Test {
protected:
    RecFileOpen() { FTmp.UseAsAppFolder(); }
    std::string Write(const TNhdImage& aImage, const std::string& aName = "t.NHD") {
        const std::string path = FTmp / aName;
        TTempFolder::WriteAll(path, aImage.Bytes);
        return path;
    }
    TTempFolder FTmp;
};

TEST_F(RecFileOpen, AFileHeldByAnotherRecordFileOpensReadOnlyAndCannotBeWritten) {
    const TNhdImage im = TwoChannels(3, 3);
    const std::string path = Write(im);
    auto writer = std::make_unique<TRecFile>(path);
    EXPECT_THROW(TRecFile{path}, ERecFileError);

    TRecFile reader(path, omReadIfLocked);
    EXPECT_TRUE(reader.ReadOnly());
    EXPECT_EQ(reader.ReadOnlyReason(), rorHeldByWriter);
    EXPECT_NE(ReadOnlyText(reader).find("another program"), std::string::npos);
    reader.LoadFileInfo(true);
    ASSERT_EQ(reader.RowCount(), 3);
    const double cell = reader.GetCell(1, 0);

    // Every writer refuses before it changes anything, in memory or on disk.
    TDataRow row{1.0, 2.0};
    EXPECT_THROW(reader.WriteCell(1, 0, 50.0), ERecFileError);
    EXPECT_THROW(reader.WriteRow(3, row), ERecFileError);
    EXPECT_THROW(reader.WriteRow(0, row), ERecFileError);
    EXPECT_THROW(reader.SetUnitInfo(reader.UnitInfo()), ERecFileError);
    EXPECT_THROW(reader.SetChanInfo(0, reader.GetRecChan(0)->Info()), ERecFileError);
    EXPECT_THROW(reader.ChangeRecInfo([](TRecInfo& aRec) { aRec.RecCount = 1; }), ERecFileError);
    EXPECT_THROW(reader.WriteRealData(), ERecFileError);
    EXPECT_EQ(reader.RowCount(), 3);
    EXPECT_EQ(reader.GetCell(1, 0), cell);
    EXPECT_EQ(reader.RecInfo().RecCount, 3u);
    EXPECT_EQ(TTempFolder::ReadAll(path), im.Bytes);

    // Once the writer has gone, the same request gets the file for writing.
    writer.reset();
    TRecFile free(path, omReadIfLocked);
    EXPECT_FALSE(free.ReadOnly());
    EXPECT_EQ(ReadOnlyText(free), "");
}

TEST_F(RecFileOpen, ReadingOnlyNeverCreatesAFileAndSaysNothingOfItself) {
    const std::string missing = FTmp / "missing.NHD";
    EXPECT_THROW(TRecFile(missing, omRead), ERecFileError);
    EXPECT_THROW(TRecFile(FTmp / "no-folder/x.NHD", omReadIfLocked), ERecFileError);
    EXPECT_FALSE(std::filesystem::exists(missing));

    TRecFile asked(Write(TwoChannels(3, 3)), omRead);
    EXPECT_EQ(asked.ReadOnlyReason(), rorAsked);
    EXPECT_EQ(ReadOnlyText(asked), ""); // the opener asked for it: nothing to explain
}

TEST_F(RecFileOpen, AReaderSeesTheRowsARecordingHasWrittenSoFar) {
    const std::string path = FTmp / "rec.NHD";
    TRecFile rec(path);
    rec.WriteRealData();
    TUnitInfo ui = rec.UnitInfo();
    ui.ChanNum = 2;
    rec.SetUnitInfo(ui);
    rec.SetChanInfo(0, ChanInfo(0, 1000));
    rec.SetChanInfo(1, ChanInfo(0, 1000));
    for (int r = 0; r < 5; ++r) {
        TDataRow row{double(r), double(10 * r)};
        rec.WriteRow(r, row);
    }
    for (int more = 0; more < 2; ++more) {
        TRecFile reader(path, omRead);
        reader.LoadFileInfo(true);
        ASSERT_EQ(reader.RowCount(), rec.RowCount());
        EXPECT_FALSE(RowsCutOff(reader));
        EXPECT_EQ(RecFileDamage(reader), "");
        for (int r = 0; r < reader.RowCount(); ++r)
            EXPECT_EQ(reader.GetCell(r, 1), rec.GetCell(r, 1)) << r;
        TDataRow row{1.0, 2.0};
        rec.WriteRow(rec.RowCount(), row);
    }
}

TEST_F(RecFileOpen, DamagedHeadersAreToldApartFromCutOffRows) {
    struct TCase {
        const char* What;
        TNhdImage Image;
        const char* Damage; // a word of the damage text, or "" for a file that can be shown
        int Rows;
        uint32_t Declared;
        TDateTime End; // in memory, after loading
    };
    TNhdImage endBeforeStart = TwoChannels(3, 3);
    endBeforeStart.U16(36, 2); // interval 2 s
    endBeforeStart.Mark(134, 21, 1, 19, 7, 0, 0);
    TNhdImage noChannels;
    noChannels.Headers(0, 5);
    noChannels.Grow(1200);
    TNhdImage badStart = TwoChannels(3, 3);
    badStart.Mark(128, 21, 13, 40, 8, 0, 0);
    TNhdImage empty;
    empty.Headers(0, 0);
    const TCase cases[] = {
        {"whole", TwoChannels(3, 3), "", 3, 3, At(9, 30, 0)},
        {"cut off", TwoChannels(10, 4), "", 4, 10, At(8, 0, 3)},
        {"nothing but headers", TwoChannels(10, 0), "", 0, 10, At(9, 30, 0)},
        {"end before start", endBeforeStart, "", 3, 3, At(8, 0, 4)},
        {"no channels", noChannels, "no channels", 0, 5, At(9, 30, 0)},
        {"invalid start", badStart, "start time", 3, 3, At(9, 30, 0)},
        {"empty", empty, "", 0, 0, At(9, 30, 0)},
    };
    for (const TCase& c : cases) {
        TRecFile f(Write(c.Image, std::string(c.What) + ".NHD"), omRead);
        f.LoadFileInfo(true);
        const std::string damage = RecFileDamage(f);
        if (*c.Damage == '\0') {
            EXPECT_EQ(damage, "") << c.What;
        } else {
            EXPECT_NE(damage.find(c.Damage), std::string::npos) << c.What << ": " << damage;
            EXPECT_NE(damage.find("%s"), std::string::npos) << "the text names the file";
        }
        EXPECT_EQ(f.RowCount(), c.Rows) << c.What;
        if (f.FileSize() >= uint64_t(cMinRecFileSize)) {
            EXPECT_EQ(f.DeclaredRowCount(), c.Declared) << c.What;
            EXPECT_EQ(RowsCutOff(f), c.Rows < int(c.Declared)) << c.What;
            if (*c.Damage == '\0') {
                EXPECT_EQ(f.GetEndTime(), c.End) << c.What;
            }
        }
        // The file itself is never repaired.
        EXPECT_EQ(TTempFolder::ReadAll(f.FileName()), c.Image.Bytes) << c.What;
    }
}

TEST_F(RecFileOpen, StatisticsOverTheDeclaredRangeOfACutOffFileReachTheEnd) {
    TRecFile f(Write(TwoChannels(5000, 3000)), omRead);
    f.LoadFileInfo(true);
    std::vector<int> positions;
    // The header's own range, as the dialog took it before the end was set to the last row.
    const TStatResult r = CalcStatistics(f, 0, 4999, 1, 0, 0, [&](int aPos) { positions.push_back(aPos); });
    ASSERT_FALSE(positions.empty());
    EXPECT_EQ(positions.back(), 100);
    EXPECT_EQ(r.Nums.size(), 2u);
    // And the range the headers give now is the rows there are.
    EXPECT_EQ(f.TimeToRow(f.GetEndTime()), 2999);
}
