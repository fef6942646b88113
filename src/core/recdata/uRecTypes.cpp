/*
 * Converts between the file's time stamps and TDateTime, and formats values. Marks keep a
 * two-digit year counted from 2000, and the 4-byte counts hold signed seconds since 2000-01-01.
 * Fixed-length text fields hold GBK in the file and UTF-8 in memory. Displayed values take their
 * decimals from a decimal point count, which is clamped to 0 … 20 before it reaches printf.
 */
#include "uRecTypes.h"

#include "uGbkText.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

TRecTimeMark DateTimeToMark(TDateTime aTime) {
    const TDateParts p = aTime.Decode();
    TRecTimeMark m;
    // Only the two-digit year is kept. 2024 becomes 24, while 1999 becomes 99, which
    // MarkToDateTime reads back as 2099.
    m.Year = static_cast<uint8_t>(p.Year % 100);
    m.Month = static_cast<uint8_t>(p.Month);
    m.Day = static_cast<uint8_t>(p.Day);
    m.Hour = static_cast<uint8_t>(p.Hour);
    m.Minute = static_cast<uint8_t>(p.Minute);
    m.Second = static_cast<uint8_t>(p.Second);
    return m;
}

TDateTime MarkToDateTime(const TRecTimeMark& aMark) {
    return TDateTime::Encode(2000 + aMark.Year, aMark.Month, aMark.Day, aMark.Hour, aMark.Minute,
                             aMark.Second, 0);
}

TRecTimeMark IncMark(const TRecTimeMark& aMark, int64_t aSecs) {
    // The mark goes through TDateTime, so carries cross months and years. For example, 24-12-31
    // 23:59:59 plus 1 gives 25-01-01 00:00:00.
    return DateTimeToMark(MarkToDateTime(aMark).AddSeconds(aSecs));
}

std::string MarkToStr(const TRecTimeMark& aMark) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2d-%.2d-%.2d %.2d:%.2d:%.2d", aMark.Year, aMark.Month, aMark.Day,
                  aMark.Hour, aMark.Minute, aMark.Second);
    return buf;
}

std::string DateTimeToText(TDateTime aTime) {
    return aTime.ToText();
}

TDateTime RecEpoch() {
    return TDateTime::Encode(2000, 1, 1);
}

TDateTime SecsToDateTime(const void* aBytes) {
    const auto* b = static_cast<const uint8_t*>(aBytes);
    // The bytes are joined low byte first, which works at any alignment.
    const uint32_t u = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    // The count is read as signed, so values of 2^31 and above fall before 2000.
    return RecEpoch().AddSeconds(static_cast<int32_t>(u));
}

void DateTimeToSecs(TDateTime aTime, void* aBytes) {
    // The distance is taken without sign: recorders count forward from 2000 only.
    const int64_t ms = std::llabs(aTime.MSecsSince(RecEpoch()));
    // For example, 1500 ms gives 2 s and 2500 ms also gives 2 s.
    const auto u = static_cast<uint32_t>(RoundMSecsToSecs(ms));
    auto* b = static_cast<uint8_t*>(aBytes);
    for (int i = 0; i < 4; ++i)
        b[i] = static_cast<uint8_t>(u >> (8 * i));
}

double ClampValue(double aValue, double aLow, double aHigh) {
    double r = aValue;
    if (aValue < aLow)
        r = aLow;
    // NaN fails the < test, so only isnan catches it. When aLow > aHigh, aHigh wins.
    if (aValue > aHigh || std::isnan(aValue))
        r = aHigh;
    return r;
}

std::string FixedToStr(const char* aBytes, size_t aLen) {
    const std::string s = GbkToUtf8(aBytes, aLen);
    size_t b = 0, e = s.size();
    // Trimming bytes 0 … 32 also drops the NUL padding. Such bytes never occur inside a UTF-8
    // multi-byte sequence, so no character is cut.
    while (b < e && static_cast<unsigned char>(s[b]) <= 32)
        ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= 32)
        --e;
    return s.substr(b, e - b);
}

void StrToFixed(const std::string& aText, char* aBytes, size_t aLen) {
    // Zero-filling first pads shorter texts with NULs.
    std::memset(aBytes, 0, aLen);
    const std::string gbk = Utf8ToGbk(aText);
    std::memcpy(aBytes, gbk.data(), GbkFitLength(gbk, aLen));
}

namespace {
// Formats with more decimals than a double carries are noise; a damaged Point must not make every
// cell text kilobytes long.
int SaneDecimals(int aDecimals) {
    // For example, −3 gives 0 and 25 gives 20.
    return aDecimals < 0 ? 0 : aDecimals > 20 ? 20 : aDecimals;
}
} // namespace

std::string FormatDecimals(int aDecimals, double aValue) {
    const int d = SaneDecimals(aDecimals);
    char buf[64];
    const int n = std::snprintf(buf, sizeof buf, "%.*f", d, aValue);
    if (n >= 0 && n < static_cast<int>(sizeof buf))
        return std::string(buf, static_cast<size_t>(n));
    // A result longer than 63 characters, such as 1e300 with 20 decimals, is formatted again into
    // a buffer of exactly n+1 bytes. The terminator is then cut off.
    std::string big(static_cast<size_t>(n) + 1, '\0');
    std::snprintf(big.data(), big.size(), "%.*f", d, aValue);
    big.resize(static_cast<size_t>(n));
    return big;
}

std::string DecimalsFormat(int aDecimals) {
    return "%." + std::to_string(SaneDecimals(aDecimals)) + "f";
}

double ScaledValue(int32_t aValue, uint8_t aPoint) {
    // Powers of ten up to 1e22 are exact doubles, so the quotient is correctly rounded; beyond that
    // the division goes through extended precision.
    static constexpr double cPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                        1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    if (aPoint <= 22)
        return aValue / cPow10[aPoint];
    return static_cast<double>(static_cast<long double>(aValue) / std::pow(10.0L, aPoint));
}
