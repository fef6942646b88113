// TRecComm ("Communication"): the progress of a recorder's start-up in single-device mode, while
// the station reads the unit information and one channel description after the other: a hint
// text, a progress bar and "&Cancel".
//
// The recorder creates it, owns it and drives it with device events (main thread): kind 0 sets the
// progress maximum (the channel count), 1 the position, 2 the hint, 3 shows the window modally (1)
// or closes it (0). Other kinds are not its business.
//
// The modal display does not run an event loop of its own: the window is shown application-modal
// and returns at once, so the recorder's event that showed it is not held up, and the recorder
// can close or free it at any time.
#pragma once

#include "uKroDevice.h"

#include <QDialog>

class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;
class TModbusDevice;

class TRecComm : public QDialog, public TDeviceEventSink {
    Q_OBJECT
public:
    // A window of aKro, hidden; no parent, it is centred on the desktop when shown.
    explicit TRecComm(TModbusDevice* aKro);

    void DeviceEvent(TKroDevice& aDev, int aKind, int aValue, const std::string& aText) override;

    // "&Cancel": the recorder stops (its link closes and acquisition ends), then the window closes
    // with the Cancel result. Escape and closing the window do the same.
    void CancelClick();
    void reject() override;

    TModbusDevice* Kro() const { return kro; }
    QLabel* Hint() const { return FHint; }
    QProgressBar* ProgressBar() const { return FProgress; }
    QPushButton* CancelButton() const { return FCancel; }

protected:
    bool event(QEvent* aEvent) override;

private:
    void Retranslate();
    void ShowModal();

    TModbusDevice* kro; // the recorder the window belongs to; not owned
    QFrame* FPanel;
    QLabel* FHint;
    QProgressBar* FProgress;
    QPushButton* FCancel;
};
