/*
 * Starts the helper processes of the link tests and ties their lifetime to the test. SpawnProcess
 * forks and runs a program, optionally with its output redirected, StopProcess ends it with
 * SIGTERM and reaps it. TSimProcess runs kro-sim from the test executable's folder and reads its
 * output until it says ready, taking the TCP port it reports; TPtyPair runs socat to make two
 * linked pseudo-terminals and waits for both names to appear.
 */
#include "SimProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

extern char** environ;

pid_t SpawnProcess(const std::vector<std::string>& aArgv, int aStdout, bool aQuiet) {
    // argv and /dev/null are prepared before the fork, since the child may only make
    // async-signal-safe calls.
    std::vector<char*> argv;
    for (const std::string& a : aArgv)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const int devnull = aQuiet ? ::open("/dev/null", O_WRONLY | O_CLOEXEC) : -1;
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Only async-signal-safe calls from here on. The child ends with the test that started it,
        // however the test ends (a crash or a kill included): no simulator outlives its test.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the parent died before prctl took effect, the child already has another parent and
        // the death signal would never come.
        if (::getppid() != parent)
            ::_exit(127);
        if (aStdout >= 0)
            ::dup2(aStdout, 1);
        else if (aQuiet)
            ::dup2(devnull, 1);
        if (aQuiet)
            ::dup2(devnull, 2);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    if (devnull >= 0)
        ::close(devnull);
    return pid;
}

int WaitProcess(pid_t aPid) {
    int status = 0;
    if (aPid <= 0 || ::waitpid(aPid, &status, 0) != aPid)
        return -1;
    // -1 for no process, a failed wait, or an end by signal; otherwise the exit status.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void StopProcess(pid_t aPid) {
    if (aPid <= 0)
        return;
    ::kill(aPid, SIGTERM);
    // Waiting reaps the child, so no zombie is left.
    WaitProcess(aPid);
}

TSimProcess::TSimProcess(std::vector<std::string> aArgs, bool aTcp, int aWaitMs) {
    std::string program = (std::filesystem::canonical("/proc/self/exe").parent_path() / "kro-sim").string();
    std::vector<std::string> argv{program};
    if (aTcp)
        argv.insert(argv.end(), {"--tcp", "127.0.0.1:0"});
    argv.insert(argv.end(), aArgs.begin(), aArgs.end());
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return;
    FPid = SpawnProcess(argv, fds[1]);
    ::close(fds[1]);
    std::string out;
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(aWaitMs);
    while (FPid > 0 && out.find("ready\n") == std::string::npos && std::chrono::steady_clock::now() < until) {
        pollfd p{fds[0], POLLIN, 0};
        // The 100 ms poll lets the deadline be checked even while kro-sim is silent.
        if (::poll(&p, 1, 100) <= 0)
            continue;
        char buf[256];
        ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n <= 0)
            break;
        out.append(buf, static_cast<size_t>(n));
    }
    ::close(fds[0]);
    FReady = out.find("ready\n") != std::string::npos;
    size_t pos = out.find("tcp ");
    if (pos != std::string::npos)
        FPort = static_cast<uint16_t>(std::stoi(out.substr(out.find(':', pos) + 1)));
}

TSimProcess::~TSimProcess() {
    StopProcess(FPid);
}

TPtyPair::TPtyPair(const std::string& aFolder, int aWaitMs)
    : FA(aFolder + "pty-sim"), FB(aFolder + "pty-link") {
    FPid = SpawnProcess({"socat", "pty,raw,echo=0,link=" + FA, "pty,raw,echo=0,link=" + FB});
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(aWaitMs);
    while (FPid > 0 && std::chrono::steady_clock::now() < until) {
        // socat makes the two links only once both pseudo-terminals exist.
        if (std::filesystem::exists(FA) && std::filesystem::exists(FB)) {
            FReady = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

TPtyPair::~TPtyPair() {
    StopProcess(FPid);
}
