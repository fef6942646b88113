// The merge dialog: its fields from the settings or from the active document, the reference time
// that follows the chosen part, the refusal of an existing destination, the merge's messages and
// a merge that reads sources open as documents.
#include "DataToolsTestKit.h"
#include "frmRecMerge.h"
#include "uRecFileMerge.h"

#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QRadioButton>
#include <QtTest>

#include <cstring>

namespace {

// Start of file A and the origin of every expected time here: B starts 320 s after it, and A's
// last row, row 29, lies 290 s after it.
const TDateTime cNoon = TDateTime::Encode(2021, 3, 4, 12, 0, 0);

// File A: 30 rows from 12:00:00; file B: 10 rows from 12:05:20; 10 s apart, two channels.
void WriteSources(const std::string& aDir, const std::string& aUnitOfB = "Vantel-S10") {
    // Creates the folder and any missing parents, so a fresh path under the test environment can
    // be written to; an existing folder is left as it is.
    std::filesystem::create_directories(aDir);
    TTestFileLayout a;
    // Each raw word of A is row*2+channel, so row 3 on channel 1 holds 7 and every copied row can
    // be told apart by its bytes.
    WriteTestFile(aDir + "/A.NHD", a,
                  [](int aRow, int aChan) -> uint16_t { return uint16_t(aRow * 2 + aChan); });
    TTestFileLayout b;
    // 320 s puts B at 12:05:20, and A's last row is at 12:04:50. The 10 s grid therefore leaves
    // 12:05:00 and 12:05:10 uncovered, the two break rows the merge expects.
    b.Start = cNoon.AddSeconds(320);
    b.Rows = 10;
    // With the default name, B's unit header matches A's and a merge goes ahead; any other name is
    // what makes the "unit headers differ" case refuse.
    b.UnitName = aUnitOfB;
    // B's words start at 500, above A's largest (29*2+1 = 59), so each merged row shows which
    // source it came from.
    WriteTestFile(aDir + "/B.NHD", b,
                  [](int aRow, int aChan) -> uint16_t { return uint16_t(500 + aRow * 2 + aChan); });
}

// Reads the row count from the header bytes on disk rather than through a document, so it shows
// what the merge wrote. The file must be at least cRecInfoOffset plus the header's size long.
int RowsOnDisk(const std::string& aFileName) {
    const std::string bytes = FileBytes(aFileName);
    TRecInfo info{};
    std::memcpy(&info, bytes.data() + cRecInfoOffset, sizeof info);
    return int(info.RecCount);
}

// Looks up a line edit by object name. findChild gives null for a missing name, so a renamed
// control fails here.
QString Field(TMergeFile& aDlg, const char* aName) {
    return aDlg.findChild<QLineEdit*>(aName)->text();
}

} // namespace

class TestMergeFile : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void StartsFromTheSettingsWithoutADocument();
    void StartsFromTheActiveDocument();
    void RefusesOrReportsInOrder();
    void MergesSourcesThatAreOpenAsDocuments();
};

// No document is active, so the dialog takes its folder from HisDir in the settings and its
// reference time from the clock.
void TestMergeFile::StartsFromTheSettingsWithoutADocument() {
    TDataToolEnv env;
    const std::string his = env.Path("his");
    // Written before AppStartUp so the start-up reads HisDir and the language; Lang=en makes the
    // title and label compared below English.
    std::ofstream(env.Path("kro.ini")) << "[ExeSet]\nHisDir=" << his << "\nLang=en\n";
    AppStartUp();
    {
        // Taken one second back so the dialog's own reading of the time during construction falls
        // between this value and the Now() read after it.
        const TDateTime before = TDateTime::Now().AddSeconds(-1);
        TMergeFile dlg;
        QCOMPARE(dlg.windowTitle(), QString("Merge History File"));
        QCOMPARE(Field(dlg, "cSrcDir"), QStr(his));
        // Beside the folder, never among its sources.
        QCOMPARE(Field(dlg, "cDestFile"), QStr(env.Path("HisDataMerged.NHD")));
        QCOMPARE(dlg.findChild<QLabel*>("cReferFile")->text(), QString("Reference file: (none)"));
        QVERIFY(dlg.ReferTime() >= before && dlg.ReferTime() <= TDateTime::Now());
        QVERIFY(dlg.Data() == nullptr);
        QCOMPARE(dlg.Range(), mrAll);
        // Without a reference file the parts leave the reference time alone.
        dlg.SetReferTime(cNoon);
        dlg.findChild<QRadioButton*>("cMergeAfter")->click();
        QCOMPARE(dlg.Range(), mrAfter);
        QCOMPARE(dlg.ReferTime(), cNoon);
        // Scripts the folder picker's answer, so Browse fills the source folder without a dialog
        // opening.
        env.Tools.FolderAnswer = env.Path("elsewhere");
        dlg.findChild<QPushButton*>("BrowseButton")->click();
        QCOMPARE(Field(dlg, "cSrcDir"), QStr(env.Path("elsewhere")));
    }
    // Drops the settings read at start-up, so the dialog below sees no HisDir.
    AppShutDown();
    // Without a folder in the settings the destination has no folder either.
    TMergeFile dlg;
    QCOMPARE(Field(dlg, "cSrcDir"), QString());
    QCOMPARE(Field(dlg, "cDestFile"), QString("HisDataMerged.NHD"));
}

void TestMergeFile::StartsFromTheActiveDocument() {
    TDataToolEnv env;
    const std::string dir = env.Path("src");
    WriteSources(dir);
    auto* doc = new TRecDocMgr(dir + "/A.NHD");
    // Reads the file header, so the document knows its start and end times before the dialog asks
    // for them.
    doc->Data().LoadFileInfo(true);
    // The dialog reads the active document when it is constructed, so the document must be set
    // first.
    DocHost().SetActiveDoc(doc);
    {
        TMergeFile dlg;
        QVERIFY(dlg.Data() == &doc->Data());
        QCOMPARE(Field(dlg, "cSrcDir"), QStr(dir));
        // A plus "Merged", placed in the folder above the sources rather than among them.
        QCOMPARE(Field(dlg, "cDestFile"), QStr(env.Path("AMerged.NHD")));
        QCOMPARE(dlg.ReferTime(), cNoon);
        QCOMPARE(dlg.findChild<QLabel*>("cReferFile")->text(), QString("Reference file: A.NHD"));
        // The order matters because mrAll keeps whatever time the part before it set.
        const struct {
            const char* Radio;
            TMergeRange Range;
            TDateTime Refer;
        } steps[] = {{"cMergeBefore", mrBefore, cNoon.AddSeconds(290)},
                     {"cMergeAll", mrAll, cNoon.AddSeconds(290)},
                     {"cMergeAfter", mrAfter, cNoon}};
        // Before moves the reference to A's last row, 29 rows × 10 s = 290 s after noon. All
        // leaves it there. After takes it back to A's start at noon.
        for (const auto& s : steps) {
            dlg.findChild<QRadioButton*>(s.Radio)->click();
            QCOMPARE(dlg.Range(), s.Range);
            QCOMPARE(dlg.ReferTime(), s.Refer);
        }
    }
    {
        // In another folder the document is no reference: the folder's first file is.
        const std::string other = env.Path("other");
        WriteSources(other);
        // With A renamed to C, B comes first among this folder's files, while the active document
        // lies in another folder.
        std::filesystem::rename(other + "/A.NHD", other + "/C.NHD");
        TMergeFile dlg;
        // Editing the folder text alone updates the reference label, with no button pressed.
        dlg.findChild<QLineEdit*>("cSrcDir")->setText(QStr(other));
        QCOMPARE(dlg.findChild<QLabel*>("cReferFile")->text(), QString("Reference file: B.NHD"));
    }
    // A live recording is no reference.
    doc->SetIsReal(true);
    TMergeFile dlg;
    QVERIFY(dlg.Data() == nullptr);
    QCOMPARE(Field(dlg, "cDestFile"), QString("HisDataMerged.NHD"));
}

void TestMergeFile::RefusesOrReportsInOrder() {
    TDataToolEnv env;
    const std::string one = env.Path("one"), differ = env.Path("differ");
    std::filesystem::create_directories(one);
    WriteTestFile(one + "/A.NHD", TTestFileLayout{}, [](int, int) -> uint16_t { return 0; });
    WriteSources(differ, "Other unit");
    std::ofstream(env.Path("taken.NHD")) << "x";
    // The first case uses differ, whose unit headers also differ, yet only the destination is
    // reported. That check comes first and leaves the dialog open, while the later refusals close
    // it as Accepted.
    struct TCase {
        const char* Name;
        std::string Dir, Dest;
        QString Message;
        bool Closed;
    } cases[] = {
        {"existing destination", differ, env.Path("taken.NHD"),
         "Destation file is found, please rename it again!", false},
        {"one file", one, env.Path("m1.NHD"), "No more than one history files is found!", true},
        {"unit headers differ", differ, env.Path("m2.NHD"),
         QStr("The UnitInfo is different, action is stopped!\r\n" + differ + "/A.NHD\r\n" + differ +
              "/B.NHD"),
         true},
    };
    for (const TCase& c : cases) {
        env.Tools.Messages.clear();
        TMergeFile dlg;
        dlg.findChild<QLineEdit*>("cSrcDir")->setText(QStr(c.Dir));
        dlg.findChild<QLineEdit*>("cDestFile")->setText(QStr(c.Dest));
        dlg.findChild<QPushButton*>("MergeButton")->click();
        // Texts() must hold exactly this one message, so any second message also fails the case.
        QVERIFY2(env.Tools.Texts() == QStringList{c.Message}, c.Name);
        QCOMPARE(env.Tools.Messages[0].Caption, AppTitle());
        QVERIFY2((dlg.result() == QDialog::Accepted) == c.Closed, c.Name);
        // Only the pre-existing taken.NHD may be on disk; none of these refused merges writes a
        // destination.
        QVERIFY2(c.Dest == env.Path("taken.NHD") || !std::filesystem::exists(c.Dest), c.Name);
    }
}

void TestMergeFile::MergesSourcesThatAreOpenAsDocuments() {
    TDataToolEnv env;
    const std::string dir = env.Path("src");
    WriteSources(dir);
    // B is open as a document too: the merge must read it through that document.
    auto* other = new TRecDocMgr(dir + "/B.NHD");
    other->Data().LoadFileInfo(true);
    auto* doc = new TRecDocMgr(dir + "/A.NHD");
    doc->Data().LoadFileInfo(true);
    DocHost().SetActiveDoc(doc);

    TMergeFile dlg;
    const std::string dest = StdStr(Field(dlg, "cDestFile"));
    // Path("") ends with a separator and absolutePath() does not, so chopped(1) removes it for the
    // comparison.
    QCOMPARE(QFileInfo(QStr(dest)).absolutePath(), QStr(env.Path("")).chopped(1)); // beside the sources
    dlg.findChild<QPushButton*>("MergeButton")->click();
    // A's 30 rows, two break rows (12:05:00, 12:05:10), B's 10 rows: reported, and the merged file
    // offered (not opened: the answer is no).
    QCOMPARE(env.Tools.Texts(),
             QStringList{QStr("42 rows written into " + dest +
                              ".\r\nGap filled with break rows: 2021-03-04 12:05:00 -- 2021-03-04 12:05:10, "
                              "2 rows\r\n\r\nOpen the merged file?")});
    QCOMPARE(dlg.OpenFile(), QString());
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QCOMPARE(dlg.findChild<QProgressBar*>("ProgressBar1")->value(), 100);
    // 30 rows of A + 2 break rows + 10 rows of B = 42.
    QCOMPARE(RowsOnDisk(dest), 42);
    QVERIFY(FindRecDoc(dest) == nullptr);
    QVERIFY(RawRows(dest, 2, 0, 30) == RawRows(dir + "/A.NHD", 2, 0, 30));
    // The two break rows: 2 rows × 2 channels × 2 bytes = 8 bytes, each 0xFF.
    QVERIFY(RawRows(dest, 2, 30, 2) == std::string(8, '\xFF'));
    QVERIFY(RawRows(dest, 2, 32, 10) == RawRows(dir + "/B.NHD", 2, 0, 10));
    // B's document still reports its own start after the merge read through it.
    QCOMPARE(other->Data().GetStartTime(), cNoon.AddSeconds(320));

    // Yes opens it: the dialog names the file for the main window.
    env.Tools.Answer = idYes;
    TMergeFile again;
    // A is still active, so the default AMerged.NHD would now exist and be refused; a new
    // destination is given.
    again.findChild<QLineEdit*>("cDestFile")->setText(QStr(env.Path("again.NHD")));
    again.findChild<QPushButton*>("MergeButton")->click();
    QCOMPARE(again.OpenFile(), QStr(env.Path("again.NHD")));
}

QTEST_MAIN(TestMergeFile)
#include "test_mergefile.moc"
