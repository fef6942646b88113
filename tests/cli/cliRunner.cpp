#include "cliRunner.h"

#include <atomic>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace fs = std::filesystem;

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

TTempDir::TTempDir(const std::string& aTag) {
    static std::atomic<int> counter{0};
    const char* base = std::getenv("KRO_TEST_TMP");
    const fs::path root = base && *base ? fs::path(base) : fs::temp_directory_path();
    FPath = root / ("cli-" + aTag + "-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    fs::remove_all(FPath);
    fs::create_directories(FPath);
}

TTempDir::~TTempDir() {
    std::error_code ec;
    fs::remove_all(FPath, ec);
}

void WriteBytes(const std::string& aFileName, const std::string& aBytes) {
    std::ofstream f(aFileName, std::ios::binary | std::ios::trunc);
    f.write(aBytes.data(), static_cast<std::streamsize>(aBytes.size()));
    if (!f)
        throw std::runtime_error("cannot write " + aFileName);
}

std::string ReadBytes(const std::string& aFileName) {
    std::ifstream f(aFileName, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

TCliResult RunCli(const fs::path& aHome, const std::vector<std::string>& aArgs, const std::string& aLang) {
    const std::string outFile = (aHome / "stdout.txt").string();
    const std::string errFile = (aHome / "stderr.txt").string();

    std::vector<std::string> env;
    // The language comes from the locale variables alone: the test's own are replaced.
    const auto replaced = [](const std::string& aVar) {
        for (const char* name : {"KRO_HOME=", "LANG=", "LC_ALL=", "LC_MESSAGES=", "LANGUAGE="})
            if (aVar.rfind(name, 0) == 0)
                return true;
        return false;
    };
    for (char** e = environ; *e; ++e)
        if (!replaced(*e))
            env.emplace_back(*e);
    env.push_back("KRO_HOME=" + aHome.string());
    env.push_back("LANG=" + aLang);
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    std::vector<std::string> args{KRO_CLI_EXE};
    args.insert(args.end(), aArgs.begin(), aArgs.end());
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, aHome.c_str());
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        throw std::runtime_error("cannot start " + args[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
    }
    TCliResult result;
    result.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.Out = ReadBytes(outFile);
    result.Err = ReadBytes(errFile);
    return result;
}
