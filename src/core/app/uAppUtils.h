// The application utilities: what exists once per process and before any window.
//
// Start-up (AppStartUp) opens the settings file, creates the log folder and the log of the run,
// sets up the message catalogues and selects the stored language. The station, kro-sim and the
// tests run it; kro-cli runs the start-up of a tool (AppStartUpTool): no log, the locale's language.
#pragma once

#include "uAsyncFile.h"
#include "uDateTime.h"
#include "uIniFile.h"

#include <exception>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

// The application folder, with its trailing separator: the folder named by KRO_HOME when set; else
// the executable's folder when this user can write it and it is no installation (a build, a copy
// on a stick); else the user's own data folder ($XDG_DATA_HOME/kro/, else ~/.local/share/kro/),
// made when missing.
std::string GetAppDir();
// The folder of the files the station ships (catalogues, report template, manual), with its
// trailing separator: <prefix>/share/kro/ beside an installed executable's bin folder, else the
// executable's folder.
std::string GetShareDir();
// aName in the application folder when it is there (a user's own copy wins), else in the shipped
// files' folder.
std::string FindAppFile(const std::string& aName);
// ExeSet/DataPath, read anew at each call; default the application folder followed by "Data/".
// Returned as stored, so callers append names directly.
std::string GetDataPath();

// The process-wide objects; valid between AppStartUp and AppShutDown.
TIniFile& AppIni();
TAsyncLogFile& AppLogFile();
bool AppStarted();

// The log folder of a start: aDataPath followed by "Log/" and the UTC year and month ("Log/202101"),
// and the log of that minute in it ("/kro190830.log": UTC day, hour, minute).
std::string LogFolderName(const std::string& aDataPath, TDateTime aUtcNow);
std::string LogFileName(const std::string& aLogFolder, TDateTime aUtcNow);

// Runs the start-up steps: settings, log folder and log file of this run (named from UTC),
// byte-order mark, log level, translation hook, stored language (and the language hook, when one
// is installed). aNow is the UTC time of the start (tests pass their own). Throws when the log
// cannot be opened. A settings file that exists but cannot be read is detached for the run (see
// TIniFile::SetDetached) and reported through ReportStartUpProblem. Run it after any library that sets
// the process locale from the environment (the GUI toolkit's application object does): the
// language selection adjusts the messages locale, see uLanguage.h.
void AppStartUp();
void AppStartUp(TDateTime aUtcNow);
// Tells a problem of the start on standard error, in the log of the run when it is open, and in a
// message box when window hooks are installed.
void ReportStartUpProblem(const std::string& aText);
// The start-up of a command-line tool: settings and catalogues as above and the language aLang
// for this run (the stored one stays), but no log of the run: a tool's messages go to its own
// stderr, and the log folder holds the station's runs alone. LogEvent then reaches only a
// receiver, if one is installed.
void AppStartUpTool(const std::string& aLang);
// Frees the log and lets go of the settings file.
void AppShutDown();

// Writes one line to the log of the run when aKind is at or below the log level, then passes the
// same arguments to the event view's receiver if one is installed. Safe from any thread.
void LogEvent(int aId, const std::string& aIdent, TLogKind aKind, const std::string& aMsg);
using TLogReceiver =
    std::function<void(int aId, const std::string& aIdent, TLogKind aKind, const std::string& aMsg)>;
// An empty function clears it. When it returns, no thread is still inside the previous receiver
// (unless the caller itself is), so the event view may be destroyed right after clearing it. The
// receiver gets the lines of aLevel and of the kinds before it.
void SetLogReceiver(TLogReceiver aReceiver, TLogKind aLevel = lkLife);
// Whether a line of aKind reaches the log file or the receiver. A caller whose text costs more
// than the line itself (a frame in hexadecimal on every request) asks first.
bool LogWanted(TLogKind aKind);

// The handler of exceptions that escape a user-interface event handler: logs "捕获到异常：" followed
// by the exception's message, with id 39321, kind lkError and aSender (the sender's class name) as
// ident. It never throws on its own account; the event loop goes on.
constexpr int cExceptionLogId = 39321;
void AppException(const std::string& aSender, const std::string& aMessage);
void AppException(const std::string& aSender, const std::exception& aError);

// Marks a text for the catalogues where it is kept untranslated (a table of captions) and passed
// through TranslateText where it is shown.
constexpr const char* N_(const char* aText) {
    return aText;
}

// Language: TranslateText passes every user-visible text through the "KRO" catalogue.
std::string TranslateText(const std::string& aText);
// aFormat with each "%s" replaced by the next of aArgs (a translated text keeps its own order of
// words around them); a "%s" beyond aArgs stays.
std::string FillText(const std::string& aFormat, std::initializer_list<std::string> aArgs);
// Stores aLang in ExeSet/Lang, selects its catalogue and calls the language hook (windows
// re-translate themselves there).
void SetLanguage(const std::string& aLang);
std::string CurrentLanguage();
void SetLanguageHook(std::function<void()> aHook);

// Reaching windows from the core. The GUI installs a TWindowHooks at start; without one (kro-cli,
// tests) message boxes are written to stderr and answer with their default button, and the folder,
// text and save-file inputs report "cancelled".
enum TMsgFlags : unsigned {
    mbOK = 0x0000,
    mbOKCancel = 0x0001,
    mbYesNoCancel = 0x0003,
    mbYesNo = 0x0004,
    mbIconError = 0x0010,
    mbIconQuestion = 0x0020,
    mbIconWarning = 0x0030,
    mbIconInformation = 0x0040,
};
enum TMsgResult : int { idOK = 1, idCancel = 2, idYes = 6, idNo = 7 };

class TWindowHooks {
public:
    virtual ~TWindowHooks() = default;
    virtual int ShowMsg(void* aOwner, const std::string& aText, unsigned aFlags) = 0;
    virtual bool SelectFolder(void* aOwner, const std::string& aTitle, const std::string& aRoot,
                              std::string& aFolder) = 0;
    virtual bool InputText(const std::string& aCaption, const std::string& aPrompt, std::string& aValue) = 0;
    // The save dialog: aFilter as "Description (*.EXT)|*.EXT"; true with the chosen name in aFileName.
    // Hooks without a file dialog answer "cancelled".
    virtual bool SelectSaveFile(void* /*aOwner*/, const std::string& /*aFilter*/,
                                std::string& /*aFileName*/) {
        return false;
    }
};
void SetWindowHooks(TWindowHooks* aHooks); // not owned; nullptr restores the headless default

int ShowMsg(void* aOwner, const std::string& aText, unsigned aFlags = mbOK | mbIconInformation);
bool SelectFolder(void* aOwner, const std::string& aTitle, const std::string& aRoot, std::string& aFolder);
bool InputText(const std::string& aCaption, const std::string& aPrompt, std::string& aValue);
bool SelectSaveFile(void* aOwner, const std::string& aFilter, std::string& aFileName);

// Appends the full path of every entry of aFolder matching aMask ("*.NHD") that is not a folder.
void FindFiles(const std::string& aFolder, const std::string& aMask, std::vector<std::string>& aList);
// Each byte as two upper-case hexadecimal digits, separated by single blanks.
std::string BytesToHex(const void* aBytes, size_t aCount);
// CRC-16/MODBUS; aLow is sent first in a frame.
void ModbusCrc16(const void* aBytes, size_t aCount, uint8_t& aLow, uint8_t& aHigh);
