// Documents and child views.
//
// A document is one history file open in the station: a file the user opened, or the file a
// recorder is recording into. Its manager, TRecDocMgr, owns the record file, keeps at most one
// child view of each kind, creates views on demand through the view factory that the windows
// install, forwards recorded rows and recorder events to its views, and frees itself when its
// last view closes unless a recorder holds it.
//
// TChildView is the contract every view keeps (the nine operations below). The core knows views
// only through it; the windows derive their view classes from it, tests derive fakes.
//
// Everything here runs on the main thread.
#pragma once

#include "uAsyncFile.h"
#include "uDataBlocks.h"
#include "uDateTime.h"
#include "uDevTree.h"
#include "uRecFile.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

class TRecFile;
class TRecDocMgr;

enum TChildViewKind : int { cvkTrend = 0, cvkGrid = 1, cvkPolar = 2, cvkChBar = 3, cvkUnknown = 4 };
inline constexpr int cChildViewKinds = 5;

// The recorder events that documents act on themselves.
inline constexpr int cEvtSampleStarted = 68; // the recorder has entered its sampling state
inline constexpr int cEvtDeactivated = 69;   // the recorder has been deactivated

class TChildView {
public:
    // aDocMgr is the view's document, never null. The view registers itself among the live views
    // (UpdateAllViews reaches them in creation order).
    explicit TChildView(TRecDocMgr* aDocMgr);
    virtual ~TChildView();
    TChildView(const TChildView&) = delete;
    TChildView& operator=(const TChildView&) = delete;

    // The view's document; null once the document has gone (a view that outlives it shows nothing).
    TRecDocMgr* DocMgr() const { return FDocMgr; }
    TChildViewKind Kind() const { return FKind; }
    int Interval() const { return FInterval; }
    // The row step with which the view lists rows (1 = every row). Views that list rows by it
    // recount their lines here, so the range and the interval may arrive in either order.
    virtual void SetInterval(int aValue);
    int Row() { return GetRow(); }

    // The contract, in slot order. The base does nothing, GetRow answers 0, and GetSelectRange
    // answers the document's start and end time.
    virtual int GetRow();
    virtual void SetRow(int aValue);
    virtual void ExecEvt(int aEvt);
    virtual void WriteRow(int aRow, const TDataRow& aData);
    virtual void UpdateView();
    virtual void Copy();
    virtual void Print(bool aPreview);
    virtual void SetTimeRange(TDateTime aX1, TDateTime aX2);
    virtual bool GetSelectRange(TDateTime& aX1, TDateTime& aX2);

    // The window side, done by the windows' view base; nothing in the core.
    virtual void BringToFront() {}                 // restored, maximised, in front, active
    virtual void SetCaption(const std::string&) {} // the window's title
    virtual std::string Caption() const { return {}; }
    // Frees the view with its window; its document is going and has already let go of it.
    virtual void FreeView() { delete this; }

    // The window became the active child: its document becomes the active document, the view
    // that document's active view.
    void ViewActivate();
    // A log line with "class.name" of the view as its source.
    void LogMsg(int aId, const std::string& aText, TLogKind aKind) const;

protected:
    // Names for the log: the view's class ("TGridView") and its window's name ("GridView").
    void SetViewNames(const std::string& aClassName, const std::string& aName);
    // Leaves the document: clears the document's slots of this view (and its active view), frees
    // the document when that was its last view and no recorder holds it, and logs the end of the
    // view. The windows' view base calls it first thing in its destructor, while the window is
    // still whole; the core destructor calls it for views that did not. Runs once.
    void ReleaseDoc();

    TChildViewKind FKind = cvkUnknown;
    int FInterval = 1;

private:
    friend class TRecDocMgr;
    TRecDocMgr* FDocMgr;
    bool FReleased = false;
    std::string FClassName = "TChildView";
    std::string FName;
};

// Creates the window of a view. The station installs one at start; without one no view can be
// created (GetView answers null).
class TViewFactory {
public:
    virtual ~TViewFactory() = default;
    // A new view of aKind on aDoc, or null when there is no view of that kind. The factory may
    // also answer a view of another kind that stands in for the asked one.
    virtual TChildView* CreateView(TChildViewKind aKind, TRecDocMgr& aDoc) = 0;
};
void SetViewFactory(TViewFactory* aFactory); // not owned; nullptr removes it
TViewFactory* ViewFactory();

// The main window as documents and views see it. The base keeps the active document itself and
// refreshes nothing, which is all that kro-cli and the core tests need; the station's main window
// overrides it and installs itself.
class TDocHost {
public:
    virtual ~TDocHost() = default;
    virtual TRecDocMgr* ActiveDoc() const { return FActiveDoc; }
    // Makes aDoc the active document (null: none) and refreshes status and commands.
    virtual void SetActiveDoc(TRecDocMgr* aDoc) { FActiveDoc = aDoc; }
    // Recomputes the enabled state of the commands (a document's active view changed).
    virtual void Update_Actions() {}
    // The run mode in force: true in multi-device mode.
    virtual bool IsMultiDevice() const { return false; }
    // Asks the digit view of multi-device mode, if there is one, to refresh.
    virtual void RefreshDigitView() {}

protected:
    TRecDocMgr* FActiveDoc = nullptr;
};
void SetDocHost(TDocHost* aHost); // not owned; nullptr restores the plain host
TDocHost& DocHost();

// The open documents, in order of opening. Each document enters the list in its constructor and
// leaves it in its destructor; nothing else adds to it or clears it. Main thread only.
std::vector<TRecDocMgr*>& RecDocs();

// Something a document keeps for its windows and frees with itself (its find dialog).
class TDocAttachment {
public:
    virtual ~TDocAttachment() = default;
};

class TRecDocMgr {
public:
    // Appends itself to RecDocs and opens the record file aDocName in aMode (see TRecOpenMode;
    // created when missing unless read-only). Rows are not loaded: the creator loads them
    // (LoadFileInfo) or records them. Raises the record file's error when the file cannot be
    // opened; nothing is then added to RecDocs.
    explicit TRecDocMgr(const std::string& aDocName, TRecOpenMode aMode = omReadWrite);
    // Frees the find dialog and every view, leaves the active document, closes the file and leaves
    // RecDocs.
    ~TRecDocMgr();
    TRecDocMgr(const TRecDocMgr&) = delete;
    TRecDocMgr& operator=(const TRecDocMgr&) = delete;

    TRecFile& Data() const { return *FData; }
    TRecDevice* Device() const { return FDevice; }
    void SetDevice(TRecDevice* aDevice) { FDevice = aDevice; }
    bool IsReal() const { return FIsReal; }
    void SetIsReal(bool aValue) { FIsReal = aValue; }
    bool IsRoll() const { return FIsRoll; }
    void SetIsRoll(bool aValue) { FIsRoll = aValue; }

    // The view of aKind, created through the view factory when there is none (null for
    // cvkUnknown, or when no factory can make one). In multi-device mode a recorder's views are
    // titled with its port's and its own name.
    TChildView* GetView(TChildViewKind aKind);
    TChildView* GetTrendView() { return GetView(cvkTrend); }
    TChildView* GetGridView() { return GetView(cvkGrid); }
    TChildView* GetPolarView() { return GetView(cvkPolar); }
    TChildView* GetBarView() { return GetView(cvkChBar); }
    // The view in the slot of aKind without creating one.
    TChildView* FindView(TChildViewKind aKind) const;
    // GetView, then UpdateView, then the view comes to the front maximised. Nothing for a kind
    // without a view.
    void ShowView(TChildViewKind aKind);

    // The view of this document activated last; null when none is (or it has closed).
    TChildView* ActiveView() const { return FActiveView; }
    void SetActiveView(TChildView* aValue);

    // The range a document dialog starts from: the active view's selected range and interval, or,
    // without an active view, the document's whole range and interval 1. Answers whether an
    // active view gave them. A document without valid times answers the default date-time.
    bool GetDialogRange(TDateTime& aX1, TDateTime& aX2, int& aInterval);

    TDocAttachment* FindSet() const { return FFindSet.get(); }
    void SetFindSet(std::unique_ptr<TDocAttachment> aValue) { FFindSet = std::move(aValue); }

    // A row aRow has just been recorded: the channels' live values, then each view (trend, grid,
    // polar, bar). A short row sets only the channels it covers.
    void WriteRow(int aRow, const TDataRow& aData);
    // A recorder event: 68 stamps the start time, 69 the end time (the time of the last row);
    // then every view receives it.
    void ExecEvt(int aEvt);

    // Frees the document when it has no view left and no recorder holds it. Answers whether it did
    // (the object is then gone).
    bool FreeIfUnused();

private:
    friend class TChildView;
    // Clears every slot that holds aView (a stand-in may sit in two), and the active view.
    void DetachView(TChildView* aView);
    // The existing views, each once, in the order trend, grid, polar, bar.
    std::vector<TChildView*> ExistingViews() const;

    std::unique_ptr<TRecFile> FData;
    TRecDevice* FDevice = nullptr;
    std::array<TChildView*, cChildViewKinds> FViews{};
    TChildView* FActiveView = nullptr;
    std::unique_ptr<TDocAttachment> FFindSet;
    bool FIsReal = false;
    bool FIsRoll = false;
    bool FDestroying = false;
};

// The first document whose file is aFileName: the same file by the file system (so another
// spelling of the path finds it too, and letter case where the file system ignores it), else the
// same path text. Null when none.
TRecDocMgr* FindRecDoc(const std::string& aFileName);

// UpdateView on every live view in creation order, then the digit view's refresh in multi-device
// mode.
void UpdateAllViews();

// The colours of curves whose own colour is the plot background, as 0x00BBGGRR.
inline constexpr int cCurveColorCount = 12;
std::array<TColor, cCurveColorCount>& CurveColors();
// The twelve colours as the station ships them (red, lime, yellow, fuchsia, aqua, blue, orange,
// violet, purple, green, sky blue, teal).
const std::array<TColor, cCurveColorCount>& DefaultCurveColors();
// The defaults, then ViewSet/Color0 … Color11 of the settings file over them.
void LoadCurveColors();

// The status bar's "Total time:" value of a document: (rows − 1) × record interval as "%dH%dM%dS";
// a document without rows has recorded for 0H0M0S.
std::string TotalTimeText(const TRecFile& aFile);
