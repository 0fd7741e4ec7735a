// Clock services on clock_gettime and localtime_r.
#include "platform/clock.h"
#include <ctime>

// Turns clock readings into epoch microseconds, local calendar fields and a millisecond count. The
// calendar path runs on the realtime clock, which can be set back; the millisecond counter runs on
// the monotonic one.
int64_t platformRealTimeMicroseconds() {
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return (int64_t)ts.tv_sec * 1000000 + ts.tv_nsec / 1000;
}

void platformDateTimeAt(int64_t us, PlatformDateTime *out) {
    time_t secs = (time_t)(us / 1000000);
    int32_t micro = (int32_t)(us % 1000000);
    // Division truncates toward zero, so an instant before the epoch leaves a negative remainder:
    // -1 becomes second -1 with 999999 microseconds.
    if (micro < 0) {
        micro += 1000000;
        secs--;
    }
    struct tm tm;
    localtime_r(&secs, &tm);
    out->year = tm.tm_year + 1900;
    out->month = tm.tm_mon + 1;
    out->day = tm.tm_mday;
    out->hours = tm.tm_hour;
    out->minutes = tm.tm_min;
    out->seconds = tm.tm_sec;
    out->microseconds = micro;
    out->weekday = tm.tm_wday;
    out->yearday = tm.tm_yday;
    out->epochMicroseconds = us;
}

void platformDateTime(PlatformDateTime *out) {
    platformDateTimeAt(platformRealTimeMicroseconds(), out);
}

uint32_t platformMilliseconds() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (uint32_t)((uint64_t)ts.tv_sec * 1000 + (uint64_t)ts.tv_nsec / 1000000);
}
