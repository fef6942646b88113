#include "uDataBlocks.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>

void ThrowAssertion(const std::source_location& aWhere) {
    std::string unit = aWhere.file_name();
    const size_t slash = unit.find_last_of("/\\");
    if (slash != std::string::npos)
        unit.erase(0, slash + 1);
    throw EAssertionFailed("Assertion failure (" + unit + ", line " + std::to_string(aWhere.line()) + ")");
}

TDataBlock::TDataBlock(int aColCount) : FColCount(aColCount) {
    StoreAssert(aColCount >= 0);
    FData.reset(
        static_cast<double*>(std::calloc(static_cast<size_t>(aColCount) * cBlockRows + 1, sizeof(double))));
    if (!FData)
        throw std::bad_alloc();
}

double* TDataBlock::Slot(int aRow) {
    StoreAssert(aRow >= 0 && aRow < cBlockRows);
    return FData.get() + static_cast<size_t>(aRow) * FColCount;
}

const double* TDataBlock::Slot(int aRow) const {
    StoreAssert(aRow >= 0 && aRow < cBlockRows);
    return FData.get() + static_cast<size_t>(aRow) * FColCount;
}

TDataRow TDataBlock::GetRow(int aRow) const {
    TDataRow r;
    GetRow(aRow, r);
    return r;
}

void TDataBlock::GetRow(int aRow, TDataRow& aData) const {
    const double* p = Slot(aRow);
    aData.assign(p, p + FColCount);
}

void TDataBlock::SetRow(int aRow, const TDataRow& aData) {
    double* p = Slot(aRow);
    std::copy_n(aData.data(), std::min(aData.size(), static_cast<size_t>(FColCount)), p);
}

void TDataBlocks::SetRow(int aRow, const TDataRow& aData) {
    std::unique_lock lock(FLock);
    LockedSetRow(aRow, aData.data(), static_cast<int>(aData.size()));
}

void TDataBlocks::GetRow(int aRow, TDataRow& aData) const {
    std::shared_lock lock(FLock);
    int n = 0;
    const double* p = LockedRow(aRow, n);
    aData.assign(p, p + n);
}

TDataRow TDataBlocks::GetRow(int aRow) const {
    TDataRow r;
    GetRow(aRow, r);
    return r;
}

double TDataBlocks::GetCell(int aRow, int aCol) const {
    std::shared_lock lock(FLock);
    int n = 0;
    const double* p = LockedRow(aRow, n);
    // The column is the caller's to keep in range; outside the row it would read another row's value.
    StoreAssert(aCol >= 0 && aCol < n);
    return p[aCol];
}

void TDataBlocks::SetCell(int aRow, int aCol, double aValue) {
    std::unique_lock lock(FLock);
    int n = 0;
    double* p = LockedRowForWrite(aRow, n);
    StoreAssert(aCol >= 0 && aCol < n);
    p[aCol] = aValue;
}

int TDataBlocks::BlockCount() const {
    std::shared_lock lock(FLock);
    return static_cast<int>(FList.size());
}

void TDataBlocks::Clear() {
    std::unique_lock lock(FLock);
    FList.clear();
}

void TDataBlocks::LockedSetRow(int aRow, const double* aData, int aCount) {
    StoreAssert(aRow >= 0);
    const size_t block = static_cast<size_t>(aRow / cBlockRows);
    while (FList.size() <= block)
        LockedAppendBlock(GetColCount());
    TDataBlock& b = *FList[block];
    std::copy_n(aData, std::min(std::max(aCount, 0), b.ColCount()), b.Slot(aRow % cBlockRows));
}

const double* TDataBlocks::LockedRow(int aRow, int& aCount) const {
    StoreAssert(aRow >= 0 && static_cast<size_t>(aRow / cBlockRows) < FList.size());
    const TDataBlock& b = *FList[static_cast<size_t>(aRow / cBlockRows)];
    aCount = b.ColCount();
    return b.Slot(aRow % cBlockRows);
}

double* TDataBlocks::LockedRowForWrite(int aRow, int& aCount) {
    StoreAssert(aRow >= 0 && static_cast<size_t>(aRow / cBlockRows) < FList.size());
    TDataBlock& b = *FList[static_cast<size_t>(aRow / cBlockRows)];
    aCount = b.ColCount();
    return b.Slot(aRow % cBlockRows);
}

TDataBlock& TDataBlocks::LockedAppendBlock(int aColCount) {
    FList.push_back(std::make_unique<TDataBlock>(aColCount));
    return *FList.back();
}
