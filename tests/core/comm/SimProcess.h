// kro-sim and socat started as child processes for one test or benchmark, stopped at the end.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

// Starts aArgv (searched on the PATH) with its standard output on aStdout (-1: inherited); with
// aQuiet its standard error goes to /dev/null. -1 when it cannot be started. The process gets
// SIGTERM when the thread that started it ends (a test that dies takes its simulators with it), so
// start long-lived processes from the test's main thread.
pid_t SpawnProcess(const std::vector<std::string>& aArgv, int aStdout = -1, bool aQuiet = false);
// Waits for the process; its exit code, or -1 when it did not exit normally.
int WaitProcess(pid_t aPid);
// SIGTERM, then waits.
void StopProcess(pid_t aPid);

// kro-sim from the folder of the running executable, serving Modbus TCP on a free loopback port
// (unless aTcp is false) and whatever else aArgs asks for. Started() once it has printed "ready".
class TSimProcess {
public:
    explicit TSimProcess(std::vector<std::string> aArgs, bool aTcp = true, int aWaitMs = 30000);
    ~TSimProcess();
    TSimProcess(const TSimProcess&) = delete;
    TSimProcess& operator=(const TSimProcess&) = delete;

    bool Started() const { return FReady; }
    uint16_t Port() const { return FPort; }

private:
    pid_t FPid = -1;
    uint16_t FPort = 0;
    bool FReady = false;
};

// A pseudo-terminal pair made by socat in aFolder (with its trailing separator): Sim() and Link()
// are the two ends.
class TPtyPair {
public:
    explicit TPtyPair(const std::string& aFolder, int aWaitMs = 30000);
    ~TPtyPair();
    TPtyPair(const TPtyPair&) = delete;
    TPtyPair& operator=(const TPtyPair&) = delete;

    bool Started() const { return FReady; }
    const std::string& Sim() const { return FA; }
    const std::string& Link() const { return FB; }

private:
    pid_t FPid = -1;
    std::string FA, FB;
    bool FReady = false;
};
