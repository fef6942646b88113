// The probe device of the link benchmarks: a device on a link of its own that sends one request
// each time the benchmark asks for one and reports the round trip, measured on the linker thread
// from the command posted to the reply received.
#pragma once

#include "uMbLinker.h"
#include "uModbusDevice.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

class TProbeDevice : public TModbusDevice {
public:
    // aTag names the requests in the link's log.
    TProbeDevice(TRecNode* aParent, const char* aTag);

    // Sends aPdu and waits for its outcome: the seconds it took, or -1 after a time-out.
    double RoundTrip(const TBytes& aPdu);

    int NextPassMs() const override { return Wanted() ? 0 : 1000; }
    void CheckThreadMessage() override {
        if (FWanted.exchange(false))
            Post();
    }
    void ExecCmd(int aStep) override;
    void DoRcvPDU(TRecNode*, TBytes&) override;

protected:
    bool Wanted() const { return FWanted.load(); }
    // Starts the request on the linker thread (the round trip is measured from here).
    void Post();

private:
    void Finish(double aSeconds);

    const char* const FTag;
    TBytes FPdu; // set before FWanted, read by the linker thread after it
    std::mutex FLock;
    std::condition_variable FDone;
    bool FAnswered = false;
    double FSeconds = 0;
    std::atomic<bool> FWanted{false};
    std::chrono::steady_clock::time_point FPosted; // linker thread only
};
