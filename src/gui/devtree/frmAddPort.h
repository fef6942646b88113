// TAddPort ("Add Port", titled "Edit Port" when editing): the settings of one port of the device
// tree: its name, reply time-out, poll period, communication delay, and either the serial line (COM
// name, baud rate, parity, stop bits) or the TCP address of the device host.
//
// The dialog opens with the values last confirmed (section "PortLast" of the settings file); the
// port's own values replace them (LoadSettings). OK checks the fields in a fixed order and stops at
// the first one that is wrong, with a message box or, for an empty host and a malformed COM name,
// only by focusing the field; otherwise it stores the values into the port, remembers them in
// "PortLast" and closes. Cancel changes nothing.
#pragma once

#include "frmNodeDialog.h"

#include <QString>

#include <string>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QSpinBox;
class TRecPort;
class TRecTree;

class TAddPort : public TNodeDialog {
    Q_OBJECT
public:
    explicit TAddPort(QWidget* aParent = nullptr);

    // The fields from the section aSect (the defaults where a key is missing).
    void LoadLast(const std::string& aSect);
    void SaveLast(const std::string& aSect);
    // Every field from aPort, the port the dialog edits from now on.
    void LoadSettings(TRecPort* aPort);
    // The fields into aPort; a time-out, period or delay that is no number keeps the port's value.
    void SaveSettings(TRecPort* aPort);
    // Another port of the tree uses the COM name (whatever its mode), or the host and port (a TCP
    // port).
    bool IsComNameUsed(const QString& aComName) const;
    bool IsIpPortUsed(const QString& aHost, int aPort) const;
    // TCP or serial: the group not in use is disabled.
    void UpdateView();
    // "&OK": the checks in their order, then SaveSettings, SaveLast("PortLast") and OK.
    void OkClick() override;
    // Leaving "Port Name": the name is trimmed; an invalid name or one that another port has is
    // told, and the focus returns to the name. True when the name may stand.
    bool CheckName() override;

    TRecPort* Port() const { return FPort; }

private:
    TRecTree* Tree() const;

    TRecPort* FPort = nullptr;
    QLineEdit* FName;
    QLineEdit* FTimeout;
    QLineEdit* FPeriod;
    QLineEdit* FDelay;
    QCheckBox* FUseTcp;
    QGroupBox* FSerial;
    QComboBox* FComPort;
    QComboBox* FBaudrateList;
    QComboBox* FParityList;
    QComboBox* FStopBitList;
    QGroupBox* FTcp;
    QLineEdit* FDevHost;
    QSpinBox* FDevPort;
};
