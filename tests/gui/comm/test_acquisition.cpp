// The station recording from kro-sim over TCP: Start and Stop, the rows in the real-time document
// and its views, the status bar, the save question and the save dialog, closing while recording,
// a port that cannot open, and multi-device mode with one file per recorder.
#include "../app/AppTestKit.h"
#include "SimProcess.h"
#include "frmGridView.h"
#include "frmPolarView.h"
#include "frmRecComm.h"
#include "frmRecMgrMain.h"
#include "frmTrendView.h"
#include "uChartSeries.h"
#include "uDevTree.h"
#include "uGuiText.h"
#include "uKroDevice.h"
#include "uPolarChart.h"
#include "uRecFile.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <fstream>
#include <iterator>

namespace {

using TCmd = TRecMgrMain::TCmd;

// Rows come once a second: a recording of a few rows takes seconds, a slow machine more.
constexpr int cWaitMs = 60000;

// The scripted hooks with answers for the save dialog as well.
class TSaveHooks : public TScriptedHooks {
public:
    std::deque<QString> SaveNames;
    QStringList SaveFilters;
    bool SaveFileName(QWidget*, const QString& aFilter, const QString&, QString& aFileName,
                      QString*) override {
        ++FileDialogs;
        SaveFilters << aFilter;
        if (SaveNames.empty())
            return false;
        aFileName = SaveNames.front();
        SaveNames.pop_front();
        return true;
    }
    QStringList Texts() const {
        QStringList texts;
        for (const TMessage& m : Messages)
            texts << m.Text;
        return texts;
    }
};

// Counts how often a window has been shown.
class TShowCounter : public QObject {
public:
    int Shown = 0;

protected:
    bool eventFilter(QObject*, QEvent* aEvent) override {
        if (aEvent->type() == QEvent::Show)
            ++Shown;
        return false;
    }
};

// kro-sim with "ComSet" pointing at it: TCP, address 1, rows every second, polled every 0.2 s.
struct TSim : TSimProcess {
    TSim() : TSimProcess({}) {
        TIniFile& ini = AppIni();
        ini.EraseSection("ComSet");
        ini.WriteBool("ComSet", "UseTcp", true);
        ini.WriteString("ComSet", "DevHost", "127.0.0.1");
        ini.WriteInteger("ComSet", "DevPort", Port());
        ini.WriteInteger("ComSet", "Address", 1);
        ini.WriteInteger("ComSet", "Interval", 1);
        ini.WriteFloat("ComSet", "Period", 0.2);
    }
};

std::string FileBytes(const std::string& aFileName) {
    std::ifstream in(aFileName, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The station's main window, shown: the run mode is set up.
struct TStation {
    TRecMgrMain Main;
    TStation() {
        Main.show();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    bool Enabled(TCmd aCmd) {
        Main.Update_Actions();
        return Main.Action(aCmd)->isEnabled();
    }
    void Trigger(TCmd aCmd) {
        Main.Action(aCmd)->trigger();
        QCoreApplication::processEvents();
    }
    // Starts recording and waits for aRows rows in the recording.
    bool Record(int aRows) {
        Trigger(TRecMgrMain::cmOnlineStart);
        return QTest::qWaitFor([this, aRows] { return Rows() >= aRows; }, cWaitMs);
    }
    TKroDevice* Kro() const { return Main.SingleKro(); }
    TRecDocMgr* Doc() const { return Kro()->RealDoc(); }
    int Rows() const { return Doc()->Data().GetRowCount(); }
};

} // namespace

class TestAcquisition : public QObject {
    Q_OBJECT
public:
    explicit TestAcquisition(const TAppTestHome& aHome) : FHome(aHome) {}

private Q_SLOTS:
    void init() {
        SetLanguage("en");
        AppIni().DeleteKey("ExeSet", "Mode");
    }
    void RecordsShowsLiveAndSavesTheRecording();
    void TheSaveQuestionComesOncePerRecording();
    void ClosingWhileRecordingAsksFirst();
    void CommSettingAndRealTimeViewCommands();
    void APortThatCannotOpenLeavesTheStationOffline();
    void ARecorderThatDoesNotAnswerCanBeCancelled();
    void MultiDeviceModeRecordsEachRecorderIntoItsOwnFile();

private:
    const TAppTestHome& FHome;
};

void TestAcquisition::RecordsShowsLiveAndSavesTheRecording() {
    TSim sim;
    QVERIFY(sim.Started());
    TSaveHooks hooks;
    TStation st;
    TRecMgrMain& main = st.Main;

    // Single-device mode: one link with its recorder, whose document records into "RealData".
    QVERIFY(st.Kro() != nullptr);
    QCOMPARE(QStr(st.Doc()->Data().FileName()), QStr(FHome.Path("RealData")));
    QVERIFY(st.Doc()->IsReal());
    TRecComm* progress = TopLevelWindow<TRecComm>();
    QVERIFY(progress != nullptr);
    QVERIFY(progress->Kro() == st.Kro());
    TShowCounter shows;
    progress->installEventFilter(&shows);
    QVERIFY(!st.Enabled(TRecMgrMain::cmFileSave));

    st.Trigger(TRecMgrMain::cmOnlineStart);
    QVERIFY(RecTree().Active());
    QVERIFY(!st.Enabled(TRecMgrMain::cmOnlineStart));
    QVERIFY(st.Enabled(TRecMgrMain::cmOnlineStop));
    QTRY_VERIFY_WITH_TIMEOUT(st.Rows() >= 3, cWaitMs);

    // The progress window came up for the channel descriptions and went when they were read.
    QVERIFY(shows.Shown >= 1);
    QTRY_VERIFY(!progress->isVisible());
    QCOMPARE(progress->ProgressBar()->maximum(), 8);
    QCOMPARE(progress->ProgressBar()->value(), 8);

    // The third row brought the trend view up; it is the active child, its document active.
    TRecDocMgr* doc = st.Doc();
    QTRY_VERIFY(doc->FindView(cvkTrend) != nullptr);
    auto* trend = dynamic_cast<TTrendView*>(doc->FindView(cvkTrend));
    QTRY_VERIFY(main.ActiveDoc() == doc);
    QVERIFY(doc->IsRoll());
    QVERIFY(st.Enabled(TRecMgrMain::cmOnlineRoll));
    QCOMPARE(main.StatusPanel(1)->text(), "Channel num: 8");
    QCOMPARE(main.StatusPanel(3)->text(), "Record Interval: 1");
    QVERIFY(main.StatusPanel(0)->text().size() > QString("Instrument: ").size());
    QVERIFY(!st.Enabled(TRecMgrMain::cmFileSave)); // not while recording

    // The grid and the polar chart of the recording follow it too.
    st.Trigger(TRecMgrMain::cmViewDataGrid);
    auto* grid = dynamic_cast<TGridView*>(doc->FindView(cvkGrid));
    QVERIFY(grid != nullptr);
    main.SetActiveDoc(doc);
    st.Trigger(TRecMgrMain::cmViewPolar);
    auto* polar = dynamic_cast<TPolarView*>(doc->FindView(cvkPolar));
    QVERIFY(polar != nullptr);
    const int before = st.Rows();
    QTRY_VERIFY_WITH_TIMEOUT(st.Rows() >= before + 3, cWaitMs);
    QTRY_VERIFY(grid->LineCount() >= before + 2);

    // Stop: the question, the dialog, the copy.
    hooks.Answers = {idYes};
    hooks.SaveNames = {QStr(FHome.Path("saved"))};
    st.Trigger(TRecMgrMain::cmOnlineStop);
    QVERIFY(!RecTree().Active());
    QVERIFY(!st.Kro()->Active());
    QCOMPARE(hooks.Texts(), QStringList{"Do you want to save the real data?"});
    QCOMPARE(hooks.Messages[0].Caption, AppTitle());
    QCOMPARE(hooks.Messages[0].Flags & 0x0F, unsigned(mbYesNo));
    QCOMPARE(hooks.FileDialogs, 1);
    QCOMPARE(hooks.SaveFilters, QStringList{"History files (*.NHD *.nhd)"});
    QVERIFY(st.Kro()->Saved());
    QVERIFY(st.Enabled(TRecMgrMain::cmOnlineStart));
    QVERIFY(st.Enabled(TRecMgrMain::cmFileSave));

    // Every recorded row reached the views before the recording ended.
    const TRecFile& real = doc->Data();
    const int rows = real.GetRowCount();
    QCOMPARE(grid->LineCount(), rows);
    QVERIFY(polar->Series()->Count() > 0);
    QVERIFY(trend->CursorTime() == real.RowToTime(rows - 1));
    QCOMPARE(main.StatusPanel(4)->text(), QStr("Total time: " + TotalTimeText(real)));

    // The saved file is the recording, with its end at the last row.
    const std::string saved = FHome.Path("saved.NHD");
    QVERIFY(std::filesystem::exists(saved));
    QCOMPARE(FileBytes(saved), FileBytes(real.FileName()));
    TRecFile copy(saved);
    copy.LoadFileInfo(true);
    QCOMPARE(copy.GetRowCount(), rows);
    QCOMPARE(copy.GetColCount(), 8);
    QVERIFY(copy.GetEndTime() == copy.RowToTime(rows - 1));
    for (int row : {0, rows / 2, rows - 1})
        for (int col = 0; col < 8; ++col)
            QCOMPARE(copy.GetCellz(row, col), real.GetCellz(row, col));
}

void TestAcquisition::TheSaveQuestionComesOncePerRecording() {
    TSim sim;
    QVERIFY(sim.Started());
    TSaveHooks hooks;
    {
        TStation st;
        // Yes, then the dialog is cancelled: nothing saved, the recording can still be saved.
        QVERIFY(st.Record(1));
        hooks.Answers = {idYes};
        st.Trigger(TRecMgrMain::cmOnlineStop);
        QCOMPARE(hooks.Texts(), QStringList{"Do you want to save the real data?"});
        QCOMPARE(hooks.FileDialogs, 1);
        QVERIFY(!st.Kro()->Saved());
        QVERIFY(st.Enabled(TRecMgrMain::cmFileSave));

        // "&Save File" saves it, with the extension ".NHD" in place of the one given.
        hooks.SaveNames = {QStr(FHome.Path("manual.txt"))};
        st.Trigger(TRecMgrMain::cmFileSave);
        QCOMPARE(hooks.FileDialogs, 2);
        QVERIFY(st.Kro()->Saved());
        QCOMPARE(FileBytes(FHome.Path("manual.NHD")), FileBytes(st.Doc()->Data().FileName()));
        QCOMPARE(int(hooks.Messages.size()), 1);

        // A new recording, not saved: No ends the question for it. The previous one was saved, so
        // starting asks nothing. The views of the first recording follow the second one.
        st.Main.SetActiveDoc(st.Doc());
        st.Trigger(TRecMgrMain::cmViewDataGrid);
        auto* grid = dynamic_cast<TGridView*>(st.Doc()->FindView(cvkGrid));
        QVERIFY(grid != nullptr);
        QVERIFY(st.Record(4));
        QCOMPARE(int(hooks.Messages.size()), 1);
        hooks.Answers = {idNo};
        st.Trigger(TRecMgrMain::cmOnlineStop);
        QCOMPARE(int(hooks.Messages.size()), 2);
        QCOMPARE(hooks.FileDialogs, 2);
        QVERIFY(st.Kro()->Saved());
        QCOMPARE(grid->LineCount(), st.Rows());
    }
    // Nor does the station's end ask again.
    QCOMPARE(int(hooks.Messages.size()), 2);
}

void TestAcquisition::ClosingWhileRecordingAsksFirst() {
    TSim sim;
    QVERIFY(sim.Started());
    TSaveHooks hooks;
    TStation st;
    QVERIFY(st.Record(1));

    hooks.Answers = {idNo};
    QVERIFY(!st.Main.close());
    QCOMPARE(hooks.Texts(), QStringList{"Online running, Stop and Quit?"});
    QVERIFY(RecTree().Active());

    // Yes stops the recording, which then offers to be saved.
    hooks.Answers = {idYes, idNo};
    QVERIFY(st.Main.close());
    QCOMPARE(hooks.Texts(), QStringList({"Online running, Stop and Quit?", "Online running, Stop and Quit?",
                                         "Do you want to save the real data?"}));
    QVERIFY(!RecTree().Active());
    QVERIFY(!st.Kro()->Active());
}

void TestAcquisition::CommSettingAndRealTimeViewCommands() {
    TSaveHooks hooks;
    TStation st;
    QVERIFY(st.Main.Action(TRecMgrMain::cmToolComSet)->isVisible());
    QVERIFY(st.Enabled(TRecMgrMain::cmToolComSet));
    QString seen;
    QTimer::singleShot(0, [&seen] {
        if (QWidget* dlg = QApplication::activeModalWidget()) {
            seen = dlg->objectName();
            dlg->close();
        }
    });
    st.Trigger(TRecMgrMain::cmToolComSet);
    QCOMPARE(seen, QString("ComSet"));

    // "Acquire Real-time Data...": the recorder's document in front, even before a recording.
    QVERIFY(st.Enabled(TRecMgrMain::cmFileNew));
    st.Trigger(TRecMgrMain::cmFileNew);
    QVERIFY(st.Main.ActiveDoc() == st.Doc());
    QVERIFY(st.Main.ActiveChildView() == st.Doc()->FindView(cvkTrend));
    QVERIFY(hooks.Messages.empty());
}

void TestAcquisition::APortThatCannotOpenLeavesTheStationOffline() {
    TIniFile& ini = AppIni();
    ini.EraseSection("ComSet");
    ini.WriteString("ComSet", "Port", "COM240");
    ini.WriteString("ComMap", "COM240", FHome.Path("no-such-tty"));
    TSaveHooks hooks;
    TStation st;
    st.Trigger(TRecMgrMain::cmOnlineStart);
    QCOMPARE(int(hooks.Messages.size()), 1);
    QVERIFY2(hooks.Messages[0].Text.contains("COM240"), qPrintable(hooks.Messages[0].Text));
    QVERIFY(!RecTree().Active());
    QVERIFY(!st.Kro()->Active());
    QVERIFY(st.Enabled(TRecMgrMain::cmOnlineStart));
    QVERIFY(!st.Enabled(TRecMgrMain::cmOnlineStop));
    QTRY_VERIFY(!TopLevelWindow<TRecComm>()->isVisible());
    ini.EraseSection("ComMap");
}

void TestAcquisition::ARecorderThatDoesNotAnswerCanBeCancelled() {
    TSim sim;
    QVERIFY(sim.Started());
    AppIni().WriteInteger("ComSet", "Address", 7); // kro-sim serves address 1 only
    TSaveHooks hooks;
    TStation st;
    TRecComm* progress = TopLevelWindow<TRecComm>();
    st.Trigger(TRecMgrMain::cmOnlineStart);
    QTRY_VERIFY(progress->isVisible());
    // Three requests without a reply: the time-out in the status bar, the unit information asked
    // for again, the progress window still up.
    QTRY_COMPARE_WITH_TIMEOUT(st.Main.StatusPanel(5)->text(), QString("Communication timout!"), cWaitMs);
    QCOMPARE(progress->Hint()->text(), QString("Reading unit infomation"));
    QVERIFY(progress->isVisible());
    QVERIFY(RecTree().Active());

    progress->CancelButton()->click();
    QVERIFY(!progress->isVisible());
    QVERIFY(!st.Kro()->Active());
    QVERIFY(!RecTree().Active());
    QVERIFY(!RecTree().Port(0)->Active());
    QVERIFY(st.Enabled(TRecMgrMain::cmOnlineStart));
    QVERIFY(hooks.Messages.empty()); // nothing recorded, nothing to save
}

void TestAcquisition::MultiDeviceModeRecordsEachRecorderIntoItsOwnFile() {
    // Two recorders told apart by their channel counts.
    TSimProcess sim({"--addr", "1", "--channels", "3", "--addr", "2", "--channels", "5"});
    QVERIFY(sim.Started());
    {
        // The tree file: one TCP port with two recorders.
        TRecTree tree;
        TRecPort* port = tree.AddPort(tree.CreatePort());
        port->SetUseTcp(true);
        port->SetDevHost("127.0.0.1");
        port->SetDevPort(sim.Port());
        port->SetPeriod(0.2);
        for (int addr : {1, 2}) {
            std::unique_ptr<TRecDevice> dev = tree.CreateDevice(port);
            dev->SetAddr(addr);
            tree.AddDevice(port, std::move(dev));
        }
        tree.SaveToFile(DevTreeFileName());
    }
    AppIni().WriteBool("ExeSet", "Mode", true);
    TSaveHooks hooks;
    std::vector<std::pair<std::string, int>> files;
    {
        TStation st;
        QVERIFY(st.Main.IsMultiDevice());
        QVERIFY(st.Kro() == nullptr);
        QVERIFY(!st.Main.Action(TRecMgrMain::cmToolComSet)->isVisible());
        QVERIFY(!st.Enabled(TRecMgrMain::cmFileNew));
        QCOMPARE(RecTree().PortCount(), 1);
        TRecPort* port = RecTree().Port(0);
        QCOMPARE(port->DeviceCount(), 2);
        std::vector<TKroDevice*> devs;
        for (int i = 0; i < 2; ++i)
            devs.push_back(dynamic_cast<TKroDevice*>(port->Device(i)));
        QVERIFY(devs[0] && devs[1]);

        st.Trigger(TRecMgrMain::cmOnlineStart);
        QVERIFY(RecTree().Active());
        QVERIFY(devs[0]->RealDoc() && devs[1]->RealDoc());
        QTRY_VERIFY_WITH_TIMEOUT(devs[0]->RealDoc()->Data().GetRowCount() >= 2 &&
                                     devs[1]->RealDoc()->Data().GetRowCount() >= 2,
                                 cWaitMs);
        st.Trigger(TRecMgrMain::cmOnlineStop);
        QVERIFY(!RecTree().Active());
        QVERIFY(hooks.Messages.empty()); // no save question in multi-device mode

        // Each recorder's file below the data folder, its port and its own name.
        for (TKroDevice* dev : devs) {
            const TRecFile& real = dev->RealDoc()->Data();
            QCOMPARE(real.GetColCount(), dev->Addr() == 1 ? 3 : 5);
            const std::filesystem::path file = real.FileName();
            QCOMPARE(QStr(file.parent_path().string()),
                     QStr((std::filesystem::path(GetDataPath()) / port->Name() / dev->Name()).string()));
            QVERIFY(QStr(file.filename().string()).startsWith(QStr(dev->Name() + "_")));
            files.push_back({file.string(), real.GetRowCount()});
        }
        QVERIFY(files[0].first != files[1].first);
    }
    // The files outlive the station whole.
    for (const auto& [file, rows] : files) {
        TRecFile copy(file);
        copy.LoadFileInfo(true);
        QCOMPARE(copy.GetRowCount(), rows);
        QVERIFY(copy.GetEndTime() == copy.RowToTime(rows - 1));
    }
    AppIni().WriteBool("ExeSet", "Mode", false);
    std::filesystem::remove(DevTreeFileName());
}

KRO_APP_TEST_MAIN(TestAcquisition)
#include "test_acquisition.moc"
