/*
 * Converts between milliseconds since the epoch and calendar parts with the civil calendar of
 * std::chrono, using floor division so that times before the epoch fall on the right day. Now
 * reads the local wall clock through localtime_r, while NowUtc takes the system clock as it is;
 * the text forms and RoundMSecsToSecs work on these values.
 */
#include "uDateTime.h"

#include <chrono>
#include <cstdio>
#include <ctime>

using namespace std::chrono;

namespace {

// Rounds toward minus infinity where / rounds toward zero: FloorDiv(-1, 86400000) is -1, the day
// before the epoch, not 0.
int64_t FloorDiv(int64_t a, int64_t b) {
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

TDateTime FromTm(const std::tm& aTm, int aMSec) {
    // A leap second 60 becomes 59, since Encode rejects any second past 59.
    return TDateTime::Encode(aTm.tm_year + 1900, aTm.tm_mon + 1, aTm.tm_mday, aTm.tm_hour, aTm.tm_min,
                             aTm.tm_sec > 59 ? 59 : aTm.tm_sec, aMSec);
}

} // namespace

bool TDateTime::TryEncode(int aYear, int aMonth, int aDay, int aHour, int aMin, int aSec, int aMSec,
                          TDateTime& aResult) {
    if (aYear < 1 || aYear > 9999 || aHour < 0 || aHour > 23 || aMin < 0 || aMin > 59 || aSec < 0 ||
        aSec > 59 || aMSec < 0 || aMSec > 999)
        return false;
    year_month_day ymd{year{aYear}, month{static_cast<unsigned>(aMonth)}, day{static_cast<unsigned>(aDay)}};
    // ok() catches a day past its month's end, such as day 31 of month 4; the explicit checks stop
    // negative parts from wrapping through the unsigned casts.
    if (aMonth < 1 || aMonth > 12 || aDay < 1 || !ymd.ok())
        return false;
    const int64_t days = sys_days{ymd}.time_since_epoch().count();
    aResult = FromMSecs(days * MSecsPerDay + aHour * MSecsPerHour + aMin * MSecsPerMin + aSec * MSecsPerSec +
                        aMSec);
    return true;
}

TDateTime TDateTime::Encode(int aYear, int aMonth, int aDay, int aHour, int aMin, int aSec, int aMSec) {
    TDateTime t;
    if (!TryEncode(aYear, aMonth, aDay, aHour, aMin, aSec, aMSec, t))
        throw EConvertError("Invalid argument to date encode");
    return t;
}

TDateTime TDateTime::Now() {
    const auto now = system_clock::now();
    const std::time_t tt = system_clock::to_time_t(now);
    // Before the epoch this remainder is negative, and it is moved into 0..999 below.
    const int ms = static_cast<int>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
    std::tm tm{};
    localtime_r(&tt, &tm);
    return FromTm(tm, ms < 0 ? ms + 1000 : ms);
}

TDateTime TDateTime::NowUtc() {
    const auto now = system_clock::now();
    return FromMSecs(duration_cast<milliseconds>(now.time_since_epoch()).count());
}

TDateParts TDateTime::Decode() const {
    // Floor division keeps rest within 0..MSecsPerDay-1, so -1 ms decodes as 23:59:59.999 of the
    // day before the epoch.
    const int64_t days = FloorDiv(FMSecs, MSecsPerDay);
    int64_t rest = FMSecs - days * MSecsPerDay;
    const year_month_day ymd{sys_days{std::chrono::days{days}}};
    TDateParts p;
    p.Year = static_cast<int>(ymd.year());
    p.Month = static_cast<int>(static_cast<unsigned>(ymd.month()));
    p.Day = static_cast<int>(static_cast<unsigned>(ymd.day()));
    p.Hour = static_cast<int>(rest / MSecsPerHour);
    rest %= MSecsPerHour;
    p.Minute = static_cast<int>(rest / MSecsPerMin);
    rest %= MSecsPerMin;
    p.Second = static_cast<int>(rest / MSecsPerSec);
    p.MSec = static_cast<int>(rest % MSecsPerSec);
    p.DayOfWeek = static_cast<int>(weekday{sys_days{std::chrono::days{days}}}.c_encoding());
    return p;
}

TDateTime TDateTime::Date() const {
    return FromMSecs(FloorDiv(FMSecs, MSecsPerDay) * MSecsPerDay);
}

std::string TDateTime::ToText() const {
    const TDateParts p = Decode();
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.4d-%.2d-%.2d %.2d:%.2d:%.2d", p.Year, p.Month, p.Day, p.Hour, p.Minute,
                  p.Second);
    return buf;
}

std::string TDateTime::ToTextMSecs() const {
    const TDateParts p = Decode();
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.4d-%.2d-%.2d %.2d:%.2d:%.2d.%.3d", p.Year, p.Month, p.Day, p.Hour,
                  p.Minute, p.Second, p.MSec);
    return buf;
}

int64_t RoundMSecsToSecs(int64_t aMSecs) {
    int64_t q = FloorDiv(aMSecs, 1000);
    const int64_t r = aMSecs - q * 1000;
    // Ties go to the even second: 1500 gives 2 and 2500 gives 2, while -1500 gives -2, because q
    // is the floor -2 with r 500.
    if (r > 500 || (r == 500 && (q % 2 != 0)))
        ++q;
    return q;
}
