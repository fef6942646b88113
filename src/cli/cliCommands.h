// The commands of kro-cli. Each command lives in a file of its own (cmdGen.cpp, cmdInfo.cpp …)
// that defines its TCliCommand; cliCommands.cpp lists them. Adding a command is one new file and
// one entry in that list.
#pragma once

#include "cliArgs.h"
#include "uAppUtils.h" // N_: the summaries are catalogue texts

#include <span>

// Exit codes of kro-cli.
enum TCliExit : int {
    ceOK = 0,
    ceFailed = 1, // a file could not be read or written; one line on stderr says why
    ceUsage = 2,  // bad command line; the usage line is on stderr
};

// The number of positional arguments depends on the options; the command checks it itself.
constexpr size_t cFilesByOptions = static_cast<size_t>(-1);

struct TCliCommand {
    const char* Name;
    const char* Usage;   // the arguments after the command name
    const char* Summary; // one line for the help text
    std::span<const TOptionDef> Options;
    size_t Files; // positional arguments the command takes, exactly, or cFilesByOptions
    TCliExit (*Run)(const TCliArgs& aArgs);
};

std::span<const TCliCommand* const> CliCommands();
// The command of that name, or nullptr.
const TCliCommand* FindCliCommand(const std::string& aName);
