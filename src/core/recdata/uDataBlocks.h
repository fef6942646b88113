// The row store: rows of 16-bit codes (one per channel, as the history file holds them) in blocks of
// 1024 rows, converted to values (engineering units in a record file) where they are read.
//
// A block holds its rows one after the other, so locating a row is a division and a remainder.
// Every block but the last holds 1024 rows; the last one is allocated for the rows present and
// grows (doubling) as rows are stored behind them. Slots of the last block that were never stored
// read as code 0. The store grows by SetRow only and never shrinks except by Clear.
//
// Extremes: for every 64 rows (a chunk), for every block and for every complete group of 16, 256,
// ... blocks the store keeps per column the least and the greatest code, kept up to date as rows are
// stored or overwritten; each level in one array, so that a run of entries lies side by side in
// memory (a long file's envelopes cost a few cache lines per level, not a miss per entry). A break code
// (0xFFFF when the store has a break code) counts as code 0 there, the level a curve draws breaks at.
// CodeExtremes of any run of rows costs the rows of the partial chunks at its ends plus a few entries per
// level, not its rows.
//
// Locking: the store carries a reader/writer lock (FLock). The public row and cell operations take
// it themselves (writers exclusive, readers shared), so a recording thread may append rows while the
// main thread reads them. GetColCount and GetRowCount are called with the lock held and therefore
// must not take it (the record file answers them from atomic copies of its headers). Derived
// classes that work on the blocks directly take FLock themselves and use the Locked* helpers.
#pragma once

#include "uAssert.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <shared_mutex>
#include <string>
#include <vector>

using TDataRow = std::vector<double>;

constexpr int cBlockRows = 1024;
// Rows of one extremes entry of the lowest level (a chunk), and blocks (then groups) of one entry of
// each level above the blocks.
constexpr int cChunkRows = 64;
constexpr int cChunksPerBlock = cBlockRows / cChunkRows;
constexpr int cGroupFanout = 16;
// The widest row a store holds: a history file has at most 65535 channels.
constexpr int cMaxStoreCols = 65535;

// Stops the operation with EAssertionFailed, "Assertion failure (unit, line n)", when aCond is false:
// the programming errors of the store (a row outside its blocks, a slot outside 0 ... 1023).
// The caller's place comes from the compilers' builtins, which GCC and Clang 14 both have (Clang
// has std::source_location only from 15 on).
[[noreturn]] void ThrowAssertion(const char* aFile, int aLine);
inline void StoreAssert(bool aCond, const char* aFile = __builtin_FILE(), int aLine = __builtin_LINE()) {
    if (!aCond)
        ThrowAssertion(aFile, aLine);
}

// Per column the least and the greatest code of some rows; Min > Max for a column without rows.
struct TCodeExtremes {
    std::vector<uint16_t> Min, Max;
    void Reset(int aCols) {
        Min.assign(static_cast<size_t>(aCols), 0xFFFF);
        Max.assign(static_cast<size_t>(aCols), 0);
    }
};

// One block: the codes of up to 1024 rows. The store around it keeps their extremes.
class TDataBlock {
public:
    // Room for aCapacity rows (at most 1024), all code 0; the block holds no rows yet.
    TDataBlock(int aColCount, int aCapacity);
    // Loading: room for aRows rows whose codes the caller writes into Data() at once, then Seal
    // with the number of rows that arrived (the rest of the room is cleared).
    static TDataBlock ForLoad(int aColCount, int aRows);
    // The same on rows in memory that the blocks of one load share (aRows rows at aData, inside
    // aShared), as one read of the file fills it; a block that grows takes rows of its own.
    static TDataBlock ForLoad(int aColCount, int aRows, std::shared_ptr<uint16_t[]> aShared, uint16_t* aData);
    void Seal(int aRows);

    int ColCount() const { return FColCount; }
    int Rows() const { return FRows; } // slots 0 ... Rows() - 1 hold rows, the rest read as code 0
    uint16_t* Data() { return FData; }
    // The codes of slot aRow (0 ... Rows() - 1).
    const uint16_t* Slot(int aRow) const;
    uint16_t* Slot(int aRow);
    // A copy of slot aRow (0 ... 1023): ColCount codes, zeros for a slot never stored.
    void GetCodes(int aRow, std::vector<uint16_t>& aCodes) const;
    // Makes slot aRow (0 ... 1023) a row, and every slot before it: new rows hold code 0.
    void Extend(int aRow);
    size_t Bytes() const; // of the codes

private:
    struct TFree {
        void operator()(uint16_t* aData) const { std::free(aData); }
    };
    TDataBlock(int aColCount, int aCapacity, bool aClear);
    void Grow(int aRows);

    int FColCount;
    int FCapacity = 0;
    int FRows = 0;
    uint16_t* FData = nullptr;               // the rows: FOwn's, or inside FShared
    std::unique_ptr<uint16_t[], TFree> FOwn; // rows of the block's own
    std::shared_ptr<uint16_t[]> FShared;     // rows of a load, shared with the other blocks
};

class TDataBlocks {
public:
    TDataBlocks() = default;
    TDataBlocks(const TDataBlocks&) = delete;
    TDataBlocks& operator=(const TDataBlocks&) = delete;
    virtual ~TDataBlocks() = default;

    virtual int GetColCount() const = 0;
    virtual int GetRowCount() const = 0;
    // Encodes the row (EncodeValue) and stores it: appends blocks until the row's block exists.
    // A row shorter than the store leaves the other codes of the slot; a longer one is cut.
    virtual void SetRow(int aRow, const TDataRow& aData);
    // The row's values (DecodeValues), the width of the store; the row's block must exist.
    virtual void GetRow(int aRow, TDataRow& aData) const;
    TDataRow GetRow(int aRow) const;

    double GetCell(int aRow, int aCol) const;
    void SetCell(int aRow, int aCol, double aValue);

    // The same with codes.
    void SetRowCodes(int aRow, const uint16_t* aCodes, int aCount);
    void GetRowCodes(int aRow, std::vector<uint16_t>& aCodes) const;
    uint16_t GetCode(int aRow, int aCol) const;

    int ColCount() const { return GetColCount(); }
    int RowCount() const { return GetRowCount(); }
    int BlockCount() const;
    // The rows the blocks can be read at: BlockCount x 1024.
    int64_t BlockRows() const;
    // Bytes the rows and their extremes take.
    size_t MemoryBytes() const;
    void Clear();

    // The blocks of a load with their extremes, built aside as the rows arrive (while they are
    // still in the cache) and then put in place at once (LockedSetBlocks).
    class TLoad {
    public:
        TLoad(int aWidth, bool aBreak, int64_t aRows);
        // The next block; every block but the last must be full.
        void Add(TDataBlock aBlock);

    private:
        friend class TDataBlocks;
        int FWidth;
        bool FBreak;
        std::vector<TDataBlock> FBlocks;
        std::vector<uint16_t> FChunks, FBlockLevel;
    };

protected:
    // The value of a code of column aCol and back, with FLock held; a bare store's values are its
    // codes (rounded to the nearest code and kept inside 0 ... 65535).
    virtual double DecodeValue(int aCol, uint16_t aCode) const;
    virtual uint16_t EncodeValue(int aCol, double aValue) const;
    // aCount codes of one row from column 0 on, into values.
    virtual void DecodeValues(const uint16_t* aCodes, int aCount, double* aValues) const;

    // With FLock held by the caller (shared for reads, exclusive for writes).
    int LockedWidth() const { return FWidth; }
    int64_t LockedBlockRows() const { return int64_t(FList.size()) * cBlockRows; }
    void LockedSetRowCodes(int aRow, const uint16_t* aCodes, int aCount);
    void LockedSetCode(int aRow, int aCol, uint16_t aCode); // the row's block must exist
    // The codes of a row inside the blocks (asserted); a slot never stored gives zeros.
    const uint16_t* LockedRow(int aRow) const;
    // The rows stored in block aBlock (the slots after them read as code 0).
    int LockedStoredRows(int aBlock) const { return FList[static_cast<size_t>(aBlock)].Rows(); }
    // Per column the least and greatest code of rows aLo ... aHi (inside the blocks), a break
    // counting as code 0. Runs of whole chunks, blocks and groups are taken from their extremes.
    void LockedCodeExtremes(int aLo, int aHi, TCodeExtremes& aOut) const;
    // Asks the processor to fetch what LockedCodeExtremes will read first for a run from aRow (its
    // block, its row, its chunk's and block's extremes), so that a walk along a long file does not
    // wait for memory at every run.
    void LockedPrefetch(int64_t aRow) const;
    void LockedClear();
    // Whether code 0xFFFF is a break; a change counts the extremes again.
    void LockedSetBreakCode(bool aBreak);
    // Replaces the blocks by those of a load.
    void LockedSetBlocks(TLoad&& aLoad);

    mutable std::shared_mutex FLock;

private:
    void LockedAppendBlock();
    int64_t StoredRows() const;
    // Chunk entries for the rows up to aRows (new ones without rows).
    void LockedReachChunks(int64_t aRows);
    // Rows aFirst ... aLast became rows of code 0.
    void LockedZeroRows(int64_t aFirst, int64_t aLast);
    // Column aCol of row aRow changed: its chunk, block and groups counted again.
    void LockedRecount(int64_t aRow, int aCol);
    // Every extreme counted again from the rows.
    void LockedRecountAll();
    // The group entries for blocks that became full; those above block aBlock after column aCol
    // of it changed.
    void LockedAddGroups();
    void LockedUpdateGroups(size_t aBlock, int aCol);
    size_t LevelEntries(size_t aLevel) const;
    uint16_t* LevelEntry(size_t aLevel, size_t aIndex) {
        return FLevels[aLevel].data() + aIndex * 2 * size_t(FWidth);
    }
    const uint16_t* LevelEntry(size_t aLevel, size_t aIndex) const {
        return FLevels[aLevel].data() + aIndex * 2 * size_t(FWidth);
    }
    uint16_t* ChunkEntry(size_t aIndex) { return FChunks.data() + aIndex * 2 * size_t(FWidth); }
    const uint16_t* ChunkEntry(size_t aIndex) const { return FChunks.data() + aIndex * 2 * size_t(FWidth); }

    std::vector<TDataBlock> FList;
    // The extremes, each entry ColCount minima then ColCount maxima: one entry per chunk of stored
    // rows (row / 64); level 0 one per block (its stored rows), level k > 0 one per complete group
    // of 16^k blocks.
    std::vector<uint16_t> FChunks;
    std::vector<std::vector<uint16_t>> FLevels;
    int FWidth = 0; // the width of every block; set by the first block
    bool FBreakCode = false;
};
