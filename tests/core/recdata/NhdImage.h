// Hand-built history file images for the tests. Every field is written little-endian at the offset
// the file layout gives for it, independently of the station's own records and writer, so the
// reader is checked against the layout itself.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

class TNhdImage {
public:
    std::string Bytes;

    explicit TNhdImage(size_t aSize = 0) : Bytes(aSize, '\0') {}

    void Grow(size_t aSize) {
        if (Bytes.size() < aSize)
            Bytes.resize(aSize, '\0');
    }
    void U8(size_t aOff, uint8_t aValue) {
        Grow(aOff + 1);
        Bytes[aOff] = static_cast<char>(aValue);
    }
    void U16(size_t aOff, uint16_t aValue) {
        U8(aOff, aValue & 0xFF);
        U8(aOff + 1, aValue >> 8);
    }
    void U32(size_t aOff, uint32_t aValue) {
        for (int i = 0; i < 4; ++i)
            U8(aOff + i, static_cast<uint8_t>(aValue >> (8 * i)));
    }
    void I32(size_t aOff, int32_t aValue) { U32(aOff, static_cast<uint32_t>(aValue)); }
    void F32(size_t aOff, float aValue) {
        uint32_t u;
        std::memcpy(&u, &aValue, 4);
        U32(aOff, u);
    }
    // Raw bytes (already in the file's code page), not padded.
    void Raw(size_t aOff, const std::string& aBytes) {
        Grow(aOff + aBytes.size());
        Bytes.replace(aOff, aBytes.size(), aBytes);
    }
    void Mark(size_t aOff, int aYear2, int aMonth, int aDay, int aHour, int aMin, int aSec) {
        const int v[6] = {aYear2, aMonth, aDay, aHour, aMin, aSec};
        for (int i = 0; i < 6; ++i)
            U8(aOff + i, static_cast<uint8_t>(v[i]));
    }

    uint8_t GetU8(size_t aOff) const { return static_cast<uint8_t>(Bytes.at(aOff)); }
    uint16_t GetU16(size_t aOff) const { return uint16_t(GetU8(aOff) | GetU8(aOff + 1) << 8); }
    uint32_t GetU32(size_t aOff) const { return uint32_t(GetU16(aOff)) | uint32_t(GetU16(aOff + 2)) << 16; }
    int32_t GetI32(size_t aOff) const { return static_cast<int32_t>(GetU32(aOff)); }

    // Layout helpers: N channels, rows at 768 + 160 N.
    static size_t ChanOff(int aIndex) { return 256 + 160 * size_t(aIndex); }
    static size_t SumOff(int aChanNum) { return 256 + 160 * size_t(aChanNum); }
    static size_t DataOff(int aChanNum) { return 768 + 160 * size_t(aChanNum); }

    // A unit and record header: ChanNum at 34, RecInterval at 36, Version at 46, RecCount at 140.
    void Headers(uint16_t aChanNum, uint32_t aRecCount, uint16_t aVersion = 0, uint16_t aInterval = 1) {
        Grow(DataOff(aChanNum));
        U16(34, aChanNum);
        U16(36, aInterval);
        U16(46, aVersion);
        Mark(128, 21, 1, 19, 8, 0, 0);  // StartTime 2021-01-19 08:00:00
        Mark(134, 21, 1, 19, 9, 30, 0); // EndTime 09:30:00
        U32(140, aRecCount);
    }
    // A channel with the scale aLow / 10^aLowPt ... aRange / 10^aRangePt and the given alarms
    // (point count 1).
    void Chan(int aIndex, const std::string& aNameBytes, const std::string& aUnitBytes, int32_t aLow,
              uint8_t aLowPt, int32_t aRange, uint8_t aRangePt, uint16_t aPoint = 1, int32_t aAlmL = -1000000,
              int32_t aAlmH = 1000000) {
        const size_t o = ChanOff(aIndex);
        Raw(o, aNameBytes);
        Raw(o + 32, aUnitBytes);
        U16(o + 66, aPoint);
        I32(o + 68, aLow);
        I32(o + 72, aRange);
        I32(o + 80, aAlmL);
        I32(o + 84, aAlmH);
        U8(o + 108, aLowPt);
        U8(o + 109, aRangePt);
        U8(o + 111, 1);
        U8(o + 112, 1);
        U8(o + 124, 1); // Display
    }
    void Row(int aChanNum, int aRow, const std::vector<uint16_t>& aCodes) {
        const size_t o = DataOff(aChanNum) + 2 * size_t(aChanNum) * size_t(aRow);
        for (size_t i = 0; i < aCodes.size(); ++i)
            U16(o + 2 * i, aCodes[i]);
    }
};
