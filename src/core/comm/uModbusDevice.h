// TModbusDevice: the base of every device on a link.
//
// It holds the current step (the command it executes next) and the number of time-outs of that
// step, and posts commands to its link's thread and events to the main thread. The four virtual
// operations are the link's calls into the device; here they do nothing.
#pragma once

#include "uDevTree.h"
#include "uKroProtocol.h"

#include <atomic>

class TModbusLinker;

class TModbusDevice : public TRecDevice {
public:
    explicit TModbusDevice(TRecNode* aParent);

    // Linker thread, once per pass: work that is due regardless of the wire (recording a row).
    virtual void ExecThreadScan() {}
    // Linker thread, while the link is idle and the device neither disabled nor broken: the device
    // posts its next command.
    virtual void CheckThreadMessage() {}
    // Linker thread: how many milliseconds may pass before ExecThreadScan or CheckThreadMessage has
    // something to do. The linker thread sleeps until the soonest device is due, a command is posted,
    // a reply comes or the reply deadline passes; a device whose due time changes from another thread
    // wakes it (TModbusLinker::WakeThread). The base asks for a pass every millisecond.
    virtual int NextPassMs() const { return 1; }
    // A step (linker thread, from PostCmd) or an event (main thread, from PostEvt); 99 is the reply
    // time-out, run in the thread that detected it.
    virtual void ExecCmd(int /*aStep*/) {}
    // A reply for this device, in the link's receiving thread.
    virtual void DoRcvPDU(TRecNode* /*aSender*/, TBytes& /*aPDU*/) {}

    // Makes aCmd the current step (a new step starts with no time-outs; the same step keeps its
    // count) and has the linker thread execute it.
    void PostCmd(int aCmd);
    // Has the main thread execute event aEvt.
    void PostEvt(int aEvt);

    int Step() const { return FStep.load(); }
    int Try() const { return FTry.load(); }
    // The parent when it is a link.
    TModbusLinker* Link() const;

protected:
    std::atomic<int> FStep{0};
    std::atomic<int> FTry{0};
};
