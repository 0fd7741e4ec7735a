// Lead bytes, mixed-string checks and argument helpers of the double-byte
// support.
#include "builtins/dbcs.h"
#include <cstring>
#include "context/context.h"
#include "platform/nls.h"
#include "builtins/args.h"
#include "errors/raise.h"

// Keeps the lead-byte ranges of the code page in the context and uses them to walk, check and
// compare mixed strings. The query fills a local buffer first, so a failure leaves the context
// untouched. dbcsLoadLeads expands the stored ranges into a table that the walking and checking
// helpers take as an argument; a table loaded before a later query still holds the old ranges.
// Strings are walked from the front, because whether a byte is a lead or a second byte depends on
// what precedes it.
int32_t queryDbcsEnvironment(InvocationContext *ctx) {
    uint8_t ranges[16];
    uint32_t page = platformCodePage(ranges);
    if (page == 0) return 48;
    std::memcpy(ctx->dbcsRanges, ranges, sizeof ranges);
    ctx->dbcsCodePage = page;
    return 0;
}

bool isDbcsLeadByte(unsigned char b, const uint8_t *ranges) {
    for (int i = 0; i + 1 < 16 && ranges[i]; i += 2)
        if (b >= ranges[i] && b <= ranges[i + 1]) return true;
    return false;
}

void dbcsLoadLeads(const InvocationContext *ctx, DbcsLeads *t) {
    std::memset(t->lead, 0, sizeof t->lead);
    const uint8_t *r = ctx->dbcsRanges;
    // The counter is an int so that a range ending at 255 terminates; an 8-bit counter would wrap
    // to 0 and loop forever.
    for (int i = 0; i + 1 < 16 && r[i]; i += 2)
        for (int b = r[i]; b <= r[i + 1]; b++) t->lead[b] = 1;
}

// An empty string answers 'S'. The second byte of a pair is skipped unexamined, so it may have any
// value, including that of a lead byte.
char classifyMixedString(const DbcsLeads *t, const char *p, size_t n) {
    const unsigned char *s = (const unsigned char *)p, *e = s + n;
    bool single = false, dbcs = false;
    while (s < e) {
        if (t->lead[*s]) {
            if (s + 1 == e) return 'I';
            dbcs = true;
            s += 2;
        } else {
            single = true;
            s++;
        }
    }
    return dbcs ? (single ? 'C' : 'D') : 'S';
}

char classifyMixedString(InvocationContext *ctx, StringRef s) {
    DbcsLeads t;
    dbcsLoadLeads(ctx, &t);
    return classifyMixedString(&t, s.data(), s.length());
}

// A null taken is allowed. When the string runs out early, taken is smaller than k, which tells
// the caller how many characters are lacking.
const char *dbcsSkipChars(const DbcsLeads *t, const char *p, const char *e, uint64_t k, uint64_t *taken) {
    uint64_t n = 0;
    while (n < k && p < e) {
        p += dbcsCharBytes(t, p, e);
        n++;
    }
    if (taken) *taken = n;
    return p;
}

uint64_t dbcsCountChars(const DbcsLeads *t, const char *p, const char *e) {
    uint64_t n = 0;
    while (p < e) {
        p += dbcsCharBytes(t, p, e);
        n++;
    }
    return n;
}

void requireMixed(InvocationContext *ctx, const DbcsLeads *t, StringRef s) {
    if (classifyMixedString(t, s.data(), s.length()) == 'I') raiseError(ctx, 23);
}

StringRef mixedArg(InvocationContext *ctx, const DbcsLeads *t, int32_t argCount, StringRef *args, int32_t i) {
    StringRef s = requiredArg(ctx, argCount, args, i);
    requireMixed(ctx, t, s);
    return s;
}

DbcsChar mixedCharArg(InvocationContext *ctx, const DbcsLeads *t, int32_t argCount, StringRef *args, int32_t i,
                      char dflt) {
    DbcsChar c = {{dflt, 0}, 1};
    if (!argGiven(argCount, args, i)) return c;
    StringRef s = args[i];
    size_t n = s.length();
    // A lone lead byte fails here with 23. An empty string passes as valid and is refused by the
    // length test below with 40, as are two single-byte characters.
    requireMixed(ctx, t, s);
    if (n == 0 || n > 2 || (n == 2 && !t->lead[(unsigned char)s.start[0]]) ||
        (n == 1 && t->lead[(unsigned char)s.start[0]]))
        raiseError(ctx, 40);
    c.bytes[0] = s.start[0];
    c.bytes[1] = n == 2 ? s.start[1] : 0;
    c.size = (uint8_t)n;
    return c;
}

char *dbcsFill(char *w, const DbcsChar &c, uint64_t count) {
    if (c.size == 1) {
        std::memset(w, c.bytes[0], count);
        return w + count;
    }
    for (uint64_t i = 0; i < count; i++) {
        *w++ = c.bytes[0];
        *w++ = c.bytes[1];
    }
    return w;
}

int compareMixedNormal(InvocationContext *ctx, StringRef left, StringRef right) {
    DbcsLeads t;
    dbcsLoadLeads(ctx, &t);
    requireMixed(ctx, &t, left);
    requireMixed(ctx, &t, right);
    // Without their leading and trailing blanks of either width. For valid
    // strings a comparison of the characters in order is one of their
    // bytes, the shorter padded with single-byte blanks.
    const char *ends[2][2];
    StringRef both[2] = {left, right};
    for (int k = 0; k < 2; k++) {
        const char *p = both[k].data(), *e = p + both[k].length();
        for (;;) {
            if (p < e && *p == ' ') p++;
            else if (p + 1 < e && dbcsCharCode(p, dbcsCharBytes(&t, p, e)) == DBCS_BLANK) p += 2;
            else break;
        }
        // The end moves only past characters that are not blank, so trailing blanks drop out.
        // Scanning backwards could mistake the second byte of a pair for a single-byte blank.
        const char *end = p;
        for (const char *q = p; q < e;) {
            size_t n = dbcsCharBytes(&t, q, e);
            uint32_t c = dbcsCharCode(q, n);
            q += n;
            if (c != ' ' && c != DBCS_BLANK) end = q;
        }
        ends[k][0] = p;
        ends[k][1] = end;
    }
    const unsigned char *a = (const unsigned char *)ends[0][0], *ae = (const unsigned char *)ends[0][1];
    const unsigned char *b = (const unsigned char *)ends[1][0], *be = (const unsigned char *)ends[1][1];
    while (a < ae && b < be) {
        if (*a != *b) return *a < *b ? -1 : 1;
        a++;
        b++;
    }
    // The rest of the longer string is compared with blanks: "abc" is greater than "ab", but "ab"
    // followed by a tab is less, since a tab sorts below the blank.
    for (; a < ae; a++)
        if (*a != ' ') return *a > ' ' ? 1 : -1;
    for (; b < be; b++)
        if (*b != ' ') return *b > ' ' ? -1 : 1;
    return 0;
}
