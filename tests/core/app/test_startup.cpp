#include "../units/LogLines.h"
#include "uAppUtils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <ctime>
#include <filesystem>
#include <sys/stat.h>
#include <thread>

namespace {

class StartUp : public testing::Test {
protected:
    void SetUp() override { FHome.UseAsAppFolder(); }
    void TearDown() override {
        SetLogReceiver({});
        AppShutDown();
    }

    // The messages of the log's lines: the text after date, time, thread, id and ident.
    static std::vector<std::string> LogMessages(const std::string& aFileName) {
        std::vector<std::string> messages;
        for (const std::string& line : ReadLogLines(aFileName)) {
            size_t pos = 0;
            for (int field = 0; field < 5; ++field)
                pos = line.find(' ', pos) + 1;
            messages.push_back(line.substr(pos));
        }
        return messages;
    }

    TTempFolder FHome;
};

const TDateTime cNewYearsEve = TDateTime::Encode(2021, 12, 31, 23, 59, 30);

} // namespace

TEST_F(StartUp, LogFolderAndNameComeFromTheUtcTimeAndTheDataPath) {
    struct TCase {
        const char* DataPath; // relative to the application folder; nullptr: the key is absent
        TDateTime Utc;
        std::string Expected; // relative to the application folder
    };
    const TCase cases[] = {
        {nullptr, cNewYearsEve, "Data/Log/202112/kro312359.log"},
        {"Rec/", TDateTime::Encode(2021, 1, 19, 8, 30, 5), "Rec/Log/202101/kro190830.log"},
        {"Rec", cNewYearsEve, "RecLog/202112/kro312359.log"}, // no separator is added
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Expected);
        TIniFile ini(FHome / "kro.ini");
        if (c.DataPath)
            ini.WriteString("ExeSet", "DataPath", FHome / c.DataPath);
        else
            ini.DeleteKey("ExeSet", "DataPath");
        AppStartUp(c.Utc);
        EXPECT_TRUE(AppStarted());
        EXPECT_EQ(AppLogFile().FileName(), FHome / c.Expected);
        EXPECT_EQ(TTempFolder::ReadAll(FHome / c.Expected), "\xFF\xFE");
        AppShutDown();
    }
    EXPECT_EQ(GetDataPath(), FHome / "Rec");
}

TEST_F(StartUp, TheLogIsNamedAfterUtcWhateverTheLocalTime) {
    ::setenv("TZ", "XXX-14", 1); // fourteen hours ahead: local and UTC differ in day and hour
    ::tzset();
    const TDateTime before = TDateTime::NowUtc();
    AppStartUp();
    const TDateTime after = TDateTime::NowUtc();
    ::unsetenv("TZ");
    ::tzset();
    const std::string name = AppLogFile().FileName();
    const auto expected = [&](TDateTime t) { return LogFileName(LogFolderName(GetDataPath(), t), t); };
    EXPECT_TRUE(name == expected(before) || name == expected(after)) << name;
}

TEST_F(StartUp, LogLevelFromTheSettingsDecidesWhatIsWritten) {
    struct TCase {
        const char* LogLevel; // nullptr: the key is absent
        std::vector<std::string> Expected;
    };
    const TCase cases[] = {
        {nullptr, {"0", "1", "2", "3", "4", "5", "捕获到异常：boom"}},
        {"0", {"0"}}, // exceptions caught by the hook are errors: not written at level 0
        {"7", {"0", "1", "2", "3", "4", "5", "6", "7", "捕获到异常：boom"}},
    };
    for (const TCase& c : cases) {
        TTempFolder home;
        home.UseAsAppFolder();
        if (c.LogLevel)
            TIniFile(home / "kro.ini").WriteString("ExeSet", "LogLevel", c.LogLevel);
        AppStartUp(cNewYearsEve);
        for (int kind = lkExcept; kind <= lkLife; ++kind)
            LogEvent(kind, "TTest", static_cast<TLogKind>(kind), std::to_string(kind));
        AppException("TTrendView", std::runtime_error("boom"));
        EXPECT_EQ(LogMessages(AppLogFile().FileName()), c.Expected) << (c.LogLevel ? c.LogLevel : "absent");
        AppShutDown();
    }
}

TEST_F(StartUp, ASecondStartInTheSameMinuteKeepsTheFirstStartsLines) {
    AppStartUp(cNewYearsEve);
    LogEvent(1, "TRecMgrMain", lkInfo, "first start");
    const std::string name = AppLogFile().FileName();
    AppShutDown();
    AppStartUp(cNewYearsEve.AddSeconds(20));
    ASSERT_EQ(AppLogFile().FileName(), name);
    LogEvent(1, "TRecMgrMain", lkInfo, "second start");
    EXPECT_EQ(LogMessages(name), (std::vector<std::string>{"first start", "second start"}));
}

TEST_F(StartUp, ALogThatCannotBeOpenedStopsTheStartUp) {
    TTempFolder::WriteAll(FHome / "plain", "a file where the data folder should be");
    TIniFile(FHome / "kro.ini").WriteString("ExeSet", "DataPath", FHome / "plain/");
    try {
        AppStartUp(cNewYearsEve);
        FAIL() << "started without a log";
    } catch (const EAssertionFailed& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Open File" + (FHome / "plain/Log/202112/kro312359.log") + " Failed!");
    }
    EXPECT_FALSE(AppStarted());
    LogEvent(1, "TTest", lkInfo, "no log, no failure");
}

TEST_F(StartUp, ReceiverGetsEveryLineWhateverTheLevel) {
    TIniFile(FHome / "kro.ini").WriteInteger("ExeSet", "LogLevel", 0);
    AppStartUp(cNewYearsEve);
    std::vector<std::string> seen;
    SetLogReceiver([&](int aId, const std::string& aIdent, TLogKind aKind, const std::string& aMsg) {
        seen.push_back(std::to_string(aId) + " " + aIdent + " " + std::to_string(aKind) + " " + aMsg);
    });
    LogEvent(0x12, "TKroDevice", lkDebug, "detail");
    AppException("TGridView", "bad cell");
    SetLogReceiver({});
    LogEvent(0x13, "TKroDevice", lkExcept, "after clearing");
    EXPECT_EQ(seen,
              (std::vector<std::string>{"18 TKroDevice 6 detail", "39321 TGridView 1 捕获到异常：bad cell"}));
    EXPECT_EQ(LogMessages(AppLogFile().FileName()), (std::vector<std::string>{"after clearing"}));
}

// The event view clears its receiver and is destroyed right after, while the ports' threads
// log on: once SetLogReceiver returns, no thread may still be inside the old receiver.
TEST_F(StartUp, ClearingTheReceiverWaitsForCallsInProgress) {
    AppStartUp(cNewYearsEve);
    std::atomic<bool> stop{false};
    std::atomic<int> inside{0}, calls{0};
    std::vector<std::thread> loggers;
    for (int t = 0; t < 4; ++t)
        loggers.emplace_back([&] {
            while (!stop)
                LogEvent(7, "TMbLinker", lkDebug, "poll");
        });
    for (int round = 0; round < 200; ++round) {
        SetLogReceiver([&](int, const std::string&, TLogKind, const std::string&) {
            ++inside;
            ++calls;
            std::this_thread::yield();
            --inside;
        });
        const int before = calls;
        while (calls == before) // clear while the threads are busy with this receiver
            std::this_thread::yield();
        SetLogReceiver({});
        EXPECT_EQ(inside, 0) << "round " << round;
    }
    const int callsAfterClearing = calls;
    stop = true;
    for (auto& thread : loggers)
        thread.join();
    EXPECT_EQ(calls, callsAfterClearing);
}

namespace {

bool Contains(const std::vector<std::string>& aLines, const std::string& aPart) {
    for (const std::string& line : aLines)
        if (line.find(aPart) != std::string::npos)
            return true;
    return false;
}

std::vector<std::string> FolderEntries(const std::string& aFolder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(aFolder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

// A settings file that is there but cannot be read (here a folder of that name, which stops the
// superuser as well) is never replaced: the start says so, naming it, on standard error and in
// the log, and the run goes on with the defaults and writes no setting.
TEST_F(StartUp, AnUnreadableSettingsFileIsToldAndNeverWritten) {
    std::filesystem::create_directory(FHome / "kro.ini");
    TTempFolder::WriteAll(FHome / "kro.ini/mine", "the user's own");

    testing::internal::CaptureStderr();
    AppStartUp(cNewYearsEve);
    const std::string told = testing::internal::GetCapturedStderr();
    const std::vector<std::string> before = FolderEntries(FHome.Dir()); // the settings and the log
    EXPECT_NE(told.find(FHome / "kro.ini"), std::string::npos) << told;
    EXPECT_TRUE(Contains(LogMessages(AppLogFile().FileName()), FHome / "kro.ini"));
    EXPECT_EQ(CurrentLanguage(), "zh_CN"); // the default

    SetLanguage("en");
    AppIni().WriteInteger("ExeSet", "LogLevel", 2);
    EXPECT_EQ(CurrentLanguage(), "en"); // for this run
    EXPECT_TRUE(std::filesystem::is_directory(FHome / "kro.ini"));
    EXPECT_EQ(FolderEntries(FHome / "kro.ini"), std::vector<std::string>{"mine"});
    EXPECT_EQ(FolderEntries(FHome.Dir()), before) << "no settings file beside it either";
    EXPECT_EQ(AppIni().ReadInteger("ExeSet", "LogLevel", 4), 4);

    // Once the user has put a file there, the next start reads and writes it again.
    AppShutDown();
    std::filesystem::remove_all(FHome / "kro.ini");
    TTempFolder::WriteAll(FHome / "kro.ini", "[ExeSet]\nLang=en\n");
    AppStartUp(cNewYearsEve);
    EXPECT_EQ(CurrentLanguage(), "en");
    AppIni().WriteInteger("ExeSet", "LogLevel", 2);
    EXPECT_EQ(TIniFile(FHome / "kro.ini").ReadInteger("ExeSet", "LogLevel", 4), 2);
}

// A read-only settings file takes no change: the first refused change of the run is told on
// standard error naming the file, every one in the log, and the file keeps its bytes and inode.
TEST_F(StartUp, AReadOnlySettingsFileRefusesChangesAndSaysSoOnce) {
    const std::string name = FHome / "kro.ini";
    const std::string text = "[ExeSet]\nLang=en\n";
    TTempFolder::WriteAll(name, text);
    ::chmod(name.c_str(), 0444);
    struct stat before {};
    ::stat(name.c_str(), &before);

    testing::internal::CaptureStderr();
    AppStartUp(cNewYearsEve);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "a read-only file reads well";
    testing::internal::CaptureStderr();
    SetLanguage("zh_CN");
    SetLanguage("zh_CN"); // still a change: the file says "en"
    SetLanguage("en");    // none: the file says so already
    const std::string told = testing::internal::GetCapturedStderr();
    const size_t at = told.find(name);
    EXPECT_NE(at, std::string::npos) << told;
    EXPECT_EQ(told.find(name, at + 1), std::string::npos) << "told once: " << told;

    struct stat after {};
    ::stat(name.c_str(), &after);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(TTempFolder::ReadAll(name), text);
    const std::vector<std::string> log = LogMessages(AppLogFile().FileName());
    EXPECT_EQ(std::count(log.begin(), log.end(), "Not saved (read-only): [ExeSet] Lang"), 2);
}
