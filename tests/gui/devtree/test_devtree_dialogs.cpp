// The port dialog ("Add Port") and the device dialog ("Add Device"): what they show ("PortLast",
// then the node), every check of OK in its order with its message, icon and focus, what OK stores,
// leaving a name, and Cancel.
#include "../app/AppTestKit.h"
#include "frmAddDevice.h"
#include "frmAddPort.h"
#include "frmKroConfig.h"
#include "uDevTree.h"
#include "uGuiText.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

namespace {

// Settings section that OK fills with the last stored port values; new port dialogs start from it.
const char* const cLast = "PortLast";

// Looks each control up once by object name; the pointers are valid only while the dialog lives.
struct TPortControls {
    QLineEdit *Name, *Timeout, *Period, *Delay, *DevHost;
    QCheckBox* UseTcp;
    QComboBox *Com, *Baudrate, *Parity, *StopBit;
    QSpinBox* DevPort;
    QWidget *Serial, *Tcp;
    explicit TPortControls(const TAddPort& aDlg) {
        Name = aDlg.findChild<QLineEdit*>("PortName");
        Timeout = aDlg.findChild<QLineEdit*>("Timeout");
        Period = aDlg.findChild<QLineEdit*>("Period");
        Delay = aDlg.findChild<QLineEdit*>("Delay");
        DevHost = aDlg.findChild<QLineEdit*>("DevHost");
        UseTcp = aDlg.findChild<QCheckBox*>("UseTcp");
        Com = aDlg.findChild<QComboBox*>("ComPort");
        Baudrate = aDlg.findChild<QComboBox*>("Baudrate");
        Parity = aDlg.findChild<QComboBox*>("Parity");
        StopBit = aDlg.findChild<QComboBox*>("StopBit");
        DevPort = aDlg.findChild<QSpinBox*>("DevPort");
        Serial = aDlg.findChild<QWidget*>("SerialPort");
        Tcp = aDlg.findChild<QWidget*>("TcpPort");
    }
    // The widget that has (or would have) the focus, by name; a list's edit counts as the list.
    static QString Focused(const QWidget& aDlg) {
        QWidget* w = aDlg.focusWidget();
        // An editable combo box's line edit is its child, so focus in the COM name's edit is
        // reported as "ComPort".
        if (w != nullptr && qobject_cast<QComboBox*>(w->parentWidget()) != nullptr)
            w = w->parentWidget();
        return w != nullptr ? w->objectName() : QString();
    }
};

// BackColor is the colour field whose click opens a colour picker.
struct TDeviceControls {
    QLineEdit *PortName, *Name;
    QSpinBox* Address;
    QComboBox *Interval, *BreakAct;
    TColorField* BackColor;
    QCheckBox* Disabled;
    explicit TDeviceControls(const TAddDevice& aDlg) {
        PortName = aDlg.findChild<QLineEdit*>("PortName");
        Name = aDlg.findChild<QLineEdit*>("DeviceName");
        Address = aDlg.findChild<QSpinBox*>("Address");
        Interval = aDlg.findChild<QComboBox*>("Interval");
        BreakAct = aDlg.findChild<QComboBox*>("BreakAct");
        BackColor = aDlg.findChild<TColorField*>("BackColor");
        Disabled = aDlg.findChild<QCheckBox*>("Disabled");
    }
};

// The list's item texts in order, for comparing whole lists at once.
QStringList Items(const QComboBox* aList) {
    QStringList items;
    for (int i = 0; i < aList->count(); ++i)
        items << aList->itemText(i);
    return items;
}

// "PortLast" as the settings file holds it.
QStringList LastKeys() {
    QStringList keys;
    for (const std::string& key : AppIni().ReadSection(cLast))
        keys << QStr(key + "=" + AppIni().ReadString(cLast, key, ""));
    return keys;
}

// A tree of two ports with a device each: P1 serial on COM3, P2 TCP at 10.0.0.5:502 (its COM name
// COM4 left from an earlier setting), P3 serial whose host 10.0.0.9:502 is left from a setting.
struct TTreeFixture {
    TRecTree Tree;
    TRecPort *P1, *P2, *P3;
    TTreeFixture() {
        // Ports are named in creation order, P1 to P3, so a port created after them and not added
        // is P4.
        P1 = Tree.AddPort(Tree.CreatePort());
        P1->SetComName("COM3");
        P2 = Tree.AddPort(Tree.CreatePort());
        P2->SetUseTcp(true);
        // A COM name left on a TCP port still counts when another port asks for COM4.
        P2->SetComName("COM4");
        P2->SetDevHost("10.0.0.5");
        P3 = Tree.AddPort(Tree.CreatePort());
        P3->SetComName("COM6");
        P3->SetDevHost("10.0.0.9");
        // Only P1 and P2 get a device, each D1 at address 5; P3 has none.
        for (TRecPort* port : {P1, P2}) {
            auto dev = Tree.CreateDevice(port);
            dev->SetAddr(5);
            Tree.AddDevice(port, std::move(dev));
        }
    }
};

// Clicks the modal colour dialog's OK on aColor when it opens.
void AnswerColorDialog(const QColor& aColor) {
    // The timer has no parent and deletes itself once it has answered.
    auto* timer = new QTimer;
    // Polls every 5 ms because the colour dialog runs its own modal loop, which blocks the code
    // that opened it. Arm it before the click that opens the dialog.
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, aColor] {
        // Ticks that find no modal colour dialog do nothing and wait for the next one.
        if (auto* dlg = qobject_cast<QColorDialog*>(QApplication::activeModalWidget())) {
            dlg->setCurrentColor(aColor);
            dlg->accept();
            timer->deleteLater();
        }
    });
    timer->start();
}

} // namespace

class TestDevTreeDialogs : public QObject {
    Q_OBJECT
public:
    explicit TestDevTreeDialogs(const TAppTestHome& aHome) : FHome(aHome) {}

private Q_SLOTS:
    // Qt runs init before every test slot: English texts, "KRO" as the caption every message is
    // checked against, and an erased PortLast so each test starts from the defaults.
    void init() {
        SetLanguage("en");
        SetAppTitle("KRO");
        AppIni().EraseSection(cLast);
    }
    void PortDialogShowsPortLastThenThePort();
    void PortDialogSwitchesBetweenSerialAndTcp();
    void PortOkChecksEachFieldInOrder();
    void PortOkStoresThePortAndPortLast();
    void LeavingANameChecksIt();
    void CancelChangesNothing();
    void DeviceDialogShowsTheDevice();
    void DeviceOkChecksNameThenAddress();
    void DeviceOkStoresTheDeviceAndItsState();

private:
    const TAppTestHome& FHome;
};

// First no PortLast gives the defaults, then a full PortLast gives its values, and finally
// LoadSettings of a port replaces all of them with the port's own values.
void TestDevTreeDialogs::PortDialogShowsPortLastThenThePort() {
    {
        TAddPort dlg;
        TPortControls c(dlg);
        QCOMPARE(dlg.windowTitle(), QString("Add Port"));
        QVERIFY(c.Com->isEditable());
        // COM1 to COM32.
        QCOMPARE(c.Com->count(), 32);
        QCOMPARE(c.Com->itemText(31), QString("COM32"));
        QCOMPARE(Items(c.Baudrate),
                 QStringList({"2400", "4800", "9600", "19200", "38400", "57600", "115200"}));
        QCOMPARE(Items(c.Parity), QStringList({"None", "Odd", "Even"}));
        QCOMPARE(Items(c.StopBit), QStringList({"1", "1.5", "2"}));
        // The defaults of a station that never confirmed a port.
        QCOMPARE(c.Timeout->text(), QString("500"));
        QCOMPARE(c.Period->text(), QString("1.0"));
        QCOMPARE(c.Delay->text(), QString("500"));
        QVERIFY(!c.UseTcp->isChecked());
        QCOMPARE(c.Com->currentText(), QString("COM1"));
        QCOMPARE(c.Baudrate->currentText(), QString("19200"));
        QCOMPARE(c.Parity->currentIndex(), 0);
        QCOMPARE(c.StopBit->currentIndex(), 0);
        QCOMPARE(c.DevHost->text(), QString());
        QCOMPARE(c.DevPort->value(), 502);
    }
    TIniFile& ini = AppIni();
    // Key names as the dialog reads them from PortLast, "Timout" included.
    ini.WriteString(cLast, "Timout", "900");
    ini.WriteString(cLast, "Period", "2.5");
    ini.WriteString(cLast, "Delay", "7");
    ini.WriteBool(cLast, "UseTcp", true);
    ini.WriteString(cLast, "Port", "COM9");
    // Baudrate, Parity and StopBit are stored as list indexes: 6 is "115200", 2 is "Even" and 1 is
    // "1.5".
    ini.WriteInteger(cLast, "Baudrate", 6);
    ini.WriteInteger(cLast, "Parity", 2);
    ini.WriteInteger(cLast, "StopBit", 1);
    ini.WriteString(cLast, "DevHost", "recorder.plant");
    ini.WriteInteger(cLast, "DevPort", 1502);
    TAddPort dlg;
    TPortControls c(dlg);
    QCOMPARE(c.Timeout->text(), QString("900"));
    QCOMPARE(c.Period->text(), QString("2.5"));
    QCOMPARE(c.Delay->text(), QString("7"));
    QVERIFY(c.UseTcp->isChecked());
    QCOMPARE(c.Com->currentText(), QString("COM9"));
    QCOMPARE(c.Baudrate->currentText(), QString("115200"));
    QCOMPARE(c.Parity->currentText(), QString("Even"));
    QCOMPARE(c.StopBit->currentText(), QString("1.5"));
    QCOMPARE(c.DevHost->text(), QString("recorder.plant"));
    QCOMPARE(c.DevPort->value(), 1502);

    // The port's own values replace every one of them.
    TRecTree tree;
    // The tree is empty, so the port is named P1; its time-out 1000 and delay 500 are a new port's
    // values.
    auto port = tree.CreatePort();
    port->SetPeriod(0.34);
    // 14400 has no list entry, so no entry is current and the index is -1.
    port->SetBaudrate(14400); // no entry of the list
    port->SetComName("COM2");
    dlg.LoadSettings(port.get());
    QCOMPARE(c.Name->text(), QString("P1"));
    QCOMPARE(c.Timeout->text(), QString("1000"));
    QCOMPARE(c.Period->text(), QString("0.3")); // "%.1f"
    QCOMPARE(c.Delay->text(), QString("500"));
    QVERIFY(!c.UseTcp->isChecked());
    QCOMPARE(c.Com->currentText(), QString("COM2"));
    QCOMPARE(c.Baudrate->currentIndex(), -1);
    QCOMPARE(c.Parity->currentIndex(), 0);
    QCOMPARE(c.StopBit->currentIndex(), 0);
    QCOMPARE(c.DevHost->text(), QString());
    QCOMPARE(c.DevPort->value(), 502);
}

// The UseTcp box enables either the serial group or the TCP group; disabling a group disables its
// controls too.
void TestDevTreeDialogs::PortDialogSwitchesBetweenSerialAndTcp() {
    TAddPort dlg;
    TPortControls c(dlg);
    dlg.show();
    QVERIFY(c.Serial->isEnabled() && c.Com->isEnabled());
    QVERIFY(!c.Tcp->isEnabled() && !c.DevHost->isEnabled());
    // Each click flips the box and, with it, which group is enabled.
    c.UseTcp->click();
    QVERIFY(!c.Serial->isEnabled() && !c.Baudrate->isEnabled());
    QVERIFY(c.Tcp->isEnabled() && c.DevPort->isEnabled());
    c.UseTcp->click();
    QVERIFY(c.Serial->isEnabled() && !c.Tcp->isEnabled());
}

void TestDevTreeDialogs::PortOkChecksEachFieldInOrder() {
    // OK's message boxes go to the scripted hooks, which record them instead of showing them.
    TScriptedHooks hooks;
    // A bare OK box for bad numbers; OK with a warning icon for names, hosts and values already in
    // use.
    const unsigned plain = mbOK, warning = mbOK | mbIconWarning;
    struct TCase {
        const char* What;
        std::function<void(TPortControls&)> Edit;
        QString Message; // empty: refused without a message, or accepted
        unsigned Flags;
        const char* Focus; // the field focused on a refusal; null: accepted
    };
    // Checks run in this order: name, time-out, period and delay, then host and address for TCP or
    // COM name for serial. Several cases also break a later field to show that only the earlier
    // check reports.
    const std::vector<TCase> cases = {
        // A valid new serial port on COM5 unless a case changes it.
        {"valid", [](TPortControls&) {}, {}, 0, nullptr},
        {"empty name", [](TPortControls& c) { c.Name->setText("  "); }, "Invalid name!", warning, "PortName"},
        {"dots", [](TPortControls& c) { c.Name->setText(".."); }, "Invalid name!", warning, "PortName"},
        {"slash", [](TPortControls& c) { c.Name->setText("a/b"); }, "Invalid name!", warning, "PortName"},
        {"name of P2", [](TPortControls& c) { c.Name->setText(" P2 "); }, "Name is Used!", warning,
         "PortName"},
        // The name comes first: a time-out that is wrong as well waits.
        {"name and time-out",
         [](TPortControls& c) {
             // P1 is another port's name, since the dialog edits the new port P4.
             c.Name->setText("P1");
             c.Timeout->setText("x");
         },
         "Name is Used!", warning, "PortName"},
        {"time-out no number",
         [](TPortControls& c) {
             // The period is broken too, yet only the time-out is reported.
             c.Timeout->setText("abc");
             c.Period->setText("x");
         },
         "Timeout input error!", plain, "Timeout"},
        {"time-out 99", [](TPortControls& c) { c.Timeout->setText("99"); },
         "Timeout out of range(100~25500)!", plain, "Timeout"},
        {"time-out 25501", [](TPortControls& c) { c.Timeout->setText("25501"); },
         "Timeout out of range(100~25500)!", plain, "Timeout"},
        {"time-out 100", [](TPortControls& c) { c.Timeout->setText("100"); }, {}, 0, nullptr},
        {"time-out 25500", [](TPortControls& c) { c.Timeout->setText("25500"); }, {}, 0, nullptr},
        {"period no number",
         [](TPortControls& c) {
             // The delay is broken too, yet only the period is reported. Note that 0.05 is
             // accepted and 0.04 refused, so the bound in effect lies below the 0.1 the message
             // names.
             c.Period->setText("x");
             c.Delay->setText("x");
         },
         "Period input error!", plain, "Period"},
        {"period -1", [](TPortControls& c) { c.Period->setText("-1"); }, "Period input error!", plain,
         "Period"},
        {"period 0.04", [](TPortControls& c) { c.Period->setText("0.04"); }, "Period out of range(0.1~25.5)!",
         plain, "Period"},
        {"period 25.6", [](TPortControls& c) { c.Period->setText("25.6"); }, "Period out of range(0.1~25.5)!",
         plain, "Period"},
        {"period 0.05", [](TPortControls& c) { c.Period->setText("0.05"); }, {}, 0, nullptr},
        {"period 25.5", [](TPortControls& c) { c.Period->setText("25.5"); }, {}, 0, nullptr},
        {"delay no number",
         [](TPortControls& c) {
             // COMX is wrong too, yet the delay is reported first.
             c.Delay->setText("x");
             c.Com->setEditText("COMX");
         },
         "Delay input error!", plain, "Delay"},
        {"delay -1", [](TPortControls& c) { c.Delay->setText("-1"); }, "Delay out of range(0~65535)!", plain,
         "Delay"},
        {"delay 65536", [](TPortControls& c) { c.Delay->setText("65536"); }, "Delay out of range(0~65535)!",
         plain, "Delay"},
        {"delay 0", [](TPortControls& c) { c.Delay->setText("0"); }, {}, 0, nullptr},
        {"delay 65535", [](TPortControls& c) { c.Delay->setText("65535"); }, {}, 0, nullptr},
        // TCP: the host, then its address; the COM name is not looked at.
        {"empty host",
         [](TPortControls& c) {
             // In TCP mode the COMX name is not looked at, and a blank host is refused with focus
             // but no message.
             c.UseTcp->click();
             c.DevHost->setText("  ");
             c.Com->setEditText("COMX");
         },
         {},
         0,
         "DevHost"},
        {"address of P2",
         [](TPortControls& c) {
             c.UseTcp->click();
             // Trimmed, this host with the default port 502 is P2's address.
             c.DevHost->setText(" 10.0.0.5 ");
         },
         "IP Port is Used!", warning, "DevHost"},
        {"host of P2, other port",
         [](TPortControls& c) {
             c.UseTcp->click();
             c.DevHost->setText("10.0.0.5");
             // The same host on another port number is free.
             c.DevPort->setValue(503);
         },
         {},
         0,
         nullptr},
        {"host left in serial P3",
         [](TPortControls& c) {
             // P3 is serial, so the host left on it is not in use.
             c.UseTcp->click();
             c.DevHost->setText("10.0.0.9");
         },
         {},
         0,
         nullptr},
        // Serial: the COM name's form (silently), then whether another port has it.
        {"COMX", [](TPortControls& c) { c.Com->setEditText("COMX"); }, {}, 0, "ComPort"},
        {"COM0", [](TPortControls& c) { c.Com->setEditText("COM0"); }, {}, 0, "ComPort"},
        {"PORT1", [](TPortControls& c) { c.Com->setEditText("PORT1"); }, {}, 0, "ComPort"},
        {"COM of P1", [](TPortControls& c) { c.Com->setEditText(" com3 "); }, "COM name is Used!", warning,
         "ComPort"},
        {"COM of TCP port P2", [](TPortControls& c) { c.Com->setEditText("COM4"); }, "COM name is Used!",
         warning, "ComPort"},
    };
    // Every case gets a fresh tree, an empty PortLast and a new port that is created but not
    // added, so an accepted case leaves nothing behind for the next.
    for (const TCase& t : cases) {
        TTreeFixture f;
        hooks.Messages.clear();
        AppIni().EraseSection(cLast);
        auto port = f.Tree.CreatePort();
        TAddPort dlg;
        TPortControls c(dlg);
        dlg.LoadSettings(port.get());
        c.Com->setEditText("COM5");
        c.DevHost->setText("10.0.0.5");
        // Shown so that a refusal can give the focus to a field.
        dlg.show();
        t.Edit(c);
        dlg.OkClick();
        const QByteArray what(t.What);
        if (t.Focus == nullptr) {
            QVERIFY2(hooks.Messages.empty(), what);
            QVERIFY2(dlg.result() == QDialog::Accepted, what);
            QVERIFY2(!LastKeys().isEmpty(), what);
            continue;
        }
        QVERIFY2(dlg.isVisible(), what);
        QVERIFY2(LastKeys().isEmpty(), what);
        // A refusal stores nothing: the port keeps the name P4 and the time-out 1000 it was
        // created with.
        QCOMPARE(port->Name(), std::string("P4")); // the port is untouched
        QCOMPARE(port->Timeout(), 1000);
        if (t.Message.isEmpty()) {
            QVERIFY2(hooks.Messages.empty(), what);
        } else {
            QVERIFY2(hooks.Messages.size() == 1, what);
            QCOMPARE(hooks.Messages[0].Text, t.Message);
            QCOMPARE(hooks.Messages[0].Caption, QString("KRO"));
            QCOMPARE(hooks.Messages[0].Flags, t.Flags);
        }
        // Checked for silent refusals too, where the focus is the only sign.
        QCOMPARE(TPortControls::Focused(dlg), QString(t.Focus));
    }
}

void TestDevTreeDialogs::PortOkStoresThePortAndPortLast() {
    TTreeFixture f;
    TAddPort dlg;
    TPortControls c(dlg);
    dlg.LoadSettings(f.P1); // editing P1: its own name and COM name stand
    dlg.show();
    c.Name->setText(" Boiler ");
    c.Timeout->setText("250");
    c.Period->setText("0.5");
    c.Delay->setText("20");
    // Trimmed and matched without regard to case, " com3 " is P1's own COM3 and is stored upper
    // case.
    c.Com->setEditText(" com3 ");
    // Picks the "38400" entry, index 4, which is what PortLast stores.
    c.Baudrate->setCurrentText("38400");
    c.Parity->setCurrentIndex(1);
    c.StopBit->setCurrentIndex(2);
    c.DevHost->setText(" plc ");
    c.DevPort->setValue(1502);
    dlg.OkClick();
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QCOMPARE(f.P1->Name(), std::string("Boiler"));
    QCOMPARE(f.P1->Timeout(), 250);
    QCOMPARE(f.P1->Period(), 0.5);
    QCOMPARE(f.P1->Delay(), 20);
    QVERIFY(!f.P1->UseTcp());
    QCOMPARE(f.P1->ComName(), std::string("COM3"));
    QCOMPARE(f.P1->Baudrate(), 38400);
    QCOMPARE(f.P1->Parity(), 1);
    QCOMPARE(f.P1->StopBit(), 2);
    QCOMPARE(f.P1->DevHost(), std::string("plc"));
    QCOMPARE(f.P1->DevPort(), 1502);
    // Name, then COM name, baud rate, parity letter (O for index 1), a fixed 8 and the stop-bit
    // text.
    QCOMPARE(QStr(f.P1->Caption()), QString("Boiler[COM3, 38400, O, 8, 2]"));
    QStringList keys = LastKeys();
    // Both lists are sorted, so the order in which ReadSection returns keys does not matter.
    keys.sort();
    QStringList expected = {"Timout=250", "Period=0.5", "Delay=20",  "UseTcp=0",    "Port=COM3",
                            "Baudrate=4", "Parity=1",   "StopBit=2", "DevHost=plc", "DevPort=1502"};
    expected.sort();
    QCOMPARE(keys, expected);

    // The next new port starts from them.
    TAddPort next;
    // A dialog made after OK starts from the stored PortLast.
    TPortControls n(next);
    QCOMPARE(n.Timeout->text(), QString("250"));
    QCOMPARE(n.Baudrate->currentText(), QString("38400"));
    QCOMPARE(n.DevHost->text(), QString("plc"));
}

// A name is checked when the focus leaves its field within the dialog, and the focus goes back to
// the field when the name is taken.
void TestDevTreeDialogs::LeavingANameChecksIt() {
    TScriptedHooks hooks;
    TTreeFixture f;
    {
        TAddPort dlg;
        TPortControls c(dlg);
        dlg.LoadSettings(f.P1);
        dlg.show();
        // Focus changes deliver focus-out events only in the active window.
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        c.Name->setFocus(Qt::OtherFocusReason);
        // Leaving the field with P1's own name unchanged produces no message.
        c.Timeout->setFocus(Qt::TabFocusReason); // its own name unchanged: nothing to say
        QVERIFY(hooks.Messages.empty());
        c.Name->setFocus(Qt::OtherFocusReason);
        c.Name->setText(" P2 ");
        c.Timeout->setFocus(Qt::TabFocusReason);
        QCOMPARE(int(hooks.Messages.size()), 1);
        QCOMPARE(hooks.Messages[0].Text, QString("Name is Used!"));
        QCOMPARE(hooks.Messages[0].Flags, unsigned(mbOK | mbIconWarning));
        // Leaving the field also trims its text.
        QCOMPARE(c.Name->text(), QString("P2"));
        QCOMPARE(QApplication::focusWidget(), c.Name);
        // Another window taking the focus is no leaving.
        hooks.Messages.clear();
        // Activating another window moves the focus out of the dialog without the field being left
        // within it.
        QWidget other;
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        QVERIFY(hooks.Messages.empty());
    }
    hooks.Messages.clear();
    {
        TAddDevice dlg;
        TDeviceControls c(dlg);
        auto dev = f.Tree.CreateDevice(f.P1); // "D2" beside D1
        dlg.LoadSettings(dev.get());
        dlg.show();
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        c.Name->setFocus(Qt::OtherFocusReason);
        c.Name->setText("D1");
        c.Address->setFocus(Qt::TabFocusReason);
        QCOMPARE(int(hooks.Messages.size()), 1);
        QCOMPARE(hooks.Messages[0].Text, QString("Name is used!"));
        QCOMPARE(QApplication::focusWidget(), c.Name);
    }
}

void TestDevTreeDialogs::CancelChangesNothing() {
    TTreeFixture f;
    // Cleared first, so the check at the end shows that neither dialog marked the tree modified.
    f.Tree.SetModified(false);
    {
        TAddPort dlg;
        TPortControls c(dlg);
        dlg.LoadSettings(f.P2);
        dlg.show();
        c.Name->setText("Changed");
        c.Timeout->setText("300");
        dlg.findChild<QPushButton*>("CancelButton")->click();
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
    }
    {
        TAddDevice dlg;
        TDeviceControls c(dlg);
        dlg.LoadSettings(f.P2->Device(0));
        dlg.show();
        c.Name->setText("Changed");
        c.Disabled->setChecked(true);
        dlg.findChild<QPushButton*>("CancelButton")->click();
    }
    QCOMPARE(f.P2->Name(), std::string("P2"));
    QCOMPARE(f.P2->Timeout(), 1000);
    QCOMPARE(f.P2->Device(0)->Name(), std::string("D1"));
    // The Disabled tick that was cancelled left the state unchanged.
    QCOMPARE(f.P2->Device(0)->State(), dsOffline);
    QVERIFY(LastKeys().isEmpty());
    QVERIFY(!f.Tree.Modified());
}

void TestDevTreeDialogs::DeviceDialogShowsTheDevice() {
    TTreeFixture f;
    TRecDevice* dev = f.P2->Device(0);
    dev->SetInterval(1800);
    // Index 4 is the fifth entry, "Fill in -.--"; 1800 is the interval list's last entry.
    dev->SetBreakAct(4);
    dev->SetBackColor(clRed);
    dev->SetState(dsDisabled);
    TAddDevice dlg;
    TDeviceControls c(dlg);
    QCOMPARE(dlg.windowTitle(), QString("Add Device"));
    QCOMPARE(Items(c.Interval),
             QStringList({"1", "2", "4", "6", "15", "30", "60", "120", "240", "300", "600", "1800"}));
    QCOMPARE(Items(c.BreakAct), QStringList({"Shutdown Comm", "Keep Current", "Fill Max Value",
                                             "Fill Min Value", "Fill in -.--"}));
    QCOMPARE(c.Address->minimum(), 0);
    QCOMPARE(c.Address->maximum(), 255);
    // The lists and range above are checked before any device is loaded.
    dlg.LoadSettings(dev);
    QCOMPARE(c.PortName->text(), QString("P2"));
    QVERIFY(c.PortName->isReadOnly());
    QCOMPARE(c.Name->text(), QString("D1"));
    QCOMPARE(c.Address->value(), 5);
    QCOMPARE(c.Interval->currentText(), QString("1800"));
    QCOMPARE(c.BreakAct->currentText(), QString("Fill in -.--"));
    QCOMPARE(c.BackColor->Color(), clRed);
    QVERIFY(c.Disabled->isChecked());
    dev->SetInterval(5); // no entry of the list
    dlg.LoadSettings(dev);
    QCOMPARE(c.Interval->currentIndex(), -1);
}

// The name is checked before the address. A refusal shows one warning, focuses its field and
// leaves D2 as it was.
void TestDevTreeDialogs::DeviceOkChecksNameThenAddress() {
    TScriptedHooks hooks;
    struct TCase {
        const char* What;
        const char* Name;
        const char* Address; // the spin box's text
        QString Message;     // empty: accepted
        const char* Focus;
    };
    // "own name kept" shows D2 is not compared with itself; accepted names are stored trimmed; 0
    // and 255 are the spin box's ends.
    const TCase cases[] = {
        {"valid", " D9 ", "6", {}, nullptr},
        {"own name kept", "D2", "6", {}, nullptr},
        {"empty name", "", "6", "Invalid name!", "DeviceName"},
        {"backslash", "a\\b", "6", "Invalid name!", "DeviceName"},
        {"name of D1, address of D1", "D1", "5", "Name is used!", "DeviceName"},
        {"no address", "D2", "", "Device Address error!", "Address"},
        {"address of D1", "D2", "5", "Device Address has been used!", "Address"},
        {"address 0", "D2", "0", {}, nullptr},
        {"address 255", "D2", "255", {}, nullptr},
    };
    for (const TCase& t : cases) {
        TTreeFixture f; // D1 at 5 on P1 and on P2
        auto dev = f.Tree.CreateDevice(f.P1);
        dev->SetAddr(6);
        // D2 at address 6 on P1, beside D1 at 5, is the device each case edits.
        TRecDevice* d2 = f.Tree.AddDevice(f.P1, std::move(dev));
        hooks.Messages.clear();
        TAddDevice dlg;
        TDeviceControls c(dlg);
        dlg.LoadSettings(d2);
        dlg.show();
        c.Name->setText(t.Name);
        // Writes the spin box's own line edit so an empty text reaches OK unconverted.
        c.Address->findChild<QLineEdit*>()->setText(t.Address);
        dlg.OkClick();
        const QByteArray what(t.What);
        if (t.Focus == nullptr) {
            QVERIFY2(hooks.Messages.empty(), what);
            QVERIFY2(dlg.result() == QDialog::Accepted, what);
            QCOMPARE(d2->Name(), StdStr(QString(t.Name).trimmed()));
            continue;
        }
        QVERIFY2(dlg.isVisible(), what);
        QVERIFY2(hooks.Messages.size() == 1, what);
        QCOMPARE(hooks.Messages[0].Text, t.Message);
        QCOMPARE(hooks.Messages[0].Flags, unsigned(mbOK | mbIconWarning));
        QWidget* focused = dlg.focusWidget();
        // The focus can rest on the spin box's inner edit, hence the ancestor test.
        QCOMPARE(focused == c.Name                                          ? QString("DeviceName")
                 : c.Address->isAncestorOf(focused) || focused == c.Address ? QString("Address")
                                                                            : QString(),
                 QString(t.Focus));
        QCOMPARE(d2->Name(), std::string("D2"));
        QCOMPARE(d2->Addr(), 6);
    }
    // The same address on another port is free.
    TTreeFixture f;
    // P3 has no devices, so address 5, used by D1 on P1 and P2, is free there. The device is not
    // added, yet OK still stores into it.
    auto dev = f.Tree.CreateDevice(f.P3);
    TAddDevice dlg;
    TDeviceControls c(dlg);
    dlg.LoadSettings(dev.get());
    c.Address->setValue(5);
    hooks.Messages.clear();
    dlg.OkClick();
    QVERIFY(hooks.Messages.empty());
    QCOMPARE(dev->Addr(), 5);
}

// OK stores every field and turns the Disabled tick into the device's state; a second OK with the
// tick cleared puts the device back offline.
void TestDevTreeDialogs::DeviceOkStoresTheDeviceAndItsState() {
    TTreeFixture f;
    TRecDevice* dev = f.P1->Device(0);
    {
        TAddDevice dlg;
        TDeviceControls c(dlg);
        dlg.LoadSettings(dev);
        dlg.show();
        c.Name->setText("Kiln");
        c.Address->setValue(17);
        c.Interval->setCurrentText("600");
        c.BreakAct->setCurrentIndex(2);
        c.Disabled->setChecked(true);
        // Armed before the click, because the click opens the modal colour dialog and does not
        // return until it closes.
        AnswerColorDialog(QColor(0x12, 0x34, 0x56));
        QTest::mouseClick(c.BackColor, Qt::LeftButton);
        // TColor keeps red in the low byte, so red 0x12, green 0x34 and blue 0x56 become 0x563412.
        QCOMPARE(c.BackColor->Color(), TColor(0x563412));
        dlg.OkClick();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
    }
    // The name with the address in brackets.
    QCOMPARE(QStr(dev->Caption()), QString("Kiln[17]"));
    QCOMPARE(dev->Interval(), 600);
    QCOMPARE(dev->BreakAct(), 2);
    QCOMPARE(dev->BackColor(), TColor(0x563412));
    QCOMPARE(dev->State(), dsDisabled);
    QCOMPARE(QStr(dev->Notice()), QString("Device Disabled."));
    // A disabled device's node is drawn gray.
    QCOMPARE(dev->GetColor(ncNodeBack), clGray);
    {
        TAddDevice dlg;
        TDeviceControls c(dlg);
        dlg.LoadSettings(dev);
        c.Disabled->setChecked(false);
        c.Interval->setCurrentIndex(-1); // no interval chosen: the old one stays
        dlg.OkClick();
    }
    // Clearing the tick returns the state to dsOffline with its own notice.
    QCOMPARE(dev->State(), dsOffline);
    QCOMPARE(QStr(dev->Notice()), QString("Deice is not sync."));
    QCOMPARE(dev->Interval(), 600);
}

KRO_APP_TEST_MAIN(TestDevTreeDialogs)
#include "test_devtree_dialogs.moc"
