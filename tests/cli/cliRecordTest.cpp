// kro-cli record end to end: the built executable against kro-sim on loopback TCP and on a socat
// pseudo-terminal pair, stopped by --seconds, by a signal and by kill -9.
#include "SimProcess.h"
#include "cliRunner.h"
#include "uRecFile.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

constexpr int cChannels = 8;

// kro-sim's known waveform (--wave count): the n-th value reply carries this code on channel k.
uint16_t CountCode(long aN, int aChan) {
    // Worked example: CountCode(5, 3) = (5 + 3000) % 65534 = 3005, and CountCode(65000, 1) = 66000
    // % 65534 = 466.
    return static_cast<uint16_t>((aN + 1000L * aChan) % 65534);
}

// The sample number of every row of aFile (each row one whole sample of kro-sim's waveform), or
// -1 for a row that is not.
std::vector<long> Samples(const TRecFile& aFile) {
    std::vector<long> out;
    for (int r = 0; r < aFile.RowCount(); ++r) {
        const TDataRow row = aFile.GetRow(r);
        // Channel 0 carries the sample number itself, since CountCode(n, 0) is n for n below
        // 65534. EUToRaw turns the stored engineering value back into the raw code, and a code of
        // 0 counts as no sample.
        const long n = static_cast<uint16_t>(aFile.EUToRaw(0, row[0]));
        bool whole = n >= 1;
        // Every other channel c must carry CountCode(n, c); a single mismatch marks the row −1.
        for (int c = 1; c < aFile.ChanCount(); ++c)
            whole = whole &&
                    static_cast<uint16_t>(aFile.EUToRaw(c, row[static_cast<size_t>(c)])) == CountCode(n, c);
        out.push_back(whole ? n : -1);
    }
    return out;
}

// The row count of a history file's record header, read as plain bytes while kro-cli holds it.
uint32_t HeaderRows(const std::string& aFileName) {
    // The bytes are read while kro-cli holds the file. The record header starts at byte 128, and
    // the row count is the 4 bytes at offset 12 within it, copied in host byte order.
    const std::string bytes = ReadBytes(aFileName);
    uint32_t rows = 0;
    // A file shorter than 144 bytes, or one not yet created, counts as 0 rows.
    if (bytes.size() >= 128 + 16)
        std::memcpy(&rows, bytes.data() + 128 + 12, 4);
    return rows;
}

// WaitFor calls aDone every 20 ms until it returns true, or returns false once aMs have passed (30
// s by default).
bool WaitFor(const std::function<bool()>& aDone, int aMs = 30000) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(aMs);
    while (!aDone()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

bool Contains(const std::string& aText, const std::string& aPart) {
    return aText.find(aPart) != std::string::npos;
}

class CliRecord : public testing::Test {
protected:
    // Source is a 2-row, 8-channel, version-1 file. kro-sim serves its channels through
    // --chan-from, and CheckRecording compares against them.
    void SetUp() override {
        TRecFile f(Source);
        f.NewTestData(
            {.Rows = 2, .Channels = cChannels, .Interval = 1, .Version = 1, .Seed = 1, .Start = {}});
    }

    // kro-sim serving the channels of Source with its known waveform, and aMore.
    std::vector<std::string> SimArgs(std::vector<std::string> aMore = {}) const {
        // The leading flags fix the channels and the counting waveform, and aMore is appended
        // after them.
        std::vector<std::string> args{"--chan-from", Source, "--wave", "count", "--no-history"};
        args.insert(args.end(), aMore.begin(), aMore.end());
        return args;
    }

    // kro-cli record started in the background with aArgs; its standard error goes to Err.
    pid_t Start(const std::vector<std::string>& aArgs) {
        std::vector<std::string> args{"record"};
        args.insert(args.end(), aArgs.begin(), aArgs.end());
        return StartCli(FHome.Path(), args, Err);
    }

    // The recording Out loads; its channels are those of Source and each row is one whole sample,
    // in the order served.
    void CheckRecording(int aMinRows) {
        TRecFile src(Source);
        src.LoadFileInfo(false);
        TRecFile got(Out);
        got.LoadFileInfo(true);
        ASSERT_EQ(got.ChanCount(), cChannels);
        // The channel descriptions must match Source's byte for byte.
        for (int c = 0; c < cChannels; ++c)
            EXPECT_EQ(std::memcmp(&got.GetRecChan(c)->Info(), &src.GetRecChan(c)->Info(), sizeof(TChanInfo)),
                      0);
        ASSERT_GE(got.RowCount(), aMinRows);
        long last = 0;
        // last starts at 0, so any row marked −1 fails. Sample numbers may repeat but must never
        // fall.
        for (long n : Samples(got)) {
            EXPECT_GE(n, last);
            last = n;
        }
        // The stored end time must equal the time of the last row.
        EXPECT_EQ(got.GetEndTime(), got.RowToTime(got.RowCount() - 1));
    }

    TTempFolder FHome{"cli-record"};
    const std::string Source = FHome.File("source.NHD");
    const std::string Out = FHome.File("out.NHD");
    const std::string Err = FHome.File("record-err.txt");
};

// The parameter true runs over TCP and false over the socat pseudo-terminal pair; they are named
// Tcp and Serial below.
class CliRecordLink : public CliRecord, public testing::WithParamInterface<bool> {};

} // namespace

TEST_P(CliRecordLink, RecordsWhatTheRecorderServed) {
    const bool tcp = GetParam();
    std::unique_ptr<TPtyPair> pty;
    std::vector<std::string> args;
    if (tcp) {
        args = SimArgs();
    } else {
        // The pseudo-terminal pair is created in the home folder; kro-sim takes the Sim() end and
        // kro-cli the Link() end.
        pty = std::make_unique<TPtyPair>(FHome.Path().string() + "/");
        ASSERT_TRUE(pty->Started());
        args = SimArgs({"--serial", pty->Sim()});
    }
    TSimProcess sim(args, tcp);
    ASSERT_TRUE(sim.Started());
    std::vector<std::string> cli{"record", "--period", "0.1", "--seconds", "3", "out.NHD"};
    // The link options go in right after "record", so out.NHD stays last.
    if (tcp)
        cli.insert(cli.begin() + 1, {"--tcp", "127.0.0.1:" + std::to_string(sim.Port())});
    else
        cli.insert(cli.begin() + 1, {"--serial", pty->Link()});
    const TCliResult r = RunCli(FHome.Path(), cli);
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    // These are the standard-error progress lines for device P1/D1: the unit, the channel count
    // with the data version, the last of 8 channels, the start of sampling and the first row.
    EXPECT_TRUE(Contains(r.Err, "P1/D1: unit \"")) << r.Err;
    EXPECT_TRUE(Contains(r.Err, std::to_string(cChannels) + " channels, data version 1")) << r.Err;
    EXPECT_TRUE(Contains(r.Err, "P1/D1: channel 8/8 ")) << r.Err;
    EXPECT_TRUE(Contains(r.Err, "P1/D1: sampling (")) << r.Err;
    EXPECT_TRUE(Contains(r.Err, "P1/D1: 1 rows")) << r.Err;
    EXPECT_TRUE(Contains(r.Err, " rows in out.NHD")) << r.Err;
    // At least 2 rows are expected from 3 s of polling at a 0.1 s period.
    CheckRecording(2);
}

INSTANTIATE_TEST_SUITE_P(TcpAndSerial, CliRecordLink, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& aInfo) {
                             return std::string(aInfo.param ? "Tcp" : "Serial");
                         });

TEST_F(CliRecord, ANeverAnsweringRecorderFails) {
    // With --silent-after 0 kro-sim never replies; with a 100 ms timeout kro-cli must exit 1,
    // reporting a timeout and a recorder that never answered.
    TSimProcess sim(SimArgs({"--silent-after", "0"}));
    ASSERT_TRUE(sim.Started());
    const TCliResult r = RunCli(FHome.Path(), {"record", "--tcp", "127.0.0.1:" + std::to_string(sim.Port()),
                                               "--timeout", "100", "--seconds", "2", "out.NHD"});
    EXPECT_EQ(r.ExitCode, 1) << r.Err;
    EXPECT_TRUE(Contains(r.Err, "P1/D1: timeout (")) << r.Err;
    EXPECT_TRUE(Contains(r.Err, "P1/D1: the recorder never answered")) << r.Err;
}

TEST_F(CliRecord, ARecorderThatBreaksDownEndsTheRecording) {
    // Unit, eight channels, five poll cycles, then silence; "Shutdown Comm".
    TSimProcess sim(SimArgs({"--silent-after", "19"}));
    ASSERT_TRUE(sim.Started());
    const TCliResult r =
        RunCli(FHome.Path(), {"record", "--tcp", "127.0.0.1:" + std::to_string(sim.Port()), "--timeout",
                              "100", "--period", "0.1", "--break-action", "0", "out.NHD"});
    // The breakdown exits 1, yet the rows written before it must form a complete file.
    EXPECT_EQ(r.ExitCode, 1) << r.Err;
    EXPECT_TRUE(Contains(r.Err, "P1/D1: break (")) << r.Err;
    EXPECT_TRUE(Contains(r.Err, "P1/D1: communication broke down")) << r.Err;
    CheckRecording(1);
}

TEST_F(CliRecord, ASignalStopsTheRecordingWithItsFileComplete) {
    TSimProcess sim(SimArgs());
    ASSERT_TRUE(sim.Started());
    // Both signals run in turn against one kro-sim, and Out is removed first so each run starts a
    // fresh file.
    for (int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(sig);
        fs::remove(Out);
        const pid_t pid =
            Start({"--tcp", "127.0.0.1:" + std::to_string(sim.Port()), "--period", "0.1", "out.NHD"});
        ASSERT_GT(pid, 0);
        // Waiting for two counted rows makes the signal arrive in the middle of a recording.
        EXPECT_TRUE(WaitFor([&] { return HeaderRows(Out) >= 2; }));
        ::kill(pid, sig);
        EXPECT_EQ(WaitProcess(pid), 0) << ReadBytes(Err);
        EXPECT_TRUE(Contains(ReadBytes(Err), "stopped by signal " + std::to_string(sig))) << ReadBytes(Err);
        CheckRecording(2);
    }
}

TEST_F(CliRecord, KillNineLeavesEveryRowWrittenBefore) {
    TSimProcess sim(SimArgs());
    ASSERT_TRUE(sim.Started());
    const pid_t pid =
        Start({"--tcp", "127.0.0.1:" + std::to_string(sim.Port()), "--period", "0.1", "out.NHD"});
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(WaitFor([&] { return HeaderRows(Out) >= 3; }));
    const uint32_t before = HeaderRows(Out);
    ::kill(pid, SIGKILL);
    WaitProcess(pid);

    // The header never counts a row that is not in the file: the row goes in before its count.
    const uint32_t counted = HeaderRows(Out);
    EXPECT_GE(counted, before);
    // This is a lower bound on the file size; for 8 channels and 5 counted rows it is 768 + 1280 +
    // 80 = 2128 bytes.
    EXPECT_GE(fs::file_size(Out), 768u + 160u * cChannels + 2u * cChannels * counted);
    TRecFile got(Out);
    got.LoadFileInfo(true);
    // The loaded file must agree with the header's count, and no row may be torn.
    EXPECT_EQ(got.RowCount(), static_cast<int>(counted));
    long last = 0;
    for (long n : Samples(got)) {
        EXPECT_GE(n, last) << "every row is one whole sample";
        last = n;
    }
}

TEST_F(CliRecord, RecordsEveryEnabledDeviceOfATree) {
    // A single kro-sim answers at addresses 1 and 2, each with Source's channels.
    TSimProcess sim({"--addr", "1", "--chan-from", Source, "--no-history", "--addr", "2", "--chan-from",
                     Source, "--no-history"});
    ASSERT_TRUE(sim.Started());
    const std::string port = std::to_string(sim.Port());
    auto portXml = [&](const std::string& aName) {
        // Each port connects over TCP to kro-sim's port.
        return "  <port name=\"" + aName +
               "\" timeout=\"1000\" interval=\"1\" delay=\"500\" useTcp=\"1\" comName=\"\" baudrate=\"9600\" "
               "parity=\"0\" stopBit=\"0\" devHost=\"127.0.0.1\" devPort=\"" +
               port + "\">\r\n";
    };
    auto devXml = [](const std::string& aName, int aAddr, bool aDisabled) {
        return "    <dev name=\"" + aName + "\" addr=\"" + std::to_string(aAddr) +
               "\" interval=\"1\" backColor=\"$00C0C0C0\" disabled=\"" + (aDisabled ? "1" : "0") +
               "\" breakAct=\"0\"/>\r\n";
    };
    // In the tree, P1 holds D1 (address 1, enabled) and D2 (address 2, disabled), and P2 holds D3
    // (address 2, enabled). Only P1/D1 and P2/D3 may be recorded.
    WriteBytes(FHome.File("KroTree.xml"),
               "<?xml version=\"1.0\"?>\r\n<DevTree fileid=\"kro.devtree\" rev=\"1\">\r\n" + portXml("P1") +
                   devXml("D1", 1, false) + devXml("D2", 2, true) + "  </port>\r\n" + portXml("P2") +
                   devXml("D3", 2, false) + "  </port>\r\n</DevTree>\r\n");
    const TCliResult r = RunCli(FHome.Path(), {"record", "--tree", "KroTree.xml", "--seconds", "3"});
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    // With --tree each device records into Data/<port>/<device> under the home, into one file
    // whose name starts with the device name and "_" and ends in .nhd.
    const fs::path data = FHome.Path() / "Data";
    for (const char* dev : {"P1/D1", "P2/D3"}) {
        SCOPED_TRACE(dev);
        ASSERT_TRUE(fs::is_directory(data / dev));
        std::vector<fs::path> files;
        for (const auto& e : fs::directory_iterator(data / dev))
            files.push_back(e.path());
        ASSERT_EQ(files.size(), 1u);
        const std::string name = files[0].filename().string();
        EXPECT_EQ(name.substr(0, 3), fs::path(dev).filename().string() + "_");
        EXPECT_EQ(files[0].extension(), ".nhd");
        TRecFile got(files[0].string());
        got.LoadFileInfo(true);
        EXPECT_EQ(got.ChanCount(), cChannels);
        EXPECT_GE(got.RowCount(), 1);
        EXPECT_TRUE(Contains(r.Err, std::string(dev) + ": recording into ")) << r.Err;
    }
    EXPECT_FALSE(fs::exists(data / "P1" / "D2")) << "a disabled device is not recorded";
}

TEST_F(CliRecord, APortThatCannotBeOpenedIsReportedWithItsName) {
    // The two names are an over-long COM name and a missing device path. The failure must name the
    // port and must not be reported as a silent recorder.
    for (const char* name : {"COM99999999999999999999", "/dev/kro-no-such-port"}) {
        SCOPED_TRACE(name);
        const TCliResult r = RunCli(FHome.Path(), {"record", "--serial", name, "--seconds", "1", "out.NHD"});
        EXPECT_EQ(r.ExitCode, 1) << r.Err;
        EXPECT_TRUE(Contains(r.Err, name)) << r.Err;
        EXPECT_FALSE(Contains(r.Err, "never answered")) << r.Err;
    }
}

TEST_F(CliRecord, BadCommandLines) {
    // Each line breaks one rule of the record command line, for example no link, no file name,
    // both --tcp and --tree, a port of 0 or 70000, a serial option given with --tcp, or an
    // out-of-range parity, stop bit count, period, break action or interval.
    const std::vector<std::vector<std::string>> cases{
        {"record", "out.NHD"},
        {"record", "--tcp", "127.0.0.1"},
        {"record", "--tcp", "127.0.0.1", "--tree", "KroTree.xml", "out.NHD"},
        {"record", "--tree", "KroTree.xml", "out.NHD"},
        {"record", "--tree", "KroTree.xml", "--addr", "2"},
        {"record", "--tcp", "127.0.0.1:0", "out.NHD"},
        {"record", "--tcp", "127.0.0.1:70000", "out.NHD"},
        {"record", "--tcp", "127.0.0.1", "--baud", "9600", "out.NHD"},
        {"record", "--serial", "COM1", "--parity", "mark", "out.NHD"},
        {"record", "--serial", "COM1", "--stop", "3", "out.NHD"},
        {"record", "--serial", "COM1", "--period", "0.05", "out.NHD"},
        {"record", "--serial", "COM1", "--break-action", "5", "out.NHD"},
        {"record", "--serial", "COM1", "--interval", "0", "out.NHD"},
    };
    for (const auto& args : cases) {
        std::string line;
        for (const std::string& a : args)
            line += " " + a;
        SCOPED_TRACE(line);
        const TCliResult r = RunCli(FHome.Path(), args);
        EXPECT_EQ(r.ExitCode, 2) << r.Err;
        EXPECT_TRUE(Contains(r.Err, "usage: kro-cli record")) << r.Err;
        // A rejected command line must not create out.NHD.
        EXPECT_FALSE(fs::exists(Out));
    }
}

TEST_F(CliRecord, DumpAndInfoReadAFileWhileItIsRecorded) {
    TSimProcess sim(SimArgs());
    ASSERT_TRUE(sim.Started());
    const pid_t pid =
        Start({"--tcp", "127.0.0.1:" + std::to_string(sim.Port()), "--period", "0.1", "out.NHD"});
    ASSERT_GT(pid, 0);
    // Each look sees at least the rows counted before it and never a row that is not whole.
    size_t seen = 0;
    for (int look = 0; look < 3; ++look) {
        SCOPED_TRACE(look);
        // Each look waits for at least two counted rows beyond the previous dump, so the next dump
        // must show new lines.
        ASSERT_TRUE(WaitFor([&] { return HeaderRows(Out) >= seen + 2; }));
        const uint32_t counted = HeaderRows(Out);
        const TCliResult dump = RunCli(FHome.Path(), {"dump", "out.NHD"});
        ASSERT_EQ(dump.ExitCode, 0) << dump.Err;
        EXPECT_EQ(dump.Err, "");
        const std::vector<std::string> lines = dump.OutLines();
        // The dump must show every row the header counted just before it and more lines than the
        // previous look.
        EXPECT_GE(lines.size(), counted);
        EXPECT_GT(lines.size(), seen);
        for (size_t i = 0; i < lines.size(); ++i)
            EXPECT_EQ(SplitFields(lines[i]).size(), 2u + cChannels) << lines[i];
        seen = lines.size();
        const TCliResult info = RunCli(FHome.Path(), {"info", "out.NHD"});
        EXPECT_EQ(info.ExitCode, 0) << info.Err;
    }
    ::kill(pid, SIGTERM);
    EXPECT_EQ(WaitProcess(pid), 0) << ReadBytes(Err);
    // The finished file must hold at least as many rows as the last dump printed.
    CheckRecording(int(seen));
}

TEST_F(CliRecord, ReadingCommandsShareAFileThatTheStationHolds) {
    // A record file of this process holds the file as the station does when it has it open.
    TRecFile held(Source);
    for (const std::vector<std::string>& args : {std::vector<std::string>{"info", "source.NHD"},
                                                 {"dump", "source.NHD"},
                                                 {"stats", "source.NHD"},
                                                 {"export", "source.NHD", "out.csv"}}) {
        SCOPED_TRACE(args[0]);
        const TCliResult r = RunCli(FHome.Path(), args);
        EXPECT_EQ(r.ExitCode, 0) << r.Err;
    }
}

TEST_F(CliRecord, AnEndBeforeTheStartStillGetsStatisticsAndExport) {
    {
        // The block scope closes f before kro-cli reads the file.
        TRecFile f(Source);
        f.NewTestData({.Rows = 20, .Channels = 2, .Interval = 1, .Version = 0, .Seed = 1, .Start = {}});
        f.LoadFileInfo(false);
        // Only the stored end time is changed, to 2000-01-01; the rows stay as generated.
        f.ChangeRecInfo([](TRecInfo& aRec) { aRec.EndTime = DateTimeToMark(TDateTime::Encode(2000, 1, 1)); });
    }
    const TCliResult stats = RunCli(FHome.Path(), {"stats", "source.NHD"});
    EXPECT_EQ(stats.ExitCode, 0) << stats.Err;
    EXPECT_EQ(stats.OutLines().size(), 3u) << stats.Out; // the header and two channels
    const TCliResult exported = RunCli(FHome.Path(), {"export", "source.NHD", "out.csv"});
    EXPECT_EQ(exported.ExitCode, 0) << exported.Err;
    const TCliResult dump = RunCli(FHome.Path(), {"dump", "--csv", "source.NHD"});
    // The export must hold as many lines as dump --csv prints.
    EXPECT_EQ(SplitLines(ReadBytes(FHome.File("out.csv"))).size(), SplitLines(dump.Out).size());
}
