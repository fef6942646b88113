/*
 * Builds and runs the port dialog. The constructor lays out the common fields, a serial group and
 * a TCP group, fills them from the remembered "PortLast" section and enables the group that
 * matches the TCP check box. LoadSettings then overwrites the fields from a port and keeps it in
 * FPort, which CheckName, IsComNameUsed and IsIpPortUsed skip, so a port never collides with
 * itself. OkClick checks in a fixed order and returns at the first refused field. Only when every
 * check passes does it write the fields into FPort (SaveSettings) and into the remembered section
 * (SaveLast) before accepting.
 */
#include "frmAddPort.h"

#include "frmComSet.h"
#include "uAppUtils.h"
#include "uDataTools.h"
#include "uDevTree.h"
#include "uFormRows.h"
#include "uGuiText.h"
#include "uSerialFields.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

namespace {

// Section of the settings file holding the last confirmed values; the constructor reads it and
// OkClick writes it.
const char* const cLastSect = "PortLast";
// The settings file stores a position in this list, not the rate itself, so reordering the list
// changes what a stored position means.
const char* const cBaudrates[] = {"2400", "4800", "9600", "19200", "38400", "57600", "115200"};
// "19200": the baud rate of a port never confirmed before.
constexpr int cDefaultBaudPos = 3;
// Inclusive limits used by OkClick; a time-out of 100 or 25500 passes, 99 is refused.
constexpr int cTimeoutMin = 100;
constexpr int cTimeoutMax = 25500;
constexpr int cDelayMax = 65535;

// aValue changes only on success, so a caller's preset value survives bad input: " 500 " gives
// 500, while "5a" leaves aValue as it was. SaveSettings relies on this.
bool ToInt(const QString& aText, int& aValue) {
    bool ok = false;
    const int value = aText.trimmed().toInt(&ok);
    if (ok)
        aValue = value;
    return ok;
}

} // namespace

TAddPort::TAddPort(QWidget* aParent) : TNodeDialog(aParent, "AddPort", N_("Add Port")) {
    auto* common = new QWidget(this);
    FName = Named(new QLineEdit(common), "PortName");
    FTimeout = Named(new QLineEdit(common), "Timeout");
    FPeriod = Named(new QLineEdit(common), "Period");
    FDelay = Named(new QLineEdit(common), "Delay");
    FUseTcp = Named(new QCheckBox(Tr("Use TCP/IP"), common), "UseTcp");
    auto* c = new QGridLayout(common);
    c->setContentsMargins(0, 0, 0, 0);
    AddFormRows(c, {{N_("Port Name"), FName},
                    {N_("Timeout (ms)"), FTimeout},
                    {N_("Comm Cycle (s)"), FPeriod},
                    {N_("Comm Delay (ms)"), FDelay}});
    c->addWidget(FUseTcp, 4, 0, 1, 2);
    // clicked is emitted only by the user, not by setChecked, so code that sets the box calls
    // UpdateView itself.
    connect(FUseTcp, &QCheckBox::clicked, this, &TAddPort::UpdateView);

    FSerial = Named(new QGroupBox(Tr("Serial Port"), this), "SerialPort");
    QStringList baudrates;
    for (const char* rate : cBaudrates)
        baudrates << rate;
    // The returned struct carries the combo boxes made inside FSerial; they are kept as members
    // for loading, saving and checking.
    const TSerialFields fields = AddSerialFields(FSerial, baudrates);
    FComPort = fields.ComPort;
    FBaudrateList = fields.Baudrate;
    FParityList = fields.Parity;
    FStopBitList = fields.StopBit;

    FTcp = Named(new QGroupBox(Tr("TCP Port"), this), "TcpPort");
    FDevHost = Named(new QLineEdit(FTcp), "DevHost");
    FDevPort = Named(new QSpinBox(FTcp), "DevPort");
    // Excludes 0, so every TCP port number the dialog can store lies in 1..65535.
    FDevPort->setRange(1, 65535);
    AddFormRows(new QGridLayout(FTcp), {{N_("Device Host"), FDevHost}, {N_("Device Port"), FDevPort}});

    // Remembered values first; LoadSettings, when called, replaces them. UpdateView follows
    // because setChecked above did not trigger it.
    LoadLast(cLastSect);
    UpdateView();
    Arrange({common, FSerial, FTcp}, FName);
}

TRecTree* TAddPort::Tree() const {
    // The edited port's tree; without a port, the application tree if one exists. A null result
    // makes the "used" checks find nothing.
    if (FPort != nullptr)
        return FPort->GetTree();
    return RecTreeExists() ? &RecTree() : nullptr;
}

// Baud rate, parity and stop bits are stored as list positions and restored by SelectPosition. The
// host's default is the field's current text, so a missing key leaves the field unchanged.
void TAddPort::LoadLast(const std::string& aSect) {
    const TIniFile& ini = AppIni();
    FTimeout->setText(QStr(ini.ReadString(aSect, "Timout", "500")));
    FPeriod->setText(QStr(ini.ReadString(aSect, "Period", "1.0")));
    FDelay->setText(QStr(ini.ReadString(aSect, "Delay", "500")));
    FUseTcp->setChecked(ini.ReadBool(aSect, "UseTcp", false));
    FComPort->setEditText(QStr(ini.ReadString(aSect, "Port", "COM1")));
    SelectPosition(FBaudrateList, ini.ReadInteger(aSect, "Baudrate", cDefaultBaudPos));
    SelectPosition(FParityList, ini.ReadInteger(aSect, "Parity", 0));
    SelectPosition(FStopBitList, ini.ReadInteger(aSect, "StopBit", 0));
    FDevHost->setText(QStr(ini.ReadString(aSect, "DevHost", StdStr(FDevHost->text()))));
    FDevPort->setValue(ini.ReadInteger(aSect, "DevPort", 502));
}

void TAddPort::SaveLast(const std::string& aSect) {
    TIniFile& ini = AppIni();
    // Same keys as LoadLast reads, so a confirmed dialog reopens with these values.
    ini.WriteString(aSect, "Timout", StdStr(FTimeout->text()));
    ini.WriteString(aSect, "Period", StdStr(FPeriod->text()));
    ini.WriteString(aSect, "Delay", StdStr(FDelay->text()));
    ini.WriteBool(aSect, "UseTcp", FUseTcp->isChecked());
    ini.WriteString(aSect, "Port", StdStr(FComPort->currentText()));
    ini.WriteInteger(aSect, "Baudrate", FBaudrateList->currentIndex());
    ini.WriteInteger(aSect, "Parity", FParityList->currentIndex());
    ini.WriteInteger(aSect, "StopBit", FStopBitList->currentIndex());
    ini.WriteString(aSect, "DevHost", StdStr(FDevHost->text()));
    ini.WriteInteger(aSect, "DevPort", FDevPort->value());
}

// The baud rate is matched by its text: 19200 selects position 3, while a rate not in cBaudrates
// makes findText return -1, which clears the selection.
void TAddPort::LoadSettings(TRecPort* aPort) {
    FPort = aPort;
    FName->setText(QStr(aPort->Name()));
    FTimeout->setText(QString::number(aPort->Timeout()));
    FPeriod->setText(QString::asprintf("%.1f", aPort->Period()));
    FDelay->setText(QString::number(aPort->Delay()));
    FComPort->setEditText(QStr(aPort->ComName()));
    FBaudrateList->setCurrentIndex(FBaudrateList->findText(QString::number(aPort->Baudrate())));
    SelectPosition(FParityList, aPort->Parity());
    SelectPosition(FStopBitList, aPort->StopBit());
    FDevHost->setText(QStr(aPort->DevHost()));
    FDevPort->setValue(aPort->DevPort());
    FUseTcp->setChecked(aPort->UseTcp());
    // setChecked does not emit clicked, so the groups are enabled here.
    UpdateView();
}

// Each number starts from the port's current value, so text that does not parse keeps it. No range
// is checked here; OkClick does that before calling.
void TAddPort::SaveSettings(TRecPort* aPort) {
    aPort->SetName(StdStr(FName->text().trimmed()));
    int number = aPort->Timeout();
    ToInt(FTimeout->text(), number);
    aPort->SetTimeout(number);
    double period = aPort->Period();
    TextToFloat(FPeriod->text(), period);
    aPort->SetPeriod(period);
    number = aPort->Delay();
    ToInt(FDelay->text(), number);
    aPort->SetDelay(number);
    aPort->SetComName(StdStr(FComPort->currentText()));
    number = aPort->Baudrate();
    ToInt(FBaudrateList->currentText(), number);
    aPort->SetBaudrate(number);
    // A position of -1 means nothing is selected; the port then keeps its parity, and likewise its
    // stop bits.
    if (FParityList->currentIndex() >= 0)
        aPort->SetParity(FParityList->currentIndex());
    if (FStopBitList->currentIndex() >= 0)
        aPort->SetStopBit(FStopBitList->currentIndex());
    aPort->SetDevHost(StdStr(FDevHost->text().trimmed()));
    aPort->SetDevPort(FDevPort->value());
    aPort->SetUseTcp(FUseTcp->isChecked());
}

// Compares against every other port, whatever its mode, with an exact string match.
bool TAddPort::IsComNameUsed(const QString& aComName) const {
    const TRecTree* tree = Tree();
    const std::string name = StdStr(aComName);
    for (int i = 0; tree != nullptr && i < tree->PortCount(); ++i)
        if (tree->Port(i) != FPort && tree->Port(i)->ComName() == name)
            return true;
    return false;
}

bool TAddPort::IsIpPortUsed(const QString& aHost, int aPort) const {
    // Only a port that uses TCP uses its address: a serial port keeps the host it was given.
    const TRecTree* tree = Tree();
    const std::string host = StdStr(aHost);
    for (int i = 0; tree != nullptr && i < tree->PortCount(); ++i) {
        const TRecPort* port = tree->Port(i);
        if (port != FPort && port->UseTcp() && port->DevHost() == host && port->DevPort() == aPort)
            return true;
    }
    return false;
}

void TAddPort::UpdateView() {
    const bool tcp = FUseTcp->isChecked();
    FSerial->setEnabled(!tcp);
    FTcp->setEnabled(tcp);
}

bool TAddPort::CheckName() {
    // The trimmed name is written back first so the field shows what will be stored. Validity is
    // checked before uniqueness; finding the edited port itself is allowed.
    const QString name = FName->text().trimmed();
    FName->setText(name);
    const TRecTree* tree = Tree();
    const TRecNode* other = tree != nullptr ? tree->FindByName(StdStr(name)) : nullptr;
    if (!IsValidNodeName(StdStr(name))) {
        Refuse(FName, N_("Invalid name!"), mbOK | mbIconWarning);
        return false;
    }
    if (other != nullptr && other != FPort) {
        Refuse(FName, N_("Name is Used!"), mbOK | mbIconWarning);
        return false;
    }
    return true;
}

void TAddPort::OkClick() {
    // The name is checked first as well: OK (or the Return key in the name) does not leave it.
    if (!CheckName())
        return;
    // The normalized name is shown even in TCP mode, but comOk is consulted only for a serial
    // port.
    QString com = FComPort->currentText();
    const bool comOk = TComSet::NormalizeComName(com);
    FComPort->setEditText(com);

    int timeout = 0;
    // "abc" fails parsing and "50" fails the range, each with its own message.
    if (!ToInt(FTimeout->text(), timeout))
        return Refuse(FTimeout, N_("Timeout input error!"), mbOK);
    if (timeout < cTimeoutMin || timeout > cTimeoutMax)
        return Refuse(FTimeout, N_("Timeout out of range(100~25500)!"), mbOK);

    // A null result means the period is acceptable; otherwise it is the message to show.
    if (const char* error = TComSet::PeriodError(FPeriod->text()))
        return Refuse(FPeriod, error, mbOK);

    int delay = 0;
    if (!ToInt(FDelay->text(), delay))
        return Refuse(FDelay, N_("Delay input error!"), mbOK);
    if (delay < 0 || delay > cDelayMax)
        return Refuse(FDelay, N_("Delay out of range(0~65535)!"), mbOK);

    // Only the group in use is checked: TCP needs a non-empty host whose host and port pair no
    // other TCP port has; serial needs a well-formed COM name unused by any other port.
    if (FUseTcp->isChecked()) {
        const QString host = FDevHost->text().trimmed();
        FDevHost->setText(host);
        if (host.isEmpty())
            return SelectAndFocus(FDevHost);
        if (IsIpPortUsed(host, FDevPort->value()))
            return Refuse(FDevHost, N_("IP Port is Used!"), mbOK | mbIconWarning);
    } else {
        if (!comOk)
            return SelectAndFocus(FComPort);
        if (IsComNameUsed(com))
            return Refuse(FComPort, N_("COM name is Used!"), mbOK | mbIconWarning);
    }

    // With no port loaded, nothing is stored, but the values are still remembered and the dialog
    // accepts.
    if (FPort != nullptr)
        SaveSettings(FPort);
    SaveLast(cLastSect);
    accept();
}
