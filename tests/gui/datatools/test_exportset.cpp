// The export dialog: its checks and messages in order, the workbook it writes (the same bytes as
// kro-cli export for the same range and step), the save dialog's answers and formats, Cancel during
// the export and a file that cannot be replaced.
#include "DataToolsTestKit.h"
#include "SimProcess.h"
#include "frmExcelExport.h"
#include "uSheetExport.h"

#include <QProgressBar>
#include <QtTest>

#include <pugixml.hpp>

#include <cstdlib>
#include <iterator>

namespace {

// 30 rows at 10 s; channel 2 has a break in every fifth row.
TRecDocMgr* NewExportDoc(TDataToolEnv& aEnv) {
    return aEnv.NewLayoutDoc(TTestFileLayout{}, [](int aRow, int aChan) -> uint16_t {
        return aChan == 1 && aRow % 5 == 0 ? 0xFFFF : uint16_t(1000 * aRow + aChan);
    });
}

QString CliTime(TDateTime aTime) {
    return QStr(DateTimeToText(aTime));
}

template <class TRange>
int CountOf(TRange aRange) {
    return static_cast<int>(std::distance(aRange.begin(), aRange.end()));
}

// The rows of an exported file below its heading, read back as a spreadsheet program reads its
// format: the XML workbook's and the xlsx worksheet's rows (unzipped by the system's tool) parsed
// as XML, the CSV's lines. -1 when the file does not parse.
int ExportedRows(const std::string& aFileName, TExportFormat aFormat) {
    if (aFormat == efCsv) {
        const std::string text = FileBytes(aFileName);
        if (text.rfind("\xEF\xBB\xBF", 0) != 0 || text.size() < 2 || text.substr(text.size() - 2) != "\r\n")
            return -1;
        return static_cast<int>(std::count(text.begin(), text.end(), '\n')) - 1;
    }
    std::string xml = FileBytes(aFileName);
    if (aFormat == efXlsx) {
        const std::string sheet = aFileName + ".sheet1.xml";
        const std::string cmd = "unzip -p '" + aFileName + "' xl/worksheets/sheet1.xml > '" + sheet + "'";
        if (std::system(cmd.c_str()) != 0)
            return -1;
        xml = FileBytes(sheet);
    }
    pugi::xml_document doc;
    if (!doc.load_string(xml.c_str()))
        return -1;
    if (aFormat == efXlsx)
        return CountOf(doc.child("worksheet").child("sheetData").children("row")) - 1;
    int rows = 0;
    for (const pugi::xml_node sheet : doc.child("Workbook").children("Worksheet"))
        rows += CountOf(sheet.child("Table").children("Row")) - 1;
    return rows;
}

} // namespace

class TestExportSet : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void ChecksInOrderBeforeTheFileIsAskedFor();
    void WritesTheBytesOfKroCliExport();
    void WritesTheFormatOfTheFilterOrTheExtension();
    void CancelDuringTheExportKeepsTheRowsAndCloses();
    void AFileThatCannotBeReplacedFails();
};

void TestExportSet::ChecksInOrderBeforeTheFileIsAskedFor() {
    TDataToolEnv env;
    TRecDocMgr* doc = NewExportDoc(env);
    TViewTestEnv::Grid(doc); // never activated: the dialog starts from the whole document
    DocHost().SetActiveDoc(doc);
    const TDateTime first = doc->Data().GetStartTime(), last = doc->Data().GetEndTime();
    struct TCase {
        const char* Name;
        const char* Step;
        TDateTime Start, End;
        const char* Message; // "" when the file is asked for
    } cases[] = {
        {"step zero before a bad range", "0", last, first, cMsgIntervalInvalid},
        {"step negative", "-1", first, last, cMsgIntervalInvalid},
        {"step empty", " ", first, last, cMsgIntervalInvalid},
        {"start equals end", "1", first, first, "Be sure start time less than end time!"},
        {"start before the file", "2", first.AddSeconds(-1), last.AddSeconds(1), "Out of start time!"},
        {"end after the file", "2", first, last.AddSeconds(1), "Out of end time!"},
        {"the file's own ends", "1", first, last, ""},
    };
    for (const TCase& c : cases) {
        env.Tools.Messages.clear();
        env.Tools.SaveAsked = 0;
        TExportSet dlg;
        QCOMPARE(PickersOf(dlg, "StartDate", "StartTime"), first);
        QCOMPARE(PickersOf(dlg, "EndDate", "EndTime"), last);
        QCOMPARE(dlg.findChild<QLineEdit*>("Interval")->text(), QString("1"));
        dlg.findChild<QLineEdit*>("Interval")->setText(c.Step);
        dlg.SetRange(c.Start, c.End);
        dlg.ExportClick(); // the save dialog is cancelled: nothing is written, nothing said
        const bool passed = *c.Message == '\0';
        QVERIFY2(env.Tools.Texts() == (passed ? QStringList() : QStringList{c.Message}), c.Name);
        QVERIFY2(env.Tools.SaveAsked == (passed ? 1 : 0), c.Name);
        if (!passed)
            QCOMPARE(env.Tools.Messages[0].Caption, QString("Excel Export"));
        if (QString(c.Message) == cMsgIntervalInvalid)
            QCOMPARE(dlg.findChild<QLineEdit*>("Interval")->selectedText(), QString(c.Step).trimmed());
    }
    QCOMPARE(env.Tools.LastFilter, QString("Excel file(*.xls);;Excel workbook (*.xlsx);;CSV (*.csv)"));
}

void TestExportSet::WritesTheBytesOfKroCliExport() {
    TDataToolEnv env;
    TRecDocMgr* doc = NewExportDoc(env);
    DocHost().SetActiveDoc(doc);
    // kro-cli reads a copy: the document holds its file open for writing.
    const QString cliSource = QStr(env.Path("copy.NHD"));
    std::filesystem::copy_file(doc->Data().FileName(), StdStr(cliSource));
    // The headings of both in the language of this test, which loads no catalogue.
    std::ofstream(env.Path("kro.ini")) << "[ExeSet]\nLang=en\n";
    struct TCase {
        int Lo, Hi, Step;
    } cases[] = {{0, 29, 1}, {5, 25, 3}, {3, 4, 7}};
    for (const TCase& c : cases) {
        env.Tools.Messages.clear();
        const QString name = QStr(env.Path("dialog-" + std::to_string(c.Step)));
        // An older workbook of that name is replaced; another extension typed gives way to ".xls".
        std::ofstream(StdStr(name) + ".xls") << "old";
        env.Tools.SaveAnswer = name + ".txt";
        TExportSet dlg;
        dlg.SetRange(doc->Data().RowToTime(c.Lo), doc->Data().RowToTime(c.Hi));
        dlg.findChild<QLineEdit*>("Interval")->setText(QString::number(c.Step));
        dlg.ExportClick();
        QCOMPARE(env.Tools.Texts(), QStringList{"Data exported"});
        QVERIFY(dlg.isEnabled());

        const QString cliOut = QStr(env.Path("cli.xls"));
        TSpawn cli;
        cli.Argv = {KRO_APP_DIR "/kro-cli",
                    "export",
                    StdStr(cliSource),
                    StdStr(cliOut),
                    "--from",
                    StdStr(CliTime(doc->Data().RowToTime(c.Lo))),
                    "--to",
                    StdStr(CliTime(doc->Data().RowToTime(c.Hi))),
                    "--step",
                    std::to_string(c.Step)};
        cli.ErrFile = env.Path("cli.err");
        QVERIFY2(WaitProcess(SpawnProcess(cli)) == 0, FileBytes(cli.ErrFile).c_str());
        const std::string written = FileBytes(StdStr(name) + ".xls");
        QVERIFY(written.find("</Workbook>") != std::string::npos);
        QVERIFY(written == FileBytes(StdStr(cliOut)));
    }
}

void TestExportSet::WritesTheFormatOfTheFilterOrTheExtension() {
    TDataToolEnv env;
    TRecDocMgr* doc = NewExportDoc(env);
    DocHost().SetActiveDoc(doc);
    struct TCase {
        const char* Answer;
        const char* Filter; // left selected in the save dialog
        const char* Written;
        TExportFormat Format;
    } cases[] = {
        {"plain", "Excel file(*.xls)", "plain.xls", efXml},
        {"book", "Excel workbook (*.xlsx)", "book.xlsx", efXlsx},
        {"table.txt", "CSV (*.csv)", "table.csv", efCsv},
        {"typed.xlsx", "Excel file(*.xls)", "typed.xlsx", efXlsx},
        {"typed.CSV", "Excel workbook (*.xlsx)", "typed.csv", efCsv},
        {"typed.xls", "CSV (*.csv)", "typed.xls", efXml},
    };
    for (const TCase& c : cases) {
        env.Tools.Messages.clear();
        env.Tools.SaveAnswer = QStr(env.Path(c.Answer));
        env.Tools.SaveFilterAnswer = c.Filter;
        TExportSet dlg;
        dlg.SetRange(doc->Data().RowToTime(0), doc->Data().RowToTime(29));
        dlg.findChild<QLineEdit*>("Interval")->setText("2");
        dlg.ExportClick();
        QVERIFY2(env.Tools.Texts() == QStringList{"Data exported"}, c.Answer);
        QVERIFY2(std::filesystem::exists(env.Path(c.Written)), c.Written);
        QVERIFY2(ExportedRows(env.Path(c.Written), c.Format) == 15, c.Written); // rows 0, 2 … 28
        QCOMPARE(dlg.findChild<QProgressBar*>("ProgressBar")->value(), 100);
        std::filesystem::remove(env.Path(c.Written));
    }
}

void TestExportSet::CancelDuringTheExportKeepsTheRowsAndCloses() {
    TDataToolEnv env;
    TRecDocMgr* doc = env.NewDoc(5000, 2);
    DocHost().SetActiveDoc(doc);
    env.Tools.SaveAnswer = QStr(env.Path("cancelled.xls"));
    TExportSet dlg;
    dlg.show();
    // Pressed as soon as the export lets the window run.
    QTimer::singleShot(0, &dlg, [&dlg] {
        QVERIFY(dlg.Exporting());
        dlg.findChild<QPushButton*>("CancelButton")->click();
        QVERIFY(!dlg.findChild<QPushButton*>("CancelButton")->isEnabled());
    });
    dlg.ExportClick();
    QVERIFY(env.Tools.Messages.empty());
    QCOMPARE(dlg.result(), int(QDialog::Rejected));
    QVERIFY(!dlg.isVisible());
    // The rows written before the stop (none when Cancel came before the first row), in a workbook
    // that is closed and parses.
    const int rows = ExportedRows(env.Path("cancelled.xls"), efXml);
    QVERIFY2(rows >= 0 && rows < 5000, std::to_string(rows).c_str());
}

void TestExportSet::AFileThatCannotBeReplacedFails() {
    TDataToolEnv env;
    TRecDocMgr* doc = NewExportDoc(env);
    DocHost().SetActiveDoc(doc);
    // A folder with something in it stands where the workbook should go.
    std::filesystem::create_directories(env.Path("busy.xls/inside"));
    env.Tools.SaveAnswer = QStr(env.Path("busy"));
    TExportSet dlg;
    dlg.ExportClick();
    // The message names the cause.
    QCOMPARE(env.Tools.Texts(), QStringList{"Export failed!\nit is not a regular file"});
    QVERIFY(std::filesystem::is_directory(env.Path("busy.xls/inside")));
}

QTEST_MAIN(TestExportSet)
#include "test_exportset.moc"
