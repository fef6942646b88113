// kro-cli download: a recorder's history files, headless, on the station's own recorder object.
//
// The recorder runs in history mode on one link, as in the "History Data" window: the file list
// first, then each chosen file for its range into a history file of the station. The process's main
// thread runs the main-thread queue and plays the history window: it takes the device's
// notifications (list arrived, file complete, download ended) and prints the percentage on stderr,
// as one updating line on a terminal and as plain lines otherwise.
#include "cliCommands.h"
#include "cliLink.h"
#include "cliOutput.h"
#include "cliRange.h"
#include "jsonWriter.h"
#include "uAppUtils.h"
#include "uKroHistory.h"
#include "uMbLinker.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr TOptionDef Options[] = {
    {"--tcp", true},  {"--serial", true},  {"--baud", true},  {"--parity", true}, {"--stop", true},
    {"--addr", true}, {"--timeout", true}, {"--list", false}, {"--json", false},  {"--file", true},
    {"--from", true}, {"--to", true},      {"--all", true},   {"--force", false},
};

// The headless station: no message boxes; notices are kept, the command reports the reason itself.
class TDownloadHost : public TDocHost, public TDeviceHost {
public:
    bool IsMultiDevice() const override { return true; }
    // Every notice is dropped; RunDownload reports failures from the history object's LastError
    // and the port state.
    void Notify(const std::string&) override {}
};

// The history window as the command plays it.
class TDownloadWindow : public TDeviceEventSink {
public:
    // Decided once: on a terminal each percentage overwrites one line after a carriage return,
    // otherwise every change is a line of its own.
    TDownloadWindow() : FTerminal(::isatty(STDERR_FILENO) == 1) {}
    ~TDownloadWindow() override { EndLine(); }

    void DeviceEvent(TKroDevice&, int aKind, int aValue, const std::string&) override {
        switch (aKind) {
        case dePgbPos:
            // FFile stays -1 until StartFile, so progress during the list request is not printed;
            // values are clamped to 0…100.
            if (FFile >= 0)
                ShowPercent(std::clamp(aValue, 0, 100));
            break;
        case heListed:
            // The counters only grow; RunDownload copies them before each wait and waits for one
            // to rise, so counts from earlier events cannot end the next wait.
            ++Listed;
            break;
        case heFileDone:
            ++Done;
            break;
        case heEnded:
            ++Ended;
            break;
        default:
            break;
        }
    }

    // FShown is reset so the new file's first percentage prints even when it equals the previous
    // file's last one.
    void StartFile(int aFile) {
        EndLine();
        FFile = aFile;
        FShown = -1;
    }
    void EndLine() {
        // Only a terminal line is left open after its carriage return; FShown -1 means nothing has
        // been printed for this file.
        if (FTerminal && FShown >= 0)
            std::fputc('\n', stderr);
        FShown = -1;
    }

    int Listed = 0, Done = 0, Ended = 0;

private:
    void ShowPercent(int aPercent) {
        // Repeats are skipped: notifications 5, 5, 6 print 5 and 6.
        if (aPercent == FShown)
            return;
        FShown = aPercent;
        if (FTerminal)
            std::fprintf(stderr, "\rfile %d: %3d%%", FFile, aPercent);
        else
            std::fprintf(stderr, "file %d: %d%%\n", FFile, aPercent);
        std::fflush(stderr);
    }

    const bool FTerminal;
    int FFile = -1;
    int FShown = -1;
};

void CheckOptions(const TCliArgs& aArgs) {
    // The bools add up to the number of options given, so both --tcp and --serial give 2 and are
    // refused just like neither.
    if (aArgs.Has("--tcp") + aArgs.Has("--serial") != 1)
        throw ECliUsage("give one of --tcp and --serial");
    CheckLinkOptions(aArgs);
    if (aArgs.Has("--list") + aArgs.Has("--file") + aArgs.Has("--all") != 1)
        throw ECliUsage("give one of --list, --file and --all");
    if (aArgs.Has("--json") && !aArgs.Has("--list"))
        throw ECliUsage("option --json is for --list");
    if ((aArgs.Has("--from") || aArgs.Has("--to")) && !aArgs.Has("--file"))
        throw ECliUsage("options --from and --to are for --file");
    // Only --file takes a positional, its output name; with --list or --all any positional is "too
    // many arguments".
    const size_t files = aArgs.Has("--file") ? 1 : 0;
    if (aArgs.Positional().size() != files)
        throw ECliUsage(aArgs.Positional().size() < files ? "missing file name" : "too many arguments");
}

// Pumps the main-thread queue until aDone; the link's own time-outs bound every wait.
template <typename TDone>
void PumpUntil(TMainQueue& aMain, TDone aDone) {
    while (!aDone()) {
        // The queue is processed on this thread, where the window receives the device's
        // notifications; the sleep keeps the loop from spinning.
        aMain.ProcessMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// Writes once through the buffer, either a JSON array of {index, begin, end} objects or
// tab-separated lines; Finish raises a failed write.
void WriteList(const std::vector<TDevFileInfo>& aFiles, bool aJson) {
    TCliOutput out;
    if (aJson) {
        TJsonWriter json(out.Buffer());
        json.BeginArray();
        for (size_t i = 0; i < aFiles.size(); ++i) {
            json.BeginObject();
            json.UIntMember("index", i);
            json.StringMember("begin", aFiles[i].FileBegin.ToText());
            json.StringMember("end", aFiles[i].FileEnd.ToText());
            json.EndObject();
        }
        json.EndArray();
        out.Write("\n");
    } else {
        for (size_t i = 0; i < aFiles.size(); ++i)
            out.Write(std::to_string(i) + "\t" + aFiles[i].FileBegin.ToText() + "\t" +
                      aFiles[i].FileEnd.ToText() + "\n");
    }
    out.Finish();
}

TCliExit RunDownload(const TCliArgs& aArgs) {
    CheckOptions(aArgs);

    TMainQueue mainQueue;
    TDownloadHost host;
    TCliHostScope scope(host, host, mainQueue);
    const std::unique_ptr<TRecTree> tree = NewRecorderTree();
    auto* dev = static_cast<TKroDevice*>(BuildLink(*tree, aArgs));
    TDownloadWindow window;
    // History mode and the window are set before the port goes active, so the first notifications
    // already find the window.
    dev->SetHistMode(true);
    dev->SetHistWindow(&window);
    // Declared after tree, dev and window, so its destructor runs first on every exit, whether by
    // return or exception: the ports go inactive, the queued messages are processed, and only then
    // is the window detached.
    struct TClose {
        TRecTree& Tree;
        TKroDevice& Dev;
        TMainQueue& Main;
        ~TClose() {
            Tree.SetPortsActive(false);
            Main.ProcessMessages();
            Dev.SetHistWindow(nullptr);
        }
    } close{*tree, *dev, mainQueue};

    TRecPort* port = tree->Port(0);
    port->SetActive(true);
    dev->PostCmd(ksHistFirst);
    // The wait also ends on heEnded or an inactive port, and Listed is then still 0.
    PumpUntil(mainQueue, [&] { return window.Listed > 0 || window.Ended > 0 || !port->Active(); });
    if (window.Listed == 0) {
        Say("kro-cli download: the recorder sent no history file list");
        return ceFailed;
    }
    TKroHistory& hist = dev->History();
    // These entries belong to the history object; the Checked flags, ranges and targets set on
    // them below are what the download loop reads.
    std::vector<TDevFileInfo>& files = hist.Files();
    if (aArgs.Has("--list")) {
        WriteList(files, aArgs.Has("--json"));
        return ceOK;
    }

    // The files to download and their targets.
    std::string dir;
    if (const std::string* file = aArgs.Value("--file")) {
        const uint64_t index = aArgs.GetUInt("--file", 0, 0, 254);
        // GetUInt limits the index to 0…254; an index past the list, such as 7 with three files,
        // is refused with the list's size.
        if (index >= files.size())
            throw std::runtime_error("the recorder keeps " + std::to_string(files.size()) +
                                     " history files: no file " + *file);
        TDevFileInfo& info = files[index];
        info.Checked = true;
        info.ReadBegin = GetTimeOption(aArgs, "--from", info.FileBegin);
        info.ReadEnd = GetTimeOption(aArgs, "--to", info.FileEnd);
        info.SaveFile = fs::absolute(aArgs.Positional()[0]).string();
    } else {
        dir = *aArgs.Value("--all");
        // --all marks every entry and creates dir with any missing parents; each target comes from
        // HistTargetName with dir and the entry's own SaveFile.
        fs::create_directories(dir);
        for (TDevFileInfo& info : files)
            info.Checked = true;
    }
    // Every target is checked before the first download, so an existing file stops the command
    // before anything is written unless --force is given.
    for (const TDevFileInfo& info : files)
        if (info.Checked && !aArgs.Has("--force") && fs::exists(HistTargetName(dir, info.SaveFile)))
            throw std::runtime_error(HistTargetName(dir, info.SaveFile) + " exists; --force overwrites it");

    // ResetFid restarts the walk over the list; each pass starts one download and pumps until the
    // file completes, the download ends or the port goes inactive.
    hist.ResetFid();
    while (TDevFileInfo* info = hist.NextFileInfo()) {
        const std::string target = HistTargetName(dir, info->SaveFile);
        const int done = window.Done, ended = window.Ended;
        window.StartFile(hist.Fid());
        hist.StartDownload(target);
        PumpUntil(mainQueue, [&] { return window.Done > done || window.Ended > ended || !port->Active(); });
        window.EndLine();
        const std::string error = hist.LastError();
        // An unchanged Done means the file never completed; the command reports its error, or a
        // stopped recorder when there is no error, together with the rows written so far, and then
        // fails.
        if (window.Done == done) {
            Say("kro-cli download: file " + std::to_string(hist.Fid()) + ": " +
                (error.empty() ? "the recorder stopped answering" : error));
            Say("kro-cli download: " + std::to_string(hist.RowsWritten()) + " rows in " + target);
            return ceFailed;
        }
        Say("kro-cli download: " + std::to_string(hist.RowsWritten()) + " rows in " + target);
        // A file can complete and still carry an error; its row count is printed first, then the
        // command stops.
        if (!error.empty()) {
            Say("kro-cli download: file " + std::to_string(hist.Fid()) + ": " + error);
            return ceFailed;
        }
    }
    return ceOK;
}

} // namespace

extern const TCliCommand DownloadCommand{
    "download",
    "(--tcp HOST[:PORT] | --serial PORT [--baud N] [--parity none|odd|even] [--stop 1|1.5|2])\n"
    "              [--addr N] [--timeout MS]\n"
    "              (--list [--json] | --file I [--from TIME] [--to TIME] OUT.NHD | --all DIR) [--force]",
    N_("lists a recorder's history files or downloads them"),
    Options,
    cFilesByOptions,
    RunDownload,
};
