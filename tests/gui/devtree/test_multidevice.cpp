// The station in multi-device mode against kro-sim: two TCP ports with two recorders each, one of
// which stops answering. The tree window docked at the left follows every state; the digit view
// shows every channel by port, recorder and channel; the recorder that stops answering breaks down
// ("Shutdown Comm") while the others go on; a focused recorder's document is the active one, with
// its bar view; Stop ends the digit view and leaves every recording in its file.
#include "../app/AppTestKit.h"
#include "SimProcess.h"
#include "frmBarView.h"
#include "frmDevTree.h"
#include "frmDigitView.h"
#include "frmRecMgrMain.h"
#include "uDevTree.h"
#include "uGuiText.h"
#include "uKroDevice.h"
#include "uRecFile.h"

#include <QAction>
#include <QDockWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTreeWidget>

namespace {

// Rows come once a second: a recording of a few rows takes seconds, a slow machine more.
constexpr int cWaitMs = 60000;

using TCmd = TRecMgrMain::TCmd;

struct TStation {
    TRecMgrMain Main;
    TStation() {
        Main.resize(1280, 800);
        Main.show();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    void Trigger(TCmd aCmd) {
        Main.Action(aCmd)->trigger();
        QCoreApplication::processEvents();
    }
    bool Enabled(TCmd aCmd) {
        Main.Update_Actions();
        return Main.Action(aCmd)->isEnabled();
    }
};

// The tree file: P1 on the first kro-sim (recorders 1 and 2, recorder 2 falls silent), P2 on the
// second (recorders 1 and 5).
void WriteTree(uint16_t aPortA, uint16_t aPortB) {
    TRecTree tree;
    const struct {
        uint16_t Port;
        int Addrs[2];
    } ports[] = {{aPortA, {1, 2}}, {aPortB, {1, 5}}};
    for (const auto& p : ports) {
        TRecPort* port = tree.AddPort(tree.CreatePort());
        port->SetUseTcp(true);
        port->SetDevHost("127.0.0.1");
        port->SetDevPort(p.Port);
        port->SetPeriod(0.2);
        port->SetTimeout(300);
        for (int addr : p.Addrs) {
            std::unique_ptr<TRecDevice> dev = tree.CreateDevice(port);
            dev->SetAddr(addr);
            dev->SetBackColor(0x00402000);
            tree.AddDevice(port, std::move(dev));
        }
    }
    tree.SaveToFile(DevTreeFileName());
}

TKroDevice* Kro(int aPort, int aDev) {
    return dynamic_cast<TKroDevice*>(RecTree().Port(aPort)->Device(aDev));
}

int Rows(TKroDevice* aDev) {
    return aDev->RealDoc() != nullptr ? aDev->RealDoc()->Data().GetRowCount() : 0;
}

// The colour the tree window paints behind aNode's texts.
QColor RowColour(TDevTreeForm& aForm, const TRecNode* aNode) {
    QTreeWidget* view = aForm.TreeControl();
    const QRect r = view->visualItemRect(aForm.RowOf(aNode));
    return view->viewport()->grab().toImage().pixelColor(r.right() - 20, r.top() + 24);
}

} // namespace

class TestMultiDevice : public QObject {
    Q_OBJECT
public:
    explicit TestMultiDevice(const TAppTestHome& aHome) : FHome(aHome) {}

private Q_SLOTS:
    void init() { SetLanguage("en"); }
    void RecordersOfTwoPortsInTheTreeAndTheDigitView();

private:
    const TAppTestHome& FHome;
};

void TestMultiDevice::RecordersOfTwoPortsInTheTreeAndTheDigitView() {
    // Recorder 2 of the first simulator answers its first 40 requests, then no more.
    TSimProcess simA(
        {"--addr", "1", "--channels", "3", "--addr", "2", "--channels", "2", "--silent-after", "40"});
    TSimProcess simB({"--addr", "1", "--channels", "2", "--addr", "5", "--channels", "4"});
    QVERIFY(simA.Started() && simB.Started());
    WriteTree(simA.Port(), simB.Port());
    AppIni().WriteBool("ExeSet", "Mode", true);
    TScriptedHooks hooks;
    std::vector<std::pair<std::string, int>> files;
    {
        TStation st;
        TRecMgrMain& main = st.Main;
        // The tree window, docked at the left edge, with a row per port.
        TDevTreeForm* form = main.DevTreeForm();
        QVERIFY(form != nullptr);
        auto* dock = qobject_cast<QDockWidget*>(form->parentWidget());
        QVERIFY(dock != nullptr);
        QCOMPARE(main.dockWidgetArea(dock), Qt::LeftDockWidgetArea);
        QCOMPARE(form->TreeControl()->topLevelItemCount(), 2);
        QVERIFY(main.DigitView() == nullptr);
        QVERIFY(!st.Enabled(TRecMgrMain::cmViewDigit));
        RecTree().ExpandTree(true);

        st.Trigger(TRecMgrMain::cmOnlineStart);
        QVERIFY(RecTree().Active());
        TDigitView* digits = main.DigitView();
        QVERIFY(digits != nullptr);
        QVERIFY(RecTree().ChList() == digits);
        QVERIFY(st.Enabled(TRecMgrMain::cmViewDigit));

        // The silent recorder breaks down; the others record on.
        TKroDevice* silent = Kro(0, 1);
        QTRY_VERIFY_WITH_TIMEOUT(silent->State() == dsBreak, cWaitMs);
        const std::vector<TKroDevice*> others = {Kro(0, 0), Kro(1, 0), Kro(1, 1)};
        QTRY_VERIFY_WITH_TIMEOUT(
            std::all_of(others.begin(), others.end(), [](TKroDevice* d) { return Rows(d) >= 3; }), cWaitMs);
        for (TKroDevice* dev : others)
            QCOMPARE(dev->State(), dsSample);
        QVERIFY(hooks.Messages.empty()); // no "Communication error!" box in multi-device mode

        // The tree window shows the states as they are now, without being asked.
        QTRY_COMPARE(RowColour(*form, others[0]), QColor(0x00, 0x80, 0x00));
        QTRY_COMPARE(RowColour(*form, silent), QColor(0xFF, 0xFF, 0x00));
        QCOMPARE(QStr(silent->Notice()), QString("Deice is break."));
        QCOMPARE(RowColour(*form, RecTree().Port(1)), QColor(0xA6, 0xCA, 0xF0)); // an open port

        // Every channel of every recorder that sampled, by port, recorder and channel.
        QStringList order;
        for (const TChanValBox* box : digits->Boxes())
            order << QString("%1/%2/%3")
                         .arg(box->SortId().Port)
                         .arg(box->SortId().Device)
                         .arg(box->SortId().Chan);
        QCOMPARE(order, QStringList({"0/0/0", "0/0/1", "0/0/2", "0/1/0", "0/1/1", "1/0/0", "1/0/1", "1/1/0",
                                     "1/1/1", "1/1/2", "1/1/3"}));
        QTRY_VERIFY(!digits->Boxes().back()->Texts(cbiValue).isEmpty());

        // Nothing of the tree can be changed now.
        form->PrepareMenu(form->TreeControl()->visualItemRect(form->RowOf(RecTree().Port(0))).center());
        QVERIFY(!form->MenuItem(TDevTreeForm::miDelPort)->isEnabled());
        QVERIFY(!form->MenuItem(TDevTreeForm::miAddPort)->isEnabled());

        // A recorder focused in the tree: its document is the active one, and has a bar view.
        form->TreeControl()->setCurrentItem(form->RowOf(others[2]));
        QVERIFY(main.ActiveDoc() == others[2]->RealDoc());
        QVERIFY(st.Enabled(TRecMgrMain::cmViewBar));
        st.Trigger(TRecMgrMain::cmViewBar);
        auto* bars = dynamic_cast<TBarView*>(others[2]->RealDoc()->FindView(cvkChBar));
        QVERIFY(bars != nullptr);
        QCOMPARE(bars->Bars().size(), size_t(4));
        const int row = Rows(others[2]);
        QTRY_VERIFY_WITH_TIMEOUT(Rows(others[2]) > row + 1, cWaitMs);
        QTRY_VERIFY(!bars->Bars()[3]->Texts(cbiValue).isEmpty());

        // The digit view closed by the user comes back with "Digit View", its boxes intact.
        digits->SubWindow()->close();
        QCoreApplication::processEvents();
        QVERIFY(main.DigitView() == digits);
        QVERIFY(!main.MdiArea()->subWindowList().contains(digits->SubWindow()));
        st.Trigger(TRecMgrMain::cmViewDigit);
        QVERIFY(main.MdiArea()->activeSubWindow() == digits->SubWindow());
        QVERIFY(digits->SubWindow()->isMaximized());
        QCOMPARE(digits->Boxes().size(), size_t(11));

        st.Trigger(TRecMgrMain::cmOnlineStop);
        QVERIFY(!RecTree().Active());
        QVERIFY(main.DigitView() == nullptr);
        QVERIFY(RecTree().ChList() == nullptr);
        QVERIFY(bars->Bars().empty()); // a stopped recorder's bar view shows nothing
        for (TKroDevice* dev : others)
            files.push_back({dev->RealDoc()->Data().FileName(), Rows(dev)});
        form->PrepareMenu(QPoint(5, 5));
        QVERIFY(form->MenuItem(TDevTreeForm::miAddPort)->isEnabled());
    }
    for (const auto& [file, rows] : files) {
        TRecFile copy(file);
        copy.LoadFileInfo(true);
        QCOMPARE(copy.GetRowCount(), rows);
        QVERIFY(rows >= 3);
    }
    AppIni().WriteBool("ExeSet", "Mode", false);
    std::filesystem::remove(DevTreeFileName());
}

KRO_APP_TEST_MAIN(TestMultiDevice)
#include "test_multidevice.moc"
