/*
 * Gives a device its way to its link: the parent taken as a link, commands queued to the linker
 * thread, and events posted to the link's hidden window.
 */
#include "uModbusDevice.h"

#include "uMbLinker.h"

#include <cstdio>

namespace {

// Log lines of the device (the ids the log prints).
constexpr int cLogCmdWhileReceiving = 0x5695;

} // namespace

TModbusDevice::TModbusDevice(TRecNode* aParent) : TRecDevice(aParent) {}

TModbusLinker* TModbusDevice::Link() const {
    return dynamic_cast<TModbusLinker*>(FParent);
}

void TModbusDevice::PostCmd(int aCmd) {
    // Only a changed step resets the time-out count, so posting the same step again keeps counting
    // its tries.
    if (aCmd != FStep.load()) {
        FTry = 0;
        FStep = aCmd;
    }
    TModbusLinker* link = Link();
    if (!link)
        return;
    if (link->State() == msRecv) {
        char text[48];
        std::snprintf(text, sizeof text, "postcmd(%d) in msRecv", aCmd);
        Log(cLogCmdWhileReceiving, text, lkInfo);
    }
    link->PostThreadMessage(WM_LINK_COMMAND, this, aCmd);
}

void TModbusDevice::PostEvt(int aEvt) {
    if (TModbusLinker* link = Link())
        link->PostWindowMessage(WM_LINK_EVENT, this, aEvt);
}
