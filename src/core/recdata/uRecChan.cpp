/*
 * Keeps one channel's header record and caches its scale ends and alarm limits in Rebuild, which
 * every SetInfo runs, so the conversions do not rescale on each sample. The owning file's Version
 * picks the divisor and whether a break code exists. SetValue passes the live value on to
 * OnValChanged.
 */
#include "uRecChan.h"

#include "uRecFile.h"

#include <cmath>

TRecChan::TRecChan(const TChanInfo& aInfo, const TRecFile* aFile) : FFile(aFile) {
    SetInfo(aInfo);
}

void TRecChan::SetInfo(const TChanInfo& aInfo) {
    FInfo = aInfo;
    Rebuild();
}

void TRecChan::Rebuild() {
    // A Point above 20 is clamped, so at most 20 decimals are ever shown.
    FDecimals = FInfo.Point > 20 ? 20 : FInfo.Point;
    FFmt = DecimalsFormat(FDecimals);
    FMin = ScaledValue(FInfo.Low, FInfo.Low_point);
    FMax = ScaledValue(FInfo.Range, FInfo.Range_point);
    FAlmL = ScaledValue(FInfo.AlmL, FInfo.AlmL_point);
    FAlmH = ScaledValue(FInfo.AlmH, FInfo.AlmH_point);
}

void TRecChan::GetRange(double& aMin, double& aMax) const {
    aMin = FMin;
    aMax = FMax;
}

bool TRecChan::HasBreakCode() const {
    return FFile != nullptr && FFile->Version() == 1;
}

int TRecChan::Divisor() const {
    // In a version-1 file 0xFFFF is kept for the break code, so the scale spans codes 0 to 65534,
    // and code 65534 gives FMax exactly.
    return HasBreakCode() ? 65534 : 65535;
}

double TRecChan::RawToEU(uint16_t aValue) const {
    return RawCodeToEU(aValue, FMin, FMax, Divisor());
}

double TRecChan::EUToPCT(double aValue) const {
    // Without this check an empty scale would divide by zero; 0 percent makes EUToRaw give code 0.
    if (FMax == FMin)
        return 0;
    return (aValue - FMin) / (FMax - FMin) * 100;
}

int16_t TRecChan::EUToRaw(double aValue) const {
    // Example: scale 0 to 100, version 0, value 50 gives 32767.5, which RoundCode takes to 32768.
    const long double code = static_cast<long double>(EUToPCT(aValue)) / 100 * Divisor();
    return static_cast<int16_t>(static_cast<uint16_t>(RoundCode(code)));
}

uint64_t TRecChan::RoundCode(long double aCode) {
    if (std::isnan(aCode) || std::isinf(aCode))
        return 0;
    if (std::fabs(aCode) >= 0x1p62L) {
        // That far out every long double is an integer already; fmod is exact and keeps the low bits.
        long double low = std::fmod(aCode, 65536.0L);
        return static_cast<uint64_t>(low < 0 ? low + 65536 : low);
    }
    // Nearest, ties to even, without changing the rounding mode (nearbyint is slow on every call).
    int64_t t = static_cast<int64_t>(aCode); // toward zero
    const long double frac = aCode - static_cast<long double>(t);
    // Ties go to the even neighbour: 2.5 stays 2, 3.5 becomes 4, and -2.5 becomes -2.
    if (frac > 0.5L || (frac == 0.5L && (t & 1) != 0))
        ++t;
    else if (frac < -0.5L || (frac == -0.5L && (t & 1) != 0))
        --t;
    // A negative t wraps to its two's-complement bits, so -1 keeps the low 16 bits 0xFFFF.
    return static_cast<uint64_t>(t);
}

std::string TRecChan::PvToStr(double aVal) const {
    if (HasBreakCode() && EUToRaw(aVal) == -1)
        return cBreakText;
    return FormatDecimals(FDecimals, aVal);
}

bool TRecChan::IsAlarm(double aVal) const {
    // Comparisons with NaN are always false, so NaN needs its own test to count as an alarm.
    return std::isnan(aVal) || aVal < FAlmL || aVal > FAlmH;
}

std::string TRecChan::ChName() const {
    return FixedToStr(FInfo.ChanName);
}
void TRecChan::SetChName(const std::string& aName) {
    StrToFixed(aName, FInfo.ChanName);
}
std::string TRecChan::ChUnit() const {
    return FixedToStr(FInfo.UnitName);
}
void TRecChan::SetChUnit(const std::string& aUnit) {
    StrToFixed(aUnit, FInfo.UnitName);
}

void TRecChan::SetAxis(int aAxis) {
    FInfo.Axis = static_cast<uint8_t>(aAxis >= 0 && aAxis <= 4 ? aAxis : 0);
}

void TRecChan::SetValue(double aValue) {
    FValue = aValue;
    if (OnValChanged)
        OnValChanged(PvToStr(FValue), IsAlarm(FValue));
}
