// The "Comm Setting" dialog: what it shows from "ComSet", its checks on OK in their order (the COM
// name silently, then the period with a message), the keys it writes, and Cancel.
#include "../app/AppTestKit.h"
#include "frmComSet.h"
#include "uGuiText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

namespace {

// The section that every test reads and the dialog writes; `init` erases it so that each test
// starts from the dialog's own defaults.
const char* const cSect = "ComSet";

// Finds the dialog's widgets by object name; the port list is named "ComPort". A name that matches
// no child leaves its pointer null, and the tests then dereference it.
struct TComSetControls {
    QComboBox *Port, *Baudrate, *Parity, *StopBit, *BreakAct, *Interval;
    QSpinBox *Address, *DevPort;
    QLineEdit *DevHost, *Period;
    QCheckBox* UseTcp;
    explicit TComSetControls(const TComSet& aDlg) {
        Port = aDlg.findChild<QComboBox*>("ComPort");
        Baudrate = aDlg.findChild<QComboBox*>("Baudrate");
        Parity = aDlg.findChild<QComboBox*>("Parity");
        StopBit = aDlg.findChild<QComboBox*>("StopBit");
        BreakAct = aDlg.findChild<QComboBox*>("BreakAct");
        Interval = aDlg.findChild<QComboBox*>("Interval");
        Address = aDlg.findChild<QSpinBox*>("Address");
        DevPort = aDlg.findChild<QSpinBox*>("DevPort");
        DevHost = aDlg.findChild<QLineEdit*>("DevHost");
        Period = aDlg.findChild<QLineEdit*>("Period");
        UseTcp = aDlg.findChild<QCheckBox*>("UseTcp");
    }
};

// Returns the item texts in list order, so that a whole list, order included, can be compared in
// one step.
QStringList Items(const QComboBox* aList) {
    QStringList items;
    for (int i = 0; i < aList->count(); ++i)
        items << aList->itemText(i);
    return items;
}

// The keys of "ComSet" as the file holds them.
QStringList Keys() {
    // Reads each key of the section and formats it as "key=value" with the stored text, for
    // example "UseTcp=1" or "Period=0.5"; an empty result means the dialog wrote nothing.
    QStringList keys;
    for (const std::string& key : AppIni().ReadSection(cSect))
        keys << QStr(key + "=" + AppIni().ReadString(cSect, key, ""));
    return keys;
}

} // namespace

class TestComSet : public QObject {
    Q_OBJECT
public:
    explicit TestComSet(const TAppTestHome& aHome) : FHome(aHome) {}

private Q_SLOTS:
    // Runs before every test slot: English texts make the captions and messages comparable, and
    // the erased section makes the dialog show its defaults.
    void init() {
        SetLanguage("en");
        AppIni().EraseSection(cSect);
    }
    void ShowsItsDefaultsAndTheLists();
    void ShowsTheStoredSettings();
    void UseTcpSwitchesTheFieldsInUse();
    void OkChecksTheComNameThenThePeriod();
    void OkWritesEveryKey();
    void CancelWritesNothing();

private:
    const TAppTestHome& FHome;
};

void TestComSet::ShowsItsDefaultsAndTheLists() {
    TComSet dlg;
    TComSetControls c(dlg);
    QCOMPARE(dlg.windowTitle(), QString("Comm Setting"));
    QVERIFY(c.Port->isEditable());
    // The editable port list offers COM1 to COM32, 32 entries.
    QCOMPARE(c.Port->count(), 32);
    QCOMPARE(c.Port->itemText(0), QString("COM1"));
    QCOMPARE(c.Port->itemText(31), QString("COM32"));
    QCOMPARE(Items(c.Baudrate), QStringList({"1200", "2400", "4800", "9600", "19200", "38400", "57600"}));
    QCOMPARE(Items(c.Parity), QStringList({"None", "Odd", "Even"}));
    QCOMPARE(Items(c.StopBit), QStringList({"1", "1.5", "2"}));
    QCOMPARE(Items(c.BreakAct), QStringList({"Shutdown Comm", "Keep Current", "Fill Max Value",
                                             "Fill Min Value", "Fill in -.--"}));
    QCOMPARE(Items(c.Interval), QStringList({"1", "2", "4", "6", "15", "30", "60", "120", "240"}));
    QCOMPARE(c.Address->minimum(), 0);
    QCOMPARE(c.Address->maximum(), 255);
    // Only the port list takes typed text; every other list accepts only one of its items.
    for (const QComboBox* list : {c.Baudrate, c.Parity, c.StopBit, c.BreakAct, c.Interval})
        QVERIFY(!list->isEditable());

    // The dialog's own defaults: before the first save they differ from the link's for the
    // period (1.0 s against 3.0 s) and the interval (6 s against 1 s).
    QCOMPARE(c.Port->currentText(), QString("COM1"));
    QCOMPARE(c.Baudrate->currentText(), QString("9600"));
    QCOMPARE(c.Parity->currentIndex(), 0);
    QCOMPARE(c.StopBit->currentIndex(), 0);
    QCOMPARE(c.BreakAct->currentIndex(), 0);
    QCOMPARE(c.Address->value(), 1);
    QCOMPARE(c.Period->text(), QString("1.0"));
    QCOMPARE(c.Interval->currentText(), QString("6"));
    QCOMPARE(c.DevHost->text(), QString());
    QCOMPARE(c.DevPort->value(), 502);
    QVERIFY(!c.UseTcp->isChecked());
}

void TestComSet::ShowsTheStoredSettings() {
    TIniFile& ini = AppIni();
    ini.WriteString(cSect, "Port", "COM7");
    // 14400 matches no baudrate item, so the list shows no selection (`currentIndex` is -1,
    // checked below).
    ini.WriteInteger(cSect, "Baudrate", 14400); // not in the list
    ini.WriteInteger(cSect, "Parity", 2);
    ini.WriteInteger(cSect, "StopBit", 1);
    ini.WriteInteger(cSect, "BreakAct", 4);
    ini.WriteInteger(cSect, "Address", 17);
    ini.WriteFloat(cSect, "Period", 2.34);
    // 5 is not among the intervals 1 to 240, so this list is also left without a selection.
    ini.WriteInteger(cSect, "Interval", 5); // not in the list
    ini.WriteString(cSect, "DevHost", "recorder.plant");
    ini.WriteInteger(cSect, "DevPort", 1502);
    ini.WriteBool(cSect, "UseTcp", true);
    TComSet dlg;
    TComSetControls c(dlg);
    QCOMPARE(c.Port->currentText(), QString("COM7"));
    QCOMPARE(c.Baudrate->currentIndex(), -1);
    QCOMPARE(c.Parity->currentText(), QString("Even"));
    QCOMPARE(c.StopBit->currentText(), QString("1.5"));
    QCOMPARE(c.BreakAct->currentText(), QString("Fill in -.--"));
    QCOMPARE(c.Address->value(), 17);
    // The period is shown with one decimal, so 2.34 becomes "2.3", and 2.3 is what OK writes back.
    QCOMPARE(c.Period->text(), QString("2.3")); // one decimal
    QCOMPARE(c.Interval->currentIndex(), -1);
    QCOMPARE(c.DevHost->text(), QString("recorder.plant"));
    QCOMPARE(c.DevPort->value(), 1502);
    QVERIFY(c.UseTcp->isChecked());

    // Lists left without a selection write back what the file held.
    dlg.show();
    dlg.OkClick();
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    // With no selection, OK writes the stored values 14400 and 5 back unchanged rather than an
    // item of the list.
    QCOMPARE(ini.ReadInteger(cSect, "Baudrate", 0), 14400);
    QCOMPARE(ini.ReadInteger(cSect, "Interval", 0), 5);
    QCOMPARE(ini.ReadFloat(cSect, "Period", 0), 2.3);
}

void TestComSet::UseTcpSwitchesTheFieldsInUse() {
    TComSet dlg;
    TComSetControls c(dlg);
    dlg.show();
    // Collects the object names of the enabled widgets in a fixed order, so each comparison checks
    // both which widgets are enabled and in what order.
    auto enabled = [&c] {
        QStringList names;
        for (QWidget* w :
             std::initializer_list<QWidget*>{c.Port, c.Baudrate, c.Parity, c.StopBit, c.DevHost, c.DevPort,
                                             c.Address, c.Interval, c.BreakAct, c.Period})
            if (w->isEnabled())
                names << w->objectName();
        return names;
    };
    // These four stay enabled whether the serial or the TCP fields are in use.
    const QStringList always = {"Address", "Interval", "BreakAct", "Period"};
    QCOMPARE(enabled(), QStringList({"ComPort", "Baudrate", "Parity", "StopBit"}) + always);
    c.UseTcp->click();
    QCOMPARE(enabled(), QStringList({"DevHost", "DevPort"}) + always);
    // A second click restores the serial fields, so the switch works both ways.
    c.UseTcp->click();
    QCOMPARE(enabled(), QStringList({"ComPort", "Baudrate", "Parity", "StopBit"}) + always);
}

void TestComSet::OkChecksTheComNameThenThePeriod() {
    // The scripted hooks collect the message boxes in `Messages` with their text, caption and
    // flags, so each case can check what OK reported.
    TScriptedHooks hooks;
    // The application title is the message caption, checked as "KRO" below and cleared at the end.
    SetAppTitle("KRO");
    const QString inputError = "Period input error!";
    const QString rangeError = "Period out of range(0.1~25.5)!";
    struct TCase {
        const char* Port;
        const char* Period;
        const char* Stored;  // the port stored, or null when the dialog stays open
        QString Message;     // the message of a refused period
        double StoredPeriod; // as written
    } cases[] = {
        {" com3 ", "1.0", "COM3", {}, 1.0},
        {"COM32", "0.05", "COM32", {}, 0.05},     // rounds to 0.1 s
        {"COM100", "25.5", "COM100", {}, 25.5},   // any positive number, not just the list's
        {"COM1", "0.04", nullptr, rangeError, 0}, // rounds to 0
        {"COM1", "0", nullptr, rangeError, 0},
        {"COM1", "25.6", nullptr, rangeError, 0},
        {"COM1", "-1", nullptr, inputError, 0}, // as "no number"
        {"COM1", "abc", nullptr, inputError, 0},
        {"COM1", "", nullptr, inputError, 0},
        // A wrong COM name is refused first and silently, whatever the period.
        {"COMX", "abc", nullptr, {}, 0},
        {"COM0", "1.0", nullptr, {}, 0},
        {"COM", "1.0", nullptr, {}, 0},
        {"COM-2", "1.0", nullptr, {}, 0},
        {"PORT1", "1.0", nullptr, {}, 0},
    };
    // Each case gets an erased section and a new dialog, so "nothing written" can be checked as an
    // empty `Keys()`.
    for (const TCase& t : cases) {
        const QByteArray what = QByteArray(t.Port) + " / " + t.Period;
        AppIni().EraseSection(cSect);
        hooks.Messages.clear();
        TComSet dlg;
        TComSetControls c(dlg);
        dlg.show();
        // " com3 " is trimmed and uppercased to "COM3" before it is stored; "-1" and "" count as
        // no number, so they get the input message rather than the range message.
        c.Port->setEditText(t.Port);
        c.Period->setText(t.Period);
        dlg.OkClick();
        if (t.Stored != nullptr) {
            QVERIFY2(hooks.Messages.empty(), what);
            QCOMPARE(dlg.result(), int(QDialog::Accepted));
            QCOMPARE(QStr(AppIni().ReadString(cSect, "Port", "")), QString(t.Stored));
            QCOMPARE(AppIni().ReadFloat(cSect, "Period", 0), t.StoredPeriod);
            continue;
        }
        // A refused OK leaves the dialog open instead of accepting it.
        QVERIFY2(dlg.isVisible(), what);
        QVERIFY2(Keys().isEmpty(), what); // nothing written
        if (t.Message.isEmpty()) {
            QVERIFY2(hooks.Messages.empty(), what);
            // A refused COM name puts the focus on the port list (or its line edit) and selects
            // the normalised text; for example, "COM-2" is selected as "COM-2".
            QVERIFY2(dlg.focusWidget() == c.Port || dlg.focusWidget() == c.Port->lineEdit(), what);
            QCOMPARE(c.Port->lineEdit()->selectedText(), QString(t.Port).trimmed().toUpper());
        } else {
            QCOMPARE(int(hooks.Messages.size()), 1);
            QCOMPARE(hooks.Messages[0].Text, t.Message);
            QCOMPARE(hooks.Messages[0].Caption, QString("KRO"));
            // Only the low four bits, the button set, are compared; a refused period offers only
            // OK.
            QCOMPARE(hooks.Messages[0].Flags & 0x0F, unsigned(mbOK));
            // After a period message, the focus is on the period field so the user can correct it.
            QVERIFY2(dlg.focusWidget() == c.Period, what);
        }
    }
    SetAppTitle("");
}

void TestComSet::OkWritesEveryKey() {
    AppIni().WriteString(cSect, "DevHost", "old.host");
    TComSet dlg;
    TComSetControls c(dlg);
    dlg.show();
    // TCP in use with the serial port left at COM1: the TCP settings are stored and COM1 kept.
    c.UseTcp->click();
    c.DevHost->setText(" 127.0.0.1 ");
    c.DevPort->setValue(1502);
    c.Address->setValue(255);
    c.Interval->setCurrentText("240");
    c.BreakAct->setCurrentIndex(2);
    c.Parity->setCurrentIndex(1);
    c.StopBit->setCurrentIndex(2);
    // On a list that does not take typed text, `setCurrentText` selects the matching item, here
    // 57600.
    c.Baudrate->setCurrentText("57600");
    c.Period->setText("0.5");
    dlg.OkClick();
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QStringList keys = Keys();
    // Key order in the section is not part of the check, so both lists are sorted before
    // comparing.
    keys.sort();
    // Parity, StopBit and BreakAct are stored as item indexes, Baudrate and Interval as the
    // numbers shown, and UseTcp as 1.
    QStringList expected = {"Port=COM1",         "Baudrate=57600", "Parity=1",   "StopBit=2",
                            "Address=255",       "BreakAct=2",     "Period=0.5", "Interval=240",
                            "DevHost=127.0.0.1", "DevPort=1502",   "UseTcp=1"};
    expected.sort();
    QCOMPARE(keys, expected);
}

// The port and period are edited but then discarded: Cancel rejects the dialog and leaves the
// section empty.
void TestComSet::CancelWritesNothing() {
    TComSet dlg;
    TComSetControls c(dlg);
    dlg.show();
    c.Port->setEditText("COM9");
    c.Period->setText("3");
    // The Cancel button is found by its object name and clicked like a user would.
    dlg.findChild<QPushButton*>("CancelButton")->click();
    QCOMPARE(dlg.result(), int(QDialog::Rejected));
    QVERIFY(Keys().isEmpty());
}

KRO_APP_TEST_MAIN(TestComSet)
#include "test_comset.moc"
