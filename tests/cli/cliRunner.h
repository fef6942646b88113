// Runs the built kro-cli as a child process with its own application folder (KRO_HOME) and
// collects its exit code, standard output and standard error.
#pragma once

#include "TempFolder.h"

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

struct TCliResult {
    int ExitCode = -1; // the exit status, or -1 when the process did not exit normally
    std::string Out;
    std::string Err;
    std::vector<std::string> OutLines() const;
    std::vector<std::string> ErrLines() const;
};

// Runs KRO_CLI_EXE with aArgs in the folder aHome, which is also its KRO_HOME, under the locale
// LANG=aLang (the caller's LANG, LC_ALL, LC_MESSAGES and LANGUAGE are not passed on).
TCliResult RunCli(const std::filesystem::path& aHome, const std::vector<std::string>& aArgs,
                  const std::string& aLang = "C.UTF-8");
// Starts KRO_CLI_EXE with aArgs in the background the same way, its standard error into aErrFile;
// WaitProcess or StopProcess (SimProcess.h) ends it.
pid_t StartCli(const std::filesystem::path& aHome, const std::vector<std::string>& aArgs,
               const std::string& aErrFile);

// Splits at '\n'; a final line without one counts too.
std::vector<std::string> SplitLines(const std::string& aText);
std::vector<std::string> SplitFields(const std::string& aLine, char aSep = '\t');

void WriteBytes(const std::string& aFileName, const std::string& aBytes);
std::string ReadBytes(const std::string& aFileName);
