// kro-sim: simulates paperless recorders on Modbus TCP and on serial lines, so that the station can
// be tried and tested without hardware.
#include "simHistory.h"
#include "simRecorder.h"
#include "simServer.h"

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// The text printed by --help; its option names and ranges mirror the checks in Parse.
const char* const cHelp = R"(Usage: kro-sim [options]

Simulates one or more paperless recorders. Each answers the channel values
(function 0x04, input registers) and every request of function 0x41/0xFD: unit
information, channel descriptions, accumulation totals, heartbeat, and the history
file service (file list, unit information, record information of a range, channel
records, accumulation record, data blocks with the resend flag).

Point the station at it: for TCP set the port's host and port; for a serial line
make a pseudo-terminal pair and map a COM name to one end in the settings file:
  socat -d -d pty,raw,echo=0,link=/tmp/kro-a pty,raw,echo=0,link=/tmp/kro-b &
  kro-sim --serial /tmp/kro-a          and in kro.ini: [ComMap] COM7=/tmp/kro-b

Where to serve (at least one):
  --tcp HOST:PORT       Modbus TCP; the unit identifier is the recorder address.
                        Port 0 picks a free port. Repeat it to listen on several
                        ports: every port serves every recorder.
  --serial DEVICE       Modbus RTU on a serial device; all recorders share the line.
  --baud N              serial baud rate (9600)
  --parity none|odd|even   serial parity (none)
  --stopbits 1|2        serial stop bits (1)

Recorders. Options after --addr N describe that recorder; without any --addr there
is one recorder at address 1:
  --addr N              add a recorder at address N (1 ... 255)
  --version 0|1         data version: 0 sends values as floats, 1 as raw codes (1)
  --channels N          number of generated channels (8)
  --interval S          record interval in seconds, in the unit information (1)
  --chan-from FILE      take unit and channel descriptions from a history file
  --history FILE        serve FILE (.NHD) as a history file; repeat for more.
                        Without it the recorder keeps two generated files.
  --no-history          keep no history file
  --block N             bytes per history data block (1024)
  --refuse-range CODE   refuse every history range with the error code CODE (1 ... 255)
  --short-list N        announce N more history files than the list reply carries
  --wave sine|count     channel values: a slow sine per channel (sine), or a known
                        sequence (count): the n-th value reply of the recorder
                        carries the raw code (n + 1000 k) mod 65534 on channel k,
                        as that code (version 1) or its float (version 0)
  --silent-after N[:MS] answer N requests, then none; with MS answer again after
                        MS milliseconds of silence (0: silent from the start)
  --data-dir DIR        folder for the generated history files
                        (default: a folder of its own below the temp folder)

Faults, counted over all requests that reach a recorder (n, 2n, 3n ...):
  --no-reply N          leave every N-th request unanswered
  --late N:MS           answer every N-th request MS milliseconds late
  --late-spread S       late answers take MS-S, MS-S+1 ... MS+S milliseconds in turn
  --bad-crc N           damage the CRC of every N-th reply (serial)
  --split K:MS          send every reply in K chunks, MS milliseconds apart
  --garbage N[:HEX]     send the bytes HEX (FFFFFFFFFFFFFFFF) before every N-th reply
  --drop N              reset a TCP connection after answering its N-th request
  --tid-offset D        answer with the request's transaction identifier plus D

Other:
  --trace               print every frame received and sent to standard error
  --help                this text

When it is ready it prints "tcp HOST:PORT" and "serial DEVICE" lines and then
"ready" on standard output. It runs until interrupted (SIGINT, SIGTERM).
)";

// A cursor over the arguments after the program name. Next consumes one argument and, at the end
// of the list, throws an error naming aOpt.
struct TArgs {
    std::vector<std::string> List;
    size_t Pos = 0;
    bool More() const { return Pos < List.size(); }
    std::string Next(const std::string& aOpt) {
        if (Pos >= List.size())
            throw std::invalid_argument(aOpt + " needs a value");
        return List[Pos++];
    }
};

// Base 0 lets std::stoi accept hexadecimal with 0x and octal with a leading 0, so "0x10" gives 16
// and "010" gives 8. An out-of-range or unparsable text makes stoi throw, and used is set to 0 so
// it fails below.
int ToInt(const std::string& aText, const std::string& aOpt, int aMin, int aMax) {
    size_t used = 0;
    int v = 0;
    try {
        v = std::stoi(aText, &used, 0);
    } catch (const std::exception&) {
        used = 0;
    }
    // Comparing used with the length rejects trailing text, so "12ms" fails even though stoi reads
    // 12.
    if (used != aText.size() || aText.empty() || v < aMin || v > aMax)
        throw std::invalid_argument(aOpt + ": " + aText + " is not a number from " + std::to_string(aMin) +
                                    " to " + std::to_string(aMax));
    return v;
}

// "N:MS" or "N"
void ToPair(const std::string& aText, const std::string& aOpt, int& aFirst, int& aSecond,
            bool aSecondNeeded) {
    // Without a colon, substr(0, npos) is the whole text and aSecond keeps its prior value. For
    // example, "--silent-after 5" sets SilentAfter to 5 and leaves the recorder's SilentMs as it
    // was; "5:200" sets both.
    size_t colon = aText.find(':');
    if (colon == std::string::npos && aSecondNeeded)
        throw std::invalid_argument(aOpt + " needs N:MS");
    aFirst = ToInt(aText.substr(0, colon), aOpt, 0, 1000000);
    if (colon != std::string::npos)
        aSecond = ToInt(aText.substr(colon + 1), aOpt, 0, 600000);
}

// Spaces are skipped and any other non-hex character is rejected. Digits are paired in order, so
// "ff 00" gives two bytes; an odd digit count or no digits at all is an error.
TBytes FromHex(const std::string& aText) {
    TBytes out;
    std::string digits;
    for (char c : aText)
        if (std::isxdigit(static_cast<unsigned char>(c)))
            digits += c;
        else if (c != ' ')
            throw std::invalid_argument("--garbage: bad hexadecimal bytes " + aText);
    if (digits.empty() || digits.size() % 2)
        throw std::invalid_argument("--garbage: bad hexadecimal bytes " + aText);
    for (size_t i = 0; i < digits.size(); i += 2)
        out.push_back(static_cast<uint8_t>(std::stoi(digits.substr(i, 2), nullptr, 16)));
    return out;
}

struct TListen {
    std::string Host;
    int Port = 0;
};

struct TOptions {
    std::vector<TListen> Tcp;
    std::string Serial;
    // Parity is coded 0 none, 1 odd, 2 even, as Parse maps the words.
    int Baud = 9600, Parity = 0, StopBits = 1;
    std::vector<TSimRecorderConfig> Recorders;
    std::string DataDir;
    TSimFaults Faults;
    bool Trace = false;
    bool Help = false;
};

TOptions Parse(int argc, char** argv) {
    TOptions o;
    TArgs a;
    for (int i = 1; i < argc; ++i)
        a.List.emplace_back(argv[i]);
    // Creates a recorder only on first need, so recorder options given before any --addr go to an
    // implicit first recorder.
    auto rec = [&]() -> TSimRecorderConfig& {
        if (o.Recorders.empty())
            o.Recorders.emplace_back();
        return o.Recorders.back();
    };
    bool addrSeen = false;
    while (a.More()) {
        // The empty name cannot reach the error text, because More was checked just before.
        std::string opt = a.Next("");
        if (opt == "--help" || opt == "-h") {
            o.Help = true;
        } else if (opt == "--tcp") {
            std::string v = a.Next(opt);
            // The last colon splits host from port, so "::1:502" gives host "::1" and port 502.
            size_t colon = v.rfind(':');
            if (colon == std::string::npos)
                throw std::invalid_argument("--tcp needs HOST:PORT");
            o.Tcp.push_back({v.substr(0, colon), ToInt(v.substr(colon + 1), opt, 0, 65535)});
        } else if (opt == "--serial") {
            o.Serial = a.Next(opt);
        } else if (opt == "--baud") {
            o.Baud = ToInt(a.Next(opt), opt, 50, 4000000);
        } else if (opt == "--parity") {
            std::string v = a.Next(opt);
            o.Parity = v == "none" ? 0 : v == "odd" ? 1 : v == "even" ? 2 : -1;
            if (o.Parity < 0)
                throw std::invalid_argument("--parity: none, odd or even");
        } else if (opt == "--stopbits") {
            o.StopBits = ToInt(a.Next(opt), opt, 1, 2);
        } else if (opt == "--addr") {
            // With "--channels 4 --addr 3 --addr 5", the first --addr reuses the recorder already
            // made by --channels, so address 3 has 4 channels, and the second --addr adds a new
            // recorder with default settings at address 5.
            int addr = ToInt(a.Next(opt), opt, 1, 255);
            // Options given before the first --addr belong to that first recorder.
            if (addrSeen || o.Recorders.empty())
                o.Recorders.emplace_back();
            addrSeen = true;
            o.Recorders.back().Addr = addr;
        } else if (opt == "--version") {
            rec().Version = ToInt(a.Next(opt), opt, 0, 1);
        } else if (opt == "--channels") {
            rec().Channels = ToInt(a.Next(opt), opt, 1, 125);
        } else if (opt == "--interval") {
            rec().Interval = ToInt(a.Next(opt), opt, 1, 65535);
        } else if (opt == "--chan-from") {
            rec().ChanFrom = a.Next(opt);
        } else if (opt == "--history") {
            rec().History.push_back(a.Next(opt));
        } else if (opt == "--no-history") {
            rec().NoHistory = true;
        } else if (opt == "--block") {
            rec().Block = ToInt(a.Next(opt), opt, 1, 65535);
        } else if (opt == "--refuse-range") {
            rec().RefuseRange = ToInt(a.Next(opt), opt, 1, 255);
        } else if (opt == "--short-list") {
            rec().ShortList = ToInt(a.Next(opt), opt, 1, 255);
        } else if (opt == "--wave") {
            const std::string v = a.Next(opt);
            if (v != "sine" && v != "count")
                throw std::invalid_argument("--wave: sine or count");
            rec().CountWave = v == "count";
        } else if (opt == "--silent-after") {
            // Silence is per recorder, while the faults below are kept once in o.Faults and apply
            // to every recorder.
            TSimRecorderConfig& r = rec();
            ToPair(a.Next(opt), opt, r.SilentAfter, r.SilentMs, false);
        } else if (opt == "--data-dir") {
            o.DataDir = a.Next(opt);
        } else if (opt == "--no-reply") {
            o.Faults.NoReplyEvery = ToInt(a.Next(opt), opt, 0, 1000000);
        } else if (opt == "--late") {
            // --late requires both parts; --split below accepts N alone and keeps the default gap.
            ToPair(a.Next(opt), opt, o.Faults.LateEvery, o.Faults.LateMs, true);
        } else if (opt == "--bad-crc") {
            o.Faults.BadCrcEvery = ToInt(a.Next(opt), opt, 0, 1000000);
        } else if (opt == "--late-spread") {
            o.Faults.LateSpreadMs = ToInt(a.Next(opt), opt, 0, 60000);
        } else if (opt == "--split") {
            ToPair(a.Next(opt), opt, o.Faults.SplitChunks, o.Faults.SplitGapMs, false);
        } else if (opt == "--garbage") {
            std::string v = a.Next(opt);
            size_t colon = v.find(':');
            // Without a colon only the period changes, and the default garbage bytes stay.
            o.Faults.GarbageEvery = ToInt(v.substr(0, colon), opt, 0, 1000000);
            if (colon != std::string::npos)
                o.Faults.Garbage = FromHex(v.substr(colon + 1));
        } else if (opt == "--drop") {
            o.Faults.DropAfter = ToInt(a.Next(opt), opt, 0, 1000000);
        } else if (opt == "--tid-offset") {
            o.Faults.TidOffset = ToInt(a.Next(opt), opt, -65535, 65535);
        } else if (opt == "--trace") {
            o.Trace = true;
        } else {
            throw std::invalid_argument("unknown option " + opt + " (see --help)");
        }
    }
    // With no recorder options at all, there is still one recorder with default settings.
    if (o.Recorders.empty())
        o.Recorders.emplace_back();
    return o;
}

} // namespace

// The exit code is 2 for bad arguments or nothing to serve, 1 for a failure while setting up or
// serving, and 0 after a normal end of Run.
int main(int argc, char** argv) {
    TOptions opts;
    try {
        opts = Parse(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kro-sim: %s\n", e.what());
        return 2;
    }
    // Help is checked only after a full parse, so an invalid option anywhere on the line still
    // fails even with --help.
    if (opts.Help) {
        std::fputs(cHelp, stdout);
        return 0;
    }
    if (opts.Tcp.empty() && opts.Serial.empty()) {
        std::fprintf(stderr,
                     "kro-sim: nothing to serve: give --tcp HOST:PORT and/or --serial DEVICE (see --help)\n");
        return 2;
    }

    namespace fs = std::filesystem;
    // ownDir is set only when some recorder generates history and no --data-dir was given. The
    // generated files then go to a folder named after the process id below the temp folder. Only
    // this folder is removed at the end, so files generated under --data-dir remain.
    std::string ownDir; // generated here and removed at the end
    try {
        std::vector<std::unique_ptr<TSimRecorder>> recorders;
        for (const TSimRecorderConfig& cfg : opts.Recorders) {
            std::vector<std::string> names = cfg.History;
            if (names.empty() && !cfg.NoHistory) {
                std::string dir = opts.DataDir;
                if (dir.empty()) {
                    if (ownDir.empty())
                        ownDir =
                            (fs::temp_directory_path() / ("kro-sim-" + std::to_string(::getpid()))).string();
                    dir = ownDir;
                }
                // Each address gets its own subfolder, so recorders at different addresses do not
                // share generated files.
                dir = (fs::path(dir) / ("addr" + std::to_string(cfg.Addr))).string();
                // Two sample files are generated per recorder, matching the count the help text
                // announces.
                names = MakeSampleHistory(dir, 2, cfg.Channels, cfg.Interval, cfg.Version);
            }
            std::vector<std::shared_ptr<TSimHistFile>> files;
            for (const std::string& n : names)
                files.push_back(std::make_shared<TSimHistFile>(n));
            recorders.push_back(std::make_unique<TSimRecorder>(cfg, std::move(files)));
        }
        // The recorders are moved into the server, and recorders is left empty.
        TSimServer server(std::move(recorders), opts.Faults, opts.Trace);
        for (const TListen& l : opts.Tcp) {
            // ListenTcp returns the port actually bound, so with port 0 the printed line shows the
            // port that was picked, not 0.
            uint16_t port = server.ListenTcp(l.Host, static_cast<uint16_t>(l.Port));
            std::printf("tcp %s:%u\n", l.Host.c_str(), unsigned(port));
        }
        if (!opts.Serial.empty()) {
            server.OpenSerial(opts.Serial, opts.Baud, opts.Parity, opts.StopBits);
            std::printf("serial %s\n", opts.Serial.c_str());
        }
        // "ready" comes only after every listener and the serial line are open. The flush pushes
        // these lines out even when stdout is a buffered pipe.
        std::printf("ready\n");
        std::fflush(stdout);
        server.Run();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kro-sim: %s\n", e.what());
        // Generated files are also removed when setup or serving fails.
        if (!ownDir.empty())
            fs::remove_all(ownDir);
        return 1;
    }
    if (!ownDir.empty()) {
        // The error_code overload keeps a failed cleanup at exit from throwing, and the exit code
        // stays 0.
        std::error_code ec;
        fs::remove_all(ownDir, ec);
    }
    return 0;
}
