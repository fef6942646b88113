// kro-cli stats, merge and export end to end, on history files the test writes with raw samples of
// its own choosing: the figures stats prints against those worked out here from the same rows, the
// rows and the gap of a merge and the merges that are refused, and exported cells against dump.
#include "DataToolFiles.h"
#include "cliRunner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <regex>

namespace {

// The raw code the expected figures leave out: every row whose code equals it is skipped when the
// test works out min, max, mean and the seconds below and above.
constexpr uint16_t cBreak = 0xFFFF;

// Channel 0 (0 … 100.0 mV) climbs with a break at row 7; channel 1 (-50.0 … 50.0 mV) falls.
uint16_t Code(int aRow, int aChan) {
    // Channel 0 stays below the break code on every other row: row 29 gives 29 * 2111 = 61219, so
    // row 7 is its only break.
    if (aChan == 0)
        return aRow == 7 ? cBreak : static_cast<uint16_t>(aRow * 2111);
    // Channel 1 starts at 65534 on row 0 and falls to 65534 - 29 * 1733 = 15277 on row 29, so it
    // never reaches the break code.
    return static_cast<uint16_t>(65534 - aRow * 1733);
}

// The layout of the files: 30 rows 10 s apart from 2021-03-04 12:00:00.
TTestFileLayout Layout(int aRows = 30, TDateTime aStart = TDateTime::Encode(2021, 3, 4, 12, 0, 0)) {
    // Only Rows and Start are set; Interval and Range keep the layout's own values, which the
    // merge refusals change one at a time to make a second file that does not match.
    TTestFileLayout layout;
    layout.Rows = aRows;
    layout.Start = aStart;
    return layout;
}

// A time on the files' day, so the merge cases can place each file by hour, minute and second.
TDateTime At(int aHour, int aMin, int aSec) {
    return TDateTime::Encode(2021, 3, 4, aHour, aMin, aSec);
}

// Writes a time in the form dump prints in its second column, with zero-padded fields: 12:01:40 on
// the files' day gives "2021-03-04 12:01:40", which the merge test compares cell by cell.
std::string TimeText(TDateTime aTime) {
    const TDateParts p = aTime.Decode();
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", p.Year, p.Month, p.Day, p.Hour,
                  p.Minute, p.Second);
    return text;
}

class CliDataTools : public testing::Test {
protected:
    // Runs kro-cli through RunCli with this fixture's temporary folder, the same folder every test
    // writes its history files into.
    TCliResult Run(const std::vector<std::string>& aArgs) { return RunCli(FHome.Path(), aArgs); }

    // The rows of kro-cli dump of aFile, split at the tabs.
    std::vector<std::vector<std::string>> Dump(const std::string& aFile) {
        // EXPECT rather than ASSERT: gtest's fatal assertions only work in functions returning
        // void. A failed dump gives a short list that the caller's row count check then catches.
        const TCliResult r = Run({"dump", aFile});
        EXPECT_EQ(r.ExitCode, 0) << r.Err;
        std::vector<std::vector<std::string>> rows;
        // One row per output line; its cells are the row number, the time and one value per
        // channel, read by the tests as cells 0, 1 and 2 onward.
        for (const std::string& line : r.OutLines())
            rows.push_back(SplitFields(line));
        return rows;
    }

    TTempFolder FHome{"cli-datatools"};
};

} // namespace

TEST_F(CliDataTools, StatsAreTheFiguresOfTheRowsInTheRange) {
    const std::string file = FHome.File("a.NHD");
    WriteTestFile(file, Layout(), Code);
    // Loaded back so the expected figures convert each code with the file's own channel scaling
    // through RawToEU.
    const auto loaded = LoadTestFile(file, false);
    // Lo, Hi and Step are the rows stats must cover for Args; LoLimit and HiLimit are the values
    // of --lo and --hi, both 0 in a case that gives none.
    struct TCase {
        std::vector<std::string> Args;
        int Lo, Hi, Step;
        double LoLimit, HiLimit;
    };
    // With rows 10 s apart, --from 12:01:00 and --to 12:03:00 are 60 s and 180 s after the first
    // row, so that case covers rows 6 to 18 inclusive.
    const TCase cases[] = {
        {{}, 0, 29, 1, 0, 0},
        {{"--step", "3"}, 0, 29, 3, 0, 0},
        {{"--from", "2021-03-04 12:01:00", "--to", "2021-03-04 12:03:00"}, 6, 18, 1, 0, 0},
        {{"--lo", "20", "--hi", "30.5"}, 0, 29, 1, 20, 30.5},
        {{"--step", "2", "--lo", "-10", "--hi", "0"}, 0, 29, 2, -10, 0},
    };
    for (const TCase& c : cases) {
        std::vector<std::string> args{"stats", file};
        args.insert(args.end(), c.Args.begin(), c.Args.end());
        SCOPED_TRACE(testing::PrintToString(args));
        const TCliResult r = Run(args);
        ASSERT_EQ(r.ExitCode, 0) << r.Err;
        const std::vector<std::string> lines = r.OutLines();
        // A heading line, then one line for each of the two channels.
        ASSERT_EQ(lines.size(), 3u) << r.Out;
        // Either limit non-zero makes a case with limits; stats then prints two more columns, the
        // seconds below and above, after the five of a plain run.
        const bool limits = c.LoLimit != 0 || c.HiLimit != 0;
        EXPECT_EQ(SplitFields(lines[0]).size(), limits ? 7u : 5u) << lines[0];
        for (int ch = 0; ch < 2; ++ch) {
            // The start values lie beyond any channel value, so the first row kept replaces both
            // min and max.
            double min = 1e300, max = -1e300, sum = 0;
            int count = 0, below = 0, above = 0;
            // With --step 3 the rows are 0, 3, … 27 and with --step 2 they are 0, 2, … 28; neither
            // visits row 7, so channel 0 has a break only in the other three cases.
            for (int row = c.Lo; row <= c.Hi; row += c.Step) {
                // A break row counts in neither the figures nor the seconds below or above.
                if (Code(row, ch) == cBreak)
                    continue;
                const double v = loaded->RawToEU(ch, Code(row, ch));
                min = std::min(min, v);
                max = std::max(max, v);
                sum += v;
                ++count;
                below += v < c.LoLimit ? 1 : 0;
                above += v > c.HiLimit ? 1 : 0;
            }
            const std::vector<std::string> cells = SplitFields(lines[size_t(ch) + 1]);
            ASSERT_EQ(cells.size(), limits ? 7u : 5u) << lines[size_t(ch) + 1];
            // Channels are numbered from 1 in the first cell; cell 1 is not checked.
            EXPECT_EQ(cells[0], std::to_string(ch + 1));
            // One decimal, as the channel shows its values.
            EXPECT_NEAR(std::stod(cells[2]), min, 0.05 + 1e-9) << "min of channel " << ch;
            EXPECT_NEAR(std::stod(cells[3]), max, 0.05 + 1e-9) << "max of channel " << ch;
            // count is never 0: every case covers at least ten rows and only row 7 of channel 0 is
            // a break.
            EXPECT_NEAR(std::stod(cells[4]), sum / count, 0.05 + 1e-9) << "mean of channel " << ch;
            if (limits) {
                // Each counted row stands for Step rows of 10 s: four rows below with --step 2
                // must read 4 * 2 * 10 = 80 seconds.
                EXPECT_EQ(std::stoi(cells[5]), below * c.Step * 10) << "seconds below, channel " << ch;
                EXPECT_EQ(std::stoi(cells[6]), above * c.Step * 10) << "seconds above, channel " << ch;
            }
        }
    }
}

TEST_F(CliDataTools, MergeFillsTheGapWithBreakRows) {
    const std::string dir = FHome.File("src");
    std::filesystem::create_directories(dir);
    // a: 12:00:00 … 12:01:30; b: 12:03:00 … 12:03:50; between them 8 rows of 10 s.
    WriteTestFile(dir + "/a.NHD", Layout(10, At(12, 0, 0)), Code);
    WriteTestFile(dir + "/b.NHD", Layout(6, At(12, 3, 0)),
                  [](int aRow, int aChan) { return Code(aRow + 20, aChan); });
    const std::string dest = FHome.File("all.NHD");
    // merge takes the folder of source files and writes them into one destination file.
    const TCliResult r = Run({"merge", dir, dest});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    // Only substrings are looked for: 8 rows in the gap and 10 + 8 + 6 = 24 rows written.
    EXPECT_NE(r.Out.find("8"), std::string::npos) << "the gap's rows are named: " << r.Out;
    EXPECT_NE(r.Out.find("24"), std::string::npos) << "the rows written are named: " << r.Out;

    const auto a = Dump(dir + "/a.NHD"), b = Dump(dir + "/b.NHD"), all = Dump(dest);
    ASSERT_EQ(all.size(), 24u);
    for (size_t row = 0; row < all.size(); ++row) {
        SCOPED_TRACE("row " + std::to_string(row));
        ASSERT_EQ(all[row].size(), 4u);
        // The merged file numbers rows from 0 and keeps one 10 s step from a's start through the
        // gap: row 10 is 12:01:40 and row 18 is 12:03:00, b's first row.
        EXPECT_EQ(all[row][0], std::to_string(row));
        EXPECT_EQ(all[row][1], TimeText(At(12, 0, 0).AddSeconds(10 * int64_t(row))));
        const std::vector<std::string> values(all[row].begin() + 2, all[row].end());
        // Rows 0 to 9 are a's, 10 to 17 the gap with "-.--" in both channels, 18 to 23 are b's
        // rows 0 to 5.
        if (row < 10)
            EXPECT_EQ(values, std::vector<std::string>(a[row].begin() + 2, a[row].end()));
        else if (row < 18)
            EXPECT_EQ(values, std::vector<std::string>(2, "-.--"));
        else
            EXPECT_EQ(values, std::vector<std::string>(b[row - 18].begin() + 2, b[row - 18].end()));
    }
}

TEST_F(CliDataTools, MergeRefusalsLeaveTheDestinationUnwritten) {
    // Make writes the case's files into the source folder and, for one case, the destination; Exit
    // is the exit code expected, 2 for the contradictory options and 1 for every other refusal.
    struct TCase {
        const char* What;
        std::function<void(const std::string& aDir, const std::string& aDest)> Make;
        std::vector<std::string> Extra;
        int Exit;
        const char* Message; // a part of standard error
    };
    // a: ten rows from 12:00:00, so its last row is at 12:01:30.
    const auto first = [](const std::string& aDir) { WriteTestFile(aDir + "/a.NHD", Layout(10), Code); };
    const auto second = [](const std::string& aDir, TTestFileLayout aLayout) {
        WriteTestFile(aDir + "/b.NHD", aLayout, Code);
    };
    const TCase cases[] = {
        {"one file",
         [&](const std::string& aDir, const std::string&) { first(aDir); },
         {},
         1,
         "No more than one"},
        {"the destination exists",
         [&](const std::string& aDir, const std::string& aDest) {
             first(aDir);
             second(aDir, Layout(6, At(12, 3, 0)));
             // A destination that already exists; the check after the run requires it to still
             // hold "keep".
             TTempFolder::WriteAll(aDest, "keep");
         },
         {},
         1,
         "Destation file is found"},
        {"another interval",
         [&](const std::string& aDir, const std::string&) {
             first(aDir);
             // b starts at 12:03:00, after a's end, so the changed interval is the only thing that
             // differs.
             TTestFileLayout l = Layout(6, At(12, 3, 0));
             l.Interval = 5;
             second(aDir, l);
         },
         {},
         1,
         "Record Interval is different"},
        {"another channel",
         [&](const std::string& aDir, const std::string&) {
             first(aDir);
             TTestFileLayout l = Layout(6, At(12, 3, 0));
             // Same start after a's end as above; only the channel range differs.
             l.Range = {2000, 500};
             second(aDir, l);
         },
         {},
         1,
         "Channel["},
        {"overlapping files",
         [&](const std::string& aDir, const std::string&) {
             first(aDir);
             // b starts at 12:01:00, inside a's 12:00:00 … 12:01:30.
             second(aDir, Layout(6, At(12, 1, 0)));
         },
         {},
         1,
         "overlapped"},
        {"--before and --after",
         [&](const std::string& aDir, const std::string&) {
             first(aDir);
             second(aDir, Layout(6, At(12, 3, 0)));
         },
         {"--before", "2021-03-04 12:02:00", "--after", "2021-03-04 12:01:00"},
         2,
         "--before and --after"},
    };
    // Each case gets its own source folder and destination (src0 and dest0.NHD, src1 and dest1.NHD
    // …), so one case's files never reach another's merge.
    int n = 0;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        const std::string dir = FHome.File("src" + std::to_string(n));
        const std::string dest = FHome.File("dest" + std::to_string(n++) + ".NHD");
        std::filesystem::create_directories(dir);
        c.Make(dir, dest);
        // Taken before the run: where a destination existed it must keep its content, and
        // elsewhere the refused merge must leave no file at all.
        const bool existed = std::filesystem::exists(dest);
        std::vector<std::string> args{"merge", dir, dest};
        args.insert(args.end(), c.Extra.begin(), c.Extra.end());
        const TCliResult r = Run(args);
        EXPECT_EQ(r.ExitCode, c.Exit) << r.Err;
        EXPECT_NE(r.Err.find(c.Message), std::string::npos) << r.Err;
        if (existed)
            EXPECT_EQ(TTempFolder::ReadAll(dest), "keep");
        else
            EXPECT_FALSE(std::filesystem::exists(dest));
    }
}

namespace {

// The cells of every row of an XML Spreadsheet 2003 workbook, in order.
std::vector<std::vector<std::string>> XmlRows(const std::string& aXml) {
    // The lazy [\s\S]*? stops each row match at the first </Row> instead of the last one; a Data
    // cell's text is taken up to the next '<'.
    static const std::regex cRow("<Row[^>]*>([\\s\\S]*?)</Row>"), cData("<Data[^>]*>([^<]*)</Data>");
    std::vector<std::vector<std::string>> rows;
    for (std::sregex_iterator r(aXml.begin(), aXml.end(), cRow), end; r != end; ++r) {
        // The row's inner text as its own string, which the cell iterator then walks.
        const std::string row = (*r)[1];
        std::vector<std::string> cells;
        for (std::sregex_iterator d(row.begin(), row.end(), cData); d != end; ++d)
            cells.push_back((*d)[1]);
        rows.push_back(cells);
    }
    return rows;
}

// The cells of every line of an exported CSV (byte-order mark, CR LF line ends).
std::vector<std::vector<std::string>> CsvRows(std::string aCsv) {
    // rfind from position 0 can only match at the start, so this tests for a leading three-byte
    // UTF-8 byte-order mark.
    if (aCsv.rfind("\xEF\xBB\xBF", 0) == 0)
        aCsv.erase(0, 3);
    std::vector<std::vector<std::string>> rows;
    for (std::string line : SplitLines(aCsv)) {
        // CR LF line ends leave a '\r' on each line after splitting; it is dropped before the
        // cells are split at commas.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        rows.push_back(SplitFields(line, ','));
    }
    return rows;
}

} // namespace

TEST_F(CliDataTools, ExportedCellsAreTheDumpsRows) {
    const std::string file = FHome.File("a.NHD");
    WriteTestFile(file, Layout(), Code);
    const auto dump = Dump(file);
    // Thirty rows, as Layout's default gives.
    ASSERT_EQ(dump.size(), 30u);
    // The same checks for both text formats; the xlsx output is a zip archive and is checked on
    // its own below.
    for (const char* format : {"xls", "csv"}) {
        SCOPED_TRACE(format);
        const std::string out = FHome.File(std::string("a.") + format);
        const TCliResult r = Run({"export", file, out});
        ASSERT_EQ(r.ExitCode, 0) << r.Err;
        const std::string bytes = TTempFolder::ReadAll(out);
        const auto rows = std::string(format) == "xls" ? XmlRows(bytes) : CsvRows(bytes);
        // One heading row plus one row for each row of dump.
        ASSERT_EQ(rows.size(), 1 + dump.size());
        // Index, time and the two channels.
        EXPECT_EQ(rows[0].size(), 4u);
        EXPECT_EQ(rows[0][0], "Index");
        for (size_t i = 0; i < dump.size(); ++i) {
            SCOPED_TRACE("row " + std::to_string(i));
            std::vector<std::string> cells = rows[i + 1];
            ASSERT_EQ(cells.size(), dump[i].size());
            // The sheet counts rows from 1 and writes ISO times.
            EXPECT_EQ(cells[0], std::to_string(i + 1));
            // ISO times put a 'T' between date and time; with a space instead they must equal
            // dump's time text.
            std::replace(cells[1].begin(), cells[1].end(), 'T', ' ');
            EXPECT_EQ(cells[1], dump[i][1]);
            EXPECT_EQ(std::vector<std::string>(cells.begin() + 2, cells.end()),
                      std::vector<std::string>(dump[i].begin() + 2, dump[i].end()));
        }
    }
    // The xlsx writer's workbook is a zip archive that opens with its worksheet.
    const std::string xlsx = FHome.File("a.xlsx");
    const TCliResult r = Run({"export", file, xlsx});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    // Every zip archive begins with the bytes "PK".
    EXPECT_EQ(TTempFolder::ReadAll(xlsx).substr(0, 2), "PK");
    // The listing is checked only where an unzip command exists; command -v exits with 0 when it
    // finds one.
    if (std::system("command -v unzip >/dev/null 2>&1") == 0) {
        // unzip -l given a member name exits with 0 only when the archive holds that member.
        EXPECT_EQ(std::system(("unzip -l '" + xlsx + "' xl/worksheets/sheet1.xml >/dev/null").c_str()), 0);
    }
}
