// A fresh folder for one test below $KRO_TEST_TMP (or the system's temporary folder), removed
// again at the end: the one temporary folder and application folder of every test. UseAsAppFolder
// points KRO_HOME at it for the life of the object.
#pragma once

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

class TTempFolder {
public:
    // aTag names the folder (<tag>-<process>-<counter>), so a left-over one shows whose it was.
    explicit TTempFolder(const std::string& aTag = "kro") {
        static std::atomic<int> counter{0};
        const char* root = std::getenv("KRO_TEST_TMP");
        const std::filesystem::path base = root && *root ? root : std::filesystem::temp_directory_path();
        FPath = base / (aTag + "-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::remove_all(FPath);
        std::filesystem::create_directories(FPath);
    }
    ~TTempFolder() {
        if (FAppFolder)
            ::unsetenv("KRO_HOME");
        std::error_code error;
        std::filesystem::remove_all(FPath, error);
    }
    TTempFolder(const TTempFolder&) = delete;
    TTempFolder& operator=(const TTempFolder&) = delete;

    const std::filesystem::path& Path() const { return FPath; }
    // The folder with its trailing separator, ready for names to be appended.
    std::string Dir() const { return FPath.string() + "/"; }
    std::string File(const std::string& aName) const { return Dir() + aName; }
    std::string operator/(const std::string& aName) const { return Dir() + aName; }

    // KRO_HOME names this folder until the object ends.
    void UseAsAppFolder() {
        ::setenv("KRO_HOME", FPath.c_str(), 1);
        FAppFolder = true;
    }

    static std::string ReadAll(const std::string& aFileName) {
        std::ifstream in(aFileName, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static void WriteAll(const std::string& aFileName, const std::string& aBytes) {
        std::ofstream(aFileName, std::ios::binary | std::ios::trunc) << aBytes;
    }

private:
    std::filesystem::path FPath;
    bool FAppFolder = false;
};
