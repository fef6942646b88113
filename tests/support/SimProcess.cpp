/*
 * Starts, watches and stops the tests' child processes. SpawnProcess builds the argument and
 * environment arrays before fork; the child then sets its parent-death signal, its own process
 * group, its working folder and its standard streams before exec. WaitProcess and StopProcess reap
 * a pid, and StopProcess signals the whole group. TChildProcess polls with a non-blocking waitpid
 * and keeps the exit code once the child is reaped. TSimProcess reads kro-sim's output through a
 * pipe until "ready" to learn its port, TPtyPair waits for socat's two links, and their
 * destructors stop the child.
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

namespace {

// aVar's name with its '='.
std::string VarName(const std::string& aVar) {
    // find plus one keeps the '=': "PATH=/bin" gives "PATH=". With no '=', npos + 1 wraps to 0 and
    // the result is empty.
    return aVar.substr(0, aVar.find('=') + 1);
}

} // namespace

pid_t SpawnProcess(const TSpawn& aSpawn) {
    // Everything the child needs is made here: after fork only async-signal-safe calls are made.
    std::vector<std::string> args = aSpawn.Argv;
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    // The names that Env sets are dropped from the inherited environment too, so the appended
    // entries replace those variables instead of appearing twice.
    std::vector<std::string> dropped = aSpawn.Unset;
    for (const std::string& e : aSpawn.Env)
        dropped.push_back(VarName(e));
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string var = *e, name = VarName(var);
        bool keep = true;
        for (const std::string& d : dropped)
            keep = keep && name != (d.back() == '=' ? d : d + "=");
        if (keep)
            env.push_back(var);
    }
    env.insert(env.end(), aSpawn.Env.begin(), aSpawn.Env.end());
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The child ends with the test that started it, however the test ends (a crash or a kill
        // included); its group lets StopProcess reach what it starts in turn.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // The parent's pid is taken before fork. If the parent has already ended before prctl took
        // effect, getppid differs and the child leaves at once.
        if (::getppid() != parent)
            ::_exit(127);
        ::setpgid(0, 0);
        const int devnull = ::open("/dev/null", O_RDWR);
        ::dup2(devnull, 0);
        // Standard output takes OutFile first, then OutFd, then /dev/null under Quiet; otherwise
        // it is inherited.
        if (!aSpawn.OutFile.empty())
            ::dup2(::open(aSpawn.OutFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
        else if (aSpawn.OutFd >= 0)
            ::dup2(aSpawn.OutFd, 1);
        else if (aSpawn.Quiet)
            ::dup2(devnull, 1);
        if (!aSpawn.ErrFile.empty())
            ::dup2(::open(aSpawn.ErrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
        else if (aSpawn.Quiet)
            ::dup2(devnull, 2);
        // A failed chdir exits with 127, the same code as a failed exec, so WaitProcess cannot
        // tell the two apart.
        if (!aSpawn.Dir.empty() && ::chdir(aSpawn.Dir.c_str()) != 0)
            ::_exit(127);
        ::execvpe(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    // In the parent, a failed fork gives -1, which WaitProcess and StopProcess ignore.
    return pid;
}

pid_t SpawnProcess(const std::vector<std::string>& aArgv, int aStdout, bool aQuiet) {
    TSpawn spawn;
    spawn.Argv = aArgv;
    spawn.OutFd = aStdout;
    spawn.Quiet = aQuiet;
    return SpawnProcess(spawn);
}

int WaitProcess(pid_t aPid) {
    int status = 0;
    // -1 for a non-positive pid, a waitpid that fails (a pid already reaped, say), or a child
    // ended by a signal.
    if (aPid <= 0 || ::waitpid(aPid, &status, 0) != aPid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void StopProcess(pid_t aPid) {
    // The negative pid reaches the group made by setpgid. The direct kill also reaches a child
    // that has not yet called setpgid.
    if (aPid <= 0)
        return;
    ::kill(-aPid, SIGTERM);
    ::kill(aPid, SIGTERM);
    WaitProcess(aPid);
}

TChildProcess::~TChildProcess() {
    if (Running())
        StopProcess(FPid);
}

bool TChildProcess::Running() {
    if (FEnded || FPid <= 0)
        return false;
    int status = 0;
    // WNOHANG returns 0 while the child runs, and -1 on error; anything but the pid counts as
    // still running.
    if (::waitpid(FPid, &status, WNOHANG) != FPid)
        return true;
    // FEnded keeps later calls from calling waitpid again on a pid that has already been reaped.
    FEnded = true;
    FExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return false;
}

int TChildProcess::WaitFor(int aMs) {
    // The check is every 10 ms. With aMs of 0 or less, Running is checked just once.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(aMs);
    while (Running() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return FEnded ? FExitCode : -1;
}

void TChildProcess::Kill() {
    if (!Running())
        return;
    ::kill(FPid, SIGKILL);
    // FEnded is set first so that Running never waits on this pid again. A child killed this way
    // ends by signal, so WaitProcess gives -1.
    FEnded = true;
    FExitCode = WaitProcess(FPid);
}

TSimProcess::TSimProcess(std::vector<std::string> aArgs, bool aTcp, int aWaitMs) {
    // kro-sim is looked up beside the running test executable, through /proc/self/exe.
    std::string program = (std::filesystem::canonical("/proc/self/exe").parent_path() / "kro-sim").string();
    std::vector<std::string> argv{program};
    if (aTcp)
        argv.insert(argv.end(), {"--tcp", "127.0.0.1:0"});
    argv.insert(argv.end(), aArgs.begin(), aArgs.end());
    int fds[2];
    // O_CLOEXEC keeps the read end out of kro-sim. dup2 onto descriptor 1 does not carry the flag,
    // so the write end survives exec as standard output.
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return;
    FPid = SpawnProcess(argv, fds[1]);
    ::close(fds[1]);
    std::string out;
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(aWaitMs);
    while (FPid > 0 && out.find("ready\n") == std::string::npos && std::chrono::steady_clock::now() < until) {
        pollfd p{fds[0], POLLIN, 0};
        // The 100 ms poll lets the deadline be checked again while kro-sim is silent.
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
    // socat makes the two pseudo-terminals with FA and FB as links to them. The object is ready
    // only once both exist before the deadline.
    FPid = SpawnProcess({"socat", "pty,raw,echo=0,link=" + FA, "pty,raw,echo=0,link=" + FB});
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(aWaitMs);
    while (FPid > 0 && std::chrono::steady_clock::now() < until) {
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
