// kro-bench-download: the history download over loopback TCP against the link's own limit.
//
// kro-sim serves a history file of 100,000 rows × 8 channels. The download of the whole file by
// the station's recorder (TKroDevice in history mode) is timed from StartDownload to the
// notification "file complete"; its rate is the data bytes of the file per second. The limit it is
// compared to comes from the same run: one data block request ("HD", asking for the same block
// again so every reply carries a whole block) sent again and again through a link of its own, the
// block's bytes divided by the median round trip. A download cannot beat that limit, since it asks
// for one block at a time; the figure shows what the step machine and the file writes cost on top.
#include "benchKit.h"
#include "benchProbe.h"
#include "uAppUtils.h"
#include "uKroDevice.h"
#include "uKroHistory.h"
#include "uMainThread.h"
#include "uMbLinker.h"

#include "../tests/support/SimProcess.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int cBlock = 1024;

// The probe of the link's limit: "HD" requests on a link of its own.
class THdProbe : public TProbeDevice {
public:
    explicit THdProbe(TRecNode* aParent) : TProbeDevice(aParent, "HD") {}
};

class THost : public TDocHost, public TDeviceHost, public TDeviceEventSink {
public:
    bool IsMultiDevice() const override { return true; }
    void DeviceEvent(TKroDevice&, int aKind, int, const std::string&) override {
        if (aKind == heListed)
            ++Listed;
        else if (aKind == heFileDone)
            ++Done;
        else if (aKind == heEnded)
            ++Ended;
    }
    int Listed = 0, Done = 0, Ended = 0;
};

TModbusLinker* AddPort(TRecTree& aTree, uint16_t aPort) {
    auto* port = static_cast<TModbusLinker*>(aTree.AddPort(aTree.CreatePort()));
    port->SetUseTcp(true);
    port->SetDevHost("127.0.0.1");
    port->SetDevPort(aPort);
    aTree.AddDevice(port, aTree.CreateDevice(port));
    return port;
}

double Median(std::vector<double> aValues) {
    std::sort(aValues.begin(), aValues.end());
    return aValues.empty() ? 0 : aValues[aValues.size() / 2];
}

} // namespace

int main() {
    BenchDir();
    const std::string source = BenchFile(
        "download.NHD",
        TTestDataOptions{.Rows = 100000, .Channels = 8, .Interval = 1, .Version = 1, .Seed = 1, .Start = {}});
    int64_t dataBytes = 0;
    TBytes rangeReq;
    {
        TRecFile src(source);
        src.LoadFileInfo(false);
        dataBytes = 2 * int64_t(src.ChanCount()) * src.GetRowCount();
        TKroRequest req;
        uint8_t b[4];
        DateTimeToSecs(src.GetStartTime(), b);
        req.Begin = GetLE32(b);
        DateTimeToSecs(src.RowToTime(src.GetRowCount() - 1), b);
        req.End = GetLE32(b);
        rangeReq = BuildKroRequest(ksHistFirst + 2, req);
    }
    TSimProcess sim({"--history", source, "--block", std::to_string(cBlock)});
    if (!sim.Started()) {
        std::fprintf(stderr, "kro-sim did not start\n");
        return 1;
    }
    TMainQueue mainQueue;
    SetMainThreadPoster(&mainQueue);
    THost host;
    SetDocHost(&host);
    SetDeviceHost(&host);
    RegisterKroDeviceClass();
    RegisterDeviceClass<THdProbe>("THdProbe");

    // The link's limit: whole blocks asked for again and again.
    std::vector<double> trips;
    {
        TRecTree tree;
        tree.SetPortCls("TModbusLinker");
        tree.SetDeviceCls("THdProbe");
        TModbusLinker* port = AddPort(tree, sim.Port());
        port->SetActive(true);
        auto* probe = static_cast<TProbeDevice*>(port->Device(0));
        probe->RoundTrip(rangeReq);
        TKroRequest resend;
        resend.Param = 1;
        const TBytes block = BuildKroRequest(ksHistFirst + 5, resend);
        for (int i = 0; i < 2000; ++i)
            if (const double s = probe->RoundTrip(block); s > 0)
                trips.push_back(s);
        port->SetActive(false);
    }
    const double rtt = Median(trips);
    const double limit = rtt > 0 ? cBlock / rtt : 0;

    // The downloads.
    std::vector<double> seconds;
    {
        TRecTree tree;
        tree.SetPortCls("TModbusLinker");
        tree.SetDeviceCls("TKroDevice");
        TModbusLinker* port = AddPort(tree, sim.Port());
        auto* dev = static_cast<TKroDevice*>(port->Device(0));
        dev->SetHistMode(true);
        dev->SetHistWindow(&host);
        port->SetActive(true);
        dev->PostCmd(ksHistFirst);
        mainQueue.ProcessUntil([&] { return host.Listed > 0 || host.Ended > 0; }, 30000);
        if (host.Listed == 0 || dev->History().Files().empty()) {
            std::fprintf(stderr, "no history file list\n");
            return 1;
        }
        const std::string target = (BenchDir() / "downloaded.NHD").string();
        for (int run = 0; run < 5; ++run) {
            TKroHistory& hist = dev->History();
            hist.Files()[0].Checked = true;
            hist.ResetFid();
            hist.NextFileInfo();
            const int done = host.Done, ended = host.Ended;
            const auto start = Clock::now();
            hist.StartDownload(target);
            mainQueue.ProcessUntil([&] { return host.Done > done || host.Ended > ended; }, 600000);
            if (host.Done == done) {
                std::fprintf(stderr, "download %d ended early: %s\n", run, hist.LastError().c_str());
                return 1;
            }
            seconds.push_back(std::chrono::duration<double>(Clock::now() - start).count());
        }
        port->SetActive(false);
        dev->SetHistWindow(nullptr);
    }
    const double rate = dataBytes / Median(seconds);

    std::printf(
        "kro-bench-download: %lld data bytes (100000 rows x 8 channels), blocks of %d bytes, loopback TCP\n",
        static_cast<long long>(dataBytes), cBlock);
    std::printf("  round trip of one block request   median %.3f ms over %zu requests\n", rtt * 1000,
                trips.size());
    std::printf("  link limit (block / round trip)   %.0f bytes/s\n", limit);
    std::printf("  download rate                     %.0f bytes/s  (median of %zu downloads, %.3f s each)\n",
                rate, seconds.size(), Median(seconds));
    std::printf("  limit / rate                      %.2f\n", rate > 0 ? limit / rate : 0);
    SetDeviceHost(nullptr);
    SetDocHost(nullptr);
    SetMainThreadPoster(nullptr);
    return 0;
}
