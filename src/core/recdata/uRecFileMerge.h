// TRecFileMerge: joins the history files of one folder that come from the same recorder with the
// same settings into one new history file, in time order, optionally only the part before or after
// a reference time, with break rows in the gaps, one row per record interval.
//
// The raw samples are copied as they are stored; nothing is decoded or re-encoded. The sources are
// only read: their start and end times are aligned to the row grid in a copy the merge keeps, so
// the record header of a source that is open as a document never changes, not even for a moment.
//
// The merge shows no window. Each check that stops it is answered as a TMergeResult, whose Text()
// is the translated message with the files it names; the dialog shows it in a message box, kro-cli
// on stderr.
#pragma once

#include "uDateTime.h"
#include "uRecTypes.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TRecFile;

enum TMergeRange : int {
    mrAll = 0,    // merge everything
    mrBefore = 1, // only what lies at or before the reference time
    mrAfter = 2,  // only what lies at or after the reference time
};

// The record file of an open document whose file is aFileName, or nullptr. A file that is open as
// a document is read through its document, since it cannot be opened a second time.
using TGetOpenedRecFile = std::function<TRecFile*(const std::string& aFileName)>;
// The merge's progress, 0 … 100.
using TMergeProgress = std::function<void(int aPosition)>;

// How a merge ended, in the order the checks run.
enum TMergeCheck : int {
    mcDone,        // the destination is written
    mcDestExists,  // the destination exists already; nothing was touched
    mcTooFewFiles, // fewer than two history files in the folder
    mcNoSources,   // no history file lies in the range; ends without a message
    mcInterval,    // record intervals differ
    mcUnitInfo,    // unit headers differ
    mcChannel,     // a channel record differs
    mcOverlap,     // two files overlap in time
};

// The messages of the merge, as the catalogue knows them.
inline constexpr const char* cMsgMergeDestExists = "Destation file is found, please rename it again!";
inline constexpr const char* cMsgMergeTooFew = "No more than one history files is found!";
inline constexpr const char* cMsgMergeInterval = "The Record Interval is different, action is stopped!";
inline constexpr const char* cMsgMergeUnitInfo = "The UnitInfo is different, action is stopped!";
inline constexpr const char* cMsgMergeChannel = "The Channel[%d] is different, action is stopped!";
inline constexpr const char* cMsgMergeOverlap = "The time range is overlapped, action is stopped!";

struct TMergeResult {
    TMergeResult() = default;
    explicit TMergeResult(TMergeCheck aCheck) : Check(aCheck) {}

    TMergeCheck Check = mcDone;
    int Chan = -1;     // the channel that differs (mcChannel), counted from 0
    std::string File1; // the reference file (or the earlier file of an overlap)
    std::string File2; // the other file (or the later one)

    bool Done() const { return Check == mcDone; }
    // The untranslated message of the check; empty for mcDone and mcNoSources.
    std::string MsgId() const;
    // The message to show: translated, the channel filled in, then CR LF and each file named.
    // Empty when there is nothing to show.
    std::string Text() const;
};

class TRecFileMerge {
public:
    TRecFileMerge();
    // Closes the sources that the merge opened itself.
    ~TRecFileMerge();
    TRecFileMerge(const TRecFileMerge&) = delete;
    TRecFileMerge& operator=(const TRecFileMerge&) = delete;

    TDateTime ReferTime() const { return FReferTime; }
    void SetReferTime(TDateTime aValue) { FReferTime = aValue; }
    TMergeRange Range() const { return FRange; }
    void SetRange(TMergeRange aValue) { FRange = aValue; }
    void SetOnGetOpened(TGetOpenedRecFile aValue) { FOnGetOpened = std::move(aValue); }
    void SetOnProgress(TMergeProgress aValue) { FOnProgress = std::move(aValue); }

    // The whole merge of the history files ("*.NHD") of aSrcDir into the new file aDestFile.
    // aData, when given, is the reference file (the active document's record file, not owned): the
    // others must match it and are aligned to its row grid. A check that fails leaves the
    // destination unwritten. Raises the record file's error when a source cannot be read or the
    // destination cannot be written; a destination that was begun is then removed again.
    TMergeResult MergeSrcFiles(TRecFile* aData, const std::string& aSrcDir, const std::string& aDestFile);

private:
    // One source with its time range on the row grid of the reference file.
    struct TSource {
        TRecFile* File = nullptr;
        std::unique_ptr<TRecFile> Owned; // set when the merge opened the file itself
        TDateTime Start, End;
        int Rows = 0; // rows present, taken once: an open document may still grow
    };

    void Progress(int aPosition);
    // Lists, opens and selects the sources; false when there are fewer than two files.
    bool TakeSources(const std::string& aSrcDir);
    bool InRange(const TSource& aSrc) const;
    TMergeResult CheckSources() const;
    void SortSources();
    void AlignSources();
    TMergeResult CheckOrder() const;
    void WriteDest(const std::string& aDestFile);

    TRecFile* FData = nullptr;
    TRecFile* FRefer = nullptr; // the file the others are compared with and aligned to
    TDateTime FReferTime;
    TMergeRange FRange = mrAll;
    std::vector<TSource> FFiles;
    TGetOpenedRecFile FOnGetOpened;
    TMergeProgress FOnProgress;
    int FProgress = 0;
};
