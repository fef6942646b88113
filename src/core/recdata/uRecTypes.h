// The records of a history file (.NHD) with their byte layout, and the free functions for the
// file's time stamps, second counts and fixed-length text fields.
//
// The records are plain structs whose natural layout is the file layout: every field of the file
// lies at an offset that is a multiple of its own size, so no packing is needed, and the
// static_asserts below pin each size and offset. Multi-byte fields are little-endian in the file
// and the station runs on little-endian machines only (asserted), so a record is read and written
// as its bytes.
//
// File layout for N channels and R rows:
//   0            TUnitInfo (128)
//   128          TRecInfo (128)
//   256 + 160*i  TChanInfo of channel i (160)
//   256 + 160*N  TSumData (512)
//   768 + 160*N  R rows of N unsigned 16-bit raw samples, channel after channel
#pragma once

#include "uDateTime.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>

static_assert(std::endian::native == std::endian::little,
              "history file records are stored as their in-memory bytes (little-endian)");

// A time stamp to the second on the local calendar.
struct TRecTimeMark {
    uint8_t Year;   // year - 2000 (a writer stores the year modulo 100)
    uint8_t Month;  // 1 ... 12
    uint8_t Day;    // 1 ... 31
    uint8_t Hour;   // 0 ... 23
    uint8_t Minute; // 0 ... 59
    uint8_t Second; // 0 ... 59
};

// The recorder.
struct TUnitInfo {
    char ProductName[16];
    char UnitName[16]; // the device name of the file
    uint16_t UnitType;
    uint16_t ChanNum;     // number of channels N
    uint16_t RecInterval; // seconds between two rows
    uint8_t FileType[8];  // opaque
    uint16_t Version;     // raw sample coding: 1 has the break code 0xFFFF, anything else has none
    uint8_t Reserved[80];
};

// The time range and the row count.
struct TRecInfo {
    TRecTimeMark StartTime; // time of row 0
    TRecTimeMark EndTime;   // end of the recording (informative)
    uint32_t RecCount;      // number of rows R
    uint8_t Reserved[112];
};

// One channel. Scaled fields carry their decimal point count in the matching *_point byte.
struct TChanInfo {
    char ChanName[32];
    char UnitName[32];
    uint16_t SType;
    uint16_t Point; // decimals of displayed values
    int32_t Low;    // low end of the scale
    int32_t Range;  // high end of the scale (an end point, not a span)
    int32_t AlmLL;
    int32_t AlmL;
    int32_t AlmH;
    int32_t AlmHH;
    int32_t AlmDBandLL;
    int32_t AlmDBandL;
    int32_t AlmDBandH;
    int32_t AlmDBandHH;
    uint8_t Low_point;
    uint8_t Range_point;
    uint8_t AlmLL_point;
    uint8_t AlmL_point;
    uint8_t AlmH_point;
    uint8_t AlmHH_point;
    uint8_t AlmDBandLL_point;
    uint8_t AlmDBandL_point;
    uint8_t AlmDBandH_point;
    uint8_t AlmDBandHH_point;
    uint8_t SumFun;     // opaque
    uint8_t LineX;      // curve width in pixels
    uint32_t LineColor; // 0x00BBGGRR
    uint8_t Display;    // 1 shown, 0 hidden
    uint8_t Reserved[34];
    uint8_t Axis; // 0 main axis, 1 ... 4 ruler axis
};

// One accumulator of the recorder.
struct TAccum {
    float Flow;
    float Therm;
};

constexpr int cMaxAccums = 60;

// The accumulation record.
struct TSumData {
    TRecTimeMark SumTime;
    uint16_t SumNum; // valid entries of Accums, 0 ... 60
    TAccum Accums[cMaxAccums];
    uint8_t Reserved[24];
};

static_assert(sizeof(TRecTimeMark) == 6 && alignof(TRecTimeMark) == 1);
static_assert(sizeof(TUnitInfo) == 128);
static_assert(offsetof(TUnitInfo, UnitName) == 16 && offsetof(TUnitInfo, UnitType) == 32 &&
              offsetof(TUnitInfo, ChanNum) == 34 && offsetof(TUnitInfo, RecInterval) == 36 &&
              offsetof(TUnitInfo, FileType) == 38 && offsetof(TUnitInfo, Version) == 46 &&
              offsetof(TUnitInfo, Reserved) == 48);
static_assert(sizeof(TRecInfo) == 128);
static_assert(offsetof(TRecInfo, EndTime) == 6 && offsetof(TRecInfo, RecCount) == 12 &&
              offsetof(TRecInfo, Reserved) == 16);
static_assert(sizeof(TChanInfo) == 160);
static_assert(offsetof(TChanInfo, UnitName) == 32 && offsetof(TChanInfo, SType) == 64 &&
              offsetof(TChanInfo, Point) == 66 && offsetof(TChanInfo, Low) == 68 &&
              offsetof(TChanInfo, Range) == 72 && offsetof(TChanInfo, AlmLL) == 76 &&
              offsetof(TChanInfo, AlmL) == 80 && offsetof(TChanInfo, AlmH) == 84 &&
              offsetof(TChanInfo, AlmHH) == 88 && offsetof(TChanInfo, AlmDBandLL) == 92 &&
              offsetof(TChanInfo, AlmDBandL) == 96 && offsetof(TChanInfo, AlmDBandH) == 100 &&
              offsetof(TChanInfo, AlmDBandHH) == 104 && offsetof(TChanInfo, Low_point) == 108 &&
              offsetof(TChanInfo, AlmDBandHH_point) == 117 && offsetof(TChanInfo, SumFun) == 118 &&
              offsetof(TChanInfo, LineX) == 119 && offsetof(TChanInfo, LineColor) == 120 &&
              offsetof(TChanInfo, Display) == 124 && offsetof(TChanInfo, Reserved) == 125 &&
              offsetof(TChanInfo, Axis) == 159);
static_assert(sizeof(TAccum) == 8 && offsetof(TAccum, Therm) == 4);
static_assert(sizeof(TSumData) == 512);
static_assert(offsetof(TSumData, SumNum) == 6 && offsetof(TSumData, Accums) == 8 &&
              offsetof(TSumData, Reserved) == 488);

// Offsets of the layout; the writers of whole blocks (download, merge, recording) use these.
// The file holds the unit record, the record header, one channel record per channel, the
// accumulation record, then the rows of one 16-bit code per channel.
constexpr int64_t cUnitInfoOffset = 0;
constexpr int64_t cRecInfoOffset = cUnitInfoOffset + int64_t(sizeof(TUnitInfo));
constexpr int64_t cChanInfoOffset = cRecInfoOffset + int64_t(sizeof(TRecInfo));
constexpr int64_t ChanInfoOffset(int aIndex) {
    return cChanInfoOffset + int64_t(sizeof(TChanInfo)) * aIndex;
}
constexpr int64_t SumDataOffset(int aChanNum) {
    return ChanInfoOffset(aChanNum);
}
constexpr int64_t DataOffset(int aChanNum) {
    return SumDataOffset(aChanNum) + int64_t(sizeof(TSumData));
}
constexpr int64_t RowOffset(int aChanNum, int64_t aRow) {
    return DataOffset(aChanNum) + int64_t(sizeof(uint16_t)) * aChanNum * aRow;
}
// A file shorter than this (the headers of a one-channel file) is an empty history file.
constexpr int64_t cMinRecFileSize = DataOffset(1);
static_assert(cChanInfoOffset == 256 && DataOffset(0) == 768 && cMinRecFileSize == 928);

// The text of a sample that codes as the break code of a version-1 file.
inline constexpr const char* cBreakText = "-.--";

// Time stamps. MarkToDateTime raises EConvertError for a mark that is not a valid date and time.
TRecTimeMark DateTimeToMark(TDateTime aTime);
TDateTime MarkToDateTime(const TRecTimeMark& aMark);
TRecTimeMark IncMark(const TRecTimeMark& aMark, int64_t aSecs);
// "yy-mm-dd hh:nn:ss" over the six bytes as they stand.
std::string MarkToStr(const TRecTimeMark& aMark);
// "yyyy-mm-dd hh:nn:ss"
std::string DateTimeToText(TDateTime aTime);

// 32-bit second counts since 2000-01-01 00:00:00, as recorders keep them in 4 unaligned bytes.
TDateTime SecsToDateTime(const void* aBytes);       // a signed count
void DateTimeToSecs(TDateTime aTime, void* aBytes); // the absolute distance, ties to even
TDateTime RecEpoch();                               // 2000-01-01 00:00:00

// aValue kept inside aLow ... aHigh; the high test comes last and wins; NaN gives aHigh.
double ClampValue(double aValue, double aLow, double aHigh);

// Fixed-length text fields: GBK bytes in the file, UTF-8 in memory. FixedToStr converts the whole
// field and trims leading and trailing characters with codes 0 ... 32. StrToFixed zero-fills the
// field and copies at most aLen bytes of the converted text, never half a double-byte character;
// a text as long as the field has no terminator.
std::string FixedToStr(const char* aBytes, size_t aLen);
void StrToFixed(const std::string& aText, char* aBytes, size_t aLen);
template <size_t N>
std::string FixedToStr(const char (&aField)[N]) {
    return FixedToStr(aField, N);
}
template <size_t N>
void StrToFixed(const std::string& aText, char (&aField)[N]) {
    StrToFixed(aText, aField, N);
}

// aValue with aDecimals decimals ("%.<aDecimals>f"); decimals are kept within 0 ... 20.
std::string FormatDecimals(int aDecimals, double aValue);
// The printf format of aDecimals decimals: 2 gives "%.2f".
std::string DecimalsFormat(int aDecimals);

// A scaled field in engineering units: aValue / 10^aPoint.
double ScaledValue(int32_t aValue, uint8_t aPoint);
