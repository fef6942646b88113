// kro-cli: headless commands on history files, for users and scripts.
//
// The entry parses the command line, runs the common start-up (settings and the log of the run in
// the application folder), runs one command and turns its failures into one line on stderr and
// an exit code: 0 done, 1 a file could not be read or written, 2 a bad command line.
#include "cliCommands.h"
#include "uAppUtils.h"
#include "uVersion.h"

#include <clocale>
#include <cstdio>
#include <cstring>
#include <exception>
#include <langinfo.h>
#include <string>
#include <vector>

namespace {

constexpr const char* Ident = "kro-cli";
// Log ids of kro-cli.
constexpr int cLogCommand = 0x7C01;
constexpr int cLogFailed = 0x7C02;

void PrintUsage(std::FILE* aOut) {
    std::fprintf(aOut, "usage: kro-cli COMMAND ARGUMENTS\n");
    for (const TCliCommand* cmd : CliCommands())
        std::fprintf(aOut, "       kro-cli %s %s\n", cmd->Name, cmd->Usage);
    std::fprintf(aOut, "       kro-cli --version\n");
    std::fprintf(aOut, "\ncommands:\n");
    for (const TCliCommand* cmd : CliCommands())
        std::fprintf(aOut, "  %-6s %s\n", cmd->Name, cmd->Summary);
    std::fprintf(aOut, "\nexit codes: 0 done, 1 a file could not be read or written (one line on stderr),\n"
                       "            2 a bad command line\n");
}

void PrintCommandUsage(std::FILE* aOut, const TCliCommand& aCmd) {
    std::fprintf(aOut, "usage: kro-cli %s %s\n", aCmd.Name, aCmd.Usage);
}

bool AsksForHelp(const std::vector<std::string>& aArgs) {
    for (const std::string& arg : aArgs) {
        if (arg == "--")
            return false;
        if (arg == "--help" || arg == "-h")
            return true;
    }
    return false;
}

// kro-cli writes UTF-8 (names, JSON). The system's messages (strerror) in the selected language are
// converted to the character set of LC_CTYPE, and in the plain "C" locale every Chinese character
// of them would come out as "?". Only LC_CTYPE changes: numbers keep the "C" decimal point.
void UseUtf8Characters() {
    if (!std::setlocale(LC_CTYPE, "") || std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0)
        std::setlocale(LC_CTYPE, "C.UTF-8");
}

// Runs the command between the start-up and the shut-down of the application utilities; the log
// of the run records the command line and any failure.
TCliExit RunCommand(const TCliCommand& aCmd, const TCliArgs& aArgs, const std::string& aCmdLine) {
    try {
        AppStartUp();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kro-cli: cannot start: %s\n", e.what());
        return ceFailed;
    }
    LogEvent(cLogCommand, Ident, lkInfo, aCmdLine);
    TCliExit result = ceFailed;
    bool failed = false;
    std::string failure;
    try {
        result = aCmd.Run(aArgs);
    } catch (const ECliUsage& e) {
        // Option values are checked when the command reads them.
        std::fprintf(stderr, "kro-cli %s: %s\n", aCmd.Name, e.what());
        PrintCommandUsage(stderr, aCmd);
        result = ceUsage;
    } catch (const std::exception& e) {
        failed = true;
        failure = e.what();
    }
    if (failed) {
        std::fflush(stdout);
        std::fprintf(stderr, "kro-cli: %s\n", failure.c_str());
        LogEvent(cLogFailed, Ident, lkError, failure);
    }
    AppShutDown();
    return result;
}

} // namespace

int main(int argc, char** argv) {
    UseUtf8Characters();
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) {
        PrintUsage(stderr);
        return ceUsage;
    }
    if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        PrintUsage(stdout);
        return ceOK;
    }
    if (args[0] == "--version") {
        std::printf("kro-cli %s\n", cKroVersion);
        return ceOK;
    }
    const TCliCommand* cmd = FindCliCommand(args[0]);
    if (!cmd) {
        std::fprintf(stderr, "kro-cli: unknown command \"%s\"\n", args[0].c_str());
        PrintUsage(stderr);
        return ceUsage;
    }
    args.erase(args.begin());
    if (AsksForHelp(args)) {
        PrintCommandUsage(stdout, *cmd);
        return ceOK;
    }
    TCliArgs parsed;
    try {
        parsed = TCliArgs::Parse(args, cmd->Options);
        if (cmd->Files != cFilesByOptions && parsed.Positional().size() != cmd->Files)
            throw ECliUsage(parsed.Positional().size() < cmd->Files ? "missing file name"
                                                                    : "too many arguments");
    } catch (const ECliUsage& e) {
        std::fprintf(stderr, "kro-cli %s: %s\n", cmd->Name, e.what());
        PrintCommandUsage(stderr, *cmd);
        return ceUsage;
    }
    std::string cmdLine = "kro-cli";
    for (int i = 1; i < argc; ++i)
        cmdLine += std::string(" ") + argv[i];
    return RunCommand(*cmd, parsed, cmdLine);
}
