// Date, time and the millisecond counter.
#pragma once
#include <cstdint>

struct PlatformDateTime {
    int32_t year, month, day;          // month 1-12
    int32_t hours, minutes, seconds;
    int32_t microseconds;
    int32_t weekday;                   // 0 Sunday
    int32_t yearday;                   // 0 = 1 January
    int64_t epochMicroseconds;         // the same instant, from the epoch
};

// The local date and time now.
void platformDateTime(PlatformDateTime *out);
// Local date and time of an instant given in microseconds since the epoch.
void platformDateTimeAt(int64_t epochMicroseconds, PlatformDateTime *out);
// Microseconds since the epoch (real time).
int64_t platformRealTimeMicroseconds();
// A monotonic millisecond counter.
uint32_t platformMilliseconds();
