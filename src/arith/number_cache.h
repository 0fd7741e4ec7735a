// Numbers remembered in string blocks.
//
// The first conversion of a block's text records whether it is a plain
// integer or a plain decimal of at most 18 significant digits, and its value;
// arithmetic results made from an integer record it as they are written.
// The record describes the text alone, not the settings: an integer of n
// significant digits serves every precision P >= n exactly as parsing the
// text would, so a change of NUMERIC DIGITS, FUZZ or FORM needs no
// invalidation. Text that is not the whole block (a sub-string view) and
// blocks that never remember (static, borrowed) are parsed as before.
#pragma once
#include <cstdint>
#include "context/context.h"
#include "arith/arith_internal.h"

// Convert b's text and record the outcome (b remembers, its state is stale).
void rememberNumber(StringBlock *b);

// Make b's record current; false when b cannot remember or s is a view.
inline bool currentRecord(StringRef s) {
    StringBlock *b = s.block;
    if (b->numberState == NUMBER_NEVER || s.start != b->dataStart) return false;
    if (b->numberState == NUMBER_UNKNOWN || b->numberLength != (uint32_t)(b->dataEnd - b->dataStart))
        rememberNumber(b);
    return true;
}

// integerValue for text whose record is not a current integer one.
bool integerValueOtherwise(StringRef s, int32_t maxDigits, int64_t *v);

// parseSmall of s's text with at most maxDigits (<= 18) significant digits.
inline bool integerValue(StringRef s, int32_t maxDigits, int64_t *v) {
    if (!s.start) return false;
    const StringBlock *b = s.block;
    if (b->numberState == NUMBER_INTEGER && s.start == b->dataStart &&
        b->numberLength == (uint32_t)(b->dataEnd - s.start)) {
        if (b->numberCount > maxDigits) return false;
        *v = b->numberMantissa;
        return true;
    }
    return integerValueOtherwise(s, maxDigits, v);
}

// parseSmallDecimal of s's text with at most maxDigits (<= 18) digits.
inline bool decimalValue(StringRef s, int32_t maxDigits, int64_t *mantissa, int64_t *exponent, int32_t *count) {
    if (!s.start) return false;
    if (currentRecord(s)) {
        const StringBlock *b = s.block;
        if (b->numberState < NUMBER_DECIMAL || b->numberCount > maxDigits) return false;
        *mantissa = b->numberMantissa;
        *exponent = b->numberExponent;
        *count = b->numberCount;
        return true;
    }
    return parseSmallDecimal(s.start, (size_t)(s.block->dataEnd - s.start), maxDigits, mantissa, exponent, count);
}

// Record that b's text (length `length`) is the canonical text of v.
inline void rememberInteger(StringBlock *b, int64_t v, uint32_t length) {
    if (b->numberState == NUMBER_NEVER) return;
    uint64_t u = v < 0 ? (uint64_t)0 - (uint64_t)v : (uint64_t)v;
    if (u > 999999999999999999ULL) {
        b->numberState = NUMBER_UNKNOWN;
        return;
    }
    b->numberMantissa = v;
    b->numberLength = length;
    b->numberExponent = 0;
    b->numberCount = (uint8_t)decimalDigits(u);
    b->numberState = NUMBER_INTEGER;
}

// ---- Digits eight at a time ----------------------------------------------------

// The eight decimal digits of u < 10^8 as characters, the first in the
// lowest byte: two 4-digit halves, then 2-digit and 1-digit lanes, each split
// by a multiplication that divides every lane at once.
inline uint64_t eightDigits(uint32_t u) {
    uint64_t hi = u / 10000, lo = u - (uint32_t)hi * 10000;
    uint64_t v = hi | (lo << 32);
    uint64_t t = ((v * 10486) >> 20) & 0x0000007F0000007FULL;  // lane / 100
    v = t | ((v - t * 100) << 16);
    t = ((v * 103) >> 10) & 0x000F000F000F000FULL;  // lane / 10
    v = t | ((v - t * 10) << 8);
    return v | 0x3030303030303030ULL;
}

inline void storeEight(char *p, uint64_t chars) { __builtin_memcpy(p, &chars, 8); }

// The four digits of u < 10^4 the same way, in one 32-bit word.
inline uint32_t fourDigits(uint32_t u) {
    uint32_t hi = (u * 5243) >> 19;  // u / 100
    uint32_t v = hi | ((u - hi * 100) << 16);
    uint32_t t = ((v * 103) >> 10) & 0x000F000FU;  // lane / 10
    v = t | ((v - t * 10) << 8);
    return v | 0x30303030U;
}

// The `digits` digits of u at q, which has room for max(digits, 8).
[[gnu::noinline]] inline void writeDigits(uint64_t u, int digits, char *q) {
    if (digits <= 4) {
        const uint32_t chars = fourDigits((uint32_t)u) >> (8 * (4 - digits));
        __builtin_memcpy(q, &chars, 4);
    } else if (digits <= 8) {
        storeEight(q, eightDigits((uint32_t)u) >> (8 * (8 - digits)));
    } else if (digits <= 16) {
        const uint32_t top = (uint32_t)(u / 100000000), low = (uint32_t)(u % 100000000);
        const int topDigits = digits - 8;
        storeEight(q, eightDigits(top) >> (8 * (8 - topDigits)));
        storeEight(q + topDigits, eightDigits(low));
    } else {
        const uint32_t top = (uint32_t)(u / 10000000000000000ULL);
        const uint64_t rest = u % 10000000000000000ULL;
        const int topDigits = digits - 16;
        storeEight(q, eightDigits(top) >> (8 * (8 - topDigits)));
        storeEight(q + topDigits, eightDigits((uint32_t)(rest / 100000000)));
        storeEight(q + topDigits + 8, eightDigits((uint32_t)(rest % 100000000)));
    }
}

// Write the canonical text of v at p, which has room for max(length, 9)
// characters (a small block's capacity of 44 always does); answers the length.
inline int writeIntegerText(int64_t v, char *p) {
    uint64_t u = v < 0 ? (uint64_t)0 - (uint64_t)v : (uint64_t)v;
    const int digits = decimalDigits(u);
    char *q = p;
    if (v < 0) *q++ = '-';
    writeDigits(u, digits, q);
    return digits + (v < 0 ? 1 : 0);
}

// A new value (shareCount 0) holding the canonical text of v, |v| < 10^18,
// that remembers v. The same block as stringAlloc would give.
inline StringRef integerResult(InvocationContext *ctx, int64_t v) {
    const uint64_t u = v < 0 ? (uint64_t)0 - (uint64_t)v : (uint64_t)v;
    const int digits = decimalDigits(u);
    const uint32_t length = (uint32_t)digits + (v < 0 ? 1 : 0);
    StringBlock *b = ctx->storage.freeStringBlocks;
    if (b) {
        ctx->storage.freeStringBlocks = (StringBlock *)b->dataEnd;
        ctx->storage.freeStringBlockCount--;
        b->dataEnd = b->dataStart + length;
    } else {
        b = stringAlloc(ctx, length).block;
    }
    char *q = b->dataStart;
    if (v < 0) *q++ = '-';
    writeDigits(u, digits, q);
    b->numberMantissa = v;
    b->numberLength = length;
    b->numberExponent = 0;
    b->numberCount = (uint8_t)digits;
    b->numberState = NUMBER_INTEGER;
    return StringRef{b, b->dataStart};
}

// When b's text is the canonical text of a whole number n >= 0 it remembers
// (a current integer record whose digit count is the whole length: no sign,
// no leading zero) and v - n is within 0..9, with at most a carry into a
// tens digit below 9, the last two digits become v's, which makes the
// canonical text of v (as long as n's). False, with nothing changed,
// otherwise.
[[gnu::always_inline]] inline bool stepLastDigit(StringBlock *b, int64_t v) {
    const uint64_t step = (uint64_t)v - (uint64_t)b->numberMantissa;
    const uint32_t length = (uint32_t)(b->dataEnd - b->dataStart);
    if (b->numberState != NUMBER_INTEGER || step > 9 || b->numberLength != length || b->numberCount != length)
        return false;
    char *last = b->dataEnd - 1;
    const unsigned digit = (unsigned)(*last - '0') + (unsigned)step;
    if (digit <= 9) {
        *last = (char)('0' + digit);
    } else {
        if (length < 2 || last[-1] == '9') return false;
        *last = (char)('0' + digit - 10);
        last[-1]++;
    }
    b->numberMantissa = v;
    return true;
}

// Write the canonical text of v (|v| < 10^19) over the text of b, an owned
// block with room for 20 characters, and remember v: overwriteWithInteger
// without the last-digit step.
[[gnu::always_inline]] inline void writeIntegerOver(StringBlock *b, int64_t v) {
    const uint64_t u = v < 0 ? (uint64_t)0 - (uint64_t)v : (uint64_t)v;
    const int digits = decimalDigits(u);
    char *q = b->dataStart;
    if (v < 0) *q++ = '-';
    writeDigits(u, digits, q);
    const uint32_t length = (uint32_t)digits + (v < 0 ? 1 : 0);
    b->dataEnd = b->dataStart + length;
    if (u > 999999999999999999ULL || b->numberState == NUMBER_NEVER) {
        stringTextChanged(b);
        return;
    }
    b->numberMantissa = v;
    b->numberLength = length;
    b->numberExponent = 0;
    b->numberCount = (uint8_t)digits;
    b->numberState = NUMBER_INTEGER;
}

// Write the canonical text of v (|v| < 10^19) over the text of b, an owned
// block with room for 20 characters, and remember v.
[[gnu::always_inline]] inline void overwriteWithInteger(StringBlock *b, int64_t v) {
    // A counter or a sum that grew a little changes in its last digit only.
    if (!stepLastDigit(b, v)) writeIntegerOver(b, v);
}

// ---- Integer operations --------------------------------------------------------

inline bool fitsDigits(InvocationContext *ctx, int64_t v) {
    int64_t limit = digitLimit(ctx->r.numericDigits);
    return v <= limit && v >= -limit;
}

// a / b truncated and its remainder, for b != 0 and not INT64_MIN / -1; a
// 32-bit division is several times quicker than a 64-bit one, and operands
// both in 0..2^32 - 1 (the common case) are told by one test.
[[gnu::always_inline]] inline void divideWhole(int64_t a, int64_t b, int64_t *q, int64_t *rem) {
    if ((((uint64_t)a | (uint64_t)b) >> 32) == 0) {
        *q = (uint32_t)a / (uint32_t)b;
        *rem = (uint32_t)a % (uint32_t)b;
    } else if (a == (int32_t)a && b == (int32_t)b && !(a == INT32_MIN && b == -1)) {
        *q = (int32_t)a / (int32_t)b;
        *rem = (int32_t)a % (int32_t)b;
    } else {
        *q = a / b;
        *rem = a % b;
    }
}

// The result of an operation on two integers of at most min(DIGITS, 18)
// digits when the 64-bit path gives exactly what the decimal algorithm would
// (no rounding, no error); false otherwise.
inline bool integerOperation(InvocationContext *ctx, int32_t op, int64_t a, int64_t b, int64_t *out) {
    int64_t r;
    switch (op) {
    case ARITH_ADD:
        r = a + b;
        break;
    case ARITH_SUBTRACT:
        r = a - b;
        break;
    case ARITH_MULTIPLY:
        if (__builtin_mul_overflow(a, b, &r)) return false;
        break;
    case ARITH_DIVIDE:
    case ARITH_INTDIVIDE:
    case ARITH_REMAINDER: {
        if (b == 0) return false;
        int64_t q, rem;
        divideWhole(a, b, &q, &rem);
        if (op == ARITH_DIVIDE) {
            if (rem != 0) return false;
            r = q;
        } else if (op == ARITH_INTDIVIDE) {
            r = q;
        } else {
            if (!fitsDigits(ctx, q)) return false;
            r = rem;
        }
        break;
    }
    case ARITH_POWER: {
        if (b < 0) return false;
        if (b == 0) {
            r = 1;
            break;
        }
        if (a == 0 || a == 1) {
            r = a;
            break;
        }
        if (a == -1) {
            r = (b & 1) ? -1 : 1;
            break;
        }
        if (b > 62) return false;
        r = 1;
        for (int64_t i = 0; i < b; i++)
            if (__builtin_mul_overflow(r, a, &r)) return false;
        break;
    }
    default:
        return false;
    }
    if (!fitsDigits(ctx, r)) return false;
    *out = r;
    return true;
}
