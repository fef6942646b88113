/*
 * Checks TRecFileMerge, which joins the record files of one folder into a single destination in
 * time order and fills gaps with break rows. The Merge fixture writes sources into a src
 * subfolder. Run sets range, reference time and open-file callback, then calls MergeSrcFiles with
 * the active document, the folder and the destination. Results are checked through row counts,
 * times, raw row bytes and the TMergeResult report. An existing destination stops a merge, so
 * tests with several cases remove it before each run.
 */
#include "DataToolFiles.h"
#include "uAppUtils.h"
#include "uRecFileMerge.h"

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>

namespace {

// All times share one day, so cases vary only the clock time.
TDateTime At(int aHour, int aMin, int aSec) {
    return TDateTime::Encode(2021, 3, 4, aHour, aMin, aSec);
}

// Distinct samples per file, row and channel, so every copied row can be traced to its source.
TRawCodes CodesOf(int aFile) {
    // Example: file 2, row 3, channel 1 gives 20013. With fewer than 4 channels no two rows
    // collide, and for the file numbers used every code stays far below the break code 0xFFFF.
    return [aFile](int aRow, int aChan) { return static_cast<uint16_t>(aFile * 10000 + aRow * 4 + aChan); };
}

// Break rows are all 0xFF bytes, two per channel per row; 2 channels and 2 rows give 8 bytes.
std::string BreakRows(int aChans, int aCount) {
    return std::string(2 * size_t(aChans) * size_t(aCount), '\xFF');
}

class Merge : public ::testing::Test {
protected:
    // Declared first because FSrc and FDest are built from it.
    TTempFolder FTmp;
    std::string FSrc = FTmp / "src";
    std::string FDest = FTmp / "merged.NHD";

    // Sources live in their own subfolder while the destination sits in its parent.
    Merge() { std::filesystem::create_directory(FSrc); }

    std::string Src(const std::string& aName) const { return FSrc + "/" + aName; }

    // A source of aRows rows from aStart, with the samples of file number aFile.
    std::string Source(const std::string& aName, TDateTime aStart, int aRows, int aFile,
                       TTestFileLayout aLayout = {}) const {
        // Start and row count override the passed layout; its other fields let a caller change
        // interval, unit name and the like.
        aLayout.Start = aStart;
        aLayout.Rows = aRows;
        WriteTestFile(Src(aName), aLayout, CodesOf(aFile));
        return Src(aName);
    }

    TMergeResult Run(TMergeRange aRange = mrAll, TDateTime aRefer = {}, TRecFile* aData = nullptr,
                     TGetOpenedRecFile aOpened = {}) {
        TRecFileMerge merge;
        merge.SetRange(aRange);
        merge.SetReferTime(aRefer);
        merge.SetOnGetOpened(std::move(aOpened));
        return merge.MergeSrcFiles(aData, FSrc, FDest);
    }
};

} // namespace

TEST_F(Merge, FillsTheGapWithBreakRowsAndCopiesTheRawSamples) {
    // Interval 10 s: A 12:00:00 … 12:04:50 (30 rows), B from 12:05:20. Named so that the folder
    // lists B first: the result is in time order all the same.
    const std::string a = Source("2-A.NHD", At(12, 0, 0), 30, 1);
    // A's next row would fall at 12:05:00. B begins two intervals later, so 12:05:00 and 12:05:10
    // become break rows and the total is 30 + 2 + 20 = 52.
    const std::string b = Source("1-B.NHD", At(12, 5, 20), 20, 2);
    std::vector<int> progress;
    TRecFileMerge merge;
    merge.SetOnProgress([&](int aPos) { progress.push_back(aPos); });
    const TMergeResult r = merge.MergeSrcFiles(nullptr, FSrc, FDest);
    ASSERT_TRUE(r.Done()) << r.Text();

    const auto dest = LoadTestFile(FDest);
    EXPECT_EQ(dest->RowCount(), 30 + 2 + 20);
    EXPECT_EQ(dest->GetStartTime(), At(12, 0, 0));
    EXPECT_EQ(dest->GetEndTime(), At(12, 0, 0).AddSeconds(10 * 51));
    EXPECT_EQ(dest->RowToTime(30), At(12, 5, 0)) << "the first break row";
    EXPECT_EQ(dest->RowToTime(32), At(12, 5, 20)) << "B's first row keeps its time";
    EXPECT_EQ(RawRows(FDest, 2, 0, 30), RawRows(a, 2, 0, 30));
    EXPECT_EQ(RawRows(FDest, 2, 30, 2), BreakRows(2, 2));
    EXPECT_EQ(RawRows(FDest, 2, 32, 20), RawRows(b, 2, 0, 20));
    // Each row of two channels takes 4 bytes after a header of DataOffset(2) bytes.
    EXPECT_EQ(TTempFolder::ReadAll(FDest).size(), size_t(DataOffset(2) + 4 * 52))
        << "nothing after the last row";
    EXPECT_EQ(dest->GetCellz(30, 0), cBreakText);

    // Headers of the reference (B, listed first), the accumulation record of the last source (B).
    const std::string bytes = TTempFolder::ReadAll(FDest);
    const std::string bBytes = TTempFolder::ReadAll(b);
    // B is the reference because it is listed first, so the merged header bytes equal B's.
    EXPECT_EQ(bytes.substr(0, 128), bBytes.substr(0, 128));
    EXPECT_EQ(bytes.substr(256, 320), bBytes.substr(256, 320)) << "channel records";
    EXPECT_EQ(dest->SumData().Accums[0].Flow, 20.0f);

    // The report: the rows written and the gap filled.
    EXPECT_EQ(r.Rows, 52);
    EXPECT_EQ(r.Size, uint64_t(DataOffset(2) + 4 * 52));
    ASSERT_EQ(r.Gaps.size(), 1u);
    EXPECT_EQ(r.Gaps[0].Start, At(12, 5, 0));
    // The gap's end is the time of its last break row, not B's start.
    EXPECT_EQ(r.Gaps[0].End, At(12, 5, 10));
    EXPECT_EQ(r.Gaps[0].Rows, 2);
    EXPECT_EQ(r.Text(),
              "52 rows written into " + FDest +
                  ".\r\nGap filled with break rows: 2021-03-04 12:05:00 -- 2021-03-04 12:05:10, 2 rows");

    // Progress reports run from 0 to 100 and never go back.
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.front(), 0);
    EXPECT_EQ(progress.back(), 100);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
}

TEST_F(Merge, AlignsStartTimesToTheReferenceGrid) {
    struct TCase {
        TDateTime BStart;
        TDateTime Aligned; // where B's first row lands
        int Breaks;
    };
    // Rows are placed on the 10 s grid of A's start by rounding. B at 12:05:07 lies 30.7 intervals
    // after it, lands on row 31 (12:05:10) and leaves row 30 as one break. B at 12:05:05 lies 30.5
    // intervals after it and goes to row 30, directly after A's last row 29.
    const TCase cases[] = {
        {At(12, 5, 7), At(12, 5, 10), 1},  // 7 s past the grid: the next grid point
        {At(12, 5, 5), At(12, 5, 0), 0},   // half way: towards A's start
        {At(12, 5, 3), At(12, 5, 0), 0},   // the nearer grid point
        {At(12, 5, 50), At(12, 5, 50), 5}, // on the grid already
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.BStart.ToText());
        // An existing destination stops the merge, so each case removes the previous result.
        std::filesystem::remove(FDest);
        const std::string a = Source("A.NHD", At(12, 0, 0), 30, 1);
        const std::string b = Source("B.NHD", c.BStart, 6, 2);
        // Passing the loaded A as active document makes it the reference; the callback hands the
        // merge the already opened B instead of a fresh file.
        const auto data = LoadTestFile(a); // the active document: the reference
        const auto opened = LoadTestFile(b);
        const TRecInfo before = opened->RecInfo();
        const TMergeResult r = Run(mrAll, {}, data.get(), [&](const std::string& aName) {
            return aName == b ? opened.get() : nullptr;
        });
        ASSERT_TRUE(r.Done()) << r.Text();
        const TRecInfo after = opened->RecInfo();
        // Compares the header bytes, so merging must leave the open B's header as it was even when
        // its start is moved onto the grid.
        EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0)
            << "the open source's record header is untouched";

        const auto dest = LoadTestFile(FDest);
        ASSERT_EQ(dest->RowCount(), 30 + c.Breaks + 6);
        EXPECT_EQ(dest->RowToTime(30 + c.Breaks), c.Aligned);
        EXPECT_EQ(RawRows(FDest, 2, 30, c.Breaks), BreakRows(2, c.Breaks));
        EXPECT_EQ(RawRows(FDest, 2, 30 + c.Breaks, 6), RawRows(b, 2, 0, 6));
    }
}

TEST_F(Merge, BeforeAndAfterTheReferenceTimeKeepTheNearestRow) {
    const std::string a = Source("A.NHD", At(12, 0, 0), 30, 1);  // 12:00:00 … 12:04:50
    const std::string b = Source("B.NHD", At(12, 5, 20), 20, 2); // 12:05:20 … 12:08:30
    const std::string c = Source("C.NHD", At(12, 10, 0), 10, 3); // 12:10:00 … 12:11:30
    struct TCase {
        TMergeRange Range;
        TDateTime Refer;
        TDateTime Start;
        std::vector<std::pair<std::string, std::pair<int, int>>> Parts; // file (or "" for breaks), rows
    };
    // Rows at the reference time are found by rounding to the nearest row. 12:02:04 is 12.4
    // intervals into A, so A starts at row 12 and keeps 18 rows. 12:06:04 is 4.4 intervals into B,
    // so rows 0 to 4 stay, while 12:06:05 at 4.5 keeps row 5 as well.
    const TCase cases[] = {
        // After 12:02:04: A from its row 12 (12:02:00), breaks, B, breaks 12:08:40 … 12:09:50, C.
        {mrAfter,
         At(12, 2, 4),
         At(12, 2, 0),
         {{a, {12, 18}}, {"", {0, 2}}, {b, {0, 20}}, {"", {0, 8}}, {c, {0, 10}}}},
        // After 12:08:55: B ends before it and is left out; C whole.
        {mrAfter, At(12, 8, 55), At(12, 10, 0), {{c, {0, 10}}}},
        // Before 12:06:04: A, breaks, B up to its row 4 (12:06:00); C starts later and is left out.
        {mrBefore, At(12, 6, 4), At(12, 0, 0), {{a, {0, 30}}, {"", {0, 2}}, {b, {0, 5}}}},
        // Before 12:06:05: half way between rows 4 and 5 of B takes row 5.
        {mrBefore, At(12, 6, 5), At(12, 0, 0), {{a, {0, 30}}, {"", {0, 2}}, {b, {0, 6}}}},
    };
    for (const TCase& tc : cases) {
        SCOPED_TRACE(std::to_string(tc.Range) + " " + tc.Refer.ToText());
        std::filesystem::remove(FDest);
        const TMergeResult r = Run(tc.Range, tc.Refer);
        ASSERT_TRUE(r.Done()) << r.Text();
        const auto dest = LoadTestFile(FDest);
        EXPECT_EQ(dest->GetStartTime(), tc.Start);
        int row = 0;
        // Walks the expected parts with a running destination row; a part with an empty file name
        // stands for break rows.
        for (const auto& [file, rows] : tc.Parts) {
            const std::string expected =
                file.empty() ? BreakRows(2, rows.second) : RawRows(file, 2, rows.first, rows.second);
            EXPECT_EQ(RawRows(FDest, 2, row, rows.second), expected) << "destination row " << row;
            row += rows.second;
        }
        EXPECT_EQ(dest->RowCount(), row);
        // The end time follows from the start and the row count at 10 s per row.
        EXPECT_EQ(dest->GetEndTime(), tc.Start.AddSeconds(10 * (row - 1)));
    }
}

TEST_F(Merge, ChecksStopWithTheirMessageInOrderAndWriteNothing) {
    const auto withChan = [](const std::string& aFile, int aChan,
                             const std::function<void(TChanInfo&)>& aEdit) {
        // Opens the file and rewrites channel aChan with the edited copy of its record; f is
        // destroyed at the end of the lambda, before the merge runs.
        TRecFile f(aFile);
        f.LoadFileInfo(false);
        TChanInfo info = f.GetRecChan(aChan)->Info();
        aEdit(info);
        f.SetChanInfo(aChan, info);
    };
    struct TCase {
        const char* Name;
        std::function<void(const std::string& aB)> Setup; // after A (12:00:00) and B (12:10:00)
        TMergeCheck Check;
        std::string Text; // with A and B standing for their file names
    };
    // The interval case also changes the unit name yet expects mcInterval, so the interval is
    // compared before the unit info. The overlap case moves B to 12:04:40, before A's last row at
    // 12:04:50.
    const TCase cases[] = {
        {"interval first of all",
         [&](const std::string&) {
             TTestFileLayout s;
             s.Interval = 5;
             s.UnitName = "Other";
             Source("B.NHD", At(12, 10, 0), 10, 2, s);
         },
         mcInterval, "The Record Interval is different, action is stopped!\r\nA\r\nB"},
        {"unit name",
         [&](const std::string&) {
             TTestFileLayout s;
             s.UnitName = "Other";
             Source("B.NHD", At(12, 10, 0), 10, 2, s);
         },
         mcUnitInfo, "The UnitInfo is different, action is stopped!\r\nA\r\nB"},
        {"channel name",
         [&](const std::string& aB) { withChan(aB, 1, [](TChanInfo& c) { c.ChanName[0] = 'X'; }); },
         mcChannel, "The Channel[1] is different, action is stopped!\r\nA\r\nB"},
        {"channel display",
         [&](const std::string& aB) { withChan(aB, 0, [](TChanInfo& c) { c.Display = 0; }); }, mcChannel,
         "The Channel[0] is different, action is stopped!\r\nA\r\nB"},
        {"overlap",
         [&](const std::string&) { Source("B.NHD", At(12, 4, 40), 10, 2); }, // starts before A's end
         mcOverlap, ""},
        {"one history file only", [&](const std::string& aB) { std::filesystem::remove(aB); }, mcTooFewFiles,
         "No more than one history files is found!"},
        {"destination exists", [&](const std::string&) { TTempFolder::WriteAll(FDest, "keep"); },
         mcDestExists, "Destation file is found, please rename it again!"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::filesystem::remove(FDest);
        const std::string a = Source("A.NHD", At(12, 0, 0), 30, 1);
        const std::string b = Source("B.NHD", At(12, 10, 0), 10, 2);
        c.Setup(b);
        // Notes whether the setup made the destination itself, which must then survive with its
        // content.
        const bool destBefore = std::filesystem::exists(FDest);
        const TMergeResult r = Run();
        EXPECT_EQ(r.Check, c.Check);
        std::string text = c.Text;
        if (c.Check == mcOverlap)
            text = "The time range is overlapped, action is stopped!\r\nA\r\nB"; // the earlier, the later
        // Replaces the first "\nA" and "\nB", two characters each, by a line break and the full
        // path; texts without placeholders stay as they are.
        for (const auto& [from, to] : {std::pair{"\nA", "\n" + a}, std::pair{"\nB", "\n" + b}})
            if (const size_t p = text.find(from); p != std::string::npos)
                text.replace(p, 2, to);
        EXPECT_EQ(r.Text(), text);
        if (destBefore)
            EXPECT_EQ(TTempFolder::ReadAll(FDest), "keep");
        else
            EXPECT_FALSE(std::filesystem::exists(FDest));
    }
}

TEST_F(Merge, IgnoresTheAxisAndReservedAreas) {
    const std::string a = Source("A.NHD", At(12, 0, 0), 30, 1);
    const std::string b = Source("B.NHD", At(12, 10, 0), 10, 2);
    {
        TRecFile f(b);
        f.LoadFileInfo(false);
        TUnitInfo ui = f.UnitInfo();
        // Differences only in Reserved and Axis must not count as a unit or channel mismatch.
        ui.Reserved[5] = 9;
        f.SetUnitInfo(ui);
        for (int i = 0; i < 2; ++i) {
            TChanInfo info = f.GetRecChan(i)->Info();
            info.Axis = 3;
            info.Reserved[0] = 1;
            info.Reserved[33] = 2;
            f.SetChanInfo(i, info);
        }
    }
    const TMergeResult r = Run();
    EXPECT_TRUE(r.Done()) << r.Text();
    EXPECT_EQ(LoadTestFile(FDest)->RowCount(), 30 + 30 + 10); // breaks 12:05:00 … 12:09:50
}

TEST_F(Merge, LeavesOutEmptyHistoryFilesWithALogLine) {
    Source("A.NHD", At(12, 0, 0), 30, 1);
    Source("B.NHD", At(12, 10, 0), 10, 2);
    TTempFolder::WriteAll(Src("empty.NHD"), std::string(256, '\0')); // a download that never began
    std::mutex lock;
    std::vector<std::string> logged;
    SetLogReceiver([&](int, const std::string& aIdent, TLogKind aKind, const std::string& aMsg) {
        std::lock_guard guard(lock);
        if (aIdent == "TRecFileMerge" && aKind == lkWarn)
            logged.push_back(aMsg);
    });
    // The reference times lie before (11:00) or after (13:00) every recording, so each range keeps
    // all 70 rows: A, 30 break rows and B.
    for (TMergeRange range : {mrAll, mrBefore, mrAfter}) {
        SCOPED_TRACE(range);
        std::filesystem::remove(FDest);
        const TMergeResult r = Run(range, range == mrBefore ? At(13, 0, 0) : At(11, 0, 0));
        EXPECT_TRUE(r.Done()) << r.Text();
        EXPECT_EQ(LoadTestFile(FDest)->RowCount(), 30 + 30 + 10); // breaks 12:05:00 … 12:09:50
    }
    // Detaches the receiver before lock and logged go out of scope; one warning per run gives
    // three lines.
    SetLogReceiver({});
    ASSERT_EQ(logged.size(), 3u);
    EXPECT_NE(logged[0].find("empty.NHD"), std::string::npos) << logged[0];
    EXPECT_EQ(TTempFolder::ReadAll(Src("empty.NHD")).size(), 256u) << "the empty file is left alone";
}

TEST_F(Merge, TheReferenceDocumentOutsideTheRangeAddsNothing) {
    const std::string a = Source("A.NHD", At(12, 0, 0), 30, 1);
    const std::string b = Source("B.NHD", At(12, 10, 0), 10, 2);
    const auto data = LoadTestFile(b); // the active document starts after the reference time
    // 12:03:00 is row 18 of A, 180 s after its start, so 19 rows stay. B, the active document,
    // starts later and is left out without break rows towards it.
    const TMergeResult r = Run(mrBefore, At(12, 3, 0), data.get(),
                               [&](const std::string& aName) { return aName == b ? data.get() : nullptr; });
    ASSERT_TRUE(r.Done()) << r.Text();
    const auto dest = LoadTestFile(FDest);
    EXPECT_EQ(dest->RowCount(), 19) << "A up to 12:03:00, no break rows towards B";
    EXPECT_EQ(RawRows(FDest, 2, 0, 19), RawRows(a, 2, 0, 19));
}

TEST_F(Merge, ASourceThatCannotBeOpenedRaisesAndLeavesNoDestination) {
    Source("A.NHD", At(12, 0, 0), 30, 1);
    const std::string b = Source("B.NHD", At(12, 10, 0), 10, 2);
    // Keeping B open for writing here makes opening it in the merge fail.
    TRecFile holder(b); // another record file holds B for writing
    EXPECT_THROW(Run(), ERecFileError);
    EXPECT_FALSE(std::filesystem::exists(FDest));
}

TEST_F(Merge, RefusesADestinationTheDiskCannotHoldAndNamesItsSize) {
    // Ten years between two recordings at one row per second: some 315 million break rows, 1.26 GB,
    // against a disk with one GB free.
    TTestFileLayout layout;
    layout.Interval = 1;
    Source("A.NHD", At(12, 0, 0), 30, 1, layout);
    layout.Start = TDateTime::Encode(2031, 3, 4, 12, 0, 0);
    Source("B.NHD", layout.Start, 20, 2, layout);
    // One row per second from A's start to B's start, plus B's 20 rows; A's 30 rows fall inside
    // that span.
    const int64_t rows = layout.Start.MSecsSince(At(12, 0, 0)) / 1000 + 20;
    const uint64_t size = uint64_t(DataOffset(2) + 4 * rows);

    std::string asked;
    TRecFileMerge merge;
    merge.SetOnFreeSpace([&](const std::string& aFolder) {
        asked = aFolder;
        // Reports 1 GiB free, less than the roughly 1.26 GB needed.
        return uint64_t(1) << 30;
    });
    const TMergeResult r = merge.MergeSrcFiles(nullptr, FSrc, FDest);
    EXPECT_EQ(r.Check, mcNoSpace);
    EXPECT_EQ(r.Rows, rows);
    EXPECT_EQ(r.Size, size);
    // The callback gets the destination's folder without the trailing slash that Dir ends with.
    EXPECT_EQ(asked + "/", FTmp.Dir()) << "the destination's folder is asked";
    EXPECT_EQ(r.Text(), "The merged file needs " + std::to_string(size) + " bytes, but its disk has only " +
                            std::to_string(uint64_t(1) << 30) + " bytes free, action is stopped!");
    EXPECT_FALSE(std::filesystem::exists(FDest)) << "nothing is written";
}

TEST_F(Merge, AFileThatJustFitsTheDiskIsWritten) {
    Source("A.NHD", At(12, 0, 0), 30, 1);
    Source("B.NHD", At(12, 5, 20), 20, 2);
    const uint64_t size = uint64_t(DataOffset(2) + 4 * 52); // A, two break rows, B
    // Runs with one byte too little first, so no destination exists when the exact size is tried;
    // free space equal to the size is enough.
    for (const uint64_t free : {size - 1, size}) {
        SCOPED_TRACE(free);
        TRecFileMerge merge;
        merge.SetOnFreeSpace([&](const std::string&) { return free; });
        const TMergeResult r = merge.MergeSrcFiles(nullptr, FSrc, FDest);
        EXPECT_EQ(r.Check, free < size ? mcNoSpace : mcDone) << r.Text();
        EXPECT_EQ(std::filesystem::exists(FDest), free >= size);
    }
    EXPECT_EQ(TTempFolder::ReadAll(FDest).size(), size);
}

TEST_F(Merge, TheActiveDocumentIsTheReferenceOnlyInTheChosenFolder) {
    // B is the folder's first file by name; the document A2 lies elsewhere.
    const std::string a = Source("2-A.NHD", At(12, 0, 0), 30, 1);
    const std::string b = Source("1-B.NHD", At(12, 5, 20), 20, 2);
    TTestFileLayout other;
    other.UnitName = "Elsewhere";
    std::filesystem::create_directory(FTmp / "other");
    WriteTestFile(FTmp / "other/A2.NHD", other, CodesOf(3));
    const auto outside = LoadTestFile(FTmp / "other/A2.NHD");

    // An active document outside the folder is passed over for the folder's first file by name.
    // One inside the folder is used itself. With no document the first file is taken, and a folder
    // without record files gives an empty name.
    EXPECT_EQ(TRecFileMerge::ReferFileName(outside->FileName(), FSrc), b);
    EXPECT_EQ(TRecFileMerge::ReferFileName(a, FSrc), a);
    EXPECT_EQ(TRecFileMerge::ReferFileName("", FSrc), b);
    EXPECT_EQ(TRecFileMerge::ReferFileName("", FTmp / "nothing"), "");

    // With the outside document the folder merges by itself, under B's headers.
    const TMergeResult r = Run(mrAll, {}, outside.get());
    // A2's different unit name stops nothing, because A2 takes no part in the merge.
    ASSERT_TRUE(r.Done()) << r.Text();
    EXPECT_EQ(TTempFolder::ReadAll(FDest).substr(0, 128), TTempFolder::ReadAll(b).substr(0, 128));
    EXPECT_EQ(r.Rows, 52) << "the outside document adds no rows";
}
