// Built-in functions of the extended dialect: CHANGESTR, COUNTSTR, JUSTIFY,
// LINESIZE, LOWER, UPPER, and DATE and TIME with their conversion forms.
#include <cstdio>
#include <cstring>
#include "context/context.h"
#include "builtins/args.h"
#include "builtins/handlers.h"
#include "builtins/system_builtins.h"
#include "errors/raise.h"
#include "platform/files.h"

namespace {

// Offset of needle in haystack from `from` on, or -1.
int64_t findFrom(StringRef haystack, StringRef needle, size_t from) {
    const size_t n = needle.length(), h = haystack.length();
    if (n == 0 || n > h) return -1;
    const char *base = haystack.data();
    for (size_t i = from; i + n <= h; i++) {
        const void *hit = std::memchr(base + i, needle.data()[0], h - n + 1 - i);
        if (!hit) return -1;
        i = (size_t)((const char *)hit - base);
        if (std::memcmp(base + i, needle.data(), n) == 0) return (int64_t)i;
    }
    return -1;
}

}  // namespace

// CHANGESTR(needle, haystack, newneedle): every occurrence of needle, left
// to right and not overlapping, replaced by newneedle.
NREXX_BUILTIN(builtinChangestr) {
    (void)fn;
    StringRef needle = requiredArg(ctx, argCount, args, 0);
    StringRef haystack = requiredArg(ctx, argCount, args, 1);
    StringRef replacement = requiredArg(ctx, argCount, args, 2);
    const size_t n = needle.length();
    uint64_t count = 0;
    for (int64_t at = findFrom(haystack, needle, 0); at >= 0; at = findFrom(haystack, needle, (size_t)at + n)) count++;
    if (count == 0) {
        *result = tailView(haystack, 0);
        return;
    }
    const uint64_t total = haystack.length() - count * n + count * replacement.length();
    StringRef r = newResult(ctx, total);
    char *out = r.start;
    size_t from = 0;
    for (int64_t at = findFrom(haystack, needle, 0); at >= 0; at = findFrom(haystack, needle, from)) {
        std::memcpy(out, haystack.data() + from, (size_t)at - from);
        out += (size_t)at - from;
        if (replacement.length()) std::memcpy(out, replacement.data(), replacement.length());
        out += replacement.length();
        from = (size_t)at + n;
    }
    std::memcpy(out, haystack.data() + from, haystack.length() - from);
    *result = r;
}

// COUNTSTR(needle, haystack): occurrences of needle, not overlapping.
NREXX_BUILTIN(builtinCountstr) {
    (void)fn;
    StringRef needle = requiredArg(ctx, argCount, args, 0);
    StringRef haystack = requiredArg(ctx, argCount, args, 1);
    uint64_t count = 0;
    for (int64_t at = findFrom(haystack, needle, 0); at >= 0; at = findFrom(haystack, needle, (size_t)at + needle.length()))
        count++;
    *result = countResult(ctx, count);
}

// JUSTIFY(string, length [, pad]): the words of string spread to exactly
// length characters, pad characters added between them evenly from the left;
// a string longer than length is cut to it first (and a cut-off blank dropped).
NREXX_BUILTIN(builtinJustify) {
    (void)fn;
    StringRef s = requiredArg(ctx, argCount, args, 0);
    const int32_t length = requiredCountArg(ctx, argCount, args, 1, 0);
    const char pad = (char)padArg(ctx, argCount, args, 2, ' ');
    // Words of the normalised string (single blanks), cut to length.
    struct Word {
        const char *p;
        size_t n;
    };
    const char *p = s.data(), *end = p + s.length();
    size_t wordCount = 0;
    for (const char *q = p; q < end; q++)
        if (*q != ' ' && (q == p || q[-1] == ' ')) wordCount++;
    Word *words = wordCount ? (Word *)contextAlloc(ctx, wordCount * sizeof(Word)) : nullptr;
    if (wordCount && !words) raiseError(ctx, 5);
    size_t k = 0, taken = 0, letters = 0;
    for (const char *q = p; q < end && k < wordCount;) {
        while (q < end && *q == ' ') q++;
        if (q == end) break;
        const char *w = q;
        while (q < end && *q != ' ') q++;
        size_t n = (size_t)(q - w);
        if (k) {
            if (taken + 1 >= (size_t)length) break;  // only the separating blank fits: dropped
            taken++;
        }
        if (n > (size_t)length - taken) n = (size_t)length - taken;
        words[k++] = {w, n};
        taken += n;
        letters += n;
    }
    wordCount = k;
    StringRef r = newResult(ctx, (uint64_t)length);
    char *out = r.start;
    if (wordCount <= 1) {
        if (wordCount) {
            std::memcpy(out, words[0].p, words[0].n);
            out += words[0].n;
        }
        std::memset(out, pad, (size_t)length - letters);
    } else {
        const size_t gaps = wordCount - 1, spare = (size_t)length - letters;
        const size_t each = spare / gaps, extra = spare % gaps;
        for (size_t i = 0; i < wordCount; i++) {
            std::memcpy(out, words[i].p, words[i].n);
            out += words[i].n;
            if (i < gaps) {
                size_t g = each + (i < extra ? 1 : 0);
                std::memset(out, pad, g);
                out += g;
            }
        }
    }
    contextFree(ctx, words);
    *result = r;
}

// LINESIZE(): the width of the terminal on standard output, else 80.
NREXX_BUILTIN(builtinLinesize) {
    (void)fn;
    (void)args;
    (void)argCount;
    int columns = platformTerminalColumns(1);
    *result = countResult(ctx, (uint64_t)(columns > 0 ? columns : 80));
}

// LOWER(string [, start [, length]]) and UPPER(...): the letters A-Z of the
// given part folded to lower or upper case.
NREXX_BUILTIN(builtinLowerUpper) {
    StringRef s = requiredArg(ctx, argCount, args, 0);
    const size_t n = s.length();
    size_t start = (size_t)optionalCountArg(ctx, argCount, args, 1, 1, 1) - 1;
    size_t count = argGiven(argCount, args, 2) ? (size_t)requiredCountArg(ctx, argCount, args, 2, 0) : n;
    if (start > n) start = n;
    if (count > n - start) count = n - start;
    StringRef r = copyResult(ctx, s.data(), n);
    char *q = r.start;
    const bool lower = fn[0] == 'L';
    for (size_t i = start; i < start + count; i++) {
        char c = q[i];
        if (lower && c >= 'A' && c <= 'Z') q[i] = (char)(c + 32);
        else if (!lower && c >= 'a' && c <= 'z') q[i] = (char)(c - 32);
    }
    *result = r;
}

// ---- DATE and TIME conversion -------------------------------------------------------

namespace {

const char *const MONTH_ABBREVIATIONS[12] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                             "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

// Whole number of exactly the bytes p..p+n (digits only), or -1.
int64_t digitsValue(const char *p, size_t n) {
    if (n == 0 || n > 18) return -1;
    int64_t v = 0;
    for (size_t i = 0; i < n; i++) {
        if (p[i] < '0' || p[i] > '9') return -1;
        v = v * 10 + (p[i] - '0');
    }
    return v;
}

// Split "a<sep>b<sep>c" of two-digit fields.
bool threeFields(StringRef v, char sep, int64_t *a, int64_t *b, int64_t *c) {
    if (v.length() != 8 || v.data()[2] != sep || v.data()[5] != sep) return false;
    *a = digitsValue(v.data(), 2);
    *b = digitsValue(v.data() + 3, 2);
    *c = digitsValue(v.data() + 6, 2);
    return *a >= 0 && *b >= 0 && *c >= 0;
}

// A two-digit year in the century that puts it within 50 years of today.
int64_t fullYear(int64_t yy, int currentYear) {
    int64_t y = currentYear - currentYear % 100 + yy;
    if (y > currentYear + 49) y -= 100;
    else if (y < currentYear - 50) y += 100;
    return y;
}

int64_t daysFromCivil(int64_t y, int64_t m, int64_t d) {  // days since 0001-01-01
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468 + 719162;
}

void civilFromDays(int64_t base, int64_t *y, int64_t *m, int64_t *d) {
    int64_t z = base - 719162 + 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    *d = doy - (153 * mp + 2) / 5 + 1;
    *m = mp + (mp < 10 ? 3 : -9);
    *y = yoe + era * 400 + (*m <= 2);
}

bool validDate(int64_t y, int64_t m, int64_t d) {
    static const int lengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1) return false;
    return d <= lengths[m - 1] + (m == 2 && leapYear((int)y));
}

// The day given by value in input format `format` as days since 0001-01-01,
// or -1 when value is not such a date.
int64_t parseDate(StringRef v, char format, const DateTimeSnapshot &today) {
    int64_t y = -1, m = -1, d = -1, a, b, c;
    switch (format) {
    case 'B': {
        int64_t base = digitsValue(v.data(), v.length());
        return base >= 0 && base <= daysFromCivil(9999, 12, 31) ? base : -1;
    }
    case 'D': {
        int64_t n = digitsValue(v.data(), v.length());
        if (n < 1 || n > (leapYear(today.year) ? 366 : 365)) return -1;
        return daysFromCivil(today.year, 1, 1) + n - 1;
    }
    case 'E':
        if (!threeFields(v, '/', &a, &b, &c)) return -1;
        d = a, m = b, y = fullYear(c, today.year);
        break;
    case 'O':
        if (!threeFields(v, '/', &a, &b, &c)) return -1;
        y = fullYear(a, today.year), m = b, d = c;
        break;
    case 'U':
        if (!threeFields(v, '/', &a, &b, &c)) return -1;
        m = a, d = b, y = fullYear(c, today.year);
        break;
    case 'S':
        if (v.length() != 8) return -1;
        y = digitsValue(v.data(), 4), m = digitsValue(v.data() + 4, 2), d = digitsValue(v.data() + 6, 2);
        break;
    case 'N': {  // "d Mon yyyy"
        const char *p = v.data(), *end = p + v.length();
        const char *sp1 = (const char *)std::memchr(p, ' ', v.length());
        if (!sp1 || end - sp1 < 6 || sp1[4] != ' ') return -1;
        d = digitsValue(p, (size_t)(sp1 - p));
        if (sp1 - p > 2) return -1;
        for (int k = 0; k < 12; k++) {
            if (upperChar(sp1[1]) == MONTH_ABBREVIATIONS[k][0] && upperChar(sp1[2]) == MONTH_ABBREVIATIONS[k][1] &&
                upperChar(sp1[3]) == MONTH_ABBREVIATIONS[k][2])
                m = k + 1;
        }
        if (end - (sp1 + 5) != 4) return -1;
        y = digitsValue(sp1 + 5, 4);
        break;
    }
    default: return -2;
    }
    if (!validDate(y, m, d)) return -1;
    return daysFromCivil(y, m, d);
}

// Seconds and microseconds of the day given by value in TIME format
// `format`, or false when value is not such a time.
bool parseTime(StringRef v, char format, int64_t *seconds, int64_t *micro) {
    const char *p = v.data();
    const size_t n = v.length();
    *micro = 0;
    switch (format) {
    case 'H': {
        int64_t h = digitsValue(p, n);
        *seconds = h * 3600;
        return h >= 0 && h <= 23;
    }
    case 'M': {
        int64_t m = digitsValue(p, n);
        *seconds = m * 60;
        return m >= 0 && m < 1440;
    }
    case 'S': {
        int64_t s = digitsValue(p, n);
        *seconds = s;
        return s >= 0 && s < 86400;
    }
    case 'N':
    case 'L': {
        if (n < 8 || p[2] != ':' || p[5] != ':') return false;
        int64_t h = digitsValue(p, 2), m = digitsValue(p + 3, 2), s = digitsValue(p + 6, 2);
        if (h < 0 || h > 23 || m < 0 || m > 59 || s < 0 || s > 59) return false;
        if (format == 'N' && n != 8) return false;
        if (format == 'L') {
            if (n < 10 || n > 15 || p[8] != '.') return false;
            int64_t f = digitsValue(p + 9, n - 9);
            if (f < 0) return false;
            for (size_t k = n - 9; k < 6; k++) f *= 10;
            *micro = f;
        }
        *seconds = h * 3600 + m * 60 + s;
        return true;
    }
    case 'C': {  // "h:mmam"
        if (n < 6 || n > 7) return false;
        size_t colon = n - 5;
        if (p[colon] != ':') return false;
        int64_t h = digitsValue(p, colon), m = digitsValue(p + colon + 1, 2);
        char a = (char)(p[n - 2] | 0x20), b = (char)(p[n - 1] | 0x20);
        if (h < 1 || h > 12 || m < 0 || m > 59 || (a != 'a' && a != 'p') || b != 'm') return false;
        if (h == 12) h = 0;
        if (a == 'p') h += 12;
        *seconds = h * 3600 + m * 60;
        return true;
    }
    default: return false;
    }
}

}  // namespace

// DATE([output [, value [, input]]]): with a value, the date it names (in the
// input format, default N) converted to the output format.
NREXX_BUILTIN(builtinDateConversion) {
    if (!argGiven(argCount, args, 1)) {
        if (argGiven(argCount, args, 2)) raiseError(ctx, 40);
        builtinDate(ctx, fn, argCount < 1 ? argCount : 1, args, result);
        return;
    }
    char output = optionArg(ctx, argCount, args, 0, 'N');
    char input = optionArg(ctx, argCount, args, 2, 'N');
    if (input == 'L' || input == 'M' || input == 'W') optionError(ctx);
    takeClockSnapshot(ctx);
    int64_t base = parseDate(args[1], input, ctx->r.timeSnapshot);
    if (base == -2) optionError(ctx);
    if (base < 0) raiseError(ctx, 40);
    int64_t y, m, d;
    civilFromDays(base, &y, &m, &d);
    DateTimeSnapshot s = {};
    s.year = (int16_t)y;
    s.month = (int16_t)m;
    s.day = (int16_t)d;
    s.dayOfYear = (int16_t)dayOfYear((int)y, (int)m, (int)d);
    s.weekday = (int16_t)((base + 1) % 7);  // 0001-01-01 was a Monday
    *result = formatDate(ctx, output, s);
}

// TIME([output [, value [, input]]]): with a value, the time it names (in the
// input format, default N) converted to the output format (not E or R).
NREXX_BUILTIN(builtinTimeConversion) {
    if (!argGiven(argCount, args, 1)) {
        if (argGiven(argCount, args, 2)) raiseError(ctx, 40);
        builtinTime(ctx, fn, argCount < 1 ? argCount : 1, args, result);
        return;
    }
    char output = optionArg(ctx, argCount, args, 0, 'N');
    char input = optionArg(ctx, argCount, args, 2, 'N');
    if (output == 'E' || output == 'R') raiseError(ctx, 40);
    int64_t seconds, micro;
    if (!parseTime(args[1], input, &seconds, &micro)) {
        if (!std::strchr("CHLMNS", input)) optionError(ctx);
        raiseError(ctx, 40);
    }
    DateTimeSnapshot s = {};
    s.hours = (int16_t)(seconds / 3600);
    s.minutes = (int16_t)(seconds / 60 % 60);
    s.seconds = (int16_t)(seconds % 60);
    s.microseconds = (int32_t)micro;
    s.hundredths = (int16_t)(micro / 10000);
    *result = formatTime(ctx, output, s);
}
