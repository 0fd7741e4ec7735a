// DATE and TIME: one clock reading per clause, and the elapsed-time clock.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include "context/context.h"
#include "platform/clock.h"
#include "platform/messages.h"
#include "builtins/args.h"
#include "builtins/handlers.h"
#include "builtins/system_builtins.h"
#include "errors/raise.h"

static const char *const MONTH_NAMES[12] = {"January", "February", "March",     "April",   "May",      "June",
                                            "July",    "August",   "September", "October", "November", "December"};
static const char *const DAY_NAMES[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
// Days before the first of each month in a common year; dayOfYear adds the leap day.
static const int MONTH_STARTS[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

// While this is null, readings come from the platform clock. It is shared by all contexts, not
// kept per invocation.
static ClockSource clockSource = nullptr;

void setClockSource(ClockSource source) { clockSource = source; }

// Century years count only when divisible by 400: 2000 is a leap year, 1900 is not.
bool leapYear(int y) { return y % 4 == 0 && (y % 100 != 0 || y % 400 == 0); }

int dayOfYear(int year, int month, int day) {
    // 1 March 2024 gives 1 + 59 + 1 = 61. Days count from 1, and the leap day matters only after
    // February.
    return day + MONTH_STARTS[(month - 1) % 12] + (month > 2 && leapYear(year));
}

void takeClockSnapshot(InvocationContext *ctx) {
    // A nonzero stamp means the reading is already taken, so repeated DATE and TIME calls agree
    // until the stamp returns to 0.
    if (ctx->r.clauseTimeStamp != 0) return;
    ownRoutineSettings(ctx);
    PlatformDateTime now;
    if (clockSource) clockSource(&now);
    else platformDateTime(&now);
    DateTimeSnapshot &s = ctx->r.timeSnapshot;
    s.hours = (int16_t)now.hours;
    s.minutes = (int16_t)now.minutes;
    s.seconds = (int16_t)now.seconds;
    s.hundredths = (int16_t)(now.microseconds / 10000);
    // Microseconds are rebuilt from the truncated hundredths, so 987654 becomes 980000 and elapsed
    // times have the same resolution.
    s.microseconds = s.hundredths * 10000;
    s.day = (int16_t)now.day;
    s.month = (int16_t)now.month;
    s.year = (int16_t)now.year;
    s.weekday = (int16_t)now.weekday;
    s.dayOfYear = (int16_t)dayOfYear(now.year, now.month, now.day);
    s.timezone = 0;
    // Zero is reserved for "no reading yet", so an epoch value of 0 is stored as 1.
    ctx->r.clauseTimeStamp = now.epochMicroseconds ? now.epochMicroseconds : 1;
    // The view freezes the start as it was at this reading. Later calls on the same reading
    // measure from it even after elapsedClockStart has been moved.
    ctx->r.elapsedClockView = ctx->r.elapsedClockStart;
}

static StringRef formatted(InvocationContext *ctx, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
static StringRef formatted(InvocationContext *ctx, const char *fmt, ...) {
    char buf[128];
    va_list ap;
    va_start(ap, fmt);
    int n = std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    if (n < 0) n = 0;
    // vsnprintf reports the length the full text would have had, so cut text must be clamped to
    // the 127 characters actually stored.
    if (n >= (int)sizeof buf) n = sizeof buf - 1;
    return copyResult(ctx, buf, (size_t)n);
}

StringRef formatDate(InvocationContext *ctx, char option, const DateTimeSnapshot &s) {
    int yy = s.year % 100;
    switch (option) {
    case 'N':
        return formatted(ctx, "%d %.3s %d", s.day, MONTH_NAMES[s.month - 1], s.year);
    case 'B': {
        // Counts the days before this year from 1 January 0001, which is day 0. For 1 January
        // 2000, y is 1999 and the result is 729635 + 499 - 19 + 4 + 1 - 1 = 730119.
        int64_t y = s.year - 1;
        return countResult(ctx, (uint64_t)(y * 365 + y / 4 - y / 100 + y / 400 + s.dayOfYear - 1));
    }
    case 'D': return countResult(ctx, (uint64_t)s.dayOfYear);
    case 'E': return formatted(ctx, "%02d/%02d/%02d", s.day, s.month, yy);
    case 'L': {
        char name[128];
        size_t len = 0;
        // Month names are messages 102 (January) to 113 (December). If the lookup fails, a memory
        // shortage raises error 5; otherwise a fixed text stands in for the name.
        if (!platformGetMessageText(101 + s.month, name, sizeof name, &len)) {
            if (platformMessagesShortOfMemory()) raiseError(ctx, 5);
            std::snprintf(name, sizeof name, "REX.MSG_file_not_found");
        }
        return formatted(ctx, "%d %s %d", s.day, name, s.year);
    }
    case 'M': return formatted(ctx, "%s", MONTH_NAMES[s.month - 1]);
    case 'O': return formatted(ctx, "%02d/%02d/%02d", yy, s.month, s.day);
    case 'S': return formatted(ctx, "%d%02d%02d", s.year, s.month, s.day);
    case 'U': return formatted(ctx, "%02d/%02d/%02d", s.month, s.day, yy);
    case 'W': return formatted(ctx, "%s", DAY_NAMES[s.weekday % 7]);
    default: optionError(ctx);
    }
}

NREXX_BUILTIN(builtinDate) {
    char option = optionArg(ctx, argCount, args, 0, 'N');
    // The reading must precede formatDate, which works purely from the snapshot. An unknown letter
    // is rejected there, after the clock has been read.
    takeClockSnapshot(ctx);
    *result = formatDate(ctx, option, ctx->r.timeSnapshot);
}

// Year 0 marks a clock that is not running. Both copies are cleared, so the next elapsed request
// starts afresh even on the same reading. This does not return, which elapsedTime relies on where
// days would otherwise be unset.
static void resetElapsedClock(InvocationContext *ctx) {
    ownRoutineSettings(ctx);
    ctx->r.elapsedClockStart.year = 0;
    ctx->r.elapsedClockView.year = 0;
    raiseError(ctx, 40);
}

static inline int64_t secondsOfDay(const DateTimeSnapshot &t) { return t.hours * 3600 + t.minutes * 60 + t.seconds; }

// Elapsed time from the clock's start (as seen at this clause's reading) to now.
static StringRef elapsedTime(InvocationContext *ctx) {
    const DateTimeSnapshot &start = ctx->r.elapsedClockView;
    const DateTimeSnapshot &now = ctx->r.timeSnapshot;
    // The first request starts the clock and answers 0. The view keeps year 0, so another request
    // on this reading gives 0 as well.
    if (start.year == 0) {
        ownRoutineSettings(ctx);
        ctx->r.elapsedClockStart = now;
        return constZero;
    }
    int64_t days;
    if (start.year == now.year) {
        days = now.dayOfYear - start.dayOfYear;
        // A start later than now means the clock went backwards, which ends the measurement with
        // error 40.
        if (days < 0 || (days == 0 && (secondsOfDay(start) > secondsOfDay(now) ||
                                      (secondsOfDay(start) == secondsOfDay(now) &&
                                       start.microseconds > now.microseconds))))
            resetElapsedClock(ctx);
        // On different days, the seconds below include one full day, so it is taken out here. Day
        // 10 at 23:00 to day 12 at 01:00 gives 1 day plus 3600 - 82800 + 86400 = 7200 seconds, 26
        // hours in all.
        if (days != 0) days--;
    } else if (start.year < now.year) {
        // The same one-day deduction applies across years: 31 December 2023 to 1 January 2024
        // gives 365 - 365 - 1 + 1 = 0. The loop then adds the full years in between.
        days = (leapYear(start.year) ? 366 : 365) - start.dayOfYear - 1 + now.dayOfYear;
        for (int y = start.year + 1; y < now.year; y++) days += leapYear(y) ? 366 : 365;
    } else {
        resetElapsedClock(ctx);
    }
    bool sameDay = start.year == now.year && start.dayOfYear == now.dayOfYear;
    int64_t seconds = secondsOfDay(now) - secondsOfDay(start) + (sameDay ? 0 : 86400);
    int64_t micro = now.microseconds - start.microseconds;
    // Borrow a second when the fraction runs backwards: from .98 to .02 the difference is -960000,
    // which becomes 40000.
    if (micro < 0) {
        micro += 1000000;
        seconds--;
    }
    int64_t total = days * 86400 + seconds;
    // Elapsed time is limited to nine digits of seconds; beyond that the clock is cleared and
    // error 40 raised.
    if (total > 999999999) resetElapsedClock(ctx);
    if (total == 0 && micro == 0) return constZero;
    return formatted(ctx, "%lu.%06lu", (unsigned long)total, (unsigned long)micro);
}

StringRef formatTime(InvocationContext *ctx, char option, const DateTimeSnapshot &s) {
    switch (option) {
    case 'N': return formatted(ctx, "%02d:%02d:%02d", s.hours, s.minutes, s.seconds);
    case 'C': {
        // Hours 0 and 12 both show as 12, so 00:05 gives 12:05am and 13:05 gives 1:05pm.
        int h = s.hours == 0 || s.hours == 12 ? 12 : s.hours > 12 ? s.hours - 12 : s.hours;
        return formatted(ctx, "%d:%02d%s", h, s.minutes, s.hours < 12 ? "am" : "pm");
    }
    case 'H': return countResult(ctx, (uint64_t)s.hours);
    case 'L':
        return formatted(ctx, "%02d:%02d:%02d.%06lu", s.hours, s.minutes, s.seconds, (unsigned long)s.microseconds);
    case 'M': return countResult(ctx, (uint64_t)(s.hours * 60 + s.minutes));
    case 'S': return countResult(ctx, (uint64_t)secondsOfDay(s));
    // E and R never get this far from builtinTime, which handles them itself because they need the
    // elapsed clock as well as the snapshot.
    default: optionError(ctx);
    }
}

NREXX_BUILTIN(builtinTime) {
    char option = optionArg(ctx, argCount, args, 0, 'N');
    takeClockSnapshot(ctx);
    if (option == 'E') {
        *result = elapsedTime(ctx);
    } else if (option == 'R') {
        // The elapsed time is taken before the start moves to this reading. If elapsedTime raises
        // an error, the restart below is not reached and the clock stays cleared.
        StringRef r = elapsedTime(ctx);
        ownRoutineSettings(ctx);
        ctx->r.elapsedClockStart = ctx->r.timeSnapshot;
        *result = r;
    } else {
        *result = formatTime(ctx, option, ctx->r.timeSnapshot);
    }
}
