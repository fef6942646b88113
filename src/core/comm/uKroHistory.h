// The history download of a recorder: the list of the history files it keeps, and the copy of one
// file's chosen time range into a history file of the station.
//
// TKroHistory belongs to its TKroDevice and runs the download steps 15 … 20 for it: "HL" (the
// list), then per file "HU" (unit information), "EnqRI" (record information of the range), one
// history "EnqC" per channel, "HS" (accumulation record) and "HD" (data blocks) until the recorder
// sends an empty block.
//
// Threads. The steps, their replies and the time-outs run on the link's thread; NextFileInfo,
// StartDownload and End (event 73, a cancel) in the main thread. The target file and the run state
// are guarded by one lock, so a cancel never meets a block half written; the file list is written
// by the list reply before notification 4 is posted and read by the main thread after it.
#pragma once

#include "uDateTime.h"
#include "uKroProtocol.h"
#include "uRecTypes.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class TKroDevice;
class TRecFile;

// One history file of the recorder.
struct TDevFileInfo {
    bool Checked = false; // chosen for download
    TDateTime FileBegin;  // first and last time stamp of the file in the recorder
    TDateTime FileEnd;    //
    TDateTime ReadBegin;  // the range to download, within [FileBegin, FileEnd]
    TDateTime ReadEnd;    //
    std::string SaveFile; // target name, absolute or relative to the "Save To" folder
};

// Notifications of the download to the history window (kinds of WM_DEVICE_EVENT).
enum THistEventKind : int {
    heListed = 4,    // the file list has arrived
    heFileDone = 72, // a file is complete
    heEnded = 73,    // the download ended (finished, refused, timed out or cancelled)
};

// The entries of a list reply (type 4): byte 3 announces N, then 8 bytes per file. A reply shorter
// than it announces yields its complete entries only. Entry i reads the whole file and is saved as
// "HistData<i>.NHD".
std::vector<TDevFileInfo> ParseHistList(const TBytes& aPDU);

// The progress position after aNum units of the file aInfo with the unit information aUnit: about
// 0 … 100 over one file (a channel description or one KiB of data per unit). 0 when the record
// interval or the expected size is 0.
int CalcPos(const TDevFileInfo& aInfo, const TUnitInfo& aUnit, int aNum);

// The untranslated text of a history record error code: "file id error!" (1), "start time out of
// range!" (2), "end time out of range!" (3), else the code in decimal.
std::string HistRecErrorText(int aCode);

// The file a download of aSaveFile writes: its extension becomes ".NHD"; an absolute path stays
// where it is, any other name goes into aSaveDir.
std::string HistTargetName(const std::string& aSaveDir, const std::string& aSaveFile);

class TKroHistory {
public:
    explicit TKroHistory(TKroDevice& aDevice);
    ~TKroHistory();
    TKroHistory(const TKroHistory&) = delete;
    TKroHistory& operator=(const TKroHistory&) = delete;

    // The list of the last "HL" reply; the main thread edits Checked, ranges and names between
    // downloads.
    std::vector<TDevFileInfo>& Files() { return FFiles; }
    int Fid() const { return FFid.load(); }
    // Before the first NextFileInfo of a download.
    void ResetFid() { FFid = -1; }

    // Advances to the next checked entry: the entry, or nullptr when none is left.
    TDevFileInfo* NextFileInfo();
    // Closes the previous target, creates aFileName as an empty history file and sends "HU" for
    // the current entry. Raises the record file's error when the file cannot be created.
    void StartDownload(const std::string& aFileName);
    // Ends a running download (event 73: time-out, refusal, cancel): the target keeps the whole
    // rows received as its records, is closed, and the log says it is partial. Nothing while none
    // runs.
    void End();

    // Whether a download writes a file now.
    bool Running() const;
    // How the last download ended: empty while it runs or when it completed, else the translated
    // reason ("history record info: …", or that it was left partial).
    std::string LastError() const;
    // Rows in the target file of the last download, as written into its record information.
    int RowsWritten() const { return FRowsWritten.load(); }

    // Linker thread: the step (15 … 20), the idle check while a history step is current, a reply.
    void ExecStep(int aStep);
    void CheckMessage();
    void DoReply(const TBytes& aPDU);

private:
    void DoHistList(const TBytes& aPDU);
    void DoHistUnitInfo(const TBytes& aPDU);
    void DoHistRecInfo(const TBytes& aPDU);
    void DoHistChanInfo(const TBytes& aPDU);
    void DoHistSumData(const TBytes& aPDU);
    void DoHistData(const TBytes& aPDU);
    void EnqRI();
    void EnqHistChan(int aChan);
    void SendHistCmd(int aStep, uint8_t aParam, const std::string& aHintTail = std::string());
    // With FLock held: the record count becomes the whole rows written, bytes of a partial row are
    // cut off, and the file is closed.
    void CloseTarget(bool aPartial);
    // With FLock held: writes the data bytes gathered since the last write.
    void FlushPending();
    // With FLock held: the current entry, or nullptr.
    const TDevFileInfo* Current() const;
    int ChanNum() const; // of the target's unit information, 0 without a target

    TKroDevice& FDev;
    std::vector<TDevFileInfo> FFiles;
    std::atomic<int> FFid{-1};

    mutable std::mutex FLock;
    std::unique_ptr<TRecFile> FRecFile;
    bool FRunning = false;
    int64_t FIdx = 0;     // channel index, then the file offset of the next data block
    int64_t FDataEnd = 0; // the end of the data bytes received so far
    // Data blocks are written to the target in runs of about 64 KiB, not one system call per block
    // of 1 KiB: the bytes of the run and the file offset of its first byte.
    TBytes FPending;
    int64_t FPendingAt = 0;
    std::string FTargetName; // the target's name without its folder, for the hint
    uint32_t FExpected = 0;  // RecCount of the record information
    int FLastPos = 0;        // the progress position posted last
    std::string FLastError;
    std::atomic<int> FRowsWritten{0};
};
