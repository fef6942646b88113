// The "Communication" progress window: its answer to each device event, and "&Cancel", which stops
// the recorder.
#include "../app/AppTestKit.h"
#include "frmRecComm.h"
#include "uGuiText.h"
#include "uKroDevice.h"
#include "uKroEvents.h"

#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>

class TestRecComm : public QObject {
    Q_OBJECT
public:
    explicit TestRecComm(const TAppTestHome&) {}

private Q_SLOTS:
    void init() { SetLanguage("en"); }
    void FollowsTheDeviceEvents();
    void CancelStopsTheRecorder();
    void FollowsTheLanguage();
};

void TestRecComm::FollowsTheDeviceEvents() {
    TKroDevice dev(nullptr);
    TRecComm win(&dev);
    QCOMPARE(win.windowTitle(), QString("Communication"));
    QCOMPARE(win.CancelButton()->text(), QString("&Cancel"));
    QVERIFY(!win.isVisible());

    // A close while hidden is nothing.
    win.DeviceEvent(dev, dePgbShow, 0, {});
    QVERIFY(!win.isVisible());

    win.DeviceEvent(dev, dePgbShow, 1, {});
    QVERIFY(win.isVisible());
    QVERIFY(win.isModal());
    QCOMPARE(win.windowModality(), Qt::ApplicationModal);
    QVERIFY(win.windowFlags() & Qt::FramelessWindowHint);
    // The window is its panel, in the middle of the desktop.
    const QWidget* panel = win.findChild<QWidget*>("Panel1");
    QCOMPARE(win.height(), panel->height());
    const QRect desk = QGuiApplication::primaryScreen()->availableGeometry();
    QVERIFY(std::abs(win.frameGeometry().center().x() - desk.center().x()) <= 1);
    QVERIFY(std::abs(win.frameGeometry().center().y() - desk.center().y()) <= 1);

    win.DeviceEvent(dev, dePgbHint, 0, "Reading unit infomation");
    QCOMPARE(win.Hint()->text(), QString("Reading unit infomation"));
    win.DeviceEvent(dev, dePgbMax, 16, {});
    win.DeviceEvent(dev, dePgbPos, 5, {});
    QCOMPARE(win.ProgressBar()->maximum(), 16);
    QCOMPARE(win.ProgressBar()->value(), 5);
    // The hint of a request without one empties it.
    win.DeviceEvent(dev, dePgbHint, 0, "");
    QCOMPARE(win.Hint()->text(), QString());

    // Events of other windows change nothing.
    for (int kind : {int(deHistory), int(deRefresh), int(deSampling), int(keHistEnded)})
        win.DeviceEvent(dev, kind, 1, "x");
    QVERIFY(win.isVisible());
    QCOMPARE(win.ProgressBar()->maximum(), 16);
    QCOMPARE(win.ProgressBar()->value(), 5);
    QCOMPARE(win.Hint()->text(), QString());

    win.DeviceEvent(dev, dePgbShow, 0, {});
    QVERIFY(!win.isVisible());
    QVERIFY(dev.Active() == false); // closing is not cancelling: nothing was stopped
}

void TestRecComm::CancelStopsTheRecorder() {
    TKroDevice dev(nullptr);
    TRecComm win(&dev);
    // A recorder that has started: the machine at its first step, waiting to be asked.
    dev.SetActive(true);
    QVERIFY(dev.Active());
    QCOMPARE(dev.Step(), int(ksStart));
    win.DeviceEvent(dev, dePgbShow, 1, {});
    QVERIFY(win.isVisible());

    win.CancelButton()->click();
    QVERIFY(!win.isVisible());
    QCOMPARE(win.result(), int(QDialog::Rejected));
    QVERIFY(!dev.Active());
    QCOMPARE(dev.State(), dsOffline);
    QCOMPARE(dev.Step(), int(ksStopped));

    // Escape is "&Cancel" as well.
    dev.SetActive(true);
    win.DeviceEvent(dev, dePgbShow, 1, {});
    QTest::keyClick(&win, Qt::Key_Escape);
    QVERIFY(!win.isVisible());
    QVERIFY(!dev.Active());
}

void TestRecComm::FollowsTheLanguage() {
    TKroDevice dev(nullptr);
    TRecComm win(&dev);
    SetLanguage("zh_CN");
    QCoreApplication::processEvents();
    QCOMPARE(win.windowTitle(), Tr("Communication"));
    QVERIFY(win.windowTitle() != QString("Communication"));
    QCOMPARE(win.CancelButton()->text(), Tr("&Cancel"));
    SetLanguage("en");
    QCoreApplication::processEvents();
    QCOMPARE(win.windowTitle(), QString("Communication"));
}

KRO_APP_TEST_MAIN(TestRecComm)
#include "test_reccomm.moc"
