// The child processes of the tests (kro-sim, kro-cli, socat, mosquitto): the one way a test starts
// another program, so that none outlives its test.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

// How a child starts: its program and arguments (searched on the PATH), folder, environment and
// standard streams.
struct TSpawn {
    std::vector<std::string> Argv;
    std::string Dir;                // its working folder; empty: the test's own
    std::vector<std::string> Env;   // NAME=VALUE entries set (replacing the test's NAME)
    std::vector<std::string> Unset; // names of the test's variables it does not get
    std::string OutFile, ErrFile;   // its standard output / error into these files (truncated)
    int OutFd = -1;                 // its standard output on this descriptor (-1: inherited)
    bool Quiet = false;             // standard output and error not given elsewhere go to /dev/null
};

// Starts the child in a process group of its own, standard input on /dev/null; -1 when it cannot
// be started. The child gets SIGTERM when the thread that started it ends (a test that crashes or
// is killed takes its children with it), so start long-lived processes from the test's main
// thread; StopProcess ends its whole group.
pid_t SpawnProcess(const TSpawn& aSpawn);
// The same for aArgv with its standard output on aStdout (-1: inherited); with aQuiet its standard
// error goes to /dev/null.
pid_t SpawnProcess(const std::vector<std::string>& aArgv, int aStdout = -1, bool aQuiet = false);
// Waits for the process; its exit code, or -1 when it did not exit normally.
int WaitProcess(pid_t aPid);
// SIGTERM to the process and its group, then waits.
void StopProcess(pid_t aPid);

// A child that a test watches while it runs (the station itself, say): started as SpawnProcess
// starts it, stopped with the object when it still runs.
class TChildProcess {
public:
    explicit TChildProcess(const TSpawn& aSpawn) : FPid(SpawnProcess(aSpawn)) {}
    ~TChildProcess();
    TChildProcess(const TChildProcess&) = delete;
    TChildProcess& operator=(const TChildProcess&) = delete;

    pid_t Pid() const { return FPid; }
    bool Running();
    // Waits up to aMs for the child to end: its exit code, or -1 when it did not exit normally or
    // still runs.
    int WaitFor(int aMs);
    // SIGKILL, then waits.
    void Kill();

private:
    pid_t FPid = -1;
    bool FEnded = false;
    int FExitCode = -1;
};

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
