// The millisecond tick count of the link layer and the recorders.
//
// A 32-bit count of a monotonic clock: it wraps after about 49 days, so intervals are always
// taken as the unsigned difference of two counts (TicksSince), never by comparing sums.
#pragma once

#include <chrono>
#include <cstdint>

inline uint32_t GetTickCount() {
    using namespace std::chrono;
    return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

inline uint32_t TicksSince(uint32_t aTick, uint32_t aNow = GetTickCount()) {
    return aNow - aTick;
}
