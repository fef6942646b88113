// The row store: rows of doubles (one per channel, in engineering units) in blocks of 1024 rows.
//
// A block is one contiguous array of 1024 x ColCount doubles; locating a row is a division and a
// remainder. The store grows by whole blocks when a row is stored past its end and never shrinks
// except by Clear.
//
// Locking: the store carries a reader/writer lock (FLock). The public row and cell operations take
// it themselves (writers exclusive, readers shared), so a recording thread may append rows while the
// main thread reads them. GetColCount and GetRowCount are called with the lock held and therefore
// must not take it (the record file answers them from atomic copies of its headers). Derived
// classes that work on the blocks directly take FLock themselves and use the Locked* helpers.
#pragma once

#include "uAssert.h"

#include <cstdlib>
#include <memory>
#include <shared_mutex>
#include <source_location>
#include <string>
#include <vector>

using TDataRow = std::vector<double>;

constexpr int cBlockRows = 1024;

// Stops the operation with EAssertionFailed, "Assertion failure (unit, line n)", when aCond is false:
// the programming errors of the store (a row outside its blocks, a slot outside 0 ... 1023).
[[noreturn]] void ThrowAssertion(const std::source_location& aWhere);
inline void StoreAssert(bool aCond, std::source_location aWhere = std::source_location::current()) {
    if (!aCond)
        ThrowAssertion(aWhere);
}
class TDataBlock {
public:
    explicit TDataBlock(int aColCount);

    int ColCount() const { return FColCount; }
    TDataRow GetRow(int aRow) const;              // aRow: slot 0 ... 1023
    void GetRow(int aRow, TDataRow& aData) const; // the same into a row the caller reuses
    void SetRow(int aRow, const TDataRow& aData); // copies min(size, ColCount) values
    double* Slot(int aRow);                       // the slot's first value
    const double* Slot(int aRow) const;

private:
    struct TFree {
        void operator()(double* aData) const { std::free(aData); }
    };
    int FColCount;
    // calloc rather than a vector: a fresh block comes as zero pages from the system instead of
    // being cleared by hand, which matters when a whole file is decoded into new blocks.
    std::unique_ptr<double[], TFree> FData;
};

class TDataBlocks {
public:
    TDataBlocks() = default;
    TDataBlocks(const TDataBlocks&) = delete;
    TDataBlocks& operator=(const TDataBlocks&) = delete;
    virtual ~TDataBlocks() = default;

    virtual int GetColCount() const = 0;
    virtual int GetRowCount() const = 0;
    // Appends zero-filled blocks until the row's block exists, then stores the row.
    virtual void SetRow(int aRow, const TDataRow& aData);
    // A copy of the row (the width of its block); the block must exist.
    virtual void GetRow(int aRow, TDataRow& aData) const;
    TDataRow GetRow(int aRow) const;

    double GetCell(int aRow, int aCol) const;
    void SetCell(int aRow, int aCol, double aValue);

    int ColCount() const { return GetColCount(); }
    int RowCount() const { return GetRowCount(); }
    int BlockCount() const;
    void Clear();

protected:
    // With FLock held by the caller (shared for reads, exclusive for writes).
    void LockedSetRow(int aRow, const double* aData, int aCount);
    const double* LockedRow(int aRow, int& aCount) const; // asserts that the block exists
    double* LockedRowForWrite(int aRow, int& aCount);
    TDataBlock& LockedAppendBlock(int aColCount);

    mutable std::shared_mutex FLock;
    std::vector<std::unique_ptr<TDataBlock>> FList;
};
