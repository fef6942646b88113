#include "uAppUtils.h"

#include "uLanguage.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <filesystem>
#include <fnmatch.h>
#include <iostream>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

const char* const cExeSet = "ExeSet";

// The process-wide objects. The log is held by a shared pointer that each writer copies under the
// mutex, so a thread still logging while the station shuts down keeps the log alive until its line
// is written. A settings object holds nothing but its file name; none is ever freed, so a port's
// thread reading its settings during shut-down never reads through a freed object.
std::mutex GAppMutex;
std::map<std::string, std::unique_ptr<TIniFile>> GIniFiles;
TIniFile* GIni = nullptr;
std::shared_ptr<TAsyncLogFile> GLog;
bool GStarted = false;
std::atomic<bool> GTranslating{false};
std::string GLanguage;
std::function<void()> GLanguageHook;

// The receiver of the event view. Each call counts itself in InFlight so that clearing the
// receiver can wait until no thread is still inside the old one (the event view is destroyed
// right after clearing it).
struct TReceiverSlot {
    TLogReceiver Fn;
    int InFlight = 0;
};
std::mutex GReceiverMutex;
std::condition_variable GReceiverDone;
std::shared_ptr<TReceiverSlot> GReceiver;
// The most detailed kind the receiver takes; -1 without a receiver.
std::atomic<int> GReceiverLevel{-1};
thread_local int tInReceiver = 0;

std::atomic<TWindowHooks*> GWindowHooks{nullptr};
// Whether this run has said that the settings file is read-only: once is enough, the log names
// every setting that was not saved.
std::atomic<bool> GReadOnlyTold{false};

std::shared_ptr<TAsyncLogFile> CurrentLog() {
    std::lock_guard guard(GAppMutex);
    return GLog;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Paths and process-wide objects

namespace {

std::string WithSeparator(std::string aDir) {
    if (aDir.empty() || aDir.back() != '/')
        aDir += '/';
    return aDir;
}

} // namespace

std::string GetAppDir() {
    const char* home = std::getenv("KRO_HOME");
    if (home != nullptr && *home != '\0')
        return WithSeparator(home);
    // An installed station keeps its settings per user even when run by one who could write /usr/bin.
    const std::string exeDir = GetExeDir();
    if (GetShareDir() == exeDir && ::access(exeDir.c_str(), W_OK) == 0)
        return exeDir;
    const char* xdg = std::getenv("XDG_DATA_HOME");
    const char* user = std::getenv("HOME");
    std::string dir;
    if (xdg != nullptr && *xdg == '/')
        dir = WithSeparator(xdg) + "kro/";
    else if (user != nullptr && *user != '\0')
        dir = WithSeparator(user) + ".local/share/kro/";
    else
        return exeDir;
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    return dir;
}

std::string GetShareDir() {
    const std::string exeDir = GetExeDir();
    std::error_code error;
    const std::filesystem::path installed =
        std::filesystem::path(exeDir).parent_path().parent_path() / "share/kro";
    if (std::filesystem::path(exeDir).parent_path().filename() == "bin" &&
        std::filesystem::is_directory(installed, error))
        return WithSeparator(installed.string());
    return exeDir;
}

std::string FindAppFile(const std::string& aName) {
    std::error_code error;
    const std::string own = GetAppDir() + aName;
    if (std::filesystem::exists(own, error))
        return own;
    return GetShareDir() + aName;
}

std::string GetDataPath() {
    return AppIni().ReadString(cExeSet, "DataPath", GetAppDir() + "Data/");
}

namespace {

constexpr int cSettingsLogId = 0x0017;
constexpr int cStartUpLogId = 0x0018;

// A change that the read-only settings file refused: the user hears it once, the log each time.
void TellReadOnlySettings(const TIniFile& aIni, const std::string& aSection, const std::string& aKey) {
    LogEvent(cSettingsLogId, "AppIni", lkWarn, "Not saved (read-only): [" + aSection + "] " + aKey);
    if (!GReadOnlyTold.exchange(true))
        ShowMsg(nullptr,
                FillText(TranslateText("The settings file \"%s\" is read-only: the change is not saved."),
                         {aIni.FileName()}),
                mbOK | mbIconWarning);
}

// The settings object of the current application folder; the caller holds GAppMutex.
TIniFile& OpenAppIni() {
    const std::string name = GetAppDir() + "kro.ini";
    auto& ini = GIniFiles[name];
    if (!ini) {
        ini = std::make_unique<TIniFile>(name);
        ini->SetRefusedHook(&TellReadOnlySettings);
    }
    GIni = ini.get();
    return *GIni;
}

// The settings as found at start: a file that exists but cannot be read is detached for the run,
// so that no write replaces the settings the user has there. False with the reason then.
bool CheckAppIni(TIniFile& aIni, std::string& aReason) {
    aIni.SetDetached(false);
    const bool readable = aIni.Readable(&aReason);
    aIni.SetDetached(!readable);
    return readable;
}

std::string UnreadableIniText(const TIniFile& aIni, const std::string& aReason) {
    return FillText(TranslateText("The settings file \"%s\" cannot be read (%s): the default settings are "
                                  "used and no setting is saved in this run."),
                    {aIni.FileName(), aReason});
}

} // namespace

TIniFile& AppIni() {
    std::lock_guard guard(GAppMutex);
    // kro-cli commands and tests may read settings without a full start-up.
    return GIni ? *GIni : OpenAppIni();
}

TAsyncLogFile& AppLogFile() {
    std::lock_guard guard(GAppMutex);
    if (!GLog)
        throw std::logic_error("The log of the run is not open");
    return *GLog;
}

bool AppStarted() {
    std::lock_guard guard(GAppMutex);
    return GStarted;
}

std::string LogFolderName(const std::string& aDataPath, TDateTime aUtcNow) {
    const TDateParts p = aUtcNow.Decode();
    char name[32];
    std::snprintf(name, sizeof name, "Log/%d%.2d", p.Year, p.Month);
    return aDataPath + name;
}

std::string LogFileName(const std::string& aLogFolder, TDateTime aUtcNow) {
    const TDateParts p = aUtcNow.Decode();
    char name[32];
    std::snprintf(name, sizeof name, "/kro%.2d%.2d%.2d.log", p.Day, p.Hour, p.Minute);
    return aLogFolder + name;
}

void AppStartUp() {
    AppStartUp(TDateTime::NowUtc());
}

void AppStartUp(TDateTime aUtcNow) {
    AppShutDown();
    TIniFile* ini;
    {
        std::lock_guard guard(GAppMutex);
        ini = &OpenAppIni();
    }
    // Checked before the first read, so that no setting of an unreadable file is taken from a
    // read that happened to work.
    std::string iniProblem;
    const bool iniReadable = CheckAppIni(*ini, iniProblem);
    // The language before the log, so that a log that cannot be opened is told in it too.
    BindCatalogues(FindCatalogueDir(GetAppDir()));
    std::function<void()> hook;
    {
        std::lock_guard guard(GAppMutex);
        GLanguage = ini->ReadString(cExeSet, "Lang", "zh_CN");
        hook = GLanguageHook;
    }
    GReadOnlyTold = false;
    GTranslating = true;
    SelectCatalogueLanguage(CurrentLanguage());

    const std::string folder = LogFolderName(GetDataPath(), aUtcNow);
    std::error_code error;
    std::filesystem::create_directories(folder, error); // a failure shows as the log's own below
    auto log = std::make_shared<TAsyncLogFile>(LogFileName(folder, aUtcNow), 1024);
    const int level = ini->ReadInteger(cExeSet, "LogLevel", lkInfo);
    log->SetLogLevel(static_cast<uint8_t>(std::clamp(level, 0, 255)));
    log->Start();
    {
        std::lock_guard guard(GAppMutex);
        GLog = std::move(log);
        GStarted = true;
    }
    // The windows' side of the language (the toolkit's own texts), when the windows are there.
    if (hook)
        hook();
    if (!iniReadable)
        ReportStartUpProblem(UnreadableIniText(*ini, iniProblem));
}

void ReportStartUpProblem(const std::string& aText) {
    LogEvent(cStartUpLogId, "AppStartUp", lkError, aText);
    // Without windows ShowMsg writes to standard error itself.
    if (GWindowHooks.load() != nullptr)
        std::cerr << aText << std::endl;
    ShowMsg(nullptr, aText, mbOK | mbIconWarning);
}

void AppStartUpTool(const std::string& aLang) {
    AppShutDown();
    TIniFile* ini;
    {
        std::lock_guard guard(GAppMutex);
        ini = &OpenAppIni();
    }
    std::string reason;
    const bool readable = CheckAppIni(*ini, reason);
    BindCatalogues(FindCatalogueDir(GetAppDir()));
    {
        std::lock_guard guard(GAppMutex);
        GStarted = true;
        GLanguage = aLang;
    }
    GTranslating = true;
    SelectCatalogueLanguage(aLang);
    if (!readable) // a tool's messages go to its standard error
        std::cerr << UnreadableIniText(*ini, reason) << std::endl;
}

void AppShutDown() {
    std::lock_guard guard(GAppMutex);
    GStarted = false;
    GLog.reset();
    GIni = nullptr;
    GTranslating = false;
}

// ---------------------------------------------------------------------------------------------
// Log

void LogEvent(int aId, const std::string& aIdent, TLogKind aKind, const std::string& aMsg) {
    if (const auto log = CurrentLog())
        log->Log(aId, aIdent, aMsg, aKind);

    std::shared_ptr<TReceiverSlot> slot;
    {
        std::lock_guard guard(GReceiverMutex);
        slot = GReceiver;
        if (!slot || static_cast<int>(aKind) > GReceiverLevel)
            return;
        ++slot->InFlight;
    }
    struct TLeave {
        TReceiverSlot& Slot;
        ~TLeave() {
            --tInReceiver;
            {
                std::lock_guard guard(GReceiverMutex);
                --Slot.InFlight;
            }
            GReceiverDone.notify_all();
        }
    } leave{*slot};
    ++tInReceiver;
    slot->Fn(aId, aIdent, aKind, aMsg);
}

void SetLogReceiver(TLogReceiver aReceiver, TLogKind aLevel) {
    std::shared_ptr<TReceiverSlot> slot;
    if (aReceiver)
        slot = std::make_shared<TReceiverSlot>(TReceiverSlot{std::move(aReceiver), 0});
    std::unique_lock guard(GReceiverMutex);
    GReceiverLevel = slot ? static_cast<int>(aLevel) : -1;
    const std::shared_ptr<TReceiverSlot> old = std::exchange(GReceiver, slot);
    // A receiver that replaces itself from inside a call must not wait for its own call.
    if (old)
        GReceiverDone.wait(guard, [&] { return old->InFlight <= tInReceiver; });
}

bool LogWanted(TLogKind aKind) {
    if (static_cast<int>(aKind) <= GReceiverLevel.load())
        return true;
    const auto log = CurrentLog();
    return log && aKind <= log->LogLevel();
}

void AppException(const std::string& aSender, const std::string& aMessage) {
    try {
        LogEvent(cExceptionLogId, aSender, lkError, TranslateText("捕获到异常：") + aMessage);
    } catch (...) {
        // The hook is the last stop of an exception: a log that cannot be written must not raise
        // another one out of the event loop.
    }
}

void AppException(const std::string& aSender, const std::exception& aError) {
    AppException(aSender, std::string(aError.what()));
}

// ---------------------------------------------------------------------------------------------
// Language

std::string TranslateText(const std::string& aText) {
    return GTranslating ? CatalogueText(aText) : aText;
}

std::string FillText(const std::string& aFormat, std::initializer_list<std::string> aArgs) {
    std::string result;
    auto arg = aArgs.begin();
    for (size_t i = 0; i < aFormat.size(); ++i) {
        if (aFormat[i] == '%' && i + 1 < aFormat.size() && aFormat[i + 1] == 's' && arg != aArgs.end()) {
            result += *arg++;
            ++i;
        } else {
            result += aFormat[i];
        }
    }
    return result;
}

void SetLanguage(const std::string& aLang) {
    AppIni().WriteString(cExeSet, "Lang", aLang);
    std::function<void()> hook;
    {
        std::lock_guard guard(GAppMutex);
        GLanguage = aLang;
        hook = GLanguageHook;
    }
    SelectCatalogueLanguage(aLang);
    if (hook)
        hook();
}

std::string CurrentLanguage() {
    std::lock_guard guard(GAppMutex);
    return GLanguage;
}

void SetLanguageHook(std::function<void()> aHook) {
    std::lock_guard guard(GAppMutex);
    GLanguageHook = std::move(aHook);
}

// ---------------------------------------------------------------------------------------------
// Windows reached from the core

void SetWindowHooks(TWindowHooks* aHooks) {
    GWindowHooks = aHooks;
}

int ShowMsg(void* aOwner, const std::string& aText, unsigned aFlags) {
    if (TWindowHooks* hooks = GWindowHooks)
        return hooks->ShowMsg(aOwner, aText, aFlags);
    std::cerr << aText << std::endl;
    // Without windows every box answers with its first button, the default of a message box.
    const unsigned buttons = aFlags & 0x000F;
    return (buttons == mbYesNo || buttons == mbYesNoCancel) ? idYes : idOK;
}

bool SelectFolder(void* aOwner, const std::string& aTitle, const std::string& aRoot, std::string& aFolder) {
    if (TWindowHooks* hooks = GWindowHooks)
        return hooks->SelectFolder(aOwner, aTitle, aRoot, aFolder);
    aFolder.clear();
    return false;
}

bool InputText(const std::string& aCaption, const std::string& aPrompt, std::string& aValue) {
    if (TWindowHooks* hooks = GWindowHooks)
        return hooks->InputText(aCaption, aPrompt, aValue);
    return false;
}

bool SelectSaveFile(void* aOwner, const std::string& aFilter, std::string& aFileName) {
    if (TWindowHooks* hooks = GWindowHooks)
        return hooks->SelectSaveFile(aOwner, aFilter, aFileName);
    return false;
}

// ---------------------------------------------------------------------------------------------
// Small helpers

void FindFiles(const std::string& aFolder, const std::string& aMask, std::vector<std::string>& aList) {
    DIR* dir = ::opendir(aFolder.c_str());
    if (dir == nullptr)
        return;
    // Masks match as on the recorders' home system: without regard to case, and "*.*" is every name.
    const std::string mask = aMask == "*.*" ? "*" : aMask;
    const std::string prefix = (!aFolder.empty() && aFolder.back() == '/') ? aFolder : aFolder + "/";
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == ".." || ::fnmatch(mask.c_str(), name.c_str(), FNM_CASEFOLD) != 0)
            continue;
        const std::string path = prefix + name;
        struct stat st {};
        if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            continue;
        aList.push_back(path);
    }
    ::closedir(dir);
}

std::string BytesToHex(const void* aBytes, size_t aCount) {
    static const char cDigits[] = "0123456789ABCDEF";
    const auto* bytes = static_cast<const uint8_t*>(aBytes);
    std::string text;
    text.reserve(aCount * 3);
    for (size_t i = 0; i < aCount; ++i) {
        if (i > 0)
            text += ' ';
        text += cDigits[bytes[i] >> 4];
        text += cDigits[bytes[i] & 0x0F];
    }
    return text;
}

namespace {

struct TCrcTable {
    uint16_t Entry[256];
    constexpr TCrcTable() : Entry() {
        for (unsigned i = 0; i < 256; ++i) {
            uint16_t crc = static_cast<uint16_t>(i);
            for (int bit = 0; bit < 8; ++bit)
                crc =
                    (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : static_cast<uint16_t>(crc >> 1);
            Entry[i] = crc;
        }
    }
};
constexpr TCrcTable cCrcTable;

} // namespace

void ModbusCrc16(const void* aBytes, size_t aCount, uint8_t& aLow, uint8_t& aHigh) {
    const auto* bytes = static_cast<const uint8_t*>(aBytes);
    uint16_t crc = 0xFFFF;
    for (size_t i = 0; i < aCount; ++i)
        crc = static_cast<uint16_t>((crc >> 8) ^ cCrcTable.Entry[(crc ^ bytes[i]) & 0xFF]);
    aLow = static_cast<uint8_t>(crc & 0xFF);
    aHigh = static_cast<uint8_t>(crc >> 8);
}
