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

#include "uAppUtils.h"
#include "uDateTime.h"
#include "uRecTypes.h"

#include <cstdint>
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
// The bytes free for this user on the disk of the folder aFolder.
using TFreeSpace = std::function<uint64_t(const std::string& aFolder)>;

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
    mcTooManyRows, // the rows would not fit the record count (32 bits)
    mcNoSpace,     // the destination's disk cannot hold it
};

// The messages of the merge, as the catalogue knows them.
inline constexpr const char* cMsgMergeDestExists = "Destation file is found, please rename it again!";
inline constexpr const char* cMsgMergeTooFew = "No more than one history files is found!";
inline constexpr const char* cMsgMergeInterval = "The Record Interval is different, action is stopped!";
inline constexpr const char* cMsgMergeUnitInfo = "The UnitInfo is different, action is stopped!";
inline constexpr const char* cMsgMergeChannel = "The Channel[%d] is different, action is stopped!";
inline constexpr const char* cMsgMergeOverlap = "The time range is overlapped, action is stopped!";
inline constexpr const char* cMsgMergeTooManyRows =
    N_("The merged file would hold %s rows, more than a history file can count, action is stopped!");
inline constexpr const char* cMsgMergeNoSpace =
    N_("The merged file needs %s bytes, but its disk has only %s bytes free, action is stopped!");
inline constexpr const char* cMsgMergeDone = N_("%s rows written into %s.");
inline constexpr const char* cMsgMergeGap = N_("Gap filled with break rows: %s -- %s, %s rows");

// A gap between two sources, filled with break rows: the times of its first and last break row.
struct TMergeGap {
    TDateTime Start, End;
    int64_t Rows = 0;
};

struct TMergeResult {
    TMergeResult() = default;
    explicit TMergeResult(TMergeCheck aCheck) : Check(aCheck) {}

    TMergeCheck Check = mcDone;
    int Chan = -1;               // the channel that differs (mcChannel), counted from 0
    std::string File1;           // the reference file (or the earlier file of an overlap)
    std::string File2;           // the other file (or the later one)
    std::string Dest;            // the destination
    int64_t Rows = 0;            // the rows written (mcDone) or that would be (mcTooManyRows)
    uint64_t Size = 0;           // the destination's size in bytes (mcDone, mcNoSpace)
    uint64_t Free = 0;           // the bytes free on the destination's disk (mcNoSpace)
    std::vector<TMergeGap> Gaps; // the gaps filled (mcDone), in time order

    bool Done() const { return Check == mcDone; }
    // The untranslated message of the check; empty for mcDone and mcNoSources.
    std::string MsgId() const;
    // The message to show: translated, the channel filled in, then CR LF and each file named;
    // for mcDone the rows written and each gap filled, one per line. Empty when there is nothing
    // to show.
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
    // Replaces the query of the disk's free space (tests); by default the file system is asked.
    void SetOnFreeSpace(TFreeSpace aValue) { FOnFreeSpace = std::move(aValue); }

    // The file the others are compared with and aligned to: aDataFile (the active document's
    // file) when it lies in aSrcDir, else the first history file of the folder in name order, or
    // "" when the folder holds none. The dialog shows it before the merge runs.
    static std::string ReferFileName(const std::string& aDataFile, const std::string& aSrcDir);

    // The whole merge of the history files ("*.NHD") of aSrcDir into the new file aDestFile.
    // aData (the active document's record file, not owned) is the reference file when it lies in
    // aSrcDir: the others must match it and are aligned to its row grid; else the first file of
    // the folder is. The destination is never a source. Before writing, the merge counts the rows
    // and refuses when the record count cannot hold them or the disk cannot hold the file (a gap
    // of years in one folder must not fill a disk). A check that fails leaves the destination
    // unwritten. Raises the record file's error when a source cannot be read or the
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
    bool TakeSources(const std::string& aSrcDir, const std::string& aDestFile);
    bool InRange(const TSource& aSrc) const;
    TMergeResult CheckSources() const;
    void SortSources();
    void AlignSources();
    TMergeResult CheckOrder() const;
    // The rows of the destination when every source yields its rows, and its start time.
    int64_t PlanRows(TDateTime& aStart) const;
    // The rows of aSrc to copy: aFirst … aLast.
    void CopyRange(const TSource& aSrc, int64_t& aFirst, int64_t& aLast) const;
    TMergeResult CheckSize(const std::string& aDestFile) const;
    void WriteDest(const std::string& aDestFile, TMergeResult& aResult);

    TRecFile* FData = nullptr;
    TRecFile* FRefer = nullptr; // the file the others are compared with and aligned to
    TDateTime FReferTime;
    TMergeRange FRange = mrAll;
    std::vector<TSource> FFiles;
    TGetOpenedRecFile FOnGetOpened;
    TMergeProgress FOnProgress;
    TFreeSpace FOnFreeSpace;
    int FProgress = 0;
};
