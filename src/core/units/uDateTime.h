// TDateTime: a point on the naive local calendar (no time zone), in whole milliseconds.
//
// Row times, picker values and time stamps of history files are exact integer arithmetic on this
// type; no floating-point days anywhere. The epoch is 1970-01-01 00:00:00 of the local calendar.
#pragma once

#include <compare>
#include <cstdint>
#include <stdexcept>
#include <string>

// Raised where a date or time cannot be encoded (a history file time stamp of all zeros, say).
class EConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct TDateParts {
    int Year = 1970, Month = 1, Day = 1;
    int Hour = 0, Minute = 0, Second = 0, MSec = 0;
    int DayOfWeek = 4; // 0 = Sunday … 6 = Saturday
};

class TDateTime {
public:
    static constexpr int64_t MSecsPerSec = 1000;
    static constexpr int64_t MSecsPerMin = 60 * MSecsPerSec;
    static constexpr int64_t MSecsPerHour = 60 * MSecsPerMin;
    static constexpr int64_t MSecsPerDay = 24 * MSecsPerHour;

    constexpr TDateTime() = default;
    static constexpr TDateTime FromMSecs(int64_t aMSecs) {
        TDateTime t;
        t.FMSecs = aMSecs;
        return t;
    }

    // Encodes a calendar date and time; raises EConvertError when any part is out of range.
    static TDateTime Encode(int aYear, int aMonth, int aDay, int aHour = 0, int aMin = 0, int aSec = 0,
                            int aMSec = 0);
    // The same without raising: false when the parts are not a valid date and time.
    static bool TryEncode(int aYear, int aMonth, int aDay, int aHour, int aMin, int aSec, int aMSec,
                          TDateTime& aResult);

    static TDateTime Now();    // the local wall-clock time
    static TDateTime NowUtc(); // the coordinated universal time

    TDateParts Decode() const;
    int64_t MSecs() const { return FMSecs; }
    TDateTime Date() const; // midnight of the same day

    TDateTime AddMSecs(int64_t aMSecs) const { return FromMSecs(FMSecs + aMSecs); }
    TDateTime AddSeconds(int64_t aSecs) const { return FromMSecs(FMSecs + aSecs * MSecsPerSec); }
    TDateTime AddMinutes(int64_t aMins) const { return FromMSecs(FMSecs + aMins * MSecsPerMin); }

    // Milliseconds from aOther to this (positive when this is later).
    int64_t MSecsSince(TDateTime aOther) const { return FMSecs - aOther.FMSecs; }

    // "yyyy-mm-dd hh:nn:ss", the text of times in lists, dumps and exports.
    std::string ToText() const;
    // "yyyy-mm-dd hh:nn:ss.zzz"
    std::string ToTextMSecs() const;

    friend constexpr auto operator<=>(TDateTime, TDateTime) = default;

private:
    int64_t FMSecs = 0;
};

// Rounds a number of milliseconds to whole seconds, ties to even (the rounding of the date library).
int64_t RoundMSecsToSecs(int64_t aMSecs);
