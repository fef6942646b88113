// The application utilities: what exists once per process and before any window.
//
// Start-up (AppStartUp) opens the settings file, creates the log folder and the log of the run,
// sets up the message catalogues and selects the stored language. The station, kro-cli, kro-sim
// and the tests all run the same start-up.
#pragma once

#include "uAsyncFile.h"
#include "uDateTime.h"
#include "uIniFile.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TRecDocMgr;

// The application folder: the executable's folder, or the folder named by KRO_HOME when set.
// Returned with its trailing separator.
std::string GetAppDir();
// ExeSet/DataPath, read anew at each call; default the application folder followed by "Data/".
// Returned as stored, so callers append names directly.
std::string GetDataPath();

// The process-wide objects; valid between AppStartUp and AppShutDown.
TIniFile& AppIni();
TAsyncLogFile& AppLogFile();
bool AppStarted();

// Runs the start-up steps: settings, log folder and log file of this run (named from UTC),
// byte-order mark, log level, translation hook, documents list, stored language.
// aNow is the UTC time of the start (tests pass their own). Throws when the log cannot be opened.
void AppStartUp();
void AppStartUp(TDateTime aUtcNow);
// Frees the log, the settings file and the documents list.
void AppShutDown();

// Writes one line to the log of the run when aKind is at or below the log level, then passes the
// same arguments to the event view's receiver if one is installed. Safe from any thread.
void LogEvent(int aId, const std::string& aIdent, TLogKind aKind, const std::string& aMsg);
using TLogReceiver =
    std::function<void(int aId, const std::string& aIdent, TLogKind aKind, const std::string& aMsg)>;
void SetLogReceiver(TLogReceiver aReceiver); // an empty function clears it

// Language: TranslateText passes every user-visible text through the "KRO" catalogue.
std::string TranslateText(const std::string& aText);
// Stores aLang in ExeSet/Lang, selects its catalogue and calls the language hook (windows
// re-translate themselves there).
void SetLanguage(const std::string& aLang);
std::string CurrentLanguage();
void SetLanguageHook(std::function<void()> aHook);

// The open documents, in order of opening.
std::vector<TRecDocMgr*>& RecDocs();

// Reaching windows from the core. The GUI installs a TWindowHooks at start; without one (kro-cli,
// tests) message boxes are written to stderr and answer with their default button, and the folder
// and text inputs report "cancelled".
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
};
void SetWindowHooks(TWindowHooks* aHooks); // not owned; nullptr restores the headless default

int ShowMsg(void* aOwner, const std::string& aText, unsigned aFlags = mbOK | mbIconInformation);
bool SelectFolder(void* aOwner, const std::string& aTitle, const std::string& aRoot, std::string& aFolder);
bool InputText(const std::string& aCaption, const std::string& aPrompt, std::string& aValue);

// Appends the full path of every entry of aFolder matching aMask ("*.NHD") that is not a folder.
void FindFiles(const std::string& aFolder, const std::string& aMask, std::vector<std::string>& aList);
// Each byte as two upper-case hexadecimal digits, separated by single blanks.
std::string BytesToHex(const void* aBytes, size_t aCount);
// CRC-16/MODBUS; aLow is sent first in a frame.
void ModbusCrc16(const void* aBytes, size_t aCount, uint8_t& aLow, uint8_t& aHigh);
