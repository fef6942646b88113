// kro-cli download end to end: the built executable against kro-sim on loopback TCP serving
// generated history files.
#include "SimProcess.h"
#include "cliRunner.h"
#include "uRecFile.h"

#include <gtest/gtest.h>

#include <memory>

namespace fs = std::filesystem;

namespace {

bool Contains(const std::string& aText, const std::string& aPart) {
    return aText.find(aPart) != std::string::npos;
}

class CliDownload : public testing::Test {
protected:
    // Two files of different shape: 100000 rows of 8 channels 1 s apart, and 500 rows of 3
    // channels 2 s apart; the simulator serves them as files 0 and 1 in the order of its --history
    // options.
    void SetUp() override {
        TRecFile a(Source);
        a.NewTestData({.Rows = 100000, .Channels = 8, .Interval = 1, .Version = 1, .Seed = 1, .Start = {}});
        TRecFile b(Second);
        b.NewTestData({.Rows = 500, .Channels = 3, .Interval = 2, .Version = 0, .Seed = 1, .Start = {}});
        FSim =
            std::make_unique<TSimProcess>(std::vector<std::string>{"--history", Source, "--history", Second});
        // A simulator that did not start ends the test here, before any download is tried.
        ASSERT_TRUE(FSim->Started());
    }

    TCliResult Download(std::vector<std::string> aArgs) {
        // Puts the command and the simulator's loopback address in front, so each test gives only
        // the download options.
        aArgs.insert(aArgs.begin(), {"download", "--tcp", "127.0.0.1:" + std::to_string(FSim->Port())});
        return RunCli(FHome.Path(), aArgs);
    }
    std::vector<std::string> Dump(const std::string& aFile, std::vector<std::string> aMore = {}) {
        aMore.insert(aMore.begin(), {"dump", aFile});
        const TCliResult r = RunCli(FHome.Path(), aMore);
        EXPECT_EQ(r.ExitCode, 0) << r.Err;
        return r.OutLines();
    }
    // The time of the file's first row or, with aEnd, of its last row, as text to compare with the
    // listing.
    static std::string TimeText(const std::string& aFile, bool aEnd) {
        TRecFile f(aFile);
        f.LoadFileInfo(false);
        return (aEnd ? f.RowToTime(f.GetRowCount() - 1) : f.GetStartTime()).ToText();
    }

    TTempFolder FHome{"cli-download"};
    const std::string Source = FHome.File("source.NHD");
    const std::string Second = FHome.File("second.NHD");
    const std::string Out = FHome.File("out.NHD");
    std::unique_ptr<TSimProcess> FSim;
};

} // namespace

TEST_F(CliDownload, ListsTheRecordersFiles) {
    const TCliResult text = Download({"--list"});
    ASSERT_EQ(text.ExitCode, 0) << text.Err;
    const std::vector<std::string> lines = text.OutLines();
    // One line per served file: index, first time and last time.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(SplitFields(lines[0]),
              (std::vector<std::string>{"0", TimeText(Source, false), TimeText(Source, true)}));
    EXPECT_EQ(SplitFields(lines[1]),
              (std::vector<std::string>{"1", TimeText(Second, false), TimeText(Second, true)}));

    const TCliResult json = Download({"--list", "--json"});
    ASSERT_EQ(json.ExitCode, 0) << json.Err;
    EXPECT_TRUE(Contains(json.Out, "\"begin\": \"" + TimeText(Second, false) + "\"")) << json.Out;
    EXPECT_TRUE(Contains(json.Out, "\"index\": 1")) << json.Out;
}

TEST_F(CliDownload, AFileAndARangeAreTheSourcesRows) {
    const TCliResult whole = Download({"--file", "0", Out});
    ASSERT_EQ(whole.ExitCode, 0) << whole.Err;
    // download reports its row count and per-file progress on standard error.
    EXPECT_TRUE(Contains(whole.Err, "100000 rows in")) << whole.Err;
    EXPECT_TRUE(Contains(whole.Err, "file 0: ")) << "the percentage";
    EXPECT_EQ(Dump(Out), Dump(Source));

    // Exactly the rows of a range inside the file.
    std::string from, to;
    {
        TRecFile src(Source);
        src.LoadFileInfo(false);
        from = src.RowToTime(4321).ToText();
        to = src.RowToTime(5432).ToText();
    }
    const std::string part = FHome.File("part.NHD");
    const TCliResult range = Download({"--file", "0", "--from", from, "--to", to, part});
    ASSERT_EQ(range.ExitCode, 0) << range.Err;
    // dump's --from and --to take row numbers, here the rows the two times pick: 5432 - 4321 + 1 =
    // 1112 rows.
    std::vector<std::string> want = Dump(Source, {"--from", "4321", "--to", "5432"});
    std::vector<std::string> got = Dump(part);
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
        // The row number starts again at 0 in the downloaded file; time and values are the source's.
        std::vector<std::string> g = SplitFields(got[i]), w = SplitFields(want[i]);
        // Drops the row number, the only cell that differs.
        g.erase(g.begin());
        w.erase(w.begin());
        ASSERT_EQ(g, w) << "row " << i;
    }

    // No overwrite without --force.
    const TCliResult again = Download({"--file", "0", "--from", from, "--to", from, part});
    EXPECT_EQ(again.ExitCode, 1);
    EXPECT_TRUE(Contains(again.Err, "--force")) << again.Err;
    EXPECT_EQ(Dump(part).size(), want.size());
    // With --from and --to at the same time, the forced download holds exactly one row.
    const TCliResult forced = Download({"--file", "0", "--from", from, "--to", from, "--force", part});
    EXPECT_EQ(forced.ExitCode, 0) << forced.Err;
    EXPECT_EQ(Dump(part).size(), 1u);
}

TEST_F(CliDownload, ARefusedRangeFailsWithTheRecordersReason) {
    // File 1 gets a start time it refuses; the recorder's own message must reach standard error.
    const TCliResult r = Download({"--file", "1", "--from", "2001-01-01 00:00:00", Out});
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_TRUE(Contains(r.Err, "history record info: start time out of range!")) << r.Err;
    // Only files 0 and 1 are served.
    const TCliResult none = Download({"--file", "2", Out});
    EXPECT_EQ(none.ExitCode, 1);
    EXPECT_TRUE(Contains(none.Err, "no file 2")) << none.Err;
}

TEST_F(CliDownload, AllFilesGoIntoTheFolderUnderTheirListNames) {
    const std::string dir = FHome.File("all");
    const TCliResult r = Download({"--all", dir});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_EQ(Dump(dir + "/HistData0.NHD"), Dump(Source));
    EXPECT_EQ(Dump(dir + "/HistData1.NHD"), Dump(Second));
    // A second run into the same folder fails, since both files now exist there.
    EXPECT_EQ(Download({"--all", dir}).ExitCode, 1) << "existing files are kept";
}

TEST_F(CliDownload, ARecorderFallingSilentLeavesThePartialFileAndFails) {
    // The list, "HU", "EnqRI", eight channels and "HS" are answered, then three blocks of 1024 bytes.
    TSimProcess silent({"--history", Source, "--silent-after", "15"});
    ASSERT_TRUE(silent.Started());
    const TCliResult r =
        RunCli(FHome.Path(), {"download", "--tcp", "127.0.0.1:" + std::to_string(silent.Port()), "--timeout",
                              "200", "--file", "0", Out});
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_TRUE(Contains(r.Err, "partial")) << r.Err;
    // At 16 bytes per row of the 8-channel file, three blocks of 1024 bytes carry 3 * 1024 / 16 =
    // 192 rows.
    const int rows = 3 * 1024 / 16;
    EXPECT_TRUE(Contains(r.Err, std::to_string(rows) + " rows in")) << r.Err;
    const std::vector<std::string> got = Dump(Out);
    // dump's --to is inclusive, so rows 0 to 191 are the rows the partial file must hold.
    const std::vector<std::string> want = Dump(Source, {"--to", std::to_string(rows - 1)});
    EXPECT_EQ(got, want);
}
