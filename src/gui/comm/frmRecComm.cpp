/*
 * Shows a recorder's start-up progress as a frameless panel with a hint, a bar and Cancel.
 * DeviceEvent turns the recorder's progress kinds into the bar's range and position, the hint
 * text, and showing or hiding the window. ShowModal sizes, centres and shows the panel without
 * waiting, and Cancel, Escape and the close request all end in CancelClick.
 */
#include "frmRecComm.h"

#include "uGuiText.h"
#include "uKroEvents.h"
#include "uModbusDevice.h"

#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

// Frameless, so the raised panel's frame is the only border the window shows.
TRecComm::TRecComm(TModbusDevice* aKro) : QDialog(nullptr, Qt::Dialog | Qt::FramelessWindowHint), kro(aKro) {
    setObjectName("RecComm");
    FPanel = new QFrame(this);
    FPanel->setObjectName("Panel1");
    FPanel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    FHint = new QLabel(FPanel);
    FHint->setObjectName("Hint");
    FHint->setMinimumWidth(320);
    FProgress = new QProgressBar(FPanel);
    FProgress->setObjectName("ProgressBar");
    // The range is 0..100 only until the recorder sends its channel count as the maximum; the hint
    // label, not the bar, carries the text.
    FProgress->setRange(0, 100);
    FProgress->setValue(0);
    FProgress->setTextVisible(false);
    FCancel = new QPushButton(FPanel);
    FCancel->setObjectName("CancelButton");
    connect(FCancel, &QPushButton::clicked, this, &TRecComm::CancelClick);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(FCancel);
    auto* panel = new QVBoxLayout(FPanel);
    panel->addWidget(FHint);
    panel->addWidget(FProgress);
    panel->addLayout(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(FPanel);
    Retranslate();
}

void TRecComm::Retranslate() {
    setWindowTitle(Tr("Communication"));
    FCancel->setText(Tr("&Cancel"));
}

// The language-change event is consumed here after the texts are set again; every other event goes
// to QDialog.
bool TRecComm::event(QEvent* aEvent) {
    if (aEvent->type() == WM_LANG_CHANGED) {
        Retranslate();
        return true;
    }
    return QDialog::event(aEvent);
}

void TRecComm::DeviceEvent(TKroDevice& /*aDev*/, int aKind, int aValue, const std::string& aText) {
    switch (aKind) {
    case dePgbMax:
        FProgress->setMaximum(aValue);
        break;
    case dePgbPos:
        FProgress->setValue(aValue);
        break;
    case dePgbHint:
        FHint->setText(QStr(aText));
        break;
    // A nonzero value shows the window; zero hides it, and only when it is visible.
    case dePgbShow:
        if (aValue != 0)
            ShowModal();
        else if (isVisible())
            hide();
        break;
    default:
        break;
    }
}

void TRecComm::ShowModal() {
    // The window is the panel alone, in the middle of the desktop.
    adjustSize();
    setFixedHeight(FPanel->sizeHint().height());
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    setWindowModality(Qt::ApplicationModal);
    // show() rather than exec(): no nested loop runs, so DeviceEvent returns at once; the result
    // is reset to 0 before each showing.
    setResult(0);
    show();
    raise();
    activateWindow();
}

void TRecComm::CancelClick() {
    // The recorder pointer may be null; the window still closes with Rejected.
    if (kro != nullptr)
        kro->SetActive(false);
    done(QDialog::Rejected);
}

void TRecComm::reject() {
    CancelClick();
}
