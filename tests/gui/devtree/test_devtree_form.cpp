// The device tree window: its rows (ports, device rows made on first unfolding), the popup menu's
// items by focused row and acquisition, the commands through the dialogs, focus and clicks, the
// painting of a row, and state texts that change in other threads.
#include "../app/AppTestKit.h"
#include "frmAddDevice.h"
#include "frmAddPort.h"
#include "frmDevTree.h"
#include "uDevTree.h"
#include "uGuiText.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <thread>

namespace {

using TMenuItem = TDevTreeForm::TMenuItem;

// Runs aAnswer on the next modal dialog (which it must close).
void AnswerModal(std::function<void(QWidget*)> aAnswer) {
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, aAnswer] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            timer->stop();
            timer->deleteLater();
            aAnswer(modal);
        }
    });
    timer->start();
}

void ClickButton(QWidget* aDialog, const char* aName) {
    aDialog->findChild<QPushButton*>(aName)->click();
}

// The window on a tree of P1 (devices D1, D2) and P2 (no device).
struct TFormFixture {
    TRecTree Tree;
    TRecPort *P1, *P2;
    TRecDevice *D1, *D2;
    std::unique_ptr<TDevTreeForm> Form;
    std::vector<TRecNode*> Focused;
    TFormFixture() {
        P1 = Tree.AddPort(Tree.CreatePort());
        P1->SetComName("COM1");
        D1 = Tree.AddDevice(P1, Tree.CreateDevice(P1));
        auto dev = Tree.CreateDevice(P1);
        dev->SetAddr(2);
        D2 = Tree.AddDevice(P1, std::move(dev));
        P2 = Tree.AddPort(Tree.CreatePort());
        P2->SetComName("COM2");
        Form = std::make_unique<TDevTreeForm>(Tree);
        Form->SetOnFocusNodeChanged([this](TRecNode* aNode) { Focused.push_back(aNode); });
        Form->resize(300, 400);
        Form->show();
        QCoreApplication::processEvents();
    }
    ~TFormFixture() { Form.reset(); }
    QTreeWidget* View() const { return Form->TreeControl(); }
    // The nodes of the rows, in display order, a device indented.
    QStringList Rows() const {
        QStringList rows;
        for (int i = 0; i < View()->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* port = View()->topLevelItem(i);
            rows << Name(port);
            for (int j = 0; j < port->childCount(); ++j)
                rows << "  " + Name(port->child(j));
        }
        return rows;
    }
    QString Name(const QTreeWidgetItem* aRow) const {
        for (TRecNode* node : {static_cast<TRecNode*>(P1), static_cast<TRecNode*>(P2)}) {
            if (Form->RowOf(node) == aRow)
                return QStr(node->Name());
            for (int i = 0; i < node->Count(); ++i)
                if (Form->RowOf(node->GetItem(i)) == aRow)
                    return QStr(node->GetItem(i)->Name());
        }
        return "?";
    }
    // Visible items of the menu, each with "-" when disabled.
    QStringList Menu() const {
        QStringList items;
        for (int i = 0; i < TDevTreeForm::miCount; ++i) {
            const QAction* action = Form->MenuItem(TMenuItem(i));
            if (action->isVisible())
                items << action->objectName() + (action->isEnabled() ? "" : "-");
        }
        return items;
    }
    QPoint PointOf(const TRecNode* aNode) const {
        return View()->visualItemRect(Form->RowOf(aNode)).center();
    }
    QColor Pixel(const TRecNode* aNode, int aFromRight, int aFromTop) const {
        const QRect r = View()->visualItemRect(Form->RowOf(aNode));
        return View()->viewport()->grab().toImage().pixelColor(r.right() - aFromRight, r.top() + aFromTop);
    }
};

} // namespace

class TestDevTreeForm : public QObject {
    Q_OBJECT
public:
    explicit TestDevTreeForm(const TAppTestHome& aHome) : FHome(aHome) {}

private Q_SLOTS:
    void init() { SetLanguage("en"); }
    void RowsFollowTheTreeAndDevicesComeOnUnfolding();
    void MenuFollowsTheFocusedRowAndAcquisition();
    void CommandsGoThroughTheDialogs();
    void FocusAndClicksTellTheMainWindow();
    void RowsPaintStateColourAndFocusMark();
    void StatesFromOtherThreadsRepaintOnlyLiveRows();
    void ATreeThatGoesFirstLeavesAnEmptyWindow();

private:
    const TAppTestHome& FHome;
};

void TestDevTreeForm::RowsFollowTheTreeAndDevicesComeOnUnfolding() {
    TFormFixture f;
    QCOMPARE(f.Rows(), QStringList({"P1", "P2"}));
    QCOMPARE(f.View()->topLevelItem(0)->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
    QVERIFY(f.D1->ViewNode() == nullptr); // not shown yet
    f.Tree.ExpandTree(true);
    QCOMPARE(f.Rows(), QStringList({"P1", "  D1", "  D2", "P2"}));
    QVERIFY(f.D1->ViewNode() == f.Form->RowOf(f.D1));
    f.Tree.ExpandTree(false);
    QVERIFY(!f.View()->topLevelItem(0)->isExpanded());

    // A new device gets its row under its port, which unfolds; a new port a row of its own.
    auto dev = f.Tree.CreateDevice(f.P2);
    TRecDevice* d = f.Tree.AddDevice(f.P2, std::move(dev));
    QCOMPARE(f.Rows(), QStringList({"P1", "  D1", "  D2", "P2", "  D1"}));
    QVERIFY(f.View()->topLevelItem(1)->isExpanded());
    f.Tree.AddPort(f.Tree.CreatePort());
    QCOMPARE(f.View()->topLevelItemCount(), 3);

    f.Tree.DelDevice(f.D1);
    QCOMPARE(f.Rows(), QStringList({"P1", "  D2", "P2", "  D1", "?"}));
    QVERIFY(f.Form->RowOf(d) != nullptr);
    f.Tree.DelPort(0);
    QCOMPARE(f.View()->topLevelItemCount(), 2);
    QVERIFY(f.Form->RowOf(f.D2) == nullptr);
}

void TestDevTreeForm::MenuFollowsTheFocusedRowAndAcquisition() {
    TFormFixture f;
    f.Tree.ExpandTree(true);
    const QPoint empty(150, 390);
    const QStringList port = {"AddPort", "EditPort", "DelPort", "AddDevice", "UnfoldAll", "FoldAll"};
    const QStringList device = {"AddPort", "EditDevice", "DelDevice", "UnfoldAll", "FoldAll"};
    struct TCase {
        const char* What;
        std::function<QPoint()> At;
        bool Running;
        bool PortOpen;
        QStringList Menu;
    } const cases[] = {
        {"empty area", [&] { return empty; }, false, false, {"AddPort", "UnfoldAll", "FoldAll"}},
        {"port", [&] { return f.PointOf(f.P1); }, false, false, port},
        {"device", [&] { return f.PointOf(f.D2); }, false, false, device},
        {"empty area, running", [&] { return empty; }, true, false, {"AddPort-", "UnfoldAll", "FoldAll"}},
        {"port, running",
         [&] { return f.PointOf(f.P1); },
         true,
         false,
         {"AddPort-", "EditPort-", "DelPort-", "AddDevice-", "UnfoldAll", "FoldAll"}},
        {"device, running",
         [&] { return f.PointOf(f.D1); },
         true,
         false,
         {"AddPort-", "EditDevice-", "DelDevice-", "UnfoldAll", "FoldAll"}},
        // An open port is not changed even when the tree says acquisition has stopped.
        {"device, port open",
         [&] { return f.PointOf(f.D1); },
         false,
         true,
         {"AddPort", "EditDevice-", "DelDevice-", "UnfoldAll", "FoldAll"}},
    };
    for (const TCase& t : cases) {
        f.Tree.SetActive(t.Running);
        f.P1->SetActive(t.PortOpen);
        f.Form->PrepareMenu(t.At());
        QVERIFY2(f.Menu() == t.Menu, qPrintable(QString(t.What) + ": " + f.Menu().join(' ')));
    }
    f.Tree.SetActive(false);
    f.P1->SetActive(false);
    f.Form->PrepareMenu(empty);
    QVERIFY(f.Form->FocusNode() == nullptr);
    const QStringList texts = {f.Form->MenuItem(TDevTreeForm::miAddPort)->text(),
                               f.Form->MenuItem(TDevTreeForm::miUnfoldAll)->text(),
                               f.Form->MenuItem(TDevTreeForm::miFoldAll)->text()};
    QCOMPARE(texts, QStringList({"Add &Port", "&Unfold All", "&Fold All"}));
}

void TestDevTreeForm::CommandsGoThroughTheDialogs() {
    TScriptedHooks hooks;
    TFormFixture f;
    f.Tree.SetModified(false);

    // Add Port: Cancel adds nothing, OK adds the port with the dialog's values.
    AnswerModal([](QWidget* aDlg) { ClickButton(aDlg, "CancelButton"); });
    f.Form->AddPortClick();
    QCOMPARE(f.Tree.PortCount(), 2);
    QVERIFY(!f.Tree.Modified());
    AnswerModal([](QWidget* aDlg) {
        QCOMPARE(aDlg->windowTitle(), QString("Add Port"));
        aDlg->findChild<QComboBox*>("ComPort")->setEditText("COM7");
        static_cast<TAddPort*>(aDlg)->OkClick();
    });
    f.Form->AddPortClick();
    QCOMPARE(f.Tree.PortCount(), 3);
    // The new port's own values stand in every field (over those of "PortLast").
    QCOMPARE(QStr(f.Tree.Port(2)->Caption()), QString("P3[COM7, 9600, N, 8, 1]"));
    QVERIFY(f.Tree.Modified());
    QVERIFY(f.Form->RowOf(f.Tree.Port(2)) != nullptr);

    // Edit Port: titled so, and the tree is modified by OK.
    f.Form->PrepareMenu(f.PointOf(f.P2));
    f.Tree.SetModified(false);
    AnswerModal([](QWidget* aDlg) {
        QCOMPARE(aDlg->windowTitle(), QString("Edit Port"));
        aDlg->findChild<QLineEdit*>("Timeout")->setText("300");
        static_cast<TAddPort*>(aDlg)->OkClick();
    });
    f.Form->EditPortClick();
    QCOMPARE(f.P2->Timeout(), 300);
    QVERIFY(f.Tree.Modified());

    // Add Device on the focused port: Cancel leaves the count, OK adds and unfolds.
    AnswerModal([](QWidget* aDlg) { ClickButton(aDlg, "CancelButton"); });
    f.Form->AddDeviceClick();
    QCOMPARE(f.P2->DeviceCount(), 0);
    AnswerModal([](QWidget* aDlg) {
        QCOMPARE(aDlg->findChild<QLineEdit*>("PortName")->text(), QString("P2"));
        static_cast<TAddDevice*>(aDlg)->OkClick();
    });
    f.Form->AddDeviceClick();
    QCOMPARE(f.P2->DeviceCount(), 1);
    QVERIFY(f.Form->RowOf(f.P2)->isExpanded());

    // Delete Device: at once, without a question.
    f.Tree.ExpandTree(true);
    f.Form->PrepareMenu(f.PointOf(f.D1));
    f.Form->DelDeviceClick();
    QCOMPARE(f.P1->DeviceCount(), 1);
    QVERIFY(hooks.Messages.empty());

    // Delete Port: asks first; No keeps it, Yes deletes it with its devices.
    f.Form->PrepareMenu(f.PointOf(f.P1));
    hooks.Answers = {idNo};
    f.Form->DelPortClick();
    QCOMPARE(f.Tree.PortCount(), 3);
    QCOMPARE(hooks.Messages.back().Text,
             QString("Are you sure you want to delete port and all associated devices?"));
    QCOMPARE(hooks.Messages.back().Flags & 0x0F, unsigned(mbYesNo));
    hooks.Answers = {idYes};
    f.Form->DelPortClick();
    QCOMPARE(f.Tree.PortCount(), 2);
    QCOMPARE(f.Tree.Port(0), f.P2);

    // While acquisition runs the commands change nothing, whatever calls them.
    f.Tree.SetActive(true);
    f.Form->PrepareMenu(f.PointOf(f.P2));
    f.Form->DelPortClick();
    f.Form->AddDeviceClick();
    f.Form->AddPortClick();
    QCOMPARE(f.Tree.PortCount(), 2);
    QCOMPARE(f.P2->DeviceCount(), 1);
    f.Tree.SetActive(false);
}

void TestDevTreeForm::FocusAndClicksTellTheMainWindow() {
    TFormFixture f;
    f.Tree.ExpandTree(true);
    f.Focused.clear();
    f.View()->setCurrentItem(f.Form->RowOf(f.D2));
    QVERIFY(f.Form->FocusNode() == f.D2);
    QCOMPARE(f.Focused, std::vector<TRecNode*>({f.D2}));
    f.View()->setCurrentItem(nullptr);
    QVERIFY(f.Form->FocusNode() == nullptr);
    QCOMPARE(f.Focused.size(), size_t(1)); // no row: nobody is told

    // A click on a device tells again (the row may be focused already); one on a port folds it or
    // unfolds it.
    f.Focused.clear();
    QTest::mouseClick(f.View()->viewport(), Qt::LeftButton, {}, f.PointOf(f.D1));
    QCOMPARE(f.Focused, std::vector<TRecNode*>({f.D1, f.D1}));
    QTest::mouseClick(f.View()->viewport(), Qt::LeftButton, {}, f.PointOf(f.D1));
    QCOMPARE(f.Focused.size(), size_t(3));
    QTreeWidgetItem* p1 = f.Form->RowOf(f.P1);
    QTest::mouseClick(f.View()->viewport(), Qt::LeftButton, {}, f.PointOf(f.P1));
    QVERIFY(!p1->isExpanded());
    QTest::mouseClick(f.View()->viewport(), Qt::LeftButton, {}, f.PointOf(f.P1));
    QVERIFY(p1->isExpanded());
    // The unfolding arrow folds once, not twice.
    const QRect r = f.View()->visualItemRect(p1);
    QTest::mouseClick(f.View()->viewport(), Qt::LeftButton, {}, QPoint(r.left() - 8, r.center().y()));
    QVERIFY(!p1->isExpanded());
}

void TestDevTreeForm::RowsPaintStateColourAndFocusMark() {
    TFormFixture f;
    f.Tree.ExpandTree(true);
    f.D2->SetState(dsDisabled);
    f.D1->SetState(dsSample);
    QCoreApplication::processEvents();
    QCOMPARE(f.Pixel(f.P1, 20, 24), QColor(0xC0, 0xC0, 0xC0)); // a closed port: silver
    QCOMPARE(f.Pixel(f.D1, 20, 24), QColor(0x00, 0x80, 0x00)); // sampling: green
    QCOMPARE(f.Pixel(f.D2, 20, 24), QColor(0x80, 0x80, 0x80)); // disabled: gray
    QCOMPARE(f.Pixel(f.D1, 5, 5), QColor(0x00, 0x80, 0x00));   // not focused: no mark
    f.View()->setCurrentItem(f.Form->RowOf(f.D1));
    QCoreApplication::processEvents();
    QCOMPARE(f.Pixel(f.D1, 5, 5), QColor(Qt::blue));
    QCOMPARE(f.Pixel(f.D2, 5, 5), QColor(0x80, 0x80, 0x80));
}

void TestDevTreeForm::StatesFromOtherThreadsRepaintOnlyLiveRows() {
    TFormFixture f;
    f.Tree.ExpandTree(true);
    QCoreApplication::processEvents();
    // A recorder's thread changes the state many times; the window repaints in its own thread.
    std::thread linker([&f] {
        for (int i = 0; i < 500; ++i)
            f.D1->SetState(i % 2 ? dsSample : dsTimeout);
    });
    linker.join();
    QTRY_COMPARE(f.Pixel(f.D1, 20, 24), QColor(0x00, 0x80, 0x00));

    // A device whose state changed and which is deleted before the window repaints: its row has
    // gone, and nothing of it is read afterwards.
    f.D2->SetState(dsSample);
    f.Tree.DelDevice(f.D2);
    QCoreApplication::processEvents();
    QCOMPARE(f.P1->DeviceCount(), 1);
    QVERIFY(f.Form->RowOf(f.D1) != nullptr);
}

void TestDevTreeForm::ATreeThatGoesFirstLeavesAnEmptyWindow() {
    auto tree = std::make_unique<TRecTree>();
    TRecPort* port = tree->AddPort(tree->CreatePort());
    tree->AddDevice(port, tree->CreateDevice(port));
    TDevTreeForm form(*tree);
    form.show();
    tree->ExpandTree(true);
    form.TreeControl()->setCurrentItem(form.RowOf(port));
    QVERIFY(form.FocusNode() == port);
    tree.reset();
    QCOMPARE(form.TreeControl()->topLevelItemCount(), 0);
    QVERIFY(form.FocusNode() == nullptr);
    form.PrepareMenu(QPoint(5, 5));
    QVERIFY(!form.MenuItem(TDevTreeForm::miAddPort)->isEnabled());
    QCoreApplication::processEvents();
}

KRO_APP_TEST_MAIN(TestDevTreeForm)
#include "test_devtree_form.moc"
