/*
 * The round-trip probe: RoundTrip hands a request to the linker thread and blocks until Finish
 * reports the elapsed seconds from a reply, or -1 from a time-out.
 */
#include "benchProbe.h"

namespace {

// The probe's one command: send the request.
constexpr int cCmdSend = 11;

} // namespace

TProbeDevice::TProbeDevice(TRecNode* aParent, const char* aTag) : TModbusDevice(aParent), FTag(aTag) {}

double TProbeDevice::RoundTrip(const TBytes& aPdu) {
    std::unique_lock<std::mutex> lock(FLock);
    FPdu = aPdu;
    // FAnswered is reset before FWanted is set, so the wait cannot end on an earlier answer.
    FAnswered = false;
    FWanted = true;
    Link()->WakeThread();
    // The predicate also covers a Finish that runs before the wait begins.
    FDone.wait(lock, [this] { return FAnswered; });
    return FSeconds;
}

void TProbeDevice::Post() {
    FPosted = std::chrono::steady_clock::now();
    PostCmd(cCmdSend);
}

void TProbeDevice::ExecCmd(int aStep) {
    if (aStep == cCmdSend) {
        Link()->SetRcvDev(this);
        Link()->Send(static_cast<uint8_t>(Addr()), FPdu.data(), FTag, static_cast<int>(FPdu.size()));
    } else if (aStep == cCmdTimeout) {
        // A time-out reports -1, so RoundTrip still returns.
        Finish(-1);
    }
}

void TProbeDevice::DoRcvPDU(TRecNode*, TBytes&) {
    Finish(std::chrono::duration<double>(std::chrono::steady_clock::now() - FPosted).count());
}

void TProbeDevice::Finish(double aSeconds) {
    std::lock_guard<std::mutex> lock(FLock);
    FSeconds = aSeconds;
    FAnswered = true;
    FDone.notify_all();
}
