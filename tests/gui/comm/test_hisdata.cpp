// The "History Data" window against kro-sim over TCP: the recorder's file list, choosing files,
// ranges and names, downloading the chosen files in list order, the overwrite question, closing
// while a download runs, a recorder that falls silent in the middle of a file, and the command of
// the main window in both run modes.
#include "../app/AppTestKit.h"
#include "SimProcess.h"
#include "frmHisData.h"
#include "frmRecComm.h"
#include "frmRecMgrMain.h"
#include "uDevTree.h"
#include "uGuiText.h"
#include "uKroDevice.h"
#include "uKroHistory.h"
#include "uMbLinker.h"
#include "uPickers.h"
#include "uRecFile.h"

#include <QAction>
#include <QApplication>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimeEdit>
#include <QTreeWidget>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <set>

namespace fs = std::filesystem;

namespace {

using TCmd = TRecMgrMain::TCmd;

// Generous: a loaded machine under ThreadSanitizer downloads slowly; nothing here times anything.
constexpr int cWaitMs = 120000;

std::string FileBytes(const std::string& aFileName) {
    std::ifstream in(aFileName, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A history file made by "kro-cli gen" (beside the test executable).
bool GenFile(const std::string& aFileName, int aRows, int aChannels) {
    const std::string cli = (fs::canonical("/proc/self/exe").parent_path() / "kro-cli").string();
    const pid_t pid = SpawnProcess(
        {cli, "gen", aFileName, "--rows", std::to_string(aRows), "--channels", std::to_string(aChannels)}, -1,
        true);
    return pid > 0 && WaitProcess(pid) == 0 && fs::exists(aFileName);
}

// The file aName holds the rows aFirst … aFirst + aRows - 1 of aSource, read by the core.
void ExpectRowsOf(const std::string& aName, const std::string& aSource, int aFirst, int aRows) {
    TRecFile got(aName, omRead), src(aSource, omRead);
    got.LoadFileInfo(true);
    src.LoadFileInfo(true);
    QCOMPARE(got.GetRowCount(), aRows);
    QCOMPARE(got.GetColCount(), src.GetColCount());
    if (aRows > 0)
        QVERIFY(got.GetStartTime() == src.RowToTime(aFirst));
    for (int row = 0; row < aRows; ++row)
        for (int col = 0; col < src.GetColCount(); ++col)
            if (got.GetCellz(row, col) != src.GetCellz(aFirst + row, col))
                QFAIL(
                    qPrintable(QString("%1: row %2, column %3 differs").arg(QStr(aName)).arg(row).arg(col)));
}

// The scripted hooks with answers for the input box and the folder browser as well.
class THisHooks : public TScriptedHooks {
public:
    std::deque<std::string> Inputs; // empty: the input box is cancelled
    std::vector<std::string> Prompts;
    std::string Folder;
    bool InputText(const std::string& aCaption, const std::string& aPrompt, std::string& aValue) override {
        Prompts.push_back(aCaption + "|" + aPrompt + "|" + aValue);
        if (Inputs.empty())
            return false;
        aValue = Inputs.front();
        Inputs.pop_front();
        return true;
    }
    bool SelectFolder(void*, const std::string&, const std::string&, std::string& aFolder) override {
        aFolder = Folder;
        return !Folder.empty();
    }
    QStringList Texts() const {
        QStringList texts;
        for (const TMessage& m : Messages)
            texts << m.Text;
        return texts;
    }
};

// The lines of the log while it lives (they come from the link's thread too).
class TLogLines {
public:
    TLogLines() {
        SetLogReceiver([this](int, const std::string&, TLogKind, const std::string& aMsg) {
            std::lock_guard<std::mutex> lock(FLock);
            FLines.push_back(aMsg);
        });
    }
    ~TLogLines() { SetLogReceiver({}); }
    std::vector<std::string> Lines() const {
        std::lock_guard<std::mutex> lock(FLock);
        return FLines;
    }
    bool Has(const std::string& aPart) const {
        for (const std::string& line : Lines())
            if (line.find(aPart) != std::string::npos)
                return true;
        return false;
    }

private:
    mutable std::mutex FLock;
    std::vector<std::string> FLines;
};

// kro-sim with aArgs and "ComSet" pointing at it.
std::unique_ptr<TSimProcess> StartSim(const std::vector<std::string>& aArgs) {
    auto sim = std::make_unique<TSimProcess>(aArgs);
    TIniFile& ini = AppIni();
    ini.EraseSection("ComSet");
    ini.WriteBool("ComSet", "UseTcp", true);
    ini.WriteString("ComSet", "DevHost", "127.0.0.1");
    ini.WriteInteger("ComSet", "DevPort", sim->Port());
    ini.WriteInteger("ComSet", "Address", 1);
    return sim;
}

// The station's main window, shown: the single recorder exists.
struct TStation {
    TRecMgrMain Main;
    TStation() {
        Main.show();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    TKroDevice* Kro() const { return Main.SingleKro(); }
};

// The window on the station's recorder, shown (not modal, so that the test drives it).
struct TWindow {
    THisData Win;
    explicit TWindow(TStation& aStation) : Win(aStation.Kro(), &aStation.Main) { Win.show(); }
    // The list has come (or the request ended).
    bool Listed() {
        return QTest::qWaitFor([this] { return Win.Command(THisData::hsUpdate)->isEnabled(); }, cWaitMs);
    }
    bool Finished() {
        return QTest::qWaitFor([this] { return !Win.Downloading(); }, cWaitMs);
    }
    std::vector<TDevFileInfo>& Files() { return Win.Device()->History().Files(); }
    QTreeWidgetItem* Row(int aRow) const { return Win.List()->topLevelItem(aRow); }
    void Select(int aRow) { Win.List()->setCurrentItem(Row(aRow)); }
    bool DownloadEnabled() const { return Win.Button(THisData::hsDownload)->isEnabled(); }
};

// The user sets a date and time picker pair to aValue: one change.
void Pick(QDateEdit* aDate, QTimeEdit* aTime, TDateTime aValue) {
    {
        const QSignalBlocker date(aDate), time(aTime);
        SetPickerDateTime(aDate, aTime, aValue);
    }
    Q_EMIT aTime->timeChanged(aTime->time());
}

} // namespace

class TestHisData : public QObject {
    Q_OBJECT
public:
    explicit TestHisData(const TAppTestHome& aHome) : FHome(aHome) {}

private Q_SLOTS:
    void initTestCase();
    void init();
    void ListsTheFilesAndDownloadsTheChosenOnesInListOrder();
    void RangesNamesAndTheSaveFolder();
    void AnExistingTargetIsOverwrittenOnlyOnYes();
    void ClosingWhileDownloadingAsksAndStops();
    void ARecorderThatFallsSilentLeavesAPartialFileThatOpens();
    void TheCommandServesTheSingleRecorderOnly();

private:
    std::string SaveDir(const std::string& aName) const { return FHome.Path("his-" + aName); }

    const TAppTestHome& FHome;
    std::vector<std::string> FSources; // five files of different sizes and channel counts
};

void TestHisData::initTestCase() {
    for (int i = 0; i < 5; ++i) {
        FSources.push_back(FHome.Path("source" + std::to_string(i) + ".NHD"));
        QVERIFY(GenFile(FSources.back(), 400 + 150 * i, 2 + i));
    }
}

void TestHisData::init() {
    SetLanguage("en");
    AppIni().DeleteKey("ExeSet", "Mode");
}

void TestHisData::ListsTheFilesAndDownloadsTheChosenOnesInListOrder() {
    std::vector<std::string> args;
    for (const std::string& source : FSources)
        args.insert(args.end(), {"--history", source});
    auto sim = StartSim(args);
    QVERIFY(sim->Started());
    AppIni().WriteString("ExeSet", "HisDir", SaveDir("order"));
    THisHooks hooks;
    TLogLines log;
    TStation st;
    TRecComm* progress = TopLevelWindow<TRecComm>();
    QVERIFY(progress != nullptr);
    TWindow w(st);
    QVERIFY(st.Kro()->HistMode());
    QVERIFY(w.Listed());

    // One row per file of the recorder, in its order, unchecked; nothing chosen, no download.
    QCOMPARE(w.Win.windowTitle(), QString("History Data"));
    QCOMPARE(w.Win.List()->headerItem()->text(THisData::hcSaveTo), QString("Save To"));
    QCOMPARE(w.Win.List()->topLevelItemCount(), 5);
    for (int i = 0; i < 5; ++i) {
        TRecFile src(FSources[size_t(i)], omRead);
        src.LoadFileInfo(true);
        const QTreeWidgetItem* row = w.Row(i);
        QCOMPARE(row->text(THisData::hcIndex), QString::number(i + 1));
        QCOMPARE(row->text(THisData::hcStartTime), QStr(src.GetStartTime().ToText()));
        QCOMPARE(row->text(THisData::hcEndTime), QStr(src.RowToTime(src.GetRowCount() - 1).ToText()));
        QCOMPARE(row->text(THisData::hcStartRead), row->text(THisData::hcStartTime));
        QCOMPARE(row->text(THisData::hcEndRead), row->text(THisData::hcEndTime));
        QCOMPARE(row->text(THisData::hcSaveTo), QString("HistData%1.NHD").arg(i));
        QCOMPARE(row->data(THisData::hcIndex, Qt::UserRole).toInt(), 0);
    }
    QVERIFY(!w.DownloadEnabled());
    QVERIFY(!w.Win.RangePanel()->isEnabled());

    // While the window is open the recorder's progress goes to it, not to "Communication".
    st.Kro()->SetHint("to the history window");
    QTRY_COMPARE(w.Win.Hint()->text(), QString("to the history window"));
    QVERIFY(progress->Hint()->text() != "to the history window");

    // Files 3 and 1 chosen, in that order; file 3 goes to a name of its own outside "Save To".
    w.Win.ToggleRow(3);
    QVERIFY(w.DownloadEnabled());
    w.Win.ToggleRow(1);
    QCOMPARE(w.Row(3)->data(THisData::hcIndex, Qt::UserRole).toInt(), 1);
    const std::string elsewhere = FHome.Path("elsewhere");
    fs::create_directories(elsewhere);
    w.Files()[3].SaveFile = elsewhere + "/three.nhd";

    std::set<int> positions;
    connect(w.Win.ProgressBar(), &QProgressBar::valueChanged,
            [&positions](int aValue) { positions.insert(aValue); });
    w.Win.Command(THisData::hsDownload)->trigger();
    QVERIFY(w.Win.Downloading());
    QVERIFY(!w.Win.List()->isEnabled());
    QVERIFY(!w.Win.Button(THisData::hsUpdate)->isEnabled());
    QVERIFY(!w.DownloadEnabled());
    QVERIFY(w.Finished());
    QCOMPARE(w.Win.Hint()->text(), QString("Download is finished"));
    // It stays when the idle recorder's heartbeat is sent.
    st.Kro()->SetHint("Enq heart beat:");
    st.Kro()->NotifyPGB(dePgbPos, 42);
    QTRY_COMPARE(w.Win.ProgressBar()->value(), 42);
    QCOMPARE(w.Win.Hint()->text(), QString("Download is finished"));
    QVERIFY(w.Win.List()->isEnabled());
    QVERIFY(w.Win.Button(THisData::hsUpdate)->isEnabled());
    QVERIFY(w.DownloadEnabled());
    QVERIFY(hooks.Messages.empty());

    // The bar went up file by file.
    QVERIFY2(positions.size() >= 4, qPrintable(QString::number(positions.size())));
    QVERIFY(*positions.rbegin() >= 95 && *positions.rbegin() <= 100);

    // In list order, the chosen ones only, each the rows of its source.
    std::vector<std::string> finished;
    for (const std::string& line : log.Lines())
        if (line.rfind("his file ", 0) == 0)
            finished.push_back(line);
    QCOMPARE(finished, (std::vector<std::string>{"his file 1 is finished.", "his file 3 is finished."}));
    ExpectRowsOf(SaveDir("order") + "/HistData1.NHD", FSources[1], 0, 550);
    ExpectRowsOf(elsewhere + "/three.NHD", FSources[3], 0, 850);
    for (int i : {0, 2, 3, 4})
        QVERIFY(!fs::exists(SaveDir("order") + "/HistData" + std::to_string(i) + ".NHD"));
}

void TestHisData::RangesNamesAndTheSaveFolder() {
    auto sim = StartSim({"--history", FSources[0], "--history", FSources[1]});
    QVERIFY(sim->Started());
    THisHooks hooks;
    TStation st;
    TWindow w(st);
    QVERIFY(w.Listed());
    QCOMPARE(QStr(w.Win.SaveDir()), QStr(AppIni().ReadString("ExeSet", "HisDir", GetAppDir() + "Data")));

    // A selected row opens the range panel on its range.
    w.Select(1);
    QVERIFY(w.Win.RangePanel()->isEnabled());
    TDevFileInfo& e = w.Files()[1];
    QVERIFY(PickerDateTime(w.Win.StartDate(), w.Win.StartTime()) == e.FileBegin);
    QVERIFY(PickerDateTime(w.Win.EndDate(), w.Win.EndTime()) == e.FileEnd);

    // Picker values snap into the file; the row follows.
    struct TCase {
        const char* Name;
        bool Begin;
        int64_t ShiftSecs; // from FileBegin (Begin) or FileEnd
        int64_t ExpectSecs;
    };
    const TCase cases[] = {
        {"start inside", true, 10, 10},         {"start before", true, -86400, 0},
        {"end inside", false, -20, -20},        {"end after", false, 3600, 0},
        {"start past the end", true, 600, 549}, // accepted: clamped to the file, not to the end
    };
    for (const TCase& c : cases) {
        const TDateTime base = c.Begin ? e.FileBegin : e.FileEnd;
        const TDateTime value = base.AddSeconds(c.ShiftSecs);
        if (c.Begin)
            Pick(w.Win.StartDate(), w.Win.StartTime(), value);
        else
            Pick(w.Win.EndDate(), w.Win.EndTime(), value);
        const TDateTime expect = base.AddSeconds(c.ExpectSecs);
        QVERIFY2((c.Begin ? e.ReadBegin : e.ReadEnd) == expect, c.Name);
        QVERIFY2((c.Begin ? PickerDateTime(w.Win.StartDate(), w.Win.StartTime())
                          : PickerDateTime(w.Win.EndDate(), w.Win.EndTime())) == expect,
                 c.Name);
        QCOMPARE(w.Row(1)->text(c.Begin ? THisData::hcStartRead : THisData::hcEndRead),
                 QStr(expect.ToText()));
    }
    QVERIFY(w.Files()[0].ReadBegin == w.Files()[0].FileBegin); // the other row is untouched
    w.Win.FirstClick();
    w.Win.LastClick();
    QVERIFY(e.ReadBegin == e.FileBegin && e.ReadEnd == e.FileEnd);
    QCOMPARE(w.Row(1)->text(THisData::hcStartRead), w.Row(1)->text(THisData::hcStartTime));

    // "&Rename": the characters a file name cannot hold become blanks.
    QCOMPARE(THisData::CleanFileName(" a/b\\c:d?e*f\"g<h>i|j "), QString("a b c d e f g h i j"));
    hooks.Inputs = {"a/b"};
    hooks.Answers = {idYes};
    w.Win.RenameClick();
    QCOMPARE(hooks.Prompts, std::vector<std::string>{"History Data|Please input new name|HisData"});
    QCOMPARE(hooks.Texts(), QStringList{"Apply to all as prefix?"});
    QCOMPARE(w.Row(0)->text(THisData::hcSaveTo), QString("a b0.NHD"));
    QCOMPARE(w.Row(1)->text(THisData::hcSaveTo), QString("a b1.NHD"));
    // A name of blanks asks again; No renames the selected entry.
    hooks.Inputs = {" / ", "x:y.txt"};
    hooks.Answers = {idNo};
    w.Win.RenameClick();
    QCOMPARE(int(hooks.Prompts.size()), 3);
    QCOMPARE(w.Files()[1].SaveFile, std::string("x y.NHD"));
    QCOMPARE(w.Files()[0].SaveFile, std::string("a b0.NHD"));
    // Cancel changes nothing.
    w.Win.RenameClick();
    QCOMPARE(int(hooks.Messages.size()), 2);
    QCOMPARE(w.Files()[1].SaveFile, std::string("x y.NHD"));

    // "...": the folder becomes "Save To" and the setting.
    hooks.Folder = SaveDir("chosen");
    w.Win.BrowseClick();
    QCOMPARE(w.Win.SaveTo()->text(), QStr(hooks.Folder));
    QCOMPARE(AppIni().ReadString("ExeSet", "HisDir", ""), hooks.Folder);

    // A double click checks and unchecks.
    w.Win.ToggleRow(0);
    QVERIFY(w.Files()[0].Checked);
    w.Win.ToggleRow(0);
    QVERIFY(!w.Files()[0].Checked);
    QCOMPARE(w.Row(0)->data(THisData::hcIndex, Qt::UserRole).toInt(), 0);
    w.Win.SelectAllClick();
    QVERIFY(w.Files()[0].Checked && w.Files()[1].Checked);
    QVERIFY(w.DownloadEnabled());
}

void TestHisData::AnExistingTargetIsOverwrittenOnlyOnYes() {
    auto sim = StartSim({"--history", FSources[0]});
    QVERIFY(sim->Started());
    const std::string dir = SaveDir("overwrite");
    AppIni().WriteString("ExeSet", "HisDir", dir);
    const std::string target = dir + "/HistData0.NHD";
    struct TCase {
        int Answer;
        bool Replaced;
    };
    for (const TCase& c : {TCase{idNo, false}, TCase{idYes, true}}) {
        fs::create_directories(dir);
        std::ofstream(target, std::ios::binary | std::ios::trunc) << "old";
        THisHooks hooks;
        TStation st;
        TWindow w(st);
        QVERIFY(w.Listed());
        w.Win.SelectAllClick();
        hooks.Answers = {c.Answer};
        w.Win.DownloadClick();
        QVERIFY(w.Finished());
        QCOMPARE(hooks.Texts(), QStringList{QStr(target) + "\nFile is exist, overwrite it?"});
        QCOMPARE(hooks.Messages[0].Flags & 0x0F, unsigned(mbYesNo));
        if (c.Replaced) {
            QCOMPARE(w.Win.Hint()->text(), QString("Download is finished"));
            ExpectRowsOf(target, FSources[0], 0, 400);
        } else {
            QCOMPARE(FileBytes(target), std::string("old"));
            QVERIFY(w.Win.Hint()->text() != "Download is finished");
        }
        QVERIFY(w.DownloadEnabled());
        QVERIFY(w.Win.List()->isEnabled());
    }

    // A target that cannot be made ends the download too, and the window stays usable.
    TLogLines log;
    THisHooks hooks;
    TStation st;
    TWindow w(st);
    QVERIFY(w.Listed());
    w.Files()[0].SaveFile = FHome.Path("no-such-folder/x.NHD");
    w.Win.SelectAllClick();
    w.Win.DownloadClick();
    QVERIFY(w.Finished());
    QVERIFY(log.Has("NextFile except: "));
    QVERIFY(log.Has("comm is end"));
    QVERIFY(w.DownloadEnabled());
}

void TestHisData::ClosingWhileDownloadingAsksAndStops() {
    // Every reply a little late and small blocks: the file takes seconds.
    const std::string big = FHome.Path("big.NHD");
    QVERIFY(GenFile(big, 20000, 2));
    auto sim = StartSim({"--history", big, "--block", "256", "--late", "1:20"});
    QVERIFY(sim->Started());
    const std::string dir = SaveDir("close");
    AppIni().WriteString("ExeSet", "HisDir", dir);
    THisHooks hooks;
    TStation st;
    TKroDevice* kro = st.Kro();
    {
        TWindow w(st);
        QVERIFY(w.Listed());
        w.Win.SelectAllClick();
        w.Win.DownloadClick();
        QTRY_VERIFY_WITH_TIMEOUT(w.Win.ProgressBar()->value() >= 10, cWaitMs);

        // No: the download goes on.
        hooks.Answers = {idNo};
        w.Win.CloseClick();
        QCOMPARE(hooks.Texts(), QStringList{"Do you want to stop downloading?"});
        QVERIFY(w.Win.isVisible());
        QVERIFY(w.Win.Downloading());
        QVERIFY(kro->History().Running());

        // Yes: it ends at once, with the rows received so far, and the window closes.
        hooks.Answers = {idYes};
        w.Win.CloseClick();
        QVERIFY(!w.Win.isVisible());
        QVERIFY(!kro->History().Running());
        const int rows = kro->History().RowsWritten();
        QVERIFY(rows > 0 && rows < 20000);
        ExpectRowsOf(dir + "/HistData0.NHD", big, 0, rows);
    }
    // Gone: the recorder is offline, out of history mode, its progress back at "Communication".
    QVERIFY(!kro->HistMode());
    QVERIFY(!kro->Active());
    QVERIFY(!RecTree().Port(0)->Active());
    kro->SetHint("back to the progress window");
    QTRY_COMPARE(TopLevelWindow<TRecComm>()->Hint()->text(), QString("back to the progress window"));
    QCOMPARE(int(hooks.Messages.size()), 2);
}

void TestHisData::ARecorderThatFallsSilentLeavesAPartialFileThatOpens() {
    // The list, "HU", "EnqRI", the channels and "HS" are answered, then three blocks, then nothing.
    const int chans = 4, blocks = 3, block = 1001;
    auto sim = StartSim({"--history", FSources[2], "--block", std::to_string(block), "--silent-after",
                         std::to_string(4 + chans + blocks)});
    QVERIFY(sim->Started());
    const std::string dir = SaveDir("silent");
    AppIni().WriteString("ExeSet", "HisDir", dir);
    THisHooks hooks;
    TStation st;
    TWindow w(st);
    QVERIFY(w.Listed());
    w.Win.SelectAllClick();
    w.Win.DownloadClick();
    QVERIFY(w.Finished());

    // The whole rows of the blocks received, and the hint says so.
    const int rows = blocks * block / (2 * chans);
    QCOMPARE(st.Kro()->History().RowsWritten(), rows);
    QCOMPARE(w.Win.Hint()->text(), QString("history file 0 is partial: %1 of 700 rows").arg(rows));
    ExpectRowsOf(dir + "/HistData0.NHD", FSources[2], 0, rows);
    QVERIFY(w.DownloadEnabled());
    QVERIFY(hooks.Messages.empty());
}

void TestHisData::TheCommandServesTheSingleRecorderOnly() {
    auto sim = StartSim({"--no-history"});
    QVERIFY(sim->Started());
    THisHooks hooks;
    {
        // Single-device mode: the window, modal, on the recorder. A recorder without history
        // files leaves the list empty and "&Download" disabled.
        TStation st;
        QVERIFY(st.Main.Action(TRecMgrMain::cmFileHis)->isEnabled());
        QString seen;
        int rows = -1;
        bool download = true, histMode = false;
        QTimer::singleShot(0, [&] {
            auto* win = qobject_cast<THisData*>(QApplication::activeModalWidget());
            if (win == nullptr)
                return;
            seen = win->objectName();
            histMode = win->Device() == st.Kro() && st.Kro()->HistMode();
            if (QTest::qWaitFor([win] { return win->Command(THisData::hsUpdate)->isEnabled(); }, cWaitMs)) {
                rows = win->List()->topLevelItemCount();
                download = win->Button(THisData::hsDownload)->isEnabled();
            }
            win->CloseClick();
        });
        st.Main.Action(TRecMgrMain::cmFileHis)->trigger();
        QCOMPARE(seen, QString("HisData"));
        QVERIFY(histMode);
        QCOMPARE(rows, 0);
        QVERIFY(!download);
        QVERIFY(!st.Kro()->HistMode());
        QVERIFY(!st.Kro()->Active());
    }
    // Multi-device mode has no single recorder: the status bar says what the command serves.
    AppIni().WriteBool("ExeSet", "Mode", true);
    {
        TStation st;
        QVERIFY(st.Main.Action(TRecMgrMain::cmFileHis)->isEnabled());
        QWidget* modal = nullptr;
        QTimer::singleShot(0, [&modal] {
            if ((modal = QApplication::activeModalWidget()) != nullptr)
                modal->close();
        });
        st.Main.Action(TRecMgrMain::cmFileHis)->trigger();
        QCoreApplication::processEvents();
        QVERIFY(modal == nullptr);
        QCOMPARE(st.Main.StatusPanel(5)->text(),
                 QString("History download serves the single recorder of single-device mode"));
    }
    AppIni().WriteBool("ExeSet", "Mode", false);
    fs::remove(DevTreeFileName());
    QVERIFY(hooks.Messages.empty());
}

KRO_APP_TEST_MAIN(TestHisData)
#include "test_hisdata.moc"
