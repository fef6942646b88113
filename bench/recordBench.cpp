// kro-bench-record: real-time recording at the scale of a plant.
//
// 64 recorders of 16 channels on 16 TCP ports of one kro-sim (4 recorders per port, each port its
// own link and linker thread), a poll period of 0.1 s and a record interval of 1 s, recorded for
// 60 s by this process as the station or kro-cli would (the main thread pumps a main-thread queue).
// It prints the rows each file gained during the run (one per second is expected, ± 1: none lost,
// none doubled), the CPU time of this process in percent of one core, and that per recorder.
//
//   kro-bench-record [--seconds N] [--ports N] [--per-port N] [--channels N]
//
// kro-sim is taken from the folder of this executable.
#include "benchKit.h"
#include "uAppUtils.h"
#include "uDevTree.h"
#include "uKroDevice.h"
#include "uMainThread.h"
#include "uMbLinker.h"
#include "uRecFile.h"

#include "../tests/support/SimProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// kro-sim listening on aPorts loopback ports, serving aPerPort recorders at addresses 1 … aPerPort
// on each; stopped with the object.
class TSimServers {
public:
    TSimServers(int aPorts, int aPerPort, int aChannels) {
        std::vector<std::string> argv{(fs::canonical("/proc/self/exe").parent_path() / "kro-sim").string()};
        for (int p = 0; p < aPorts; ++p)
            argv.insert(argv.end(), {"--tcp", "127.0.0.1:0"});
        for (int a = 1; a <= aPerPort; ++a)
            argv.insert(argv.end(), {"--addr", std::to_string(a), "--channels", std::to_string(aChannels),
                                     "--no-history"});
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            throw std::runtime_error("no pipe");
        FPid = SpawnProcess(argv, fds[1]);
        ::close(fds[1]);
        std::string out;
        const auto until = Clock::now() + std::chrono::seconds(30);
        while (FPid > 0 && out.find("ready\n") == std::string::npos && Clock::now() < until) {
            pollfd p{fds[0], POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0)
                continue;
            char buf[512];
            const ssize_t n = ::read(fds[0], buf, sizeof buf);
            if (n <= 0)
                break;
            out.append(buf, static_cast<size_t>(n));
        }
        ::close(fds[0]);
        for (size_t pos = out.find("tcp "); pos != std::string::npos; pos = out.find("tcp ", pos + 1))
            FPorts.push_back(std::atoi(out.c_str() + out.find(':', pos) + 1));
        if (out.find("ready\n") == std::string::npos || static_cast<int>(FPorts.size()) != aPorts)
            throw std::runtime_error("kro-sim did not start");
    }
    ~TSimServers() { StopProcess(FPid); }
    const std::vector<int>& Ports() const { return FPorts; }

private:
    pid_t FPid = -1;
    std::vector<int> FPorts;
};

// The station in multi-device mode without windows.
class TMultiHost : public TDocHost {
public:
    bool IsMultiDevice() const override { return true; }
};

double CpuSeconds(const rusage& aUsage, bool aSystem) {
    const timeval& t = aSystem ? aUsage.ru_stime : aUsage.ru_utime;
    return double(t.tv_sec) + double(t.tv_usec) / 1e6;
}

int Run(const TFleetOptions& aOpt) {
    const fs::path dir = BenchDir() / ("record-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    AppStartUp();
    TMainQueue mainQueue;
    SetMainThreadPoster(&mainQueue);
    TMultiHost host;
    SetDocHost(&host);
    RegisterKroDeviceClass();

    const int recorders = aOpt.Ports * aOpt.PerPort;
    std::printf(
        "kro-bench-record: %d recorders x %d channels on %d TCP ports of one kro-sim, poll period 0.1 s, "
        "interval 1 s, %d s\n",
        recorders, aOpt.Channels, aOpt.Ports, aOpt.Seconds);
    std::fflush(stdout);
    {
        TSimServers sim(aOpt.Ports, aOpt.PerPort, aOpt.Channels);
        auto tree = std::make_unique<TRecTree>();
        tree->SetPortCls("TModbusLinker");
        tree->SetDeviceCls("TKroDevice");
        std::vector<TKroDevice*> devs;
        for (int p = 0; p < aOpt.Ports; ++p) {
            TRecPort* port = tree->AddPort(tree->CreatePort());
            port->SetUseTcp(true);
            port->SetDevHost("127.0.0.1");
            port->SetDevPort(sim.Ports()[static_cast<size_t>(p)]);
            port->SetPeriod(0.1);
            for (int a = 1; a <= aOpt.PerPort; ++a) {
                auto* dev = static_cast<TKroDevice*>(tree->AddDevice(port, tree->CreateDevice(port)));
                dev->SetAddr(a);
                dev->SetInterval(1);
                dev->SetRecordFile((dir / (port->Name() + "_" + dev->Name() + ".NHD")).string());
                devs.push_back(dev);
            }
        }
        tree->SetPortsActive(true);

        // Every recorder sampling first, so that each has the whole run to record in.
        auto sampling = [&] {
            return std::all_of(devs.begin(), devs.end(),
                               [](TKroDevice* d) { return d->State() == dsSample; });
        };
        if (!mainQueue.ProcessUntil(sampling, 60000))
            std::printf("  not every recorder is sampling after 60 s\n");
        std::vector<int> rows0;
        for (TKroDevice* d : devs)
            rows0.push_back(d->RealDoc()->Data().GetRowCount());
        rusage u0{};
        ::getrusage(RUSAGE_SELF, &u0);
        const auto t0 = Clock::now();
        const auto until = t0 + std::chrono::seconds(aOpt.Seconds);
        while (Clock::now() < until) {
            mainQueue.ProcessMessages();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        rusage u1{};
        ::getrusage(RUSAGE_SELF, &u1);
        const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
        std::vector<int> gained;
        for (size_t i = 0; i < devs.size(); ++i)
            gained.push_back(devs[i]->RealDoc()->Data().GetRowCount() - rows0[i]);
        tree->SetPortsActive(false);
        mainQueue.ProcessMessages();

        const auto [lo, hi] = std::minmax_element(gained.begin(), gained.end());
        double sum = 0;
        int outside = 0;
        for (int g : gained) {
            sum += g;
            outside += std::abs(g - aOpt.Seconds) > 1;
        }
        const double user = CpuSeconds(u1, false) - CpuSeconds(u0, false);
        const double system = CpuSeconds(u1, true) - CpuSeconds(u0, true);
        const double cpu = 100.0 * (user + system) / wall;
        std::printf(
            "  rows per file in %.1f s: min %d, max %d, mean %.2f (expected %d +- 1); files outside: %d\n",
            wall, *lo, *hi, sum / double(gained.size()), aOpt.Seconds, outside);
        std::printf("  CPU of the recording process: %.2f %% of one core (user %.2f s, system %.2f s)\n", cpu,
                    user, system);
        std::printf("  per recorder: %.3f %% of one core\n", cpu / recorders);
        tree.reset();
    }
    mainQueue.ProcessMessages();
    SetDocHost(nullptr);
    SetMainThreadPoster(nullptr);
    AppShutDown();
    std::error_code ec;
    fs::remove_all(dir, ec);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    try {
        return Run(ParseFleetOptions(argc, argv, 60));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kro-bench-record: %s\n", e.what());
        return 1;
    }
}
