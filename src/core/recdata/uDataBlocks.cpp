#include "uDataBlocks.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

void ThrowAssertion(const char* aFile, int aLine) {
    std::string unit = aFile;
    const size_t slash = unit.find_last_of("/\\");
    if (slash != std::string::npos)
        unit.erase(0, slash + 1);
    throw EAssertionFailed("Assertion failure (" + unit + ", line " + std::to_string(aLine) + ")");
}

namespace {

// What a never stored slot reads as: zeros for the widest row.
const uint16_t cZeroRow[cMaxStoreCols] = {};

// The code as the extremes count it.
template <bool Break>
inline uint16_t Level(uint16_t aCode) {
    return Break && aCode == 0xFFFF ? 0 : aCode;
}

// Merges aCount rows (aStride codes apart) of cWidth columns into the extremes aMin/aMax. The
// fixed width keeps the extremes in registers and lets the compiler use vector operations.
template <bool Break, int cWidth>
void MergeColumns(const uint16_t* aRows, int aCount, size_t aStride, uint16_t* aMin, uint16_t* aMax) {
    uint16_t mn[cWidth], mx[cWidth];
    for (int j = 0; j < cWidth; ++j) {
        mn[j] = aMin[j];
        mx[j] = aMax[j];
    }
    for (int r = 0; r < aCount; ++r, aRows += aStride)
        for (int j = 0; j < cWidth; ++j) {
            const uint16_t v = Level<Break>(aRows[j]);
            mn[j] = v < mn[j] ? v : mn[j];
            mx[j] = v > mx[j] ? v : mx[j];
        }
    for (int j = 0; j < cWidth; ++j) {
        aMin[j] = mn[j];
        aMax[j] = mx[j];
    }
}

#if defined(__SSE2__)
// The same for 8 x cRegs columns with SSE2, which every x86-64 processor has. In the loop a code v
// is taken as w = v + 1, wrapping, when there is a break code (a break becomes 0, below every other
// code: one addition instead of a test per code), else as w = v; SSE2 has no unsigned 16-bit
// minimum, so w is compared as a signed number with its top bit flipped (the same addition).
template <bool Break, int cRegs>
void MergeColumnsSse(const uint16_t* aRows, int aCount, size_t aStride, uint16_t* aMin, uint16_t* aMax) {
    constexpr int cLanes = 8 * cRegs;
    constexpr uint16_t cShift = Break ? 1 : 0;
    alignas(16) int16_t lo[cLanes], hi[cLanes];
    for (int j = 0; j < cLanes; ++j) {
        const bool empty = aMin[j] > aMax[j];
        lo[j] = empty ? INT16_MAX : int16_t(uint16_t(aMin[j] + cShift) ^ 0x8000);
        hi[j] = empty ? INT16_MIN : int16_t(uint16_t(aMax[j] + cShift) ^ 0x8000);
    }
    const __m128i add = _mm_set1_epi16(int16_t(cShift + 0x8000));
    __m128i mn[cRegs], mx[cRegs];
    for (int k = 0; k < cRegs; ++k) {
        mn[k] = _mm_load_si128(reinterpret_cast<const __m128i*>(lo + 8 * k));
        mx[k] = _mm_load_si128(reinterpret_cast<const __m128i*>(hi + 8 * k));
    }
    for (int r = 0; r < aCount; ++r, aRows += aStride)
        for (int k = 0; k < cRegs; ++k) {
            const __m128i w =
                _mm_add_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(aRows + 8 * k)), add);
            mn[k] = _mm_min_epi16(mn[k], w);
            mx[k] = _mm_max_epi16(mx[k], w);
        }
    for (int k = 0; k < cRegs; ++k) {
        _mm_store_si128(reinterpret_cast<__m128i*>(lo + 8 * k), mn[k]);
        _mm_store_si128(reinterpret_cast<__m128i*>(hi + 8 * k), mx[k]);
    }
    for (int j = 0; j < cLanes; ++j) {
        const uint16_t wMin = uint16_t(lo[j]) ^ 0x8000, wMax = uint16_t(hi[j]) ^ 0x8000;
        // Back from w: a break (w = 0) counts as code 0.
        aMin[j] = Break ? uint16_t(wMin == 0 ? 0 : wMin - 1) : wMin;
        aMax[j] = Break ? uint16_t(wMax == 0 ? 0 : wMax - 1) : wMax;
    }
}
#endif

// Merges aCount rows of aCols codes into the extremes aMin/aMax, 16, 8 and single columns at a time.
template <bool Break>
void MergeRowsT(const uint16_t* aRows, int aCount, int aCols, uint16_t* aMin, uint16_t* aMax) {
    if (aCount <= 0)
        return;
    int j = 0;
#if defined(__SSE2__)
    for (; j + 16 <= aCols; j += 16)
        MergeColumnsSse<Break, 2>(aRows + j, aCount, size_t(aCols), aMin + j, aMax + j);
    for (; j + 8 <= aCols; j += 8)
        MergeColumnsSse<Break, 1>(aRows + j, aCount, size_t(aCols), aMin + j, aMax + j);
#else
    for (; j + 8 <= aCols; j += 8)
        MergeColumns<Break, 8>(aRows + j, aCount, size_t(aCols), aMin + j, aMax + j);
#endif
    for (; j < aCols; ++j)
        MergeColumns<Break, 1>(aRows + j, aCount, size_t(aCols), aMin + j, aMax + j);
}

void MergeRowsInto(const uint16_t* aRows, int aCount, int aCols, uint16_t* aMin, uint16_t* aMax,
                   bool aBreak) {
    if (aBreak)
        MergeRowsT<true>(aRows, aCount, aCols, aMin, aMax);
    else
        MergeRowsT<false>(aRows, aCount, aCols, aMin, aMax);
}

// Merges aCount entries (aStride codes apart, each aCols minima then aCols maxima) into aMin/aMax.
void MergeEntries(const uint16_t* aEntries, int64_t aCount, size_t aStride, int aCols, uint16_t* aMin,
                  uint16_t* aMax) {
    int j = 0;
#if defined(__SSE2__)
    // Eight columns at a time, compared as signed numbers with their top bit flipped.
    const __m128i bias = _mm_set1_epi16(int16_t(0x8000));
    for (; j + 8 <= aCols; j += 8) {
        __m128i mn = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(aMin + j)), bias);
        __m128i mx = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(aMax + j)), bias);
        const uint16_t* e = aEntries + j;
        for (int64_t i = 0; i < aCount; ++i, e += aStride) {
            mn = _mm_min_epi16(mn, _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(e)), bias));
            mx = _mm_max_epi16(
                mx, _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(e + aCols)), bias));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(aMin + j), _mm_xor_si128(mn, bias));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(aMax + j), _mm_xor_si128(mx, bias));
    }
#endif
    for (; j < aCols; ++j) {
        uint16_t mn = aMin[j], mx = aMax[j];
        const uint16_t* e = aEntries + j;
        for (int64_t i = 0; i < aCount; ++i, e += aStride) {
            mn = std::min(mn, e[0]);
            mx = std::max(mx, e[aCols]);
        }
        aMin[j] = mn;
        aMax[j] = mx;
    }
}

void ClearExtremes(uint16_t* aMin, uint16_t* aMax, int aCols) {
    std::fill_n(aMin, aCols, uint16_t(0xFFFF));
    std::fill_n(aMax, aCols, uint16_t(0));
}

void MergeZero(TCodeExtremes& aOut) {
    std::fill(aOut.Min.begin(), aOut.Min.end(), uint16_t(0));
}

int64_t ChunksFor64(int64_t aRows) {
    return (aRows + cChunkRows - 1) / cChunkRows;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TDataBlock

TDataBlock::TDataBlock(int aColCount, int aCapacity) : TDataBlock(aColCount, aCapacity, true) {}

TDataBlock::TDataBlock(int aColCount, int aCapacity, bool aClear) : FColCount(aColCount) {
    StoreAssert(aColCount >= 0 && aColCount <= cMaxStoreCols && aCapacity >= 0 && aCapacity <= cBlockRows);
    const size_t count = size_t(aCapacity) * size_t(aColCount) + 1;
    // A block that is read into at once comes as fresh pages from the system, untouched by hand.
    void* p = aClear ? std::calloc(count, sizeof(uint16_t)) : std::malloc(count * sizeof(uint16_t));
    if (p == nullptr)
        throw std::bad_alloc();
    FOwn.reset(static_cast<uint16_t*>(p));
    FData = FOwn.get();
    FCapacity = aCapacity;
}

TDataBlock TDataBlock::ForLoad(int aColCount, int aRows) {
    return TDataBlock(aColCount, aRows, false);
}

TDataBlock TDataBlock::ForLoad(int aColCount, int aRows, std::shared_ptr<uint16_t[]> aShared,
                               uint16_t* aData) {
    StoreAssert(aColCount >= 0 && aColCount <= cMaxStoreCols && aRows >= 0 && aRows <= cBlockRows &&
                aData != nullptr);
    TDataBlock b(aColCount, 0, true);
    b.FOwn.reset();
    b.FShared = std::move(aShared);
    b.FData = aData;
    b.FCapacity = aRows;
    return b;
}

void TDataBlock::Seal(int aRows) {
    StoreAssert(aRows >= 0 && aRows <= FCapacity);
    // Rows that did not arrive read as code 0 like any slot never stored.
    std::fill(FData + size_t(aRows) * FColCount, FData + size_t(FCapacity) * FColCount, uint16_t(0));
    FRows = aRows;
}

size_t TDataBlock::Bytes() const {
    return (size_t(FCapacity) * FColCount + 1) * sizeof(uint16_t);
}

const uint16_t* TDataBlock::Slot(int aRow) const {
    StoreAssert(aRow >= 0 && aRow < FRows);
    return FData + size_t(aRow) * FColCount;
}

uint16_t* TDataBlock::Slot(int aRow) {
    StoreAssert(aRow >= 0 && aRow < FRows);
    return FData + size_t(aRow) * FColCount;
}

void TDataBlock::GetCodes(int aRow, std::vector<uint16_t>& aCodes) const {
    StoreAssert(aRow >= 0 && aRow < cBlockRows);
    if (aRow < FRows) {
        const uint16_t* p = FData + size_t(aRow) * FColCount;
        aCodes.assign(p, p + FColCount);
    } else {
        aCodes.assign(size_t(FColCount), 0);
    }
}

void TDataBlock::Extend(int aRow) {
    StoreAssert(aRow >= 0 && aRow < cBlockRows);
    Grow(aRow + 1);
    FRows = std::max(FRows, aRow + 1);
}

void TDataBlock::Grow(int aRows) {
    if (aRows <= FCapacity)
        return;
    // Doubling: a recording appends row after row without copying the block each time.
    int capacity = std::max(FCapacity, 1);
    while (capacity < aRows)
        capacity *= 2;
    capacity = std::min(capacity, cBlockRows);
    const size_t count = size_t(capacity) * size_t(FColCount) + 1;
    uint16_t* p;
    if (FOwn) {
        p = static_cast<uint16_t*>(std::realloc(FOwn.get(), count * sizeof(uint16_t)));
        if (p == nullptr)
            throw std::bad_alloc();
        (void)FOwn.release();
    } else {
        // Rows of a load: the block leaves the shared memory for rows of its own.
        p = static_cast<uint16_t*>(std::malloc(count * sizeof(uint16_t)));
        if (p == nullptr)
            throw std::bad_alloc();
        std::copy_n(FData, size_t(FCapacity) * FColCount, p);
        FShared.reset();
    }
    FOwn.reset(p);
    FData = p;
    std::fill(FData + size_t(FCapacity) * FColCount, FData + size_t(capacity) * FColCount, uint16_t(0));
    FCapacity = capacity;
}

// ---------------------------------------------------------------------------------------------
// TDataBlocks: values

double TDataBlocks::DecodeValue(int, uint16_t aCode) const {
    return aCode;
}

uint16_t TDataBlocks::EncodeValue(int, double aValue) const {
    if (std::isnan(aValue))
        return 0;
    return static_cast<uint16_t>(std::clamp(std::nearbyint(aValue), 0.0, 65535.0));
}

void TDataBlocks::DecodeValues(const uint16_t* aCodes, int aCount, double* aValues) const {
    for (int j = 0; j < aCount; ++j)
        aValues[j] = DecodeValue(j, aCodes[j]);
}

void TDataBlocks::SetRow(int aRow, const TDataRow& aData) {
    std::unique_lock lock(FLock);
    const int width = FList.empty() ? GetColCount() : FWidth;
    const int n = std::clamp(static_cast<int>(aData.size()), 0, std::max(width, 0));
    std::vector<uint16_t> codes(static_cast<size_t>(n));
    for (int j = 0; j < n; ++j)
        codes[static_cast<size_t>(j)] = EncodeValue(j, aData[static_cast<size_t>(j)]);
    LockedSetRowCodes(aRow, codes.data(), n);
}

void TDataBlocks::GetRow(int aRow, TDataRow& aData) const {
    std::shared_lock lock(FLock);
    const uint16_t* p = LockedRow(aRow);
    aData.resize(static_cast<size_t>(FWidth));
    DecodeValues(p, FWidth, aData.data());
}

TDataRow TDataBlocks::GetRow(int aRow) const {
    TDataRow r;
    GetRow(aRow, r);
    return r;
}

double TDataBlocks::GetCell(int aRow, int aCol) const {
    std::shared_lock lock(FLock);
    const uint16_t* p = LockedRow(aRow);
    // The column is the caller's to keep in range; outside the row it would read another row's value.
    StoreAssert(aCol >= 0 && aCol < FWidth);
    return DecodeValue(aCol, p[aCol]);
}

void TDataBlocks::SetCell(int aRow, int aCol, double aValue) {
    std::unique_lock lock(FLock);
    (void)LockedRow(aRow); // the row's block must exist
    StoreAssert(aCol >= 0 && aCol < FWidth);
    LockedSetCode(aRow, aCol, EncodeValue(aCol, aValue));
}

// ---------------------------------------------------------------------------------------------
// TDataBlocks: codes

void TDataBlocks::SetRowCodes(int aRow, const uint16_t* aCodes, int aCount) {
    std::unique_lock lock(FLock);
    LockedSetRowCodes(aRow, aCodes, aCount);
}

void TDataBlocks::GetRowCodes(int aRow, std::vector<uint16_t>& aCodes) const {
    std::shared_lock lock(FLock);
    const uint16_t* p = LockedRow(aRow);
    aCodes.assign(p, p + FWidth);
}

uint16_t TDataBlocks::GetCode(int aRow, int aCol) const {
    std::shared_lock lock(FLock);
    const uint16_t* p = LockedRow(aRow);
    StoreAssert(aCol >= 0 && aCol < FWidth);
    return p[aCol];
}

int TDataBlocks::BlockCount() const {
    std::shared_lock lock(FLock);
    return static_cast<int>(FList.size());
}

int64_t TDataBlocks::BlockRows() const {
    std::shared_lock lock(FLock);
    return LockedBlockRows();
}

size_t TDataBlocks::MemoryBytes() const {
    std::shared_lock lock(FLock);
    size_t bytes = FList.capacity() * sizeof(TDataBlock) + FChunks.capacity() * sizeof(uint16_t);
    for (const TDataBlock& b : FList)
        bytes += b.Bytes();
    for (const auto& level : FLevels)
        bytes += level.capacity() * sizeof(uint16_t);
    return bytes;
}

void TDataBlocks::Clear() {
    std::unique_lock lock(FLock);
    LockedClear();
}

void TDataBlocks::LockedClear() {
    // The capacity goes too: an emptied store holds nothing.
    std::vector<TDataBlock>().swap(FList);
    std::vector<uint16_t>().swap(FChunks);
    std::vector<std::vector<uint16_t>>().swap(FLevels);
    FWidth = 0;
}

const uint16_t* TDataBlocks::LockedRow(int aRow) const {
    StoreAssert(aRow >= 0 && static_cast<size_t>(aRow / cBlockRows) < FList.size());
    const TDataBlock& b = FList[static_cast<size_t>(aRow / cBlockRows)];
    const int slot = aRow % cBlockRows;
    return slot < b.Rows() ? b.Slot(slot) : cZeroRow;
}

int64_t TDataBlocks::StoredRows() const {
    return FList.empty() ? 0 : LockedBlockRows() - cBlockRows + FList.back().Rows();
}

void TDataBlocks::LockedAppendBlock() {
    if (FList.empty()) {
        FWidth = GetColCount();
        StoreAssert(FWidth >= 0 && FWidth <= cMaxStoreCols);
        FLevels.assign(1, {});
    } else if (FList.back().Rows() < cBlockRows) {
        // Only the last block may hold fewer than 1024 rows: the others are filled with code 0.
        const int64_t first = StoredRows();
        FList.back().Extend(cBlockRows - 1);
        LockedReachChunks(StoredRows());
        LockedZeroRows(first, StoredRows() - 1);
        LockedAddGroups();
    }
    FList.emplace_back(FWidth, 0);
    FLevels[0].resize(FList.size() * 2 * size_t(FWidth));
    uint16_t* entry = LevelEntry(0, FList.size() - 1);
    ClearExtremes(entry, entry + FWidth, FWidth);
}

void TDataBlocks::LockedSetRowCodes(int aRow, const uint16_t* aCodes, int aCount) {
    StoreAssert(aRow >= 0);
    const size_t block = static_cast<size_t>(aRow / cBlockRows);
    while (FList.size() <= block)
        LockedAppendBlock();
    TDataBlock& b = FList[block];
    const int slot = aRow % cBlockRows;
    const int n = std::clamp(aCount, 0, FWidth);
    if (slot < b.Rows()) {
        // An overwritten row changes the extremes where its codes change.
        uint16_t* p = b.Slot(slot);
        for (int j = 0; j < n; ++j)
            if (p[j] != aCodes[j]) {
                p[j] = aCodes[j];
                LockedRecount(aRow, j);
            }
        return;
    }
    // A new row, behind rows of code 0 when some were skipped.
    const int64_t first = StoredRows();
    b.Extend(slot);
    uint16_t* p = b.Slot(slot);
    std::copy_n(aCodes, n, p);
    LockedReachChunks(StoredRows());
    if (first < aRow)
        LockedZeroRows(first, aRow - 1);
    uint16_t* chunk = ChunkEntry(size_t(aRow / cChunkRows));
    MergeRowsInto(p, 1, FWidth, chunk, chunk + FWidth, FBreakCode);
    uint16_t* entry = LevelEntry(0, block);
    MergeRowsInto(p, 1, FWidth, entry, entry + FWidth, FBreakCode);
    if (b.Rows() == cBlockRows)
        LockedAddGroups();
}

void TDataBlocks::LockedSetCode(int aRow, int aCol, uint16_t aCode) {
    const size_t block = static_cast<size_t>(aRow / cBlockRows);
    StoreAssert(aRow >= 0 && block < FList.size() && aCol >= 0 && aCol < FWidth);
    TDataBlock& b = FList[block];
    if (aRow % cBlockRows >= b.Rows()) {
        // A new row of zeros, then the one code.
        std::vector<uint16_t> codes(size_t(aCol) + 1, 0);
        codes[size_t(aCol)] = aCode;
        LockedSetRowCodes(aRow, codes.data(), aCol + 1);
        return;
    }
    uint16_t& code = b.Slot(aRow % cBlockRows)[aCol];
    if (code == aCode)
        return;
    code = aCode;
    LockedRecount(aRow, aCol);
}

void TDataBlocks::LockedSetBlocks(TLoad&& aLoad) {
    FList = std::move(aLoad.FBlocks);
    FWidth = aLoad.FWidth;
    FChunks = std::move(aLoad.FChunks);
    FLevels.assign(1, std::move(aLoad.FBlockLevel));
    if (aLoad.FBreak != FBreakCode)
        LockedRecountAll();
    LockedAddGroups();
}

void TDataBlocks::LockedSetBreakCode(bool aBreak) {
    if (aBreak == FBreakCode)
        return;
    FBreakCode = aBreak;
    LockedRecountAll();
}

TDataBlocks::TLoad::TLoad(int aWidth, bool aBreak, int64_t aRows) : FWidth(aWidth), FBreak(aBreak) {
    FBlocks.reserve(size_t((aRows + cBlockRows - 1) / cBlockRows));
    FChunks.reserve(size_t((aRows + cChunkRows - 1) / cChunkRows) * 2 * size_t(aWidth));
    FBlockLevel.reserve(FBlocks.capacity() * 2 * size_t(aWidth));
}

void TDataBlocks::TLoad::Add(TDataBlock aBlock) {
    StoreAssert(aBlock.ColCount() == FWidth && (FBlocks.empty() || FBlocks.back().Rows() == cBlockRows));
    const size_t w = size_t(FWidth);
    const int chunks = int(ChunksFor64(aBlock.Rows()));
    const size_t firstChunk = FChunks.size();
    FChunks.resize(firstChunk + size_t(chunks) * 2 * w);
    FBlockLevel.resize(FBlockLevel.size() + 2 * w);
    uint16_t* entry = FBlockLevel.data() + FBlockLevel.size() - 2 * w;
    ClearExtremes(entry, entry + w, FWidth);
    for (int c = 0; c < chunks; ++c) {
        uint16_t* chunk = FChunks.data() + firstChunk + size_t(c) * 2 * w;
        ClearExtremes(chunk, chunk + w, FWidth);
        const int first = c * cChunkRows;
        MergeRowsInto(aBlock.Slot(first), std::min(cChunkRows, aBlock.Rows() - first), FWidth, chunk,
                      chunk + w, FBreak);
    }
    if (chunks > 0)
        MergeEntries(FChunks.data() + firstChunk, chunks, 2 * w, FWidth, entry, entry + w);
    FBlocks.push_back(std::move(aBlock));
}

// ---------------------------------------------------------------------------------------------
// TDataBlocks: keeping the extremes

size_t TDataBlocks::LevelEntries(size_t aLevel) const {
    return FWidth > 0 && aLevel < FLevels.size() ? FLevels[aLevel].size() / (2 * size_t(FWidth)) : 0;
}

void TDataBlocks::LockedReachChunks(int64_t aRows) {
    const size_t w = size_t(FWidth);
    const size_t had = FWidth > 0 ? FChunks.size() / (2 * w) : 0;
    const size_t need = size_t(ChunksFor64(aRows));
    if (need <= had || FWidth == 0)
        return;
    FChunks.resize(need * 2 * w);
    for (size_t i = had; i < need; ++i)
        ClearExtremes(ChunkEntry(i), ChunkEntry(i) + w, FWidth);
}

void TDataBlocks::LockedZeroRows(int64_t aFirst, int64_t aLast) {
    // Code 0 is the least code: it lowers the minima and leaves the maxima (of rows that exist).
    for (int64_t c = aFirst / cChunkRows; c <= aLast / cChunkRows; ++c)
        std::fill_n(ChunkEntry(size_t(c)), FWidth, uint16_t(0));
    for (int64_t b = aFirst / cBlockRows; b <= aLast / cBlockRows; ++b)
        std::fill_n(LevelEntry(0, size_t(b)), FWidth, uint16_t(0));
}

void TDataBlocks::LockedRecount(int64_t aRow, int aCol) {
    const size_t w = size_t(FWidth);
    const TDataBlock& b = FList[size_t(aRow / cBlockRows)];
    // The chunk from its rows.
    const int64_t chunk = aRow / cChunkRows;
    uint16_t& mn = ChunkEntry(size_t(chunk))[aCol];
    uint16_t& mx = ChunkEntry(size_t(chunk))[w + size_t(aCol)];
    mn = 0xFFFF;
    mx = 0;
    const int first = int(chunk * cChunkRows % cBlockRows), last = std::min(first + cChunkRows, b.Rows());
    for (int r = first; r < last; ++r) {
        const uint16_t c = b.Slot(r)[aCol];
        const uint16_t l = FBreakCode ? Level<true>(c) : c;
        mn = std::min(mn, l);
        mx = std::max(mx, l);
    }
    // The block from its chunks.
    const size_t block = size_t(aRow / cBlockRows);
    uint16_t& bmn = LevelEntry(0, block)[aCol];
    uint16_t& bmx = LevelEntry(0, block)[w + size_t(aCol)];
    bmn = 0xFFFF;
    bmx = 0;
    for (size_t c = block * cChunksPerBlock; c < block * cChunksPerBlock + size_t(ChunksFor64(b.Rows()));
         ++c) {
        bmn = std::min(bmn, ChunkEntry(c)[aCol]);
        bmx = std::max(bmx, ChunkEntry(c)[w + size_t(aCol)]);
    }
    LockedUpdateGroups(block, aCol);
}

void TDataBlocks::LockedRecountAll() {
    if (FList.empty() || FWidth == 0)
        return;
    // The blocks pass through a load of their own, which counts everything from the rows.
    TLoad load(FWidth, FBreakCode, StoredRows());
    std::vector<TDataBlock> blocks = std::move(FList);
    for (TDataBlock& b : blocks)
        load.Add(std::move(b));
    FList = std::move(load.FBlocks);
    FChunks = std::move(load.FChunks);
    FLevels.assign(1, std::move(load.FBlockLevel));
    LockedAddGroups();
}

void TDataBlocks::LockedAddGroups() {
    if (FList.empty() || FWidth == 0)
        return;
    const size_t w = static_cast<size_t>(FWidth);
    // Every block but the last is full; the last one counts once it is full too.
    const size_t full = FList.size() - (FList.back().Rows() < cBlockRows ? 1 : 0);
    size_t blocks = cGroupFanout; // blocks per entry of level k
    for (size_t k = 1; full / blocks > 0; ++k, blocks *= cGroupFanout) {
        if (FLevels.size() <= k)
            FLevels.emplace_back();
        while (LevelEntries(k) < full / blocks) {
            const size_t g = LevelEntries(k);
            FLevels[k].resize(FLevels[k].size() + 2 * w);
            uint16_t* mn = LevelEntry(k, g);
            ClearExtremes(mn, mn + w, FWidth);
            MergeEntries(LevelEntry(k - 1, g * cGroupFanout), cGroupFanout, 2 * w, FWidth, mn, mn + w);
        }
    }
}

void TDataBlocks::LockedUpdateGroups(size_t aBlock, int aCol) {
    const size_t w = static_cast<size_t>(FWidth);
    size_t index = aBlock;
    for (size_t k = 1; k < FLevels.size(); ++k) {
        const size_t g = index / cGroupFanout;
        if (g >= LevelEntries(k))
            return;
        uint16_t& mn = LevelEntry(k, g)[aCol];
        uint16_t& mx = LevelEntry(k, g)[w + size_t(aCol)];
        mn = 0xFFFF;
        mx = 0;
        for (size_t i = g * cGroupFanout; i < (g + 1) * cGroupFanout; ++i) {
            mn = std::min(mn, LevelEntry(k - 1, i)[aCol]);
            mx = std::max(mx, LevelEntry(k - 1, i)[w + size_t(aCol)]);
        }
        index = g;
    }
}

// ---------------------------------------------------------------------------------------------
// TDataBlocks: extremes of a run of rows

void TDataBlocks::LockedPrefetch(int64_t aRow) const {
#if defined(__GNUC__)
    if (aRow < 0 || aRow >= StoredRows() || FWidth == 0)
        return;
    const TDataBlock& b = FList[size_t(aRow / cBlockRows)];
    if (aRow % cBlockRows < b.Rows()) {
        const char* row = reinterpret_cast<const char*>(b.Slot(int(aRow % cBlockRows)));
        for (int k = 0; k < 4; ++k)
            __builtin_prefetch(row + 64 * k);
    }
    __builtin_prefetch(ChunkEntry(size_t(aRow / cChunkRows)));
    __builtin_prefetch(LevelEntry(0, size_t(aRow / cBlockRows)));
#else
    (void)aRow;
#endif
}

void TDataBlocks::LockedCodeExtremes(int aLo, int aHi, TCodeExtremes& aOut) const {
    aOut.Reset(FWidth);
    StoreAssert(aLo >= 0 && aLo <= aHi && aHi < LockedBlockRows());
    const int w = FWidth;
    if (w == 0)
        return;
    // Slots after the stored rows (of the last block) read as code 0.
    int64_t hi = aHi;
    if (hi >= StoredRows()) {
        MergeZero(aOut);
        hi = StoredRows() - 1;
    }
    // The units of the levels: a row, a chunk, a block, a group of 16 blocks, of 256 ... (shifts of
    // their rows). The run is taken as runs of whole units, each run from the largest unit that
    // fits, so that every run lies side by side in one array.
    int shifts[16];
    int levels = 0;
    shifts[levels++] = 0;
    shifts[levels++] = 6;
    shifts[levels++] = 10;
    for (size_t k = 1; k < FLevels.size() && levels < 16; ++k)
        shifts[levels++] = 10 + 4 * int(k);
    const auto fits = [&](int aLevel, int64_t aRow) {
        const int64_t size = int64_t(1) << shifts[aLevel];
        if ((aRow & (size - 1)) != 0 || aRow + size - 1 > hi)
            return false;
        return aLevel < 3 || size_t(aRow >> shifts[aLevel]) < LevelEntries(size_t(aLevel) - 2);
    };
    const size_t stride = 2 * size_t(w);
    for (int64_t r = aLo; r <= hi;) {
        int level = 0;
        while (level + 1 < levels && fits(level + 1, r))
            ++level;
        // Units of this level up to the next unit of the level above that fits, or to the end.
        int64_t end = hi + 1;
        if (level + 1 < levels) {
            const int64_t up = ((r >> shifts[level + 1]) + 1) << shifts[level + 1];
            if (fits(level + 1, up))
                end = up;
        }
        if (level == 0)
            end = std::min(end, (r / cBlockRows + 1) * cBlockRows); // rows lie block by block
        const int64_t count = (end - r) >> shifts[level];
        const size_t first = size_t(r >> shifts[level]);
        if (level == 0) {
            const TDataBlock& b = FList[size_t(r / cBlockRows)];
            MergeRowsInto(b.Slot(int(r % cBlockRows)), int(count), w, aOut.Min.data(), aOut.Max.data(),
                          FBreakCode);
        } else if (level == 1) {
            MergeEntries(ChunkEntry(first), count, stride, w, aOut.Min.data(), aOut.Max.data());
        } else {
            MergeEntries(LevelEntry(size_t(level) - 2, first), count, stride, w, aOut.Min.data(),
                         aOut.Max.data());
        }
        r += count << shifts[level];
    }
}
