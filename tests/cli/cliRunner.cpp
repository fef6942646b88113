/*
 * Helpers the CLI tests share: they split output into lines and fields, read and write whole files
 * as raw bytes, and launch the built kro-cli. RunCli runs kro-cli to completion, captures standard
 * output and standard error in files in the home folder, and returns the exit code and both texts.
 * StartCli launches kro-cli in the background with only standard error redirected and returns the
 * pid, which the caller must signal and reap with WaitProcess. Both go through CliSpawn, so the
 * child always runs in the home folder, with KRO_HOME set to it and its language set by LANG
 * alone.
 */
#include "cliRunner.h"
#include "SimProcess.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace fs = std::filesystem;

// A trailing newline adds no empty last line, so "a\nb\n" gives "a" and "b". An empty text gives
// no lines, and "a\n\nb" keeps its empty middle line.
std::vector<std::string> SplitLines(const std::string& aText) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < aText.size()) {
        size_t end = aText.find('\n', start);
        if (end == std::string::npos)
            end = aText.size();
        lines.push_back(aText.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// There is always at least one field: an empty line gives one empty field, and "1,,2" split on ','
// gives "1", "" and "2".
std::vector<std::string> SplitFields(const std::string& aLine, char aSep) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        const size_t end = aLine.find(aSep, start);
        fields.push_back(aLine.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            return fields;
        start = end + 1;
    }
}

std::vector<std::string> TCliResult::OutLines() const {
    return SplitLines(Out);
}
std::vector<std::string> TCliResult::ErrLines() const {
    return SplitLines(Err);
}

void WriteBytes(const std::string& aFileName, const std::string& aBytes) {
    std::ofstream f(aFileName, std::ios::binary | std::ios::trunc);
    f.write(aBytes.data(), static_cast<std::streamsize>(aBytes.size()));
    // The stream state is checked after the write, so a file that could not be opened is reported
    // here as well.
    if (!f)
        throw std::runtime_error("cannot write " + aFileName);
}

std::string ReadBytes(const std::string& aFileName) {
    std::ifstream f(aFileName, std::ios::binary);
    // A missing file yields an empty string, not an error.
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

namespace {

// kro-cli with aArgs in aHome, which is also its KRO_HOME, under LANG=aLang alone.
TSpawn CliSpawn(const fs::path& aHome, const std::vector<std::string>& aArgs, const std::string& aLang) {
    TSpawn spawn;
    spawn.Argv = {KRO_CLI_EXE};
    spawn.Argv.insert(spawn.Argv.end(), aArgs.begin(), aArgs.end());
    spawn.Dir = aHome.string();
    // The language comes from the locale variables alone: the test's own are replaced.
    spawn.Unset = {"LC_ALL", "LC_MESSAGES", "LANGUAGE"};
    spawn.Env = {"KRO_HOME=" + aHome.string(), "LANG=" + aLang};
    return spawn;
}

} // namespace

TCliResult RunCli(const fs::path& aHome, const std::vector<std::string>& aArgs, const std::string& aLang) {
    TSpawn spawn = CliSpawn(aHome, aArgs, aLang);
    // Each call overwrites stdout.txt and stderr.txt in the home folder.
    spawn.OutFile = (aHome / "stdout.txt").string();
    spawn.ErrFile = (aHome / "stderr.txt").string();
    const pid_t pid = SpawnProcess(spawn);
    if (pid < 0)
        throw std::runtime_error("cannot start " KRO_CLI_EXE);
    TCliResult result;
    // The process is waited for before its files are read, so both texts are complete.
    result.ExitCode = WaitProcess(pid);
    result.Out = ReadBytes(spawn.OutFile);
    result.Err = ReadBytes(spawn.ErrFile);
    return result;
}

pid_t StartCli(const fs::path& aHome, const std::vector<std::string>& aArgs, const std::string& aErrFile) {
    // Background runs always use the C.UTF-8 locale.
    TSpawn spawn = CliSpawn(aHome, aArgs, "C.UTF-8");
    spawn.ErrFile = aErrFile;
    return SpawnProcess(spawn);
}
