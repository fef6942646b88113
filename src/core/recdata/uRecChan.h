// TRecChan: one channel of an open history file. It converts between the 16-bit raw samples of the
// file and values in engineering units, formats values for display, judges alarms, and carries the
// channel's live value with a change event for the channel boxes.
#pragma once

#include "uRecTypes.h"

#include <cstdint>
#include <functional>
#include <string>

class TRecFile;

// The live-value event: the new value already formatted by PvToStr, and IsAlarm of it.
using TValChanged = std::function<void(const std::string& aVal, bool aAlarm)>;

// The live value of a channel before its first row arrives.
constexpr double cNoLiveValue = -1000000000.0;

// The conversion of a raw code onto the scale aMin ... aMax with divisor aDivisor, in extended
// precision. TRecChan::RawToEU and the bulk decoder of the record file share it, so a loaded file
// holds exactly the values RawToEU gives.
inline double RawCodeToEU(uint16_t aValue, double aMin, double aMax, int aDivisor) {
    const long double lo = aMin;
    return static_cast<double>(lo + static_cast<long double>(aValue) / aDivisor * (aMax - lo));
}

class TRecChan {
public:
    // aFile (not owned, may be null) selects the raw coding through its Version; without a file
    // the version-0 coding applies.
    TRecChan(const TChanInfo& aInfo, const TRecFile* aFile);

    const TChanInfo& Info() const { return FInfo; }
    void SetInfo(const TChanInfo& aInfo);
    const TRecFile* File() const { return FFile; }

    // Scale ends in engineering units: Low' and Range'.
    void GetRange(double& aMin, double& aMax) const;
    double ScaleMin() const { return FMin; }
    double ScaleMax() const { return FMax; }
    // 65534 in a version-1 file, else 65535.
    int Divisor() const;
    bool HasBreakCode() const; // the file's Version is 1

    // aMin + aValue / D * (aMax - aMin), computed in extended precision.
    double RawToEU(uint16_t aValue) const;
    // Percent of the scale; 0 when the scale is empty.
    double EUToPCT(double aValue) const;
    // EUToPCT / 100 * D rounded to nearest (ties to even), reduced to its low 16 bits; the break
    // code 0xFFFF returns as -1. NaN and infinities give 0.
    int16_t EUToRaw(double aValue) const;
    // cBreakText for a value that codes as the break code of a version-1 file, else the value with
    // the channel's Point decimals.
    std::string PvToStr(double aVal) const;
    // Below AlmL' or above AlmH' (NaN counts as an alarm).
    bool IsAlarm(double aVal) const;
    double AlarmLow() const { return FAlmL; }
    double AlarmHigh() const { return FAlmH; }

    std::string ChName() const;
    void SetChName(const std::string& aName);
    std::string ChUnit() const;
    void SetChUnit(const std::string& aUnit);
    bool Visible() const { return FInfo.Display != 0; }
    void SetVisible(bool aVisible) { FInfo.Display = aVisible ? 1 : 0; }
    int Axis() const { return FInfo.Axis; }
    void SetAxis(int aAxis); // 0 ... 4 are stored, anything else stores 0
    int Decimals() const { return FDecimals; }
    const std::string& Fmt() const { return FFmt; } // "%.<Point>f"

    double Value() const { return FValue; }
    void SetValue(double aValue); // stores it, then OnValChanged(PvToStr, IsAlarm) if set

    TValChanged OnValChanged;

    // aCode rounded to the nearest integer, ties to even, as an unsigned 64-bit number whose low
    // bits are those of the rounded code (NaN and infinities give 0).
    static uint64_t RoundCode(long double aCode);

private:
    void Rebuild();

    TChanInfo FInfo{};
    const TRecFile* FFile = nullptr;
    std::string FFmt;
    int FDecimals = 0;
    double FValue = cNoLiveValue;
    // Derived from FInfo by Rebuild so that the conversions do not rescale on every sample.
    double FMin = 0, FMax = 0, FAlmL = 0, FAlmH = 0;
};
