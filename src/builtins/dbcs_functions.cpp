// The DB built-in functions. Widths count display columns: a single-byte
// character takes one column, a double-byte character two, so the width of
// a valid mixed string is its byte length.
#include <cstring>
#include "context/context.h"
#include "arith/arith.h"
#include "builtins/args.h"
#include "builtins/dbcs.h"
#include "builtins/dbcs_handlers.h"
#include "errors/raise.h"

namespace {

// The Y or N option at position i (it does not change any result).
void checkYesNo(InvocationContext *ctx, int32_t argCount, StringRef *args, int32_t i) {
    char o = optionArg(ctx, argCount, args, i, 'Y');
    if (o != 'Y' && o != 'N') optionError(ctx);
}

// A length: a whole number of at least 0; anything else is error 40.
uint64_t lengthArg(InvocationContext *ctx, int32_t argCount, StringRef *args, int32_t i) {
    int32_t n;
    if (toWholeNumber(ctx, requiredArg(ctx, argCount, args, i), 9, &n) != 0 || n < 0) raiseError(ctx, 40);
    return (uint64_t)n;
}

// Pad columns: a double-byte pad fills two at a time, an odd column left
// over takes a single-byte blank, on the outer side (before when atStart).
char *fillColumns(char *w, const DbcsChar &pad, uint64_t cols, bool atStart) {
    if (pad.size == 1) return dbcsFill(w, pad, cols);
    bool odd = cols & 1;
    if (odd && atStart) *w++ = ' ';
    w = dbcsFill(w, pad, cols / 2);
    if (odd && !atStart) *w++ = ' ';
    return w;
}

struct Columns {
    DbcsLeads t;
    StringRef s;
    uint64_t length;
    DbcsChar pad;
};

// DBLEFT, DBRIGHT and DBCENTER share their arguments: string, length, pad, option.
void columnArgs(InvocationContext *ctx, int32_t argCount, StringRef *args, Columns *c) {
    dbcsLoadLeads(ctx, &c->t);
    c->s = requiredArg(ctx, argCount, args, 0);
    c->length = lengthArg(ctx, argCount, args, 1);
    requireMixed(ctx, &c->t, c->s);
    c->pad = mixedCharArg(ctx, &c->t, argCount, args, 2, ' ');
    checkYesNo(ctx, argCount, args, 3);
}

}  // namespace

NREXX_BUILTIN(builtinDbadjust) {
    StringRef s = requiredArg(ctx, argCount, args, 0);
    char o = optionArg(ctx, argCount, args, 1, 'B');
    if (o != 'B' && o != 'R') optionError(ctx);
    *result = tailView(s, 0);
}

// DBBRACKET and DBUNBRACKET.
NREXX_BUILTIN(builtinDbbracket) {
    *result = tailView(requiredArg(ctx, argCount, args, 0), 0);
}

NREXX_BUILTIN(builtinDbvalidate) {
    StringRef s = requiredArg(ctx, argCount, args, 0);
    char o = optionArg(ctx, argCount, args, 1, 'C');
    if (o != 'C') optionError(ctx);
    *result = classifyMixedString(ctx, s) == 'I' ? constZero : constOne;
}

NREXX_BUILTIN(builtinDbwidth) {
    DbcsLeads t;
    dbcsLoadLeads(ctx, &t);
    StringRef s = mixedArg(ctx, &t, argCount, args, 0);
    checkYesNo(ctx, argCount, args, 1);
    *result = countResult(ctx, s.length());
}

NREXX_BUILTIN(builtinDbtodbcs) {
    DbcsLeads t;
    dbcsLoadLeads(ctx, &t);
    StringRef s = mixedArg(ctx, &t, argCount, args, 0);
    const uint16_t *table = sbcsToDbcsTable(ctx->dbcsCodePage);
    const char *p = s.start, *e = p + s.length();
    uint64_t size = 0;
    bool changed = false;
    if (table) {
        for (const char *q = p; q < e;) {
            size_t n = dbcsCharBytes(&t, q, e);
            if (n == 1 && table[(unsigned char)*q]) {
                size += 2;
                changed = true;
            } else {
                size += n;
            }
            q += n;
        }
    }
    if (!changed) {
        *result = tailView(s, 0);
        return;
    }
    StringRef r = newResult(ctx, size);
    char *w = r.start;
    while (p < e) {
        size_t n = dbcsCharBytes(&t, p, e);
        uint16_t d = n == 1 ? table[(unsigned char)*p] : 0;
        if (d) {
            *w++ = (char)(d >> 8);
            *w++ = (char)(d & 0xFF);
        } else {
            std::memcpy(w, p, n);
            w += n;
        }
        p += n;
    }
    *result = r;
}

NREXX_BUILTIN(builtinDbtosbcs) {
    DbcsLeads t;
    dbcsLoadLeads(ctx, &t);
    StringRef s = mixedArg(ctx, &t, argCount, args, 0);
    const uint16_t *table = sbcsToDbcsTable(ctx->dbcsCodePage);
    if (!table || s.length() < 2) {
        *result = tailView(s, 0);
        return;
    }
    // The result is never longer than the string; write it, then keep it
    // only when something changed.
    StringRef r = newResult(ctx, s.length());
    char *w = r.start;
    bool changed = false;
    for (const char *p = s.start, *e = p + s.length(); p < e;) {
        size_t n = dbcsCharBytes(&t, p, e);
        int found = -1;
        if (n == 2) {
            uint32_t code = dbcsCharCode(p, 2);
            for (int i = 0; i < 256; i++)
                if (table[i] == code) {
                    found = i;
                    break;
                }
        }
        if (found >= 0) {
            *w++ = (char)found;
            changed = true;
        } else {
            std::memcpy(w, p, n);
            w += n;
        }
        p += n;
    }
    if (!changed) {
        stringRelease(ctx, r.block);
        *result = tailView(s, 0);
        return;
    }
    r.block->dataEnd = w;
    *result = r;
}

// DBLEFT and DBRIGHT: the leftmost or rightmost length columns.
NREXX_BUILTIN(builtinDbleftRight) {
    Columns c;
    columnArgs(ctx, argCount, args, &c);
    const DbcsLeads *t = &c.t;
    const char *b = c.s.start, *e = b + c.s.length();
    uint64_t width = c.s.length();
    if (c.length == 0) {
        *result = emptyString;
        return;
    }
    if (c.length == width) {
        *result = tailView(c.s, 0);
        return;
    }
    StringRef r = newResult(ctx, c.length);
    char *w = r.start;
    if (fn[2] == 'L') {
        // Whole characters while they fit, then the pad.
        const char *p = b;
        uint64_t col = 0;
        while (p < e) {
            size_t n = dbcsCharBytes(t, p, e);
            if (col + n > c.length) break;
            col += n;
            p += n;
        }
        std::memcpy(w, b, (size_t)(p - b));
        fillColumns(w + (p - b), c.pad, c.length - col, false);
    } else {
        // Skip columns on the left; a character cut by the edge goes too.
        const char *p = b;
        uint64_t skip = width > c.length ? width - c.length : 0, col = 0;
        while (p < e && col < skip) {
            size_t n = dbcsCharBytes(t, p, e);
            col += n;
            p += n;
        }
        uint64_t kept = (uint64_t)(e - p);
        w = fillColumns(w, c.pad, c.length - kept, true);
        std::memcpy(w, p, (size_t)kept);
    }
    *result = r;
}

NREXX_BUILTIN(builtinDbcenter) {
    Columns c;
    columnArgs(ctx, argCount, args, &c);
    const DbcsLeads *t = &c.t;
    const char *b = c.s.start, *e = b + c.s.length();
    uint64_t width = c.s.length();
    if (c.length == width) {
        *result = tailView(c.s, 0);
        return;
    }
    if (c.length == 0) {
        *result = emptyString;
        return;
    }
    StringRef r = newResult(ctx, c.length);
    char *w = r.start;
    if (c.length > width) {
        uint64_t missing = c.length - width, before = missing / 2;
        w = fillColumns(w, c.pad, before, true);
        std::memcpy(w, b, (size_t)width);
        fillColumns(w + width, c.pad, missing - before, false);
        *result = r;
        return;
    }
    // Cutting: a double-byte character cut on either side becomes one
    // single-byte pad (the blank when the pad is double-byte).
    char cutPad = c.pad.size == 1 ? c.pad.bytes[0] : ' ';
    uint64_t skip = (width - c.length) / 2, col = 0, out = 0;
    const char *p = b;
    while (p < e && col < skip) {
        size_t n = dbcsCharBytes(t, p, e);
        col += n;
        p += n;
    }
    if (col > skip) {
        *w++ = cutPad;
        out = 1;
    }
    while (p < e && out < c.length) {
        size_t n = dbcsCharBytes(t, p, e);
        if (out + n > c.length) break;
        std::memcpy(w, p, n);
        w += n;
        out += n;
        p += n;
    }
    if (out < c.length) std::memset(w, cutPad, (size_t)(c.length - out));
    *result = r;
}

// The string without its leftmost length columns; a character cut stays.
NREXX_BUILTIN(builtinDbrleft) {
    DbcsLeads t;
    dbcsLoadLeads(ctx, &t);
    StringRef s = requiredArg(ctx, argCount, args, 0);
    uint64_t length = lengthArg(ctx, argCount, args, 1);
    requireMixed(ctx, &t, s);
    checkYesNo(ctx, argCount, args, 2);
    const char *p = s.start, *e = p + s.length();
    uint64_t col = 0;
    while (p < e) {
        size_t n = dbcsCharBytes(&t, p, e);
        if (col + n > length) break;
        col += n;
        p += n;
    }
    *result = p == e ? emptyString : tailView(s, (size_t)(p - s.start));
}

// The string without its rightmost length columns; a character cut stays.
NREXX_BUILTIN(builtinDbrright) {
    DbcsLeads t;
    dbcsLoadLeads(ctx, &t);
    StringRef s = requiredArg(ctx, argCount, args, 0);
    uint64_t length = lengthArg(ctx, argCount, args, 1);
    requireMixed(ctx, &t, s);
    checkYesNo(ctx, argCount, args, 2);
    uint64_t width = s.length();
    if (length == 0) {
        *result = tailView(s, 0);
        return;
    }
    if (length >= width) {
        *result = emptyString;
        return;
    }
    uint64_t keep = width - length, col = 0;
    const char *p = s.start, *e = p + width;
    while (p < e && col < keep) {
        size_t n = dbcsCharBytes(&t, p, e);
        col += n;
        p += n;
    }
    *result = p == e ? tailView(s, 0) : copyResult(ctx, s.start, (size_t)(p - s.start));
}
