// TRecFile: one history file opened by the station. It keeps the file open for reading and writing,
// holds the headers and channels in memory, reads all samples into the row store it derives from
// (as the file's 16-bit codes, converted to engineering units through the channels where they are
// read), and writes headers, rows and single cells back at their fixed offsets. A code converts
// with RawToEU of the channel record the file holds (as loaded, or as last set with SetChanInfo or
// SetUnitInfo), so the store always shows what a reload of the file would show.
//
// Threads: during a recording WriteRow runs on the port's linker thread while the main thread reads
// rows, cells, headers and RowCount. Two locks keep them apart:
//  - FLock (the store's reader/writer lock) guards the blocks, the header copies and the channel
//    objects. Writers hold it exclusively only while they change memory; readers hold it shared
//    and never across a call into the caller (IterateData converts a batch of rows under the lock,
//    releases it, then calls the visitor), except ScanCodes, whose visitor reads the codes in place.
//  - FWriteLock serialises the writers among themselves (WriteRow, WriteCell, the header setters,
//    the loaders), so file writes happen in the order of the memory changes without making readers
//    wait for the disk.
// ColCount and RowCount are atomic copies of ChanNum and RecCount, readable without a lock.
// A TRecChan obtained from GetRecChan is not guarded: channel records are set before rows are
// recorded, and the views read channels on the main thread only.
#pragma once

#include "uDataBlocks.h"
#include "uRecChan.h"
#include "uRecTypes.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

// A failure of the file system (open, read, write, truncate), with the system's message.
class ERecFileError : public std::runtime_error {
public:
    ERecFileError(const std::string& aMsg, int aErrNo = 0) : std::runtime_error(aMsg), FErrNo(aErrNo) {}
    int ErrNo() const { return FErrNo; }

private:
    int FErrNo;
};

// A history file whose headers describe more than the file holds (channel records cut off).
class ERecFormatError : public ERecFileError {
public:
    using ERecFileError::ERecFileError;
};

// The row visitor of IterateData: row number, number of values, time of the row, the values.
using TDataCallback = std::function<void(int aRow, int aLen, TDateTime aX, const double* aYs)>;

// The span visitor of ScanRows: aCount visited rows of one block from row aFirstRow, the first at
// aRows and each next one aStride values further, aWidth values each, in engineering units.
using TRowSpanFunc =
    std::function<void(int aFirstRow, int aCount, int aWidth, const double* aRows, size_t aStride)>;
// The same over the codes of the store (ScanCodes).
using TCodeSpanFunc =
    std::function<void(int aFirstRow, int aCount, int aWidth, const uint16_t* aRows, size_t aStride)>;

// The rows First ... Last at a glance (RowEnvelope), per channel in the unit of IterateData: the
// values of the first and of the last row, and the least and greatest value of all of them, a break
// counting as the value of code 0 (the level a curve draws a break at).
struct TRowEnvelope {
    int First = 0, Last = 0;
    std::vector<double> FirstYs, LastYs, MinYs, MaxYs;
};

enum TSeekOrigin { soBeginning, soCurrent, soEnd };

// How a record file opens its file.
//  omReadWrite: for reading and writing, created when missing, held against other writers (a
//    recording, a download, a merge's destination, a document that may be edited).
//  omRead: an existing file for reading only, without the writers' lock, so that a file another
//    record file holds (being recorded, say) can be read as far as it is written.
//  omReadIfLocked: as omReadWrite where that is possible; an existing file that this process may
//    not write (no rights, a read-only medium, another record file holding it) opens as omRead,
//    and ReadOnlyReason says why.
enum TRecOpenMode { omReadWrite, omRead, omReadIfLocked };

// Why a record file is read-only (ReadOnlyReason).
enum TReadOnlyReason { rorNone, rorAsked, rorNoRights, rorReadOnlyMedium, rorHeldByWriter };

// The size of the sample file of NewTestData. The defaults give one day at one row per second
// with four channels, version 0, ending now. Seed makes the channel records (their line colours):
// files made with one seed, channel count and interval come from "one recorder" and merge.
struct TTestDataOptions {
    int Rows = 86401;
    int Channels = 4;
    int Interval = 1;
    uint16_t Version = 0;
    uint32_t Seed = 1;
    std::optional<TDateTime> Start; // the first row's time; absent: the last row is now
};

class TRecFile : public TDataBlocks {
public:
    // Opens aFileName for reading and writing, creating it empty when missing. While it is open no
    // other record file (in this or another process) can open it; plain readers still can.
    // Raises ERecFileError when the file cannot be opened or is held by another record file.
    explicit TRecFile(const std::string& aFileName, TRecOpenMode aMode = omReadWrite);
    ~TRecFile() override;

    // A file opened for reading only: every writer raises ERecFileError and writes nothing.
    bool ReadOnly() const { return FReadOnly != rorNone; }
    TReadOnlyReason ReadOnlyReason() const { return FReadOnly; }
    // The rows the record header declared when the file was loaded; more than RowCount when the
    // data area is cut off.
    uint32_t DeclaredRowCount() const { return FDeclaredRows.load(std::memory_order_acquire); }

    int GetColCount() const override { return FColCount.load(std::memory_order_acquire); }
    int GetRowCount() const override { return FRowCount.load(std::memory_order_acquire); }

    // The file.
    const std::string& FileName() const { return FFileName; }
    uint64_t FileSize() const;
    bool ClearFile(); // truncates to 0 bytes
    int64_t Seek(int64_t aOffset, TSeekOrigin aOrigin);
    // Positional reads and writes; both leave the file position after the bytes moved. ReadX
    // returns fewer bytes at the end of the file; both raise ERecFileError on a system failure,
    // WriteX also when the disk takes fewer bytes than given.
    int64_t ReadX(void* aBuffer, int64_t aCount, int64_t aOffset);
    int64_t WriteX(const void* aBuffer, int64_t aCount, int64_t aOffset);

    // Loading. A file shorter than cMinRecFileSize loads as empty. Channel records that do not fit
    // in the file raise ERecFormatError; a data area shorter than RecCount rows loads the whole
    // rows present, RecCount in memory becomes their number (the file is left alone) and a warning
    // is logged. Where the rows are cut off, or the end time lies before the start time, the end
    // time in memory becomes the time of the last row present, so that every range taken from the
    // headers covers the rows there are (a valid start time provided).
    void LoadFileInfo(bool aLoadData);
    void LoadData(); // nothing when the store already holds blocks

    // Header copies (taken under the lock) and their writers; each writer writes at once.
    TUnitInfo UnitInfo() const;
    TRecInfo RecInfo() const;
    TSumData SumData() const;
    uint16_t Version() const { return FVersion.load(std::memory_order_acquire); }
    int RecInterval() const; // RecInterval, 0 read as 1
    // Replaces the channel objects (and empties the store) when ChanNum changes.
    void SetUnitInfo(const TUnitInfo& aValue);
    void SetRecInfo(const TRecInfo& aValue);
    // Edits the record header in one step against the other writers: aChange gets the current
    // header, and what it leaves is written. A row appended meanwhile by a recording thread cannot
    // be undone by a copy taken before it (its RecCount would be lost). aChange must not call into
    // this file's writers.
    void ChangeRecInfo(const std::function<void(TRecInfo&)>& aChange);
    void SetSumData(const TSumData& aValue);
    void SetChanInfo(int aIndex, const TChanInfo& aValue); // other indexes do nothing
    // Prepares the file for a new recording or download: empty file, no channels, RecInterval 1,
    // start and end time now.
    void WriteRealData();

    // Rows and cells.
    // Appends or overwrites row aRow: stores aData unchanged, keeps each value of aData inside its
    // channel's scale (the caller sees the adjusted values), writes the codes, and keeps StartTime,
    // RecCount and EndTime up to date. Missing values of a short row are written as code 0.
    void WriteRow(int aRow, TDataRow& aData);
    // Replaces one sample in the file and in the store, kept inside the scale like WriteRow.
    // The row must be in the store and aCol a channel.
    void WriteCell(int aRow, int aCol, double aValue);
    std::string GetCellz(int aRow, int aCol) const; // "" for aCol >= ColCount, cBreakText, or the value
    bool IsAlarm(int aRow, int aCol) const;
    bool IsBreak(int aCol, double aValue) const;
    double RawToEU(int aIdx, uint16_t aValue) const;
    int16_t EUToRaw(int aIdx, double aValue) const;
    double EUToPCT(int aIdx, double aValue) const;

    // Time. The start and end time raise EConvertError when their marks are no valid date.
    TDateTime GetStartTime() const;
    TDateTime GetEndTime() const;
    TDateTime RowToTime(int aRow) const;
    int TimeToRow(TDateTime aTime) const;
    std::string RecordRange() const; // "yy-mm-dd hh:nn:ss ==> yy-mm-dd hh:nn:ss"
    // The vertical range of the curves from the ViewSet settings (0 ... 100 without channels).
    void CalcChansRange(double& aMin, double& aMax) const;
    // Calls aFunc for rows aLoRow, aLoRow + aInterval, ... up to aHiRow (clipped to the stored rows).
    // Without aToEU, channels on the main axis pass percent of their scale. Exceptions of aFunc are
    // ignored.
    void IterateData(const TDataCallback& aFunc, int aLoRow, int aHiRow, int aInterval, bool aToEU) const;
    // The same walk in engineering units for computations over many rows, a span of rows of one
    // block per call, converted into a buffer that the walk reuses. aAfterSpan (optional) follows
    // each span with the span's last row (for progress). Both run without the lock.
    void ScanRows(const TRowSpanFunc& aFunc, int aLoRow, int aHiRow, int aInterval,
                  const std::function<void(int aLastRow)>& aAfterSpan = {}) const;
    // The same walk over the codes: aFunc sees the store's own rows, one span per block, while the
    // read lock is held, so it must not call into this file.
    void ScanCodes(const TCodeSpanFunc& aFunc, int aLoRow, int aHiRow, int aInterval,
                   const std::function<void(int aLastRow)>& aAfterSpan = {}) const;
    // The envelope of the rows aLoRow ... aHiRow (clipped to the stored rows); false when none is
    // left. Costs the rows of the partial chunks at both ends and a few extremes per level of the
    // store, not the rows of the run (see TDataBlocks). aNextRow (optional) is where the caller
    // asks next: its memory is fetched meanwhile.
    bool RowEnvelope(int aLoRow, int aHiRow, bool aToEU, TRowEnvelope& aEnv, int aNextRow = -1) const;

    // Channels.
    TRecChan* GetRecChan(int aIndex) const; // nullptr outside 0 ... ChanCount - 1
    int ChanCount() const;
    std::string GetDeviceName() const;

    // Overwrites the file with a complete sample recording ending now (developer tool, kro-cli gen).
    void NewTestData();
    void NewTestData(const TTestDataOptions& aOptions);

protected:
    double DecodeValue(int aCol, uint16_t aCode) const override;
    uint16_t EncodeValue(int aCol, double aValue) const override; // as WriteRow writes it
    void DecodeValues(const uint16_t* aCodes, int aCount, double* aValues) const override;

private:
    // The conversion of one channel's codes (RawToEU), copied from its channel record.
    struct TCodeScale {
        double Min = 0, Max = 0;
        int Divisor = 65535;
    };
    // Raise ERecFormatError when fewer bytes than asked for are there.
    void ReadAll(void* aBuffer, int64_t aCount, int64_t aOffset, const char* aWhat);
    void WriteAll(const void* aBuffer, int64_t aCount, int64_t aOffset);
    // The end time of a loaded record header: the time of its last row when the rows are cut off
    // (aCutOff) or the end lies before the start. Without a valid start time it stays, and so does
    // an end that is no date in a file whose rows are all there.
    static void EndAtLastRow(TRecInfo& aRec, int aInterval, bool aCutOff);
    // With FWriteLock held.
    void DoSetUnitInfo(const TUnitInfo& aValue);
    void DoSetRecInfo(const TRecInfo& aValue);
    void ReadRows(int64_t aDataOffset, int aRows);
    double KeepInScale(int aIdx, double aValue) const; // the adjustment of WriteRow
    uint16_t CodeOf(int aIdx, double aValue) const;    // KeepInScale, then the channel's code
    // With FLock held exclusively: a header copy with its atomic mirrors.
    void LockedSetUnitInfo(const TUnitInfo& aValue);
    void LockedSetRecInfo(const TRecInfo& aValue);
    // With FLock held: channel aIdx, asserted to exist.
    const TRecChan& LockedChan(int aIdx) const;
    // With FLock held exclusively: the conversions after the channels or the version changed.
    void LockedRebuildScales();
    // With FLock held: row aRow's aWidth values (zeros past the store's width) into aOut, in
    // engineering units, or percent for channels on the main axis where aPercent says so.
    void LockedDecodeRow(int aRow, int aWidth, double* aOut, const std::vector<char>* aPercent) const;
    // With FLock held: aHiRow, or the last row that the header counts and the store holds.
    int64_t LockedLastRow(int aHiRow) const;
    // With FLock held: which channels of aWidth pass percent in a walk without aToEU.
    void LockedPercentChannels(int aWidth, std::vector<char>& aPercent) const;
    double Decode(int aCol, uint16_t aCode) const {
        const TCodeScale& s = FScales[static_cast<size_t>(aCol)];
        return RawCodeToEU(aCode, s.Min, s.Max, s.Divisor);
    }

    // Opens FFileName for reading only, for aReason; raises ERecFileError when it cannot.
    void OpenForReading(TReadOnlyReason aReason);
    // Raises ERecFileError on a read-only file.
    void CheckWritable() const;

    int FFile = -1;
    std::string FFileName;
    TReadOnlyReason FReadOnly = rorNone;
    std::atomic<uint32_t> FDeclaredRows{0};
    TUnitInfo FUnitInfo{};
    TRecInfo FRecInfo{};
    std::vector<std::unique_ptr<TRecChan>> FChanInfos;
    std::vector<TCodeScale> FScales; // one per channel, under FLock
    TSumData FSumData{};

    std::mutex FWriteLock;
    std::atomic<int64_t> FPos{0};
    std::atomic<int> FColCount{0};
    std::atomic<int> FRowCount{0};
    std::atomic<uint16_t> FVersion{0};
};
