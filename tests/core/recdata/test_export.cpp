/*
 * Exercises ExportExcel2, which writes the rows Lo…Hi of a history file, taking every Step-th row,
 * as an XML spreadsheet workbook, and reports a status, a message id and a row count. Each test
 * writes a history file with WriteTestFile into a temporary folder and reloads it with
 * LoadTestFile. The output is mostly checked as text: against whole golden strings, against rows
 * rebuilt from the file's own GetCellz texts, or by string searches through Count and
 * IndexAndTimes. pugixml is used only to prove that a cancelled workbook still parses. The tests
 * cover progress and cancel callbacks, splitting into worksheets of at most 65535 data rows, and
 * destinations that cannot be written.
 */
#include "DataToolFiles.h"
#include "uExcelExport.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <iterator>

namespace {

// A break code becomes the break text in a String cell, as the second row of the golden workbook
// shows.
constexpr uint16_t cBreak = 0xFFFF;

// The heading of every workbook, as spreadsheet programs expect it.
const char* const cGoldenHead = R"(<?xml version="1.0"?>
<?mso-application progid="Excel.Sheet"?>
<Workbook xmlns="urn:schemas-microsoft-com:office:spreadsheet"
xmlns:o="urn:schemas-microsoft-com:office:office"
xmlns:x="urn:schemas-microsoft-com:office:excel"
xmlns:ss="urn:schemas-microsoft-com:office:spreadsheet"
xmlns:html="http://www.w3.org/TR/REC-html40">
<Styles><Style ss:ID="Default" ss:Name="Normal">
<Alignment ss:Vertical="Center"/><Borders/>
<Font ss:FontName="宋体" x:CharSet="134" ss:Size="12"/>
<Interior/><NumberFormat/><Protection/>

</Style><Style ss:ID="s21">
<NumberFormat ss:Format="yyyy/mm/dd\ hh:mm:ss"/>
</Style></Styles>
)";

// The cancel test also uses the length of this tail to cut the end of the output for its
// comparison.
const char* const cGoldenSheetTail = R"(</Table>
<WorksheetOptions xmlns="urn:schemas-microsoft-com:office:excel">
<ProtectObjects>False</ProtectObjects>
<ProtectScenarios>False</ProtectScenarios>
</WorksheetOptions>
</Worksheet>
)";

// The search resumes one character past each match, so overlapping matches are counted too.
size_t Count(const std::string& aText, const std::string& aWhat) {
    size_t n = 0;
    for (size_t p = aText.find(aWhat); p != std::string::npos; p = aText.find(aWhat, p + 1))
        ++n;
    return n;
}

// Every Index and DateTime cell of a workbook, in file order.
std::vector<std::pair<int, std::string>> IndexAndTimes(const std::string& aXml) {
    // Only data rows begin with a Number cell right after <Row>, so the String heading row is
    // never matched.
    const std::string index = "<Row>\n<Cell><Data ss:Type=\"Number\">";
    const std::string time = "</Data></Cell>\n<Cell ss:StyleID=\"s21\"><Data ss:Type=\"DateTime\">";
    std::vector<std::pair<int, std::string>> out;
    for (size_t p = aXml.find(index); p != std::string::npos; p = aXml.find(index, p + 1)) {
        const size_t i = p + index.size();
        // Without a time cell after the index the output ends mid-row, so scanning stops there.
        const size_t t = aXml.find(time, i);
        if (t == std::string::npos)
            break;
        // The DateTime text is taken as its first 19 characters, date, 'T' and time.
        out.emplace_back(std::stoi(aXml.substr(i, t - i)), aXml.substr(t + time.size(), 19));
    }
    return out;
}

// The expected time of a row: the test file's start time plus aRow × aInterval seconds.
std::string TimeOfRow(int aRow, int aInterval = 1) {
    std::string t = TDateTime::Encode(2021, 3, 4, 12, 0, 0).AddSeconds(int64_t(aRow) * aInterval).ToText();
    // The character between date and time is replaced by the 'T' that the workbook's DateTime
    // cells use.
    t[10] = 'T';
    return t;
}

class Export : public ::testing::Test {
protected:
    TTempFolder FTmp;
    std::string FOut = FTmp / "out.xls";

    // One channel, interval 1 s, aRows rows.
    std::unique_ptr<TRecFile> LongFile(int aRows) {
        TTestFileLayout layout;
        layout.Chans = 1;
        layout.Interval = 1;
        layout.Rows = aRows;
        WriteTestFile(FTmp / "long.NHD", layout,
                      [](int aRow, int) { return static_cast<uint16_t>(aRow % 65534); });
        return LoadTestFile(FTmp / "long.NHD");
    }
};

} // namespace

TEST_F(Export, WritesTheWorkbookLineByLine) {
    TTestFileLayout layout;
    layout.Rows = 3;
    // With the layout's decimals the channels span 0.0…100.0 and -50.0…50.0 in the golden rows:
    // code 32767, half of 65534, gives 50.0 on channel 0.
    layout.Low = {0, -500};
    layout.Range = {1000, 500};
    const std::vector<std::vector<uint16_t>> codes = {{0, 0}, {32767, cBreak}, {65534, 65534}};
    WriteTestFile(FTmp / "small.NHD", layout, [&](int aRow, int aChan) {
        return codes[static_cast<size_t>(aRow)][static_cast<size_t>(aChan)];
    });
    {
        // Names as recorders may give them: characters that XML reserves.
        TRecFile f(FTmp / "small.NHD");
        f.LoadFileInfo(false);
        TChanInfo info = f.GetRecChan(0)->Info();
        // Reserved XML characters in the name and unit must come out escaped in the heading cell,
        // which shows the name with the unit in brackets.
        StrToFixed("A&B<1>", info.ChanName);
        StrToFixed("'%\"", info.UnitName);
        f.SetChanInfo(0, info);
    }
    // Loaded again after the block closes, so the export reads the changed channel record.
    const auto file = LoadTestFile(FTmp / "small.NHD");
    // The golden times step by 10 s, the default layout's interval.
    const TExportResult r = ExportExcel2(*file, FOut, 0, 2, 1);
    EXPECT_EQ(r.Status, esDone);
    EXPECT_EQ(r.MsgId(), "Data exported");
    EXPECT_EQ(r.Rows, 3);
    // ExpandedColumnCount is Index and Time plus 2 channels, 4; ExpandedRowCount is the heading
    // plus 3 rows, 4.
    EXPECT_EQ(TTempFolder::ReadAll(FOut), std::string(cGoldenHead) + R"(<Worksheet ss:Name="Sheet1">
<Table ss:ExpandedColumnCount="4" ss:ExpandedRowCount="4">
<Column ss:Index="2" ss:AutoFitWidth="1"/>
<Row>
<Cell><Data ss:Type="String">Index</Data></Cell>
<Cell><Data ss:Type="String">Time</Data></Cell>
<Cell><Data ss:Type="String">A&amp;B&lt;1&gt;(&apos;%&quot;)</Data></Cell>
<Cell><Data ss:Type="String">CH2(mV)</Data></Cell>
</Row>
<Row>
<Cell><Data ss:Type="Number">1</Data></Cell>
<Cell ss:StyleID="s21"><Data ss:Type="DateTime">2021-03-04T12:00:00</Data></Cell>
<Cell><Data ss:Type="Number">0.0</Data></Cell>
<Cell><Data ss:Type="Number">-50.0</Data></Cell>
</Row>
<Row>
<Cell><Data ss:Type="Number">2</Data></Cell>
<Cell ss:StyleID="s21"><Data ss:Type="DateTime">2021-03-04T12:00:10</Data></Cell>
<Cell><Data ss:Type="Number">50.0</Data></Cell>
<Cell><Data ss:Type="String">-.--</Data></Cell>
</Row>
<Row>
<Cell><Data ss:Type="Number">3</Data></Cell>
<Cell ss:StyleID="s21"><Data ss:Type="DateTime">2021-03-04T12:00:20</Data></Cell>
<Cell><Data ss:Type="Number">100.0</Data></Cell>
<Cell><Data ss:Type="Number">50.0</Data></Cell>
</Row>
)" + cGoldenSheetTail + "</Workbook>\n");
}

TEST_F(Export, CellsAreTheRecordFilesCellTexts) {
    // Scales and decimals of every kind, codes all over the range, breaks among them.
    TTestFileLayout layout;
    layout.Chans = 4;
    layout.Rows = 3000;
    layout.Low = {0, -12345, 7, -1};
    layout.Range = {1000, 98765, 9, 1};
    // Each decimal setting rewrites the same file, and each output row must equal the record
    // file's own cell texts.
    for (uint16_t point : {0, 1, 3, 6}) {
        SCOPED_TRACE(point);
        layout.Point = point;
        WriteTestFile(FTmp / "cells.NHD", layout, [](int aRow, int aChan) {
            // The high 16 bits of this product of row and channel spread codes over the whole
            // range, breaks included.
            const uint32_t x = uint32_t(aRow) * 2654435761u + uint32_t(aChan) * 40503u;
            return static_cast<uint16_t>(x >> 16);
        });
        const auto file = LoadTestFile(FTmp / "cells.NHD");
        ASSERT_EQ(ExportExcel2(*file, FOut, 0, layout.Rows - 1, 1).Status, esDone);
        const std::string xml = TTempFolder::ReadAll(FOut);
        // Seven characters is the length of the closing row tag and its newline, so at starts on
        // the first data row.
        size_t at = xml.find("</Row>\n") + 7; // past the heading row
        for (int row = 0; row < layout.Rows; ++row) {
            std::string expected = "<Row>\n<Cell><Data ss:Type=\"Number\">" + std::to_string(row + 1) +
                                   "</Data></Cell>\n<Cell ss:StyleID=\"s21\"><Data ss:Type=\"DateTime\">" +
                                   TimeOfRow(row, layout.Interval) + "</Data></Cell>\n";
            for (int c = 0; c < layout.Chans; ++c) {
                const std::string text = file->GetCellz(row, c);
                expected += std::string("<Cell><Data ss:Type=\"") +
                            (text == cBreakText ? "String" : "Number") + "\">" + text + "</Data></Cell>\n";
            }
            expected += "</Row>\n";
            // Stopping at the first mismatch reports one row instead of up to 3000.
            if (xml.compare(at, expected.size(), expected) != 0) {
                ADD_FAILURE() << "row " << row << " is not\n" << expected;
                break;
            }
            at += expected.size();
        }
    }
}

TEST_F(Export, SplitsIntoWorksheetsOf65535RowsWithoutLosingARow) {
    const auto file = LongFile(196607);
    struct TCase {
        int Lo, Hi, Step;
        std::vector<int> SheetRowCounts; // ExpandedRowCount of each worksheet
        int Rows;                        // data rows written
    };
    // ExpandedRowCount counts the source rows a worksheet spans plus the heading, not the rows
    // written: 0…99 at step 3 writes 34 rows but declares 101, and 65535 rows at step 3 span
    // 196605 source rows, giving 196606.
    const TCase cases[] = {
        {0, 65534, 1, {65536}, 65535},
        {0, 65535, 1, {65536, 2}, 65536},
        {0, 99, 3, {101}, 34},
        // 196607 rows with step 3: 65536 rows to write, the last one in a worksheet of its own.
        {0, 196606, 3, {196606, 3}, 65536},
        {5, 4, 1, {1}, 0}, // nothing to write: the heading row alone
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.Lo) + "…" + std::to_string(c.Hi) + " step " + std::to_string(c.Step));
        const TExportResult r = ExportExcel2(*file, FOut, c.Lo, c.Hi, c.Step);
        ASSERT_EQ(r.Status, esDone);
        EXPECT_EQ(r.Rows, c.Rows);
        const std::string xml = TTempFolder::ReadAll(FOut);
        ASSERT_EQ(Count(xml, "<Worksheet "), c.SheetRowCounts.size());
        EXPECT_EQ(Count(xml, "</Worksheet>"), c.SheetRowCounts.size());
        for (size_t w = 0; w < c.SheetRowCounts.size(); ++w)
            EXPECT_NE(xml.find("<Worksheet ss:Name=\"Sheet" + std::to_string(w + 1) +
                               "\">\n<Table ss:ExpandedColumnCount=\"3\" "
                               "ss:ExpandedRowCount=\"" +
                               std::to_string(c.SheetRowCounts[w]) + "\">"),
                      std::string::npos)
                << "worksheet " << w + 1;

        // Every row to write once, in order; the index restarts on each worksheet.
        const auto cells = IndexAndTimes(xml);
        ASSERT_EQ(cells.size(), static_cast<size_t>(c.Rows));
        for (int i = 0; i < c.Rows; ++i) {
            const int row = c.Lo + i * c.Step;
            // The index restarts at 1 on each worksheet, so output row i carries i mod 65535 + 1.
            if (cells[static_cast<size_t>(i)].first != i % 65535 + 1 ||
                cells[static_cast<size_t>(i)].second != TimeOfRow(row)) {
                ADD_FAILURE() << "row " << row << ": index " << cells[static_cast<size_t>(i)].first
                              << " time " << cells[static_cast<size_t>(i)].second;
                break;
            }
        }
    }
}

TEST_F(Export, CancelKeepsTheRowsWrittenSoFar) {
    const auto file = LongFile(1000);
    std::vector<int> seen;
    // The callback gets a percentage and returns whether to go on; the expected calls show one
    // before any row and one every 100 rows.
    const TExportResult r = ExportExcel2(*file, FOut, 0, 999, 1, [&](int aPos) {
        seen.push_back(aPos);
        return aPos < 20; // Cancel pressed while row 200 (20 %) is written
    });
    EXPECT_EQ(r.Status, esCancelled);
    EXPECT_EQ(r.MsgId(), "");
    EXPECT_EQ((std::vector<int>{0, 0, 10, 20}), seen) << "the start, then rows 0, 100 and 200";
    const std::string xml = TTempFolder::ReadAll(FOut);
    // Cancel at row 200 leaves rows 0…200, 201 in all.
    EXPECT_EQ(IndexAndTimes(xml).size(), 201u) << "the row being written when Cancel came is complete";
    // The workbook is closed: one worksheet of the heading and the 201 rows, well-formed.
    EXPECT_EQ(xml.substr(xml.size() - std::string(cGoldenSheetTail).size() - 12),
              cGoldenSheetTail + std::string("</Workbook>\n"));
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(xml.c_str())) << "the cancelled workbook parses";
    const pugi::xml_node table = doc.child("Workbook").child("Worksheet").child("Table");
    // 202 Row elements: the heading plus the 201 data rows.
    EXPECT_EQ(std::distance(table.children("Row").begin(), table.children("Row").end()), 202);

    // Stopped before the first row: a closed workbook of one worksheet holding its heading row.
    ASSERT_EQ(ExportExcel2(*file, FOut, 0, 999, 1, [](int) { return false; }).Status, esCancelled);
    ASSERT_TRUE(doc.load_file(std::string(FOut).c_str()));
    const pugi::xml_node empty = doc.child("Workbook").child("Worksheet").child("Table");
    EXPECT_EQ(std::distance(empty.children("Row").begin(), empty.children("Row").end()), 1);
}

TEST_F(Export, ProgressRoundsHalvesToEven) {
    const auto file = LongFile(1001);
    std::vector<int> seen;
    // The first 0 is the call before any row; the last call, at row 800, gives 100.
    ExportExcel2(*file, FOut, 0, 800, 1, [&](int aPos) {
        seen.push_back(aPos);
        return true;
    });
    // Rows 0, 100, … 800 of 0 … 800: 12.5 % gives 12, 37.5 % gives 38.
    EXPECT_EQ(seen, (std::vector<int>{0, 0, 12, 25, 38, 50, 62, 75, 88, 100}));
}

TEST_F(Export, ReplacesAnExistingFileAndReportsWhatItCannotWrite) {
    const auto file = LongFile(10);
    // A file already at the path is written over; the check reads the XML declaration at its
    // start.
    TTempFolder::WriteAll(FOut, std::string(100000, 'x'));
    ASSERT_EQ(ExportExcel2(*file, FOut, 0, 9, 1).Status, esDone);
    EXPECT_EQ(TTempFolder::ReadAll(FOut).substr(0, 21), "<?xml version=\"1.0\"?>");

    // A folder in the way that cannot be deleted, a folder that does not exist, and the history
    // file itself, which stays whole.
    std::filesystem::create_directories(FTmp / "busy.xls/inner");
    const auto before = TTempFolder::ReadAll(FTmp / "long.NHD");
    for (const std::string& name : {FTmp / "busy.xls", FTmp / "missing/out.xls", FTmp / "long.NHD"}) {
        SCOPED_TRACE(name);
        const TExportResult r = ExportExcel2(*file, name, 0, 9, 1);
        EXPECT_EQ(r.Status, esFailed);
        EXPECT_EQ(r.MsgId(), "Export failed!");
        EXPECT_FALSE(r.Reason.empty());
    }
    // Exporting onto the history file itself must leave every byte of it unchanged.
    EXPECT_EQ(TTempFolder::ReadAll(FTmp / "long.NHD"), before);
}

TEST_F(Export, AFileWithoutChannelsHasIndexAndTimeOnly) {
    TTestFileLayout layout;
    layout.Chans = 0;
    layout.Rows = 0;
    WriteTestFile(FTmp / "none.NHD", layout, [](int, int) { return uint16_t(0); });
    // Without channels the file is shorter than the headers of one channel: pad it so it loads.
    std::filesystem::resize_file(FTmp / "none.NHD", 928);
    const auto file = LoadTestFile(FTmp / "none.NHD");
    ASSERT_EQ(ExportExcel2(*file, FOut, 0, 0, 1).Status, esDone);
    // Only the Index and Time columns remain: 2 plus 0 channels.
    EXPECT_NE(TTempFolder::ReadAll(FOut).find("ss:ExpandedColumnCount=\"2\""), std::string::npos);
}

TEST(ExportNames, ExcelFileNameAndXmlText) {
    // Any extension, in either case, becomes lowercase .xls, and a name without one gets it.
    EXPECT_EQ(ExcelFileName("/d/out.txt"), "/d/out.xls");
    EXPECT_EQ(ExcelFileName("/d/out"), "/d/out.xls");
    EXPECT_EQ(ExcelFileName("/d/out.XLS"), "/d/out.xls");
    EXPECT_EQ(XmlText("a&b<c>\"d\"'e'"), "a&amp;b&lt;c&gt;&quot;d&quot;&apos;e&apos;");
    // The length 7 keeps the embedded NUL; control characters and NUL become '?', while the tab
    // stays.
    EXPECT_EQ(XmlText(std::string("x\x01y\tz\0w", 7)), std::string("x?y\tz?w"));
    // Non-ASCII text passes through unchanged.
    EXPECT_EQ(XmlText("通道1"), "通道1");
    EXPECT_EQ(ExcelSheetCount(0, 65534, 1), 1);
    EXPECT_EQ(ExcelSheetCount(0, 65535, 1), 2);
    // 200000 rows at 65535 per worksheet need 4 worksheets: 3 full ones and 3395 rows left.
    EXPECT_EQ(ExcelSheetCount(0, 199999, 1), 4);
}
