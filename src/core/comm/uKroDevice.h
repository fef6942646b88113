// TKroDevice: the recorder on a link.
//
// After activation it reads the recorder's unit information and every channel description into its
// real-time document, then polls the channel values, keeps the newest samples in a ring of ten
// rows, records one row per record interval into the document's history file, hands each recorded
// row to the document's views, and applies the recorder's break action when it stops answering.
// The same object serves the history download (steps 15 … 20, their replies and handlers have their
// slots here).
//
// Threads.
//  - Linker thread: CheckThreadMessage, ExecThreadScan (recording a row), every step (ExecCmd 0 … 23,
//    hence every request), the reply time-out (ExecCmd 99) and the replies (DoRcvPDU). State changes
//    that decide what the linker thread does next (time-out, break, sampling) are made here, where
//    they are decided, so the next pass already sees them.
//  - Main thread: creation and destruction, SetActive, InitLink, every event (ExecCmd 65 … 83, from
//    PostEvt), the hand-over of recorded rows to the views (DoTimerAct), the save question, and every
//    window: the progress window, the main window and message boxes are reached through interfaces
//    declared here and in uAppUtils.h, never by including a window.
// What both sides touch is atomic or, for the ring and the rows waiting for the views, guarded by a
// small lock; recorded rows travel to the main thread as copies.
#pragma once

#include "uMainThread.h"
#include "uMbLinker.h"
#include "uModbusDevice.h"
#include "uRecView.h"

#include <array>
#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

class TKroDevice;
class TKroHistory;
class TModbusLinker;
class TRecFile;

// The device event message of the windows that follow a recorder: the progress window, the history
// download window and the digit view. The kinds are its wParam values.
constexpr uint32_t WM_DEVICE_EVENT = WM_USER + 0x0B;
enum TDeviceEventKind : int {
    dePgbMax = 0,   // progress maximum := value (the channel count)
    dePgbPos = 1,   // progress position := value
    dePgbHint = 2,  // hint text := text
    dePgbShow = 3,  // value 1: show the window modally; 0: close it
    deHistory = 4,  // history download (kinds 4, 72 and 73)
    deRefresh = 51, // refresh (the digit view)
    deSampling = 68 // the recorder has started sampling; its document is the recorder's RealDoc
};

// A window that receives device events. Called in the main thread, for a device that still exists.
class TDeviceEventSink {
public:
    virtual ~TDeviceEventSink() = default;
    virtual void DeviceEvent(TKroDevice& aDev, int aKind, int aValue, const std::string& aText) = 0;
};

// The main window as a recorder sees it. The station's main window implements it and installs it;
// the base does nothing and creates no window, which is what kro-cli and the core tests need.
// Every call comes in the main thread.
class TDeviceHost {
public:
    virtual ~TDeviceHost() = default;
    // The status bar's message panel, and the log.
    virtual void Notify(const std::string& /*aText*/) {}
    // The status of the active document (status bar, caption).
    virtual void ShowDocStatus() {}
    // Runs the "S&top Real-time Record" command (a recorder whose link broke down stops everything in
    // single-device mode); refreshing the commands' state is DocHost().Update_Actions().
    virtual void OnlineStop() {}
    // The communication progress window of the recorder of single-device mode, created with it and
    // owned by it; none by default.
    virtual std::unique_ptr<TDeviceEventSink> CreateProgress(TKroDevice& /*aDev*/) { return nullptr; }
};
void SetDeviceHost(TDeviceHost* aHost); // not owned; nullptr restores the plain host
TDeviceHost& DeviceHost();

// Steps of the machine and events of the device (the letters A … S).
enum TKroStep : int {
    ksIdle = 0,
    ksStart = 1,
    ksUnitInfo = 11,
    ksChanInfo = 12,
    ksChanData = 13,
    ksSumData = 14,
    ksHistFirst = 15, // 15 … 20: the history download
    ksHistLast = 20,
    ksHeartbeat = 22,
    ksStopped = 23,
};
enum TKroEvent : int {
    keBreak = 65,       // 'A': the break action "Shutdown Comm"
    keStop = 66,        // 'B'
    keRowRecorded = 67, // 'C'
    keSampleStart = 68, // 'D'
    keHistEnded = 73,   // 'I'
    keSampling = 81,    // 'Q'
    keTimeout = 82,     // 'R'
    keAnswering = 83,   // 'S'
};

// Break actions (FBreakAct): what happens once a sampling recorder has not answered three times.
enum TBreakAct : int { baShutdown = 0, baKeepCurrent = 1, baFillMax = 2, baFillMin = 3, baFillBreak = 4 };

constexpr int cRingRows = 10;

class TKroDevice : public TModbusDevice {
public:
    // A device named "D" and the parent's first free number, offline. In single-device mode it also
    // gets its progress window (from the device host) and its real-time document "RealData" in the
    // application folder, and is initialised for its first activation.
    explicit TKroDevice(TRecNode* aParent);
    ~TKroDevice() override;

    // Activation (nothing for a disabled device or when aValue is the current state): asks to save
    // the previous recording, starts a new one (InitLink) and shows the progress window.
    // Deactivation: stops (event 66), stores the document's end time, hands every recorded row to
    // the views, and asks to save the recording.
    void SetActive(bool aValue) override;

    void ExecThreadScan() override;
    // When the linker thread next needs to ask this recorder: at once while it reads its
    // descriptions or repeats a request, else at its next poll cycle, heartbeat or row.
    int NextPassMs() const override;
    void CheckThreadMessage() override;
    void ExecCmd(int aStep) override;
    void DoRcvPDU(TRecNode* aSender, TBytes& aPDU) override;

    // The reply time-out of the current request: the request once more, at most twice; then the
    // history end, the time-out event before the first sample, or the break action.
    void DoLinkerAction(TRecNode* aSender, TMdlkAction aAction);

    // Starts a new recording: the document's file (multi-device mode: a new time-stamped file below
    // the data folder, port and device), emptied; the machine at step 1, state dsSync.
    void InitLink();
    void ResetStates();

    // The recording can be offered for saving: stopped, single-device mode, at least one row.
    bool CanSave() const;
    // Asks "Do you want to save the real data?" once per recording, and saves it on Yes.
    void CheckIsSaved();

    // Progress notifications to the history window when one is open, else to the progress window,
    // when the device has one; posted to the main thread.
    void NotifyPGB(int aMsg, int aVal);
    void SetHint(const std::string& aHint);

    TRecDocMgr* RealDoc() const { return FRealDoc.get(); }
    TModbusLinker* Linker() const { return Link(); }
    int KroVer() const { return FKroVer.load(); }
    bool HistMode() const { return FHistMode.load(); }
    void SetHistMode(bool aValue) { FHistMode = aValue; }
    bool Saved() const { return FSaved; }
    void SetSaved(bool aValue) { FSaved = aValue; }
    bool SyncOk() const { return FSyncOk.load(); }
    // The index of the next row to record (while sampling).
    int RowIdx() const { return FIdx.load(); }
    // A copy of the newest complete sample (empty before the channels are known).
    TDataRow ShowRow() const;

    // The progress window (owned); the station creates it in single-device mode, kro-cli gives every
    // recorder one that prints.
    void SetProgress(std::unique_ptr<TDeviceEventSink> aSink);
    // The history download window while it is open (not owned; nullptr when it closes).
    void SetHistWindow(TDeviceEventSink* aSink);
    // The history download: the recorder's file list and the file being downloaded.
    TKroHistory& History() { return *FHist; }
    // Records into aFileName instead of the file of the run mode ("RealData", or a time-stamped file
    // per activation); empty restores the run mode's file. Takes effect at the next activation.
    void SetRecordFile(const std::string& aFileName) { FRecordFile = aFileName; }

    // The folder and file of a multi-device recording started at aNow: the data folder, then the
    // port's and the device's name (characters that cannot stand in a file name become "_").
    static std::string RealFileName(const std::string& aDataPath, const std::string& aPort,
                                    const std::string& aDevice, TDateTime aNow);
    // aName with "/", "\", control characters and a name of dots only replaced by "_".
    static std::string FileNamePart(const std::string& aName);

protected:
    // Slots of the history download: its steps (15 … 20) and the replies of types 4 … 9.
    virtual void ExecHistStep(int aStep);
    virtual void CheckHistMessage();
    virtual void DoHistReply(TBytes& aPDU);

    // Sends the request of aStep (its row of the request table) with aReq, or the PDU aPdu built for
    // it; aHintArg fills a "%d" of the hint text.
    // aHintTail follows the hint text.
    void SendCmd(int aStep, const TKroRequest& aReq, int aHintArg = 0, const std::string& aHintTail = {});
    void SendPdu(int aStep, const TBytes& aPdu, int aHintArg = 0, const std::string& aHintTail = {});

private:
    friend class TKroHistory;

    struct TRecordedRow {
        int Row;
        TDataRow Values;
    };

    void EnqU();
    void EnqC(int aChan);
    void EnqRS();
    void EnqD();
    void EnqHS();
    void DoUnitInfo(const TBytes& aPDU);
    void DoChanInfo(const TBytes& aPDU);
    void DoSumData(const TBytes& aPDU);
    void DoChanData(const TBytes& aPDU);
    void CheckHandshake();
    void CheckSaveRow();
    void FillErrVal(uint16_t aRaw);
    // The row's values become the newest sample (linker side, ring lock taken here).
    void PushSample(const TDataRow& aValues);
    // Hands every recorded row not yet handed over to the document and its views, oldest first.
    void DeliverRows();
    void DoTimerAct(const TRecordedRow& aRow);
    // Event 66: the device stops; in single-device mode its link closes first.
    void DoStop();
    // aCall runs in the main thread later, while this device exists.
    void PostToMain(std::function<void()> aCall);
    void Notify(const std::string& aText);
    TDeviceEventSink* NotifySink() const;
    int ChanCount() const;
    uint32_t PollPeriodMs() const;
    bool IsTcp() const;
    bool IsMultiDevice() const;

    std::unique_ptr<TRecDocMgr> FRealDoc;
    std::atomic<uint16_t> FKroVer{0};
    std::atomic<int> FIdx{0}; // channel index while reading channels, row index while sampling
    std::atomic<bool> FSaved{false};
    std::atomic<bool> FSyncOk{false};
    std::atomic<uint32_t> FSendTick{0};
    std::atomic<uint32_t> FSaveTick{0};
    std::atomic<uint32_t> FSampTick{0};
    std::atomic<bool> FHistMode{false};
    int FFid = 0;
    std::unique_ptr<TRecFile> FRecFile;

    // The ring of samples: FData[FDataIdx] is filled next, FData[FShowIdx] is the newest complete one.
    mutable std::mutex FRingLock;
    std::array<TDataRow, cRingRows> FData;
    int FDataIdx = 0;
    int FShowIdx = 0;

    // Rows written into the file and not yet handed to the views, oldest first.
    std::mutex FRowsLock;
    std::deque<TRecordedRow> FRows;

    std::atomic<bool> FUnitOk{false};        // the unit information of this activation has come
    std::atomic<bool> FBadLenLogged{false};  // a data reply of the wrong length was logged
    std::atomic<int> FHeartbeatFrom{ksIdle}; // the step a heartbeat interrupted
    std::string FRecordFile;
    std::string FSentHint; // the hint of the last request (linker thread; cleared while inactive)

    bool FStopping = false; // main thread
    std::unique_ptr<TDeviceEventSink> FProgress;
    std::atomic<TDeviceEventSink*> FProgressSink{nullptr};
    std::atomic<TDeviceEventSink*> FHistWindow{nullptr};
    std::unique_ptr<TMsgWindow> FEvents; // the device's own posts to the main thread
    std::unique_ptr<TKroHistory> FHist;
};

// Registers TKroDevice ("TKroDevice") with the device tree's classes, next to the link's.
void RegisterKroDeviceClass();
