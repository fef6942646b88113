/*
 * Edits one recorder device in a dialog. The constructor builds the fields, LoadSettings copies a
 * device into them and remembers it, and OkClick writes them back through SaveSettings. The dialog
 * closes only when every check passes, and LoadSettings must run first, since OkClick ignores the
 * click while no device is remembered. Names are checked for validity and for uniqueness under the
 * parent port. Addresses are checked for parsing and for uniqueness among the port's devices.
 */
#include "frmAddDevice.h"

#include "frmKroConfig.h"
#include "uAppUtils.h"
#include "uDevTree.h"
#include "uFormRows.h"
#include "uGuiText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

namespace {

// Intervals are offered in seconds. LoadSettings selects by matching text, so a device interval
// missing from this list leaves nothing selected.
const char* const cIntervals[] = {"1", "2", "4", "6", "15", "30", "60", "120", "240", "300", "600", "1800"};
// In the order of the recorder's break actions 0 … 4.
const char* const cBreakActs[] = {N_("Shutdown Comm"), N_("Keep Current"), N_("Fill Max Value"),
                                  N_("Fill Min Value"), N_("Fill in -.--")};

} // namespace

TAddDevice::TAddDevice(QWidget* aParent) : TNodeDialog(aParent, "AddDevice", N_("Add Device")) {
    auto* fields = new QWidget(this);
    FPortName = Named(new QLineEdit(fields), "PortName");
    FPortName->setReadOnly(true);
    // Shown for context only; the port name can be neither edited nor tabbed into.
    FPortName->setFocusPolicy(Qt::NoFocus);
    FName = Named(new QLineEdit(fields), "DeviceName");
    FAddress = Named(new QSpinBox(fields), "Address");
    // The spin box holds 0…255, the range of one byte, and a new dialog starts at address 1.
    FAddress->setRange(0, 255);
    FAddress->setValue(1);
    FIntervalList = Named(new QComboBox(fields), "Interval");
    for (const char* interval : cIntervals)
        FIntervalList->addItem(interval);
    FBreakActList = Named(new QComboBox(fields), "BreakAct");
    for (const char* act : cBreakActs)
        FBreakActList->addItem(Tr(act));
    FBackColor = Named(new TColorField(fields), "BackColor");
    FDisabled = Named(new QCheckBox(Tr("Device Disabled"), fields), "Disabled");
    auto* f = new QGridLayout(fields);
    f->setContentsMargins(0, 0, 0, 0);
    const std::pair<const char*, QWidget*> rows[] = {{N_("Port Name"), FPortName},
                                                     {N_("Device Name"), FName},
                                                     {N_("Device Address:"), FAddress},
                                                     {N_("Interval (sec):"), FIntervalList},
                                                     {N_("Break Action"), FBreakActList}};
    int row = 0;
    for (const auto& [label, field] : rows) {
        f->addWidget(new QLabel(Tr(label), fields), row, 0);
        f->addWidget(field, row++, 1);
    }
    // The colour row is added after the loop so its field can be left-aligned instead of
    // stretching. The check box then spans both columns of the last row.
    f->addWidget(new QLabel(Tr("Back Color"), fields), row, 0);
    f->addWidget(FBackColor, row++, 1, Qt::AlignLeft);
    f->addWidget(FDisabled, row, 0, 1, 2);
    f->setColumnStretch(1, 1);

    Arrange({fields}, FName);
}

void TAddDevice::LoadSettings(TRecDevice* aDev) {
    FDev = aDev;
    // A device without a parent shows an empty port name.
    FPortName->setText(aDev->Parent() != nullptr ? QStr(aDev->Parent()->Name()) : QString());
    FName->setText(QStr(aDev->Name()));
    FAddress->setValue(aDev->Addr());
    FIntervalList->setCurrentIndex(FIntervalList->findText(QString::number(aDev->Interval())));
    const int act = aDev->BreakAct();
    // A break action outside 0…4 clears the selection; SaveSettings then keeps the device's
    // current action.
    FBreakActList->setCurrentIndex(act >= 0 && act < FBreakActList->count() ? act : -1);
    FBackColor->SetColor(aDev->BackColor());
    FDisabled->setChecked(aDev->State() == dsDisabled);
}

void TAddDevice::Refuse(QWidget* aField, const char* aText) {
    TNodeDialog::Refuse(aField, aText, mbOK | mbIconWarning);
}

bool TAddDevice::CheckName() {
    const QString name = FName->text().trimmed();
    // Writes the trimmed name back, so the field shows exactly what will be checked and saved.
    FName->setText(name);
    if (!IsValidNodeName(StdStr(name))) {
        Refuse(FName, N_("Invalid name!"));
        return false;
    }
    // Uniqueness is checked among the port's nodes. A match that is the device itself is allowed,
    // so saving an unchanged name passes.
    const TRecNode* port = FDev != nullptr ? FDev->Parent() : nullptr;
    const TRecNode* other = port != nullptr ? port->FindByName(StdStr(name)) : nullptr;
    if (other != nullptr && other != FDev) {
        Refuse(FName, N_("Name is used!"));
        return false;
    }
    return true;
}

bool TAddDevice::SaveSettings(TRecDevice* aDev) {
    if (!CheckName())
        return false;
    bool ok = false;
    // Parses the spin box's text, so text that does not read as an integer is refused.
    const int addr = FAddress->cleanText().trimmed().toInt(&ok);
    if (!ok || addr < 0) {
        Refuse(FAddress, N_("Device Address error!"));
        return false;
    }
    // Addresses are compared as the byte that goes on the wire.
    const auto* port = dynamic_cast<const TRecPort*>(aDev->Parent());
    // When the parent is not a TRecPort, the address is not checked for duplicates.
    const TRecDevice* other = port != nullptr ? port->FindByAddr(static_cast<uint8_t>(addr)) : nullptr;
    if (other != nullptr && other != aDev) {
        Refuse(FAddress, N_("Device Address has been used!"));
        return false;
    }
    // Every check comes before the first write, so a refused save leaves the device unchanged.
    aDev->SetName(StdStr(FName->text()));
    aDev->SetAddr(addr);
    bool isNumber = false;
    // Interval and break action are written only when the lists hold a number and a selection;
    // otherwise the device keeps its old values.
    const int interval = FIntervalList->currentText().toInt(&isNumber);
    if (isNumber)
        aDev->SetInterval(interval);
    if (FBreakActList->currentIndex() >= 0)
        aDev->SetBreakAct(FBreakActList->currentIndex());
    aDev->SetBackColor(FBackColor->Color());
    // An unchecked box sets the device offline, whatever state it had before.
    aDev->SetState(FDisabled->isChecked() ? dsDisabled : dsOffline);
    return true;
}

void TAddDevice::OkClick() {
    // With no loaded device, or with a refused field, the dialog stays open.
    if (FDev != nullptr && SaveSettings(FDev))
        accept();
}
