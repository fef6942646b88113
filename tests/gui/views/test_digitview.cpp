// The digit view: boxes by port, recorder and channel whatever order the recorders start in, the
// grid, live values and the refresh, the wheel step, closing that hides and "Digit View" that
// brings the same boxes back; and the bar view of a recorder's document.
#include "ViewTestKit.h"
#include "frmBarView.h"
#include "frmDigitView.h"
#include "uRecFile.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <QWheelEvent>
#include <QtTest>

namespace {

// A tree of P1 (D1, D2) and P2 (D1), each recorder with a document of its own channels.
struct TRecorders {
    TRecTree Tree;
    std::vector<TRecDevice*> Devs; // P1/D1, P1/D2, P2/D1
    std::vector<TRecDocMgr*> Docs; // owned by the environment
    TRecorders(TViewTestEnv& aEnv, std::vector<int> aChannels = {2, 3, 2}) {
        TRecPort* p1 = Tree.AddPort(Tree.CreatePort());
        TRecPort* p2 = Tree.AddPort(Tree.CreatePort());
        const TRecPort* ports[] = {p1, p1, p2};
        for (size_t i = 0; i < 3; ++i) {
            auto* port = const_cast<TRecPort*>(ports[i]);
            TRecDevice* dev = Tree.AddDevice(port, Tree.CreateDevice(port));
            dev->SetBackColor(0x100000u * TColor(i + 1));
            Devs.push_back(dev);
            TRecDocMgr* doc = aEnv.NewDoc(3, aChannels[i], "rec" + std::to_string(i) + ".NHD");
            doc->SetDevice(dev);
            Docs.push_back(doc);
        }
    }
    // The documents that are left outlive the tree here: they let go of its recorders.
    ~TRecorders() {
        for (TRecDocMgr* doc : RecDocs())
            doc->SetDevice(nullptr);
    }
};

// "port/device/channel" of each box, in display order.
QStringList Order(const TDigitView& aView) {
    QStringList order;
    for (const TChanValBox* box : aView.Boxes())
        order
            << QString("%1/%2/%3").arg(box->SortId().Port).arg(box->SortId().Device).arg(box->SortId().Chan);
    return order;
}

} // namespace

class TestDigitView : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void BoxesStandByPortDeviceAndChannel();
    void BoxesFillTheGridOfTheWindow();
    void BoxesFollowLiveValuesAndTheRefresh();
    void WheelMovesOneBoxHeight();
    void ClosingHidesAndDigitViewBringsItBack();
    void BarViewFollowsItsRecorder();
};

void TestDigitView::BoxesStandByPortDeviceAndChannel() {
    TViewTestEnv env;
    TRecorders r(env);
    TDigitView view;
    // The recorders start sampling in the order P2/D1, P1/D2, P1/D1.
    view.AddDevBoxes(r.Docs[2]);
    view.AddDevBoxes(r.Docs[1]);
    view.AddDevBoxes(r.Docs[0]);
    QCOMPARE(Order(view), QStringList({"0/0/0", "0/0/1", "0/1/0", "0/1/1", "0/1/2", "1/0/0", "1/0/1"}));
    const TChanValBox* first = view.Boxes().front();
    QCOMPARE(first->Texts(cbiDevice), QString("D1"));
    QCOMPARE(first->Texts(cbiName), QStr(r.Docs[0]->Data().GetRecChan(0)->ChName()));
    QCOMPARE(first->BackColor(), r.Devs[0]->BackColor());
    QVERIFY(first->Doc() == r.Docs[0]);
    // A recorder that announces itself again gets its boxes anew, not twice.
    view.AddDevBoxes(r.Docs[1]);
    QCOMPARE(view.Boxes().size(), size_t(7));
    QCOMPARE(Order(view)[2], QString("0/1/0"));
}

void TestDigitView::BoxesFillTheGridOfTheWindow() {
    TViewTestEnv env;
    TRecorders r(env, {4, 4, 2});
    TDigitView view;
    view.resize(1000, 600);
    view.show();
    for (TRecDocMgr* doc : r.Docs)
        view.AddDevBoxes(doc);
    const TChanBoxArea* area = view.ScrollBox();
    const TBoxGrid grid = CalcGrid(10, TDigitView::cPitch, TDigitView::cDefHeight, area->width(),
                                   area->height(), area->ScrollBarRoom());
    QCOMPARE(view.BoxH(), grid.Height);
    for (size_t i = 0; i < view.Boxes().size(); ++i) {
        const int col = int(i) % grid.Cols, row = int(i) / grid.Cols;
        QCOMPARE(view.Boxes()[i]->geometry(),
                 QRect(col * (grid.Width + 1), row * (grid.Height + 1), grid.Width, grid.Height));
    }
    // A resize lays them out again.
    view.resize(400, 600);
    QCoreApplication::processEvents();
    QCOMPARE(view.Boxes()[1]->geometry().top(), view.BoxH() + 1); // one column now
}

void TestDigitView::BoxesFollowLiveValuesAndTheRefresh() {
    TViewTestEnv env;
    TRecorders r(env);
    TDigitView view;
    view.AddDevBoxes(r.Docs[0]);
    view.AddDevBoxes(r.Docs[2]);
    r.Docs[2]->WriteRow(3, {123.4, 567.8});
    QCOMPARE(view.Boxes()[2]->Texts(cbiValue), QStr(r.Docs[2]->Data().GetRecChan(0)->PvToStr(123.4)));
    QCOMPARE(view.Boxes()[3]->Texts(cbiValue), QStr(r.Docs[2]->Data().GetRecChan(1)->PvToStr(567.8)));

    r.Devs[2]->SetName("Kiln");
    r.Devs[2]->SetBackColor(clGreen);
    r.Docs[2]->Data().GetRecChan(1)->SetChName("Exhaust");
    view.UpdateView();
    QCOMPARE(view.Boxes()[3]->Texts(cbiDevice), QString("Kiln"));
    QCOMPARE(view.Boxes()[3]->Texts(cbiName), QString("Exhaust"));
    QCOMPARE(view.Boxes()[3]->BackColor(), clGreen);

    // A document that goes takes its boxes with it at the next refresh; the others stay bound.
    delete r.Docs[0];
    view.UpdateView();
    QCOMPARE(Order(view), QStringList({"1/0/0", "1/0/1"}));
}

void TestDigitView::WheelMovesOneBoxHeight() {
    TViewTestEnv env;
    TRecorders r(env, {16, 16, 16});
    TDigitView view;
    view.resize(700, 400);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    for (TRecDocMgr* doc : r.Docs)
        view.AddDevBoxes(doc);
    QCoreApplication::processEvents();
    QScrollBar* bar = view.ScrollBox()->verticalScrollBar();
    QVERIFY(bar->isVisible());
    QCOMPARE(view.BoxH(), TDigitView::cDefHeight);
    const auto wheel = [&](int aDelta) {
        QWidget* port = view.ScrollBox()->viewport();
        const QPointF at(10, 10);
        QWheelEvent event(at, port->mapToGlobal(at), QPoint(), QPoint(0, aDelta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(port, &event);
    };
    wheel(-120);
    QCOMPARE(bar->value(), TDigitView::cDefHeight);
    wheel(-15); // however small the turn
    QCOMPARE(bar->value(), 2 * TDigitView::cDefHeight);
    wheel(120);
    QCOMPARE(bar->value(), TDigitView::cDefHeight);
}

void TestDigitView::ClosingHidesAndDigitViewBringsItBack() {
    TViewTestEnv env;
    TRecorders r(env);
    QMdiArea area;
    area.resize(1000, 700);
    area.show();
    auto* view = new TDigitView;
    view->AddToArea(&area);
    view->AddDevBoxes(r.Docs[0]);
    QPointer<TDigitView> alive(view);
    QMdiSubWindow* sub = view->SubWindow();
    QVERIFY(sub->isMaximized());
    QCOMPARE(area.subWindowList().size(), qsizetype(1));

    sub->close();
    QCoreApplication::processEvents();
    QVERIFY(alive);
    QVERIFY(!sub->isVisible());
    QVERIFY(area.subWindowList().isEmpty()); // no child window of the work space any more
    QVERIFY(sub->parent() == nullptr);

    view->ShowInArea(&area);
    QCOMPARE(area.subWindowList(), QList<QMdiSubWindow*>({sub}));
    QVERIFY(sub->isVisible());
    QVERIFY(sub->isMaximized());
    QVERIFY(area.activeSubWindow() == sub);
    QCOMPARE(view->Boxes().size(), size_t(2)); // the same boxes

    view->FreeWindow();
    QVERIFY(!alive);
    QVERIFY(area.subWindowList().isEmpty());
}

void TestDigitView::BarViewFollowsItsRecorder() {
    TViewTestEnv env;
    TRecorders r(env);
    TRecDocMgr* doc = r.Docs[1]; // three channels
    auto* view = static_cast<TBarView*>(doc->GetBarView());
    QVERIFY(view != nullptr);
    QCOMPARE(view->Kind(), cvkChBar);
    QVERIFY(view->Bars().empty());

    // The first row (row 0) makes no boxes; a later one does, and every bar takes its value.
    view->WriteRow(0, {1, 2, 3});
    QVERIFY(view->Bars().empty());
    view->WriteRow(1, {105.5, 210, 333});
    QCOMPARE(view->ChanNum(), 3);
    QCOMPARE(view->Bars()[0]->Value(), 105.5);
    QCOMPARE(view->Bars()[2]->Value(), 333.0);
    QCOMPARE(view->Bars()[1]->BackColor(), r.Devs[1]->BackColor());
    QVERIFY(view->Bars()[1]->Chan() == doc->Data().GetRecChan(1));

    // Stopped: no boxes until the view is updated again.
    doc->ExecEvt(cEvtDeactivated);
    QVERIFY(view->Bars().empty());
    QCOMPARE(view->ChanNum(), 0);
    view->UpdateView();
    QCOMPARE(view->Bars().size(), size_t(3));

    // A recording started anew replaces the channels: a row puts the bars on the new ones.
    const TUnitInfo unit = doc->Data().UnitInfo();
    doc->Data().WriteRealData();
    doc->Data().SetUnitInfo(unit);
    view->WriteRow(1, {7, 8, 9});
    QCOMPARE(view->Bars().size(), size_t(3));
    for (int i = 0; i < 3; ++i)
        QVERIFY(view->Bars()[size_t(i)]->Chan() == doc->Data().GetRecChan(i));
    QCOMPARE(view->Bars()[2]->Value(), 9.0);

    // The grid of the bar view: 196 px columns, 294 px boxes.
    view->resize(800, 700);
    view->show();
    QCoreApplication::processEvents();
    const TChanBoxArea* area = view->ScrollBox();
    const TBoxGrid grid = CalcGrid(3, TBarView::cPitch, TBarView::cDefHeight, area->width(), area->height(),
                                   area->ScrollBarRoom());
    QCOMPARE(view->Bars()[2]->geometry(), QRect(2 % grid.Cols * (grid.Width + 1),
                                                2 / grid.Cols * (grid.Height + 1), grid.Width, grid.Height));
}

QTEST_MAIN(TestDigitView)
#include "test_digitview.moc"
