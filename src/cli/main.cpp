// kro-cli: headless commands on history files, for users and scripts.
//
// The entry chooses the language of the run from the environment (LC_ALL, LC_MESSAGES, LANG:
// Chinese under zh_CN, English under C, en and the rest), runs the start-up of a tool (settings
// and catalogues, no log of the run: every message goes to stderr), parses the command line, runs
// one command and turns its failures into one line on stderr and an exit code: 0 done, 1 a file
// could not be read or written, 2 a bad command line. Every text, the usage included, passes
// through the catalogue of that one language.
//
// The usage text is made here alone, from the command table (cliCommands.cpp): each command's
// usage line and summary live in its own file, so a new command or option shows in --help at once.
#include "cliCommands.h"
#include "uAppUtils.h"
#include "uLanguage.h"
#include "uVersion.h"

#include <clocale>
#include <cstdio>
#include <cstring>
#include <exception>
#include <langinfo.h>
#include <string>
#include <vector>

namespace {

void PrintUsage(std::FILE* aOut) {
    // The usage lines of the commands continue under their first line's arguments.
    const std::string usage = CliText("usage:");
    std::fprintf(aOut, "%-6s kro-cli COMMAND ARGUMENTS\n", usage.c_str());
    for (const TCliCommand* cmd : CliCommands())
        std::fprintf(aOut, "       kro-cli %s %s\n", cmd->Name, cmd->Usage);
    std::fprintf(aOut, "       kro-cli --version\n");
    std::fprintf(aOut, "\n%s\n", CliText("commands:").c_str());
    for (const TCliCommand* cmd : CliCommands())
        std::fprintf(aOut, "  %-8s %s\n", cmd->Name, CliText(cmd->Summary).c_str());
    std::fprintf(
        aOut, "\n%s\n",
        CliText("TIME is \"yyyy-mm-dd hh:nn:ss\". kro-cli COMMAND --help shows one command.").c_str());
    std::fprintf(aOut, "%s\n",
                 CliText("exit codes: 0 done, 1 a file could not be read or written (one line on stderr), "
                         "2 a bad command line")
                     .c_str());
}

void PrintCommandUsage(std::FILE* aOut, const TCliCommand& aCmd) {
    const std::string usage = CliText("usage:");
    std::fprintf(aOut, "%-6s kro-cli %s %s\n", usage.c_str(), aCmd.Name, aCmd.Usage);
    std::fprintf(aOut, "       %s\n", CliText(aCmd.Summary).c_str());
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

// Runs the command between the start-up and the shut-down of the application utilities.
TCliExit RunCommand(const TCliCommand& aCmd, const TCliArgs& aArgs) {
    TCliExit result = ceFailed;
    try {
        result = aCmd.Run(aArgs);
    } catch (const ECliUsage& e) {
        // Option values are checked when the command reads them.
        std::fprintf(stderr, "kro-cli %s: %s\n", aCmd.Name, e.what());
        PrintCommandUsage(stderr, aCmd);
        result = ceUsage;
    } catch (const std::exception& e) {
        std::fflush(stdout);
        std::fprintf(stderr, "kro-cli: %s\n", e.what());
        result = ceFailed;
    }
    return result;
}

int Run(std::vector<std::string> aArgs) {
    if (aArgs.empty()) {
        PrintUsage(stderr);
        return ceUsage;
    }
    if (aArgs[0] == "--help" || aArgs[0] == "-h" || aArgs[0] == "help") {
        PrintUsage(stdout);
        return ceOK;
    }
    if (aArgs[0] == "--version") {
        std::printf("kro-cli %s\n", cKroVersion);
        return ceOK;
    }
    const TCliCommand* cmd = FindCliCommand(aArgs[0]);
    if (!cmd) {
        std::fprintf(stderr, "kro-cli: %s\n", CliText("unknown command \"%s\"", {aArgs[0]}).c_str());
        PrintUsage(stderr);
        return ceUsage;
    }
    aArgs.erase(aArgs.begin());
    if (AsksForHelp(aArgs)) {
        PrintCommandUsage(stdout, *cmd);
        return ceOK;
    }
    TCliArgs parsed;
    try {
        parsed = TCliArgs::Parse(aArgs, cmd->Options);
        if (cmd->Files != cFilesByOptions && parsed.Positional().size() != cmd->Files)
            throw ECliUsage(parsed.Positional().size() < cmd->Files ? CliText("missing file name")
                                                                    : CliText("too many arguments"));
    } catch (const ECliUsage& e) {
        std::fprintf(stderr, "kro-cli %s: %s\n", cmd->Name, e.what());
        PrintCommandUsage(stderr, *cmd);
        return ceUsage;
    }
    return RunCommand(*cmd, parsed);
}

} // namespace

int main(int argc, char** argv) {
    UseUtf8Characters();
    try {
        AppStartUpTool(EnvironmentLanguage());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kro-cli: %s\n", e.what());
        return ceFailed;
    }
    const int result = Run(std::vector<std::string>(argv + 1, argv + argc));
    AppShutDown();
    return result;
}
