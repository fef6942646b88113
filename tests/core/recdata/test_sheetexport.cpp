// The CSV and xlsx exports: the CSV byte for byte, the xlsx as a workbook whose sheets hold every row
// (read back from its zip container by the system's unzip tool where there is one; the cell values
// are compared in a spreadsheet program by the end-to-end export test).
#include "DataToolFiles.h"
#include "uSheetExport.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>

namespace {

constexpr uint16_t cBreak = 0xFFFF;

size_t CsvLines(const std::string& aText) {
    return static_cast<size_t>(std::count(aText.begin(), aText.end(), '\n'));
}

// The first worksheet's XML of an xlsx workbook, read by the system's unzip tool; empty without one.
std::string SheetXml(const std::string& aBook) {
    const std::string xml = aBook + ".sheet1.xml";
    const std::string cmd = "unzip -p '" + aBook + "' xl/worksheets/sheet1.xml > '" + xml + "' 2>/dev/null";
    return std::system(cmd.c_str()) == 0 ? TTempFolder::ReadAll(xml) : std::string();
}

// The workbook converted to CSV by LibreOffice, as the end-to-end export test reads workbooks;
// empty where LibreOffice is not installed.
std::string ConvertedCsv(const std::string& aBook) {
    if (std::system("command -v soffice >/dev/null 2>&1") != 0)
        return {};
    const std::filesystem::path book(aBook);
    const std::string dir = book.parent_path() / "lo";
    const std::string cmd = "soffice -env:UserInstallation=file://" + dir +
                            "/profile --headless --convert-to csv --outdir '" + dir + "' '" + aBook +
                            "' >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0)
        return {};
    return TTempFolder::ReadAll(dir + "/" + book.stem().string() + ".csv");
}

class SheetExport : public ::testing::Test {
protected:
    TTempFolder FTmp;

    // Three rows of two channels: the bottom, the middle with a break, the top.
    std::unique_ptr<TRecFile> SmallFile(const std::string& aName = "A,B \"x\"") {
        TTestFileLayout layout;
        layout.Rows = 3;
        const std::vector<std::vector<uint16_t>> codes = {{0, 0}, {32767, cBreak}, {65534, 65534}};
        WriteTestFile(FTmp / "small.NHD", layout, [&](int aRow, int aChan) {
            return codes[static_cast<size_t>(aRow)][static_cast<size_t>(aChan)];
        });
        {
            TRecFile f(FTmp / "small.NHD");
            f.LoadFileInfo(false);
            TChanInfo info = f.GetRecChan(0)->Info();
            StrToFixed(aName, info.ChanName);
            f.SetChanInfo(0, info);
        }
        return LoadTestFile(FTmp / "small.NHD");
    }
};

} // namespace

TEST_F(SheetExport, TheCsvHoldsTheRowsWithTheirDecimalsBreaksAndIsoTimes) {
    const auto file = SmallFile();
    const std::string out = FTmp / "out.csv";
    const TExportResult r = ExportRows(*file, out, efCsv, 0, 2, 1);
    EXPECT_EQ(r.Status, esDone);
    EXPECT_EQ(r.Rows, 3);
    EXPECT_EQ(TTempFolder::ReadAll(out), "\xEF\xBB\xBF"
                                         "Index,Time,\"A,B \"\"x\"\"(mV)\",CH2(mV)\r\n"
                                         "1,2021-03-04T12:00:00,0.0,-50.0\r\n"
                                         "2,2021-03-04T12:00:10,50.0,-.--\r\n"
                                         "3,2021-03-04T12:00:20,100.0,50.0\r\n");

    // Every second row, and the same text on a stream without the byte-order mark.
    ASSERT_EQ(ExportRows(*file, out, efCsv, 0, 2, 2).Rows, 2);
    EXPECT_NE(TTempFolder::ReadAll(out).find("2,2021-03-04T12:00:20,100.0,50.0\r\n"), std::string::npos);
    std::FILE* stream = std::fopen((FTmp / "stream.csv").c_str(), "wb");
    ASSERT_TRUE(WriteCsv(*file, stream, 0, 2, 2, false));
    std::fclose(stream);
    EXPECT_EQ("\xEF\xBB\xBF" + TTempFolder::ReadAll(FTmp / "stream.csv"), TTempFolder::ReadAll(out));
}

TEST_F(SheetExport, ACancelledExportIsAWholeFileOfTheRowsWritten) {
    TTestFileLayout layout;
    layout.Chans = 1;
    layout.Interval = 1;
    layout.Rows = 1000;
    WriteTestFile(FTmp / "long.NHD", layout, [](int aRow, int) { return static_cast<uint16_t>(aRow); });
    const auto file = LoadTestFile(FTmp / "long.NHD");
    for (TExportFormat format : {efCsv, efXlsx}) {
        SCOPED_TRACE(format);
        const std::string out = ExportFileName(FTmp / "cut", format);
        int calls = 0;
        const TExportResult r = ExportRows(*file, out, format, 0, 999, 1, [&](int) { return ++calls < 4; });
        EXPECT_EQ(r.Status, esCancelled);
        EXPECT_EQ(r.Rows, 200); // the rows before the stop at row 300: 0 … 199 (reports at 0, 0, 100, 200)
        const std::string bytes = TTempFolder::ReadAll(out);
        if (format == efCsv) {
            EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
            EXPECT_EQ(CsvLines(bytes), 201u); // the heading and rows 0 … 199, each whole
            EXPECT_NE(bytes.find("\r\n200,"), std::string::npos);
            continue;
        }
        // A closed zip container ends with its end-of-central-directory record.
        ASSERT_GT(bytes.size(), 22u);
        EXPECT_NE(bytes.rfind("PK\x05\x06"), std::string::npos);
        const std::string sheet = SheetXml(out);
        if (sheet.empty())
            continue; // no unzip here
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_string(sheet.c_str()));
        const pugi::xml_node data = doc.child("worksheet").child("sheetData");
        EXPECT_EQ(std::distance(data.children("row").begin(), data.children("row").end()), 201);
        // A spreadsheet program opens it and finds the rows (where LibreOffice is installed).
        const std::string converted = ConvertedCsv(out);
        if (!converted.empty()) {
            EXPECT_EQ(CsvLines(converted), 201u);
        }
    }
}

TEST_F(SheetExport, NamesFormatsAndRefusals) {
    EXPECT_EQ(ExportFormatOf("a/b.XLSX"), efXlsx);
    EXPECT_EQ(ExportFormatOf("b.csv"), efCsv);
    EXPECT_EQ(ExportFormatOf("b.xls"), efXml);
    EXPECT_EQ(ExportFormatOf("b"), efXml);
    // A save dialog's answer: the extension typed wins over the filter left selected.
    EXPECT_EQ(ExportFormatFor("b.CSV", efXml), efCsv);
    EXPECT_EQ(ExportFormatFor("b.xls", efXlsx), efXml);
    EXPECT_EQ(ExportFormatFor("b.txt", efXlsx), efXlsx);
    EXPECT_EQ(ExportFormatFor("b", efCsv), efCsv);
    EXPECT_EQ(ExportFileName("d/b.txt", efXlsx), "d/b.xlsx");
    EXPECT_EQ(ExportFileName("d/b", efCsv), "d/b.csv");
    EXPECT_EQ(ExportFileName("d/b.csv", efXml), "d/b.xls");
    TExportFormat f = efXml;
    EXPECT_TRUE(ParseExportFormat("CSV", f));
    EXPECT_EQ(f, efCsv);
    EXPECT_FALSE(ParseExportFormat("ods", f));
    EXPECT_EQ(CsvField("plain"), "plain");
    EXPECT_EQ(CsvField("a\nb"), "\"a\nb\"");

    const auto file = SmallFile("CH1");
    for (TExportFormat format : {efCsv, efXlsx}) {
        SCOPED_TRACE(format);
        // The recording itself and a device node are never replaced.
        EXPECT_EQ(ExportRows(*file, file->FileName(), format, 0, 2, 1).Status, esFailed);
        EXPECT_EQ(ExportRows(*file, "/dev/null", format, 0, 2, 1).Status, esFailed);
        const TExportResult r = ExportRows(*file, FTmp / "no-such-folder/x", format, 0, 2, 1);
        EXPECT_EQ(r.Status, esFailed);
        EXPECT_FALSE(r.Reason.empty());
    }
}

TEST_F(SheetExport, AnXlsxWorkbookHoldsEveryRowInItsSheet) {
    const auto file = SmallFile("CH1");
    const std::string out = FTmp / "out.xlsx";
    const TExportResult r = ExportRows(*file, out, efXlsx, 0, 2, 1);
    ASSERT_EQ(r.Status, esDone);
    EXPECT_EQ(r.Rows, 3);
    EXPECT_EQ(r.Sheets, 1);
    const std::string list = FTmp / "sheet.xml";
    const std::string cmd = "unzip -p '" + out + "' xl/worksheets/sheet1.xml > '" + list + "' 2>/dev/null";
    if (std::system(cmd.c_str()) != 0)
        GTEST_SKIP() << "no unzip to read the workbook back";
    const std::string xml = TTempFolder::ReadAll(list);
    EXPECT_NE(xml.find("<pane ySplit=\"1\""), std::string::npos); // the heading row stays
    // Rows 2 … 4 hold the three rows, each with its four cells in order (index, time, two
    // channels); the cells go without references, and every one after the index has its format or
    // is a break.
    auto row = [&xml](int aRow) {
        const std::string head = "<row r=\"" + std::to_string(aRow) + "\">";
        const size_t at = xml.find(head);
        return at == std::string::npos ? std::string() : xml.substr(at, xml.find("</row>", at) - at);
    };
    for (int r = 2; r <= 4; ++r) {
        SCOPED_TRACE(r);
        const std::string cells = row(r);
        ASSERT_FALSE(cells.empty());
        EXPECT_EQ(cells.find(" r=\"", 5), std::string::npos);
        size_t count = 0, styled = 0;
        for (size_t at = cells.find("<c"); at != std::string::npos; at = cells.find("<c", at + 1)) {
            ++count;
            const std::string_view cell = std::string_view(cells).substr(at);
            styled +=
                cell.starts_with("<c s=\"") || cell.starts_with("<c t=\"inlineStr\"><is><t>-.--</t>") ? 1 : 0;
        }
        EXPECT_EQ(count, 4u);
        EXPECT_EQ(styled, 3u) << cells;
    }
    EXPECT_TRUE(row(5).empty());
}

// What a spreadsheet program shows: the workbook split into worksheets of two rows, each with the
// heading (its markup characters escaped), values with their channel's decimals (two formats),
// the break as "-.--", times as date-times. Needs LibreOffice, which converts every worksheet.
TEST_F(SheetExport, ASpreadsheetProgramShowsEveryWorksheetAsWritten) {
    if (std::system("command -v soffice >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "no LibreOffice to read the workbook";
    TTestFileLayout layout;
    layout.Rows = 5;
    const std::vector<std::vector<uint16_t>> codes = {
        {0, 0}, {32767, cBreak}, {65534, 65534}, {16383, 49151}, {1, 32767}};
    WriteTestFile(FTmp / "split.NHD", layout, [&](int aRow, int aChan) {
        return codes[static_cast<size_t>(aRow)][static_cast<size_t>(aChan)];
    });
    {
        TRecFile f(FTmp / "split.NHD");
        f.LoadFileInfo(false);
        TChanInfo info = f.GetRecChan(0)->Info();
        StrToFixed("<T&1>", info.ChanName);
        info.Point = 3;
        f.SetChanInfo(0, info);
    }
    const auto file = LoadTestFile(FTmp / "split.NHD");
    const std::string book = FTmp / "split.xlsx";
    const TExportResult r = ExportXlsx(*file, book, 0, 4, 1, {}, 2);
    ASSERT_EQ(r.Status, esDone);
    EXPECT_EQ(r.Rows, 5);
    EXPECT_EQ(r.Sheets, 3);

    const std::string dir = FTmp / "lo";
    const std::string cmd = "soffice -env:UserInstallation=file://" + dir +
                            "/profile --headless --convert-to "
                            "'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true,false,false,-1' "
                            "--outdir '" +
                            dir + "' '" + book + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    const std::string head = "Index,Time,<T&1>(mV),CH2(mV)\n";
    EXPECT_EQ(TTempFolder::ReadAll(dir + "/split-Sheet1.csv"), head + "1,2021-03-04 12:00:00,0.000,-50.0\n"
                                                                      "2,2021-03-04 12:00:10,50.000,-.--\n");
    EXPECT_EQ(TTempFolder::ReadAll(dir + "/split-Sheet2.csv"), head + "3,2021-03-04 12:00:20,100.000,50.0\n"
                                                                      "4,2021-03-04 12:00:30,24.999,25.0\n");
    EXPECT_EQ(TTempFolder::ReadAll(dir + "/split-Sheet3.csv"), head + "5,2021-03-04 12:00:40,0.002,0.0\n");
}
