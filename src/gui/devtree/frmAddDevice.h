// TAddDevice ("Add Device", also when editing): the settings of one device of the device tree: its
// name and address on its port, its record interval, its break action, the back colour of its
// boxes, and whether it is disabled.
//
// OK checks the name and the address (each failure is told in a message box and keeps the dialog
// open), then stores the values into the device, which returns to the offline state (or the
// disabled one) with its notice. Cancel changes nothing.
#pragma once

#include "frmNodeDialog.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QSpinBox;
class TColorField;
class TRecDevice;

class TAddDevice : public TNodeDialog {
    Q_OBJECT
public:
    explicit TAddDevice(QWidget* aParent = nullptr);

    // Every field from aDev, the device the dialog edits from now on; its port's name above.
    void LoadSettings(TRecDevice* aDev);
    // The checks, then the fields into aDev; false (with the message shown) when a check fails.
    bool SaveSettings(TRecDevice* aDev);
    void UpdateView() {}
    // "&OK": SaveSettings, and OK when it succeeds.
    void OkClick() override;
    // Leaving "Device Name": the name is trimmed; an invalid name or one that another device of the
    // port has is told, and the focus returns to the name. True when the name may stand.
    bool CheckName() override;

    TRecDevice* Device() const { return FDev; }

private:
    // The message box (warning) of a refused field, which is then focused.
    void Refuse(QWidget* aField, const char* aText);

    TRecDevice* FDev = nullptr;
    QLineEdit* FPortName;
    QLineEdit* FName;
    QSpinBox* FAddress;
    QComboBox* FIntervalList;
    QComboBox* FBreakActList;
    TColorField* FBackColor;
    QCheckBox* FDisabled;
};
