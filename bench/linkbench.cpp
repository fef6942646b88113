// kro-bench-link: the link layer against kro-sim on loopback, side by side with mbpoll.
//
//  - LinkRoundTrip/tcp, /serial: one request and its reply through a link, from the moment the
//    device posts the command to the linker thread to the delivery of the reply (median and 90th
//    percentile in ms as counters); PlainClientRoundTrip: the same read by a minimal blocking client;
//  - Mbpoll/tcp, /rtu: the same read of input registers done by one mbpoll run (process start and
//    connection included, as a user or script would pay it);
//  - IdleLink/tcp: the CPU time of this process while one link is open and idle, in percent of one
//    core;
//  - RefusedPort: connect attempts and log lines in the first 10 s of a link to a port that refuses;
//  - BlackHoledConnect: the longest pause between two scans of the linker thread while its connect
//    neither completes nor fails (it must keep recording rows meanwhile).
// kro-sim is taken from the folder of this executable; mbpoll and socat from the PATH.
#include "benchProbe.h"
#include "uAppUtils.h"
#include "uMainThread.h"
#include "uMbLinker.h"
#include "uModbusDevice.h"

#include "../tests/core/comm/TcpPeer.h"
#include "../tests/support/SimProcess.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

std::string gWorkDir;

// The probe of the link benchmark: channel data requests ("EnqD"), and what a polling recorder adds
// to the linker thread's work.
class TBenchDevice : public TProbeDevice {
public:
    explicit TBenchDevice(TRecNode* aParent) : TProbeDevice(aParent, "EnqD") {}

    // Sends one request and waits for its reply; the link time in seconds, or -1 after a time-out.
    double RoundTrip() { return TProbeDevice::RoundTrip(FPdu); }

    void ExecThreadScan() override {
        auto now = Clock::now();
        if (FLastScan != Clock::time_point{})
            FMaxGapMs = std::max(FMaxGapMs.load(),
                                 std::chrono::duration<double, std::milli>(now - FLastScan).count());
        FLastScan = now;
    }
    double MaxScanGapMs() const { return FMaxGapMs.load(); }
    // A recorder with a row to write every aMs (0: none).
    void ScanEvery(int aMs) { FScanEveryMs = aMs; }
    int NextPassMs() const override {
        if ((FKeepAsking.load() || Wanted()) && Link()->State() == msSpare)
            return 0;
        return FScanEveryMs.load() > 0 ? FScanEveryMs.load() : 1000;
    }
    // Asks for requests without waiting for them, as a recorder that keeps polling would.
    void KeepAsking() { FKeepAsking = true; }
    void CheckThreadMessage() override {
        if (FKeepAsking.load())
            Post();
        else
            TProbeDevice::CheckThreadMessage();
    }

private:
    const TBytes FPdu = BuildChanDataRequest(1, 8);
    Clock::time_point FLastScan;
    std::atomic<double> FMaxGapMs{0};
    std::atomic<bool> FKeepAsking{false};
    std::atomic<int> FScanEveryMs{0};
};

struct TBenchLink {
    TRecTree Tree;
    TModbusLinker* Port = nullptr;
    TBenchDevice* Dev = nullptr;

    TBenchLink(bool aTcp, uint16_t aPort, const std::string& aDevice) {
        Tree.SetPortCls("TModbusLinker");
        Tree.SetDeviceCls("TBenchDevice");
        Port = static_cast<TModbusLinker*>(Tree.AddPort(Tree.CreatePort()));
        Dev = static_cast<TBenchDevice*>(Tree.AddDevice(Port, Tree.CreateDevice(Port)));
        Port->SetUseTcp(aTcp);
        Port->SetDevHost("127.0.0.1");
        Port->SetDevPort(aPort);
        Port->SetComName(aDevice);
        Port->SetActive(true);
    }
};

void SetPercentiles(benchmark::State& aState, std::vector<double> aTimes) {
    if (aTimes.empty())
        return;
    std::sort(aTimes.begin(), aTimes.end());
    aState.counters["median_ms"] = aTimes[aTimes.size() / 2] * 1000;
    aState.counters["p90_ms"] = aTimes[aTimes.size() * 9 / 10] * 1000;
}

// kro-sim on loopback TCP, or on one end of a pseudo-terminal pair.
struct TBenchSim {
    std::unique_ptr<TPtyPair> Pty;
    std::unique_ptr<TSimProcess> Sim;
    explicit TBenchSim(bool aTcp) {
        if (!aTcp)
            Pty = std::make_unique<TPtyPair>(gWorkDir);
        std::vector<std::string> args{"--no-history"};
        if (!aTcp)
            args.insert(args.end(), {"--serial", Pty->Sim(), "--baud", "115200"});
        Sim = std::make_unique<TSimProcess>(args, aTcp);
    }
    bool Started() const { return Sim->Started() && (!Pty || Pty->Started()); }
};

void LinkRoundTrip(benchmark::State& aState, bool aTcp) {
    TBenchSim sim(aTcp);
    if (!sim.Started()) {
        aState.SkipWithError("kro-sim did not start");
        return;
    }
    {
        TBenchLink link(aTcp, sim.Sim->Port(), aTcp ? "" : sim.Pty->Link());
        link.Port->SetBaudrate(115200);
        link.Dev->RoundTrip(); // connect
        std::vector<double> times;
        for (auto _ : aState) {
            double t = link.Dev->RoundTrip();
            if (t < 0) {
                aState.SkipWithError("time-out");
                break;
            }
            times.push_back(t);
        }
        SetPercentiles(aState, times);
    }
}

void Mbpoll(benchmark::State& aState, bool aTcp) {
    TBenchSim sim(aTcp);
    if (!sim.Started()) {
        aState.SkipWithError("kro-sim did not start");
        return;
    }
    std::vector<std::string> argv{"mbpoll", "-a", "1", "-t", "3",  "-0", "-r",
                                  "256",    "-c", "8", "-1", "-o", "5"};
    if (aTcp)
        argv.insert(argv.end(), {"-m", "tcp", "-p", std::to_string(sim.Sim->Port()), "127.0.0.1"});
    else
        argv.insert(argv.end(), {"-m", "rtu", "-b", "115200", "-P", "none", sim.Pty->Link()});
    std::vector<double> times;
    for (auto _ : aState) {
        auto t0 = Clock::now();
        pid_t pid = SpawnProcess(argv, -1, true);
        if (pid < 0 || WaitProcess(pid) != 0) {
            aState.SkipWithError("mbpoll failed (is it installed?)");
            break;
        }
        times.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
    }
    SetPercentiles(aState, times);
}

// The same read of the channel values by a minimal blocking client of the benchmark's own: the
// round trip that the wire and kro-sim allow.
void PlainClientRoundTrip(benchmark::State& aState) {
    TBenchSim sim(true);
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(sim.Sim->Port());
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (!sim.Started() || ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) < 0) {
        aState.SkipWithError("kro-sim did not start");
        ::close(fd);
        return;
    }
    const TBytes pdu = BuildChanDataRequest(1, 8);
    TBytes frame{0, 0, 0, 0, 0, static_cast<uint8_t>(pdu.size() + 1), 1};
    frame.insert(frame.end(), pdu.begin(), pdu.end());
    std::vector<double> times;
    uint8_t buf[512];
    for (auto _ : aState) {
        auto t0 = Clock::now();
        ::send(fd, frame.data(), frame.size(), 0);
        size_t got = 0, want = 6;
        while (got < want) {
            ssize_t n = ::recv(fd, buf + got, sizeof buf - got, 0);
            if (n <= 0)
                break;
            got += static_cast<size_t>(n);
            if (got >= 6)
                want = 6 + (size_t(buf[4]) << 8 | buf[5]);
        }
        times.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
    }
    ::close(fd);
    SetPercentiles(aState, times);
}

double CpuSeconds() {
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

void IdleLink(benchmark::State& aState) {
    TBenchSim sim(true);
    {
        TBenchLink link(true, sim.Sim->Port(), "");
        link.Dev->RoundTrip();
        double cpu = 0, wall = 0;
        for (auto _ : aState) {
            double c0 = CpuSeconds();
            auto t0 = Clock::now();
            std::this_thread::sleep_for(std::chrono::seconds(2));
            cpu += CpuSeconds() - c0;
            wall += std::chrono::duration<double>(Clock::now() - t0).count();
        }
        aState.counters["cpu_percent"] = wall > 0 ? 100 * cpu / wall : 0;
    }
}

void RefusedPort(benchmark::State& aState) {
    std::atomic<int> lines{0};
    SetLogReceiver(
        [&lines](int, const std::string&, TLogKind aKind, const std::string&) { lines += aKind <= lkInfo; });
    for (auto _ : aState) {
        TRefusingPort refusing;
        TBenchLink link(true, refusing.Port(), "");
        link.Dev->KeepAsking();
        lines = 0;
        std::this_thread::sleep_for(std::chrono::seconds(10));
        aState.counters["attempts_10s"] = link.Port->ConnectAttempts();
        aState.counters["log_lines"] = lines.load();
    }
    SetLogReceiver({});
}

void BlackHoledConnect(benchmark::State& aState) {
    for (auto _ : aState) {
        TBlackHole hole;
        TBenchLink link(true, hole.Port(), "");
        link.Dev->ScanEvery(20);
        link.Dev->KeepAsking();
        std::this_thread::sleep_for(std::chrono::seconds(5));
        aState.counters["max_scan_gap_ms"] = link.Dev->MaxScanGapMs();
        aState.counters["attempts_5s"] = link.Port->ConnectAttempts();
    }
}

} // namespace

BENCHMARK(RefusedPort)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BlackHoledConnect)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK_CAPTURE(LinkRoundTrip, tcp, true)->Unit(benchmark::kMillisecond)->Iterations(500)->UseRealTime();
BENCHMARK(PlainClientRoundTrip)->Unit(benchmark::kMillisecond)->Iterations(500)->UseRealTime();
BENCHMARK_CAPTURE(LinkRoundTrip, serial, false)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(500)
    ->UseRealTime();
BENCHMARK_CAPTURE(Mbpoll, tcp, true)->Unit(benchmark::kMillisecond)->Iterations(30)->UseRealTime();
BENCHMARK_CAPTURE(Mbpoll, rtu, false)->Unit(benchmark::kMillisecond)->Iterations(30)->UseRealTime();
BENCHMARK(IdleLink)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

int main(int argc, char** argv) {
    gWorkDir =
        (std::filesystem::temp_directory_path() / ("kro-bench-link-" + std::to_string(::getpid()))).string() +
        "/";
    std::filesystem::create_directories(gWorkDir);
    ::setenv("KRO_HOME", gWorkDir.c_str(), 1);
    AppStartUp();
    TMainQueue mainQueue;
    SetMainThreadPoster(&mainQueue);
    RegisterLinkClasses();
    RegisterDeviceClass<TBenchDevice>("TBenchDevice");

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    mainQueue.ProcessMessages();
    SetMainThreadPoster(nullptr);
    AppShutDown();
    std::error_code ec;
    std::filesystem::remove_all(gWorkDir, ec);
    return 0;
}
