// kro-cli record: headless acquisition on the station's own objects, for a service or a script.
//
// One recorder on a TCP or serial link into OUT.NHD, or every enabled device of a device tree file
// into the files the station writes in multi-device mode (below the data folder, port and device).
// The process's main thread runs a main-thread queue, as the station's window loop would: device
// events, the hand-over of recorded rows and what is printed all happen there. It prints on stderr
// the unit information, the channel progress, each state change and, at most once a second, the
// rows recorded; it stops on SIGINT or SIGTERM or after --seconds, storing the end time, and exits
// 1 when a port could not be opened or a recorder never answered.
//
// With --mqtt mqtt://HOST[:PORT]/PREFIX (user, password, client id and CA file from the "MQTT"
// section of kro.ini) every recorded row is published as well; at the end the publisher has a few
// seconds to get the last rows acknowledged, and whatever the broker missed stays in the files.
#include "cliCommands.h"
#include "cliLink.h"
#include "uAppUtils.h"
#include "uDevTree.h"
#include "uIniFile.h"
#include "uKroDevice.h"
#include "uMainThread.h"
#include "uMbLinker.h"
#include "uMqttPublisher.h"
#include "uRecFile.h"

#include <csignal>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr TOptionDef Options[] = {
    {"--tcp", true},          {"--serial", true},  {"--baud", true},     {"--parity", true},
    {"--stop", true},         {"--addr", true},    {"--interval", true}, {"--period", true},
    {"--break-action", true}, {"--timeout", true}, {"--seconds", true},  {"--tree", true},
    {"--mqtt", true},
};

// How long the end of a recording waits for the broker to acknowledge the last rows.
constexpr int cMqttDrainMs = 5000;

volatile std::sig_atomic_t GStopSignal = 0;

extern "C" void OnStopSignal(int aSignal) {
    GStopSignal = aSignal;
}

// SIGINT and SIGTERM end the recording loop instead of the process; the previous handlers come
// back with the object.
class TStopSignals {
public:
    TStopSignals() {
        GStopSignal = 0;
        struct sigaction act {};
        act.sa_handler = OnStopSignal;
        sigemptyset(&act.sa_mask);
        ::sigaction(SIGINT, &act, &FOldInt);
        ::sigaction(SIGTERM, &act, &FOldTerm);
    }
    ~TStopSignals() {
        ::sigaction(SIGINT, &FOldInt, nullptr);
        ::sigaction(SIGTERM, &FOldTerm, nullptr);
    }

private:
    struct sigaction FOldInt {};
    struct sigaction FOldTerm {};
};

const char* StateName(TDevState aState) {
    static const char* const names[] = {"offline", "disabled", "sync", "sampling", "timeout", "break"};
    return names[aState];
}

// The headless station: multi-device rules (no message boxes, no save question, each recorder in
// its own file), every notice printed once per change.
class TRecordHost : public TDocHost, public TDeviceHost, public TDevTreeObserver {
public:
    bool IsMultiDevice() const override { return true; }

    void Notify(const std::string& aText) override {
        if (aText != FLastNotify)
            Say(aText);
        FLastNotify = aText;
    }

    // From any thread: the state is taken now and printed in the main thread.
    void NoticeChanged(TRecNode* aNode) override {
        const auto* dev = dynamic_cast<const TRecDevice*>(aNode);
        const std::string notice = aNode->Notice();
        const int state = dev ? static_cast<int>(dev->State()) : aNode->Active() ? 1 : 0;
        PostToMainThread([this, aNode, dev, notice, state] {
            int& last = FLastState.try_emplace(aNode, -1).first->second;
            if (state == last)
                return;
            last = state;
            if (dev)
                Say(Label(*aNode) + ": " + StateName(static_cast<TDevState>(state)) + " (" + notice + ")");
            else
                Say(Label(*aNode) + ": " + notice);
        });
    }

private:
    std::string FLastNotify;
    std::map<const TRecNode*, int> FLastState;
};

// The progress of a recorder's start: its unit information and each channel description.
class TProgressPrinter : public TDeviceEventSink {
public:
    void DeviceEvent(TKroDevice& aDev, int aKind, int aValue, const std::string&) override {
        if (!aDev.RealDoc())
            return;
        const TRecFile& file = aDev.RealDoc()->Data();
        if (aKind == dePgbMax) {
            const TUnitInfo unit = file.UnitInfo();
            Say(Label(aDev) + ": unit \"" + FixedToStr(unit.ProductName) + "\" \"" +
                FixedToStr(unit.UnitName) + "\", " + std::to_string(unit.ChanNum) +
                " channels, data version " + std::to_string(unit.Version) + ", a row every " +
                std::to_string(file.RecInterval()) + " s");
        } else if (aKind == dePgbPos && aValue > 0) {
            const TRecChan* chan = file.GetRecChan(aValue - 1);
            Say(Label(aDev) + ": channel " + std::to_string(aValue) + "/" + std::to_string(file.ChanCount()) +
                (chan ? " " + chan->ChName() : std::string()));
        }
    }
};

// The one port and recorder of OUT.NHD, set from the options.
void BuildSingle(TRecTree& aTree, const TCliArgs& aArgs) {
    TRecDevice* dev = BuildLink(aTree, aArgs);
    dev->SetInterval(static_cast<int>(aArgs.GetUInt("--interval", 1, 1, 65535)));
    dev->SetBreakAct(static_cast<int>(aArgs.GetUInt("--break-action", 0, 0, 4)));
    static_cast<TKroDevice*>(dev)->SetRecordFile(aArgs.Positional()[0]);
}

void CheckOptions(const TCliArgs& aArgs) {
    const int sources = aArgs.Has("--tcp") + aArgs.Has("--serial") + aArgs.Has("--tree");
    if (sources != 1)
        throw ECliUsage("give one of --tcp, --serial and --tree");
    if (aArgs.Has("--tree")) {
        for (const char* opt : {"--baud", "--parity", "--stop", "--addr", "--interval", "--period",
                                "--break-action", "--timeout"})
            if (aArgs.Has(opt))
                throw ECliUsage(std::string("option ") + opt + " comes from the tree with --tree");
        if (!aArgs.Positional().empty())
            throw ECliUsage("--tree records into the station's files: no file name");
        return;
    }
    CheckLinkOptions(aArgs);
    if (aArgs.Positional().size() != 1)
        throw ECliUsage(aArgs.Positional().empty() ? "missing file name" : "too many arguments");
}

std::vector<TKroDevice*> Recorders(const TRecTree& aTree) {
    std::vector<TKroDevice*> list;
    for (int p = 0; p < aTree.PortCount(); ++p)
        for (int d = 0; d < aTree.Port(p)->DeviceCount(); ++d)
            if (auto* dev = dynamic_cast<TKroDevice*>(aTree.Port(p)->Device(d));
                dev && dev->State() != dsDisabled)
                list.push_back(dev);
    return list;
}

TCliExit RunRecord(const TCliArgs& aArgs) {
    CheckOptions(aArgs);
    const uint64_t seconds = aArgs.GetUInt("--seconds", 0, 0, 100000000);

    TMainQueue mainQueue;
    TRecordHost host;
    TCliHostScope scope(host, host, mainQueue);
    std::unique_ptr<TRecTree> tree = NewRecorderTree();
    if (const std::string* treeFile = aArgs.Value("--tree")) {
        const TTreeLoad loaded = tree->LoadFromFile(*treeFile);
        if (loaded == tlNoFile)
            throw std::runtime_error(*treeFile + ": no such device tree file");
        if (loaded != tlLoaded)
            throw std::runtime_error(*treeFile + ": not a readable device tree file");
    } else {
        BuildSingle(*tree, aArgs);
    }
    const std::vector<TKroDevice*> recorders = Recorders(*tree);
    if (recorders.empty())
        throw std::runtime_error("the tree has no enabled device to record");
    for (TKroDevice* dev : recorders)
        dev->SetProgress(std::make_unique<TProgressPrinter>());
    tree->SetViewTree(&host);

    // Published rows come from the files; the publisher hears of each recording before its ports open.
    std::unique_ptr<TMqttObserverScope> mqtt;
    if (const std::string* url = aArgs.Value("--mqtt")) {
        TMqttSettings settings = ReadMqttSettings(AppIni());
        try {
            ParseMqttUrl(*url, settings);
        } catch (const std::invalid_argument& e) {
            throw ECliUsage(std::string("--mqtt: ") + e.what());
        }
        mqtt = std::make_unique<TMqttObserverScope>(
            settings, [](const std::string& aText) { PostToMainThread([aText] { Say(aText); }); },
            cMqttDrainMs);
    }

    TStopSignals signals;
    bool failed = false;
    std::set<const TRecNode*> closedPorts;
    for (int p = 0; p < tree->PortCount(); ++p) {
        TRecPort* port = tree->Port(p);
        try {
            port->SetActive(true);
        } catch (const std::exception& e) {
            Say("kro-cli record: " + port->Caption() + ": " + e.what());
            port->SetDevicesActive(false); // an open that failed leaves nothing running
            closedPorts.insert(port);
            failed = true;
        }
    }
    for (TKroDevice* dev : recorders)
        if (dev->Active() && dev->RealDoc())
            Say(Label(*dev) + ": recording into " + dev->RealDoc()->Data().FileName());

    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    auto lastCount = start;
    std::map<TKroDevice*, int> counted;
    std::set<TKroDevice*> broken;
    for (;;) {
        mainQueue.ProcessMessages();
        if (GStopSignal != 0 || (seconds > 0 && Clock::now() - start >= std::chrono::seconds(seconds)))
            break;
        bool running = false;
        for (TKroDevice* dev : recorders) {
            if (dev->State() == dsBreak)
                broken.insert(dev);
            running = running || (dev->Active() && dev->State() != dsBreak);
        }
        if (!running)
            break; // every recorder has broken down ("Shutdown Comm") or could not start
        if (Clock::now() - lastCount >= std::chrono::seconds(1)) {
            lastCount = Clock::now();
            for (TKroDevice* dev : recorders) {
                const int rows = dev->RealDoc() ? dev->RealDoc()->Data().GetRowCount() : 0;
                if (rows != counted[dev])
                    Say(Label(*dev) + ": " + std::to_string(rows) + " rows");
                counted[dev] = rows;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (GStopSignal != 0)
        Say("kro-cli record: stopped by signal " + std::to_string(static_cast<int>(GStopSignal)));

    tree->SetPortsActive(false);
    mainQueue.ProcessMessages();
    if (mqtt) {
        TMqttPublisher& pub = mqtt->Publisher();
        pub.Stop(cMqttDrainMs); // the last rows get their moment to reach the broker
        mainQueue.ProcessMessages();
        for (TKroDevice* dev : recorders)
            if (dev->RealDoc() && closedPorts.count(dev->Parent()) == 0)
                Say(Label(*dev) + ": " +
                    std::to_string(
                        pub.AckedRows(dev->Parent() ? dev->Parent()->Name() : std::string(), dev->Name())) +
                    " rows acknowledged by the MQTT broker");
        mqtt.reset();
    }
    for (TKroDevice* dev : recorders) {
        if (!dev->RealDoc() || closedPorts.count(dev->Parent()) != 0)
            continue;
        const TRecFile& file = dev->RealDoc()->Data();
        Say(Label(*dev) + ": " + std::to_string(file.GetRowCount()) + " rows in " + file.FileName());
        if (file.ChanCount() == 0) {
            Say(Label(*dev) + ": the recorder never answered");
            failed = true;
        }
        if (broken.count(dev) != 0) {
            Say(Label(*dev) + ": communication broke down");
            failed = true;
        }
    }
    tree->SetViewTree(nullptr);
    tree.reset();
    return failed ? ceFailed : ceOK;
}

} // namespace

extern const TCliCommand RecordCommand{
    "record",
    "(--tcp HOST[:PORT] | --serial PORT [--baud N] [--parity none|odd|even] [--stop 1|1.5|2])\n"
    "              [--addr N] [--interval S] [--period S] [--break-action 0-4] [--timeout MS]\n"
    "              [--seconds N] [--mqtt mqtt://HOST[:PORT]/PREFIX] OUT.NHD\n"
    "       kro-cli record --tree KroTree.xml [--seconds N] [--mqtt mqtt://HOST[:PORT]/PREFIX]",
    N_("records a recorder, or every enabled device of a tree, until stopped"),
    Options,
    cFilesByOptions,
    RunRecord,
};
