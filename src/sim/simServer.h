// The simulator's wire: Modbus TCP connections (unit identifier = recorder address) and Modbus RTU
// serial lines (several recorders on one line), with faults on request. Everything runs on one
// thread (Run), so the recorders need no locks.
#pragma once

#include "simRecorder.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Faults, each counted over the requests that reach a recorder of this simulator (1, 2, 3 ...):
// "every n" hits requests n, 2n, 3n ...; 0 switches a fault off.
struct TSimFaults {
    int NoReplyEvery = 0; // leave the request unanswered
    int LateEvery = 0;    // answer LateMs late
    int LateMs = 0;
    int LateSpreadMs = 0; // late replies take LateMs - spread, ... LateMs + spread in turn
    int BadCrcEvery = 0;  // damage the CRC (serial lines)
    int SplitChunks = 1;  // send every reply in this many chunks ...
    int SplitGapMs = 0;   // ... this far apart
    int GarbageEvery = 0; // send Garbage before the reply
    TBytes Garbage{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    int DropAfter = 0; // reset a TCP connection after answering its n-th request
    int TidOffset = 0; // answer with the request's transaction identifier plus this
};

class TSimServer {
public:
    TSimServer(std::vector<std::unique_ptr<TSimRecorder>> aRecorders, TSimFaults aFaults, bool aTrace);
    ~TSimServer();

    // Listens on aHost:aPort (0 picks a free port); returns the port. Raises on failure.
    uint16_t ListenTcp(const std::string& aHost, uint16_t aPort);
    // Serves a serial device (parity 0 none, 1 odd, 2 even; 1 or 2 stop bits). Raises on failure.
    void OpenSerial(const std::string& aDevice, int aBaudrate, int aParity, int aStopBits);

    // Serves until Stop, SIGINT or SIGTERM.
    void Run();
    void Stop();

private:
    struct TImpl;
    std::unique_ptr<TImpl> FImpl;
};
