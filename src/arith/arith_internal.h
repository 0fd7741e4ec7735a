// Internals shared by the arithmetic sources: the work area, the digit-array
// operations and the 64-bit fast path.
#pragma once
#include <cstdint>
#include "arith/arith.h"
#include "storage/strings.h"

struct InvocationContext;

// Largest and smallest exponents a number may carry.
constexpr int64_t MAX_EXPONENT = 999999999;

// Scratch storage of the context (ctx->workBuffers). Every buffer holds at
// least 2 * precision + 26 digits for the largest precision asked for so far.
enum WorkBuffer : int {
    WB_PARSE0 = 0,   // operand parsed into slot 0 (left)
    WB_PARSE1,       // operand parsed into slot 1 (right)
    WB_RESULT,       // raw result of an addition
    WB_ALIGN_A,      // aligned left operand; dividend window
    WB_ALIGN_B,      // aligned right operand; quotient digits
    WB_POWER_ACC,    // power accumulator
    WB_POWER_TMP,    // products
    WB_EXTRA,        // operands built by the code itself (constants, integers)
    WB_COUNT
};

// Bytes of each work buffer, and entries of the column array, for a
// precision.
inline size_t workBufferBytes(int32_t precision) { return 2 * (size_t)precision + 32; }

// A long result remembered as the operand its text converts to: a block
// whose text came from placeNumber carries a stamp in numberMantissa (state
// NUMBER_OTHER, which its text has anyway: more than 18 digits); the entry
// holds the digits, sign and exponent parseDigits would give for that text
// at any precision of at least digitCount - 1. The stamp is never reused, and
// a block whose text changes loses it (the record is made again, without a
// stamp), so an entry serves only the unchanged text it was made from.
struct CoefficientEntry {
    const StringBlock *block;
    uint64_t stamp;
    int32_t digitCount;
    int32_t sign;
    int64_t exponent;
    uint8_t *digits;         // a buffer of the work area
    uint64_t lastUse;        // when the entry was made or last served
};

constexpr int COEFFICIENT_ENTRIES = 4;
// Digits a result needs to be remembered (shorter ones take the 64-bit
// paths, or convert quickly).
constexpr int32_t COEFFICIENT_MIN_DIGITS = 40;

struct ArithWork {
    int32_t precision;       // the buffers serve precisions up to this
    uint8_t *buf[WB_COUNT];
    int64_t *columns;        // column sums of a multiplication; limbs of a
                             // product or quotient
    DecimalOperand operand[2];
    CoefficientEntry coefficient[COEFFICIENT_ENTRIES];
    uint64_t coefficientClock;  // counts the entries' uses; the least
                                // recently used entry is replaced
};

// The work area sized for `precision`, (re)allocated when needed (error 5).
ArithWork *arithWork(InvocationContext *ctx, int32_t precision);

// parseNumber for an operand the caller only reads, and rounds (formats) only
// to DIGITS: a remembered result of at most DIGITS digits is then lent
// without a copy (its digits stay valid until the next result is formatted).
int parseOperand(InvocationContext *ctx, StringRef s, int32_t precision, DecimalOperand *out, int slot,
                 bool readOnly);

// Parse into a given buffer. Answers 0 or 41.
int parseDigits(const char *p, const char *e, int32_t precision, DecimalOperand *out, uint8_t *buf);

// Plain-integer recognition: optional sign, then digits only; at most
// maxDigits significant digits (maxDigits <= 18).
inline bool parseSmall(const char *p, size_t n, int32_t maxDigits, int64_t *value, int32_t *sigDigits) {
    if (n == 0 || n > 20) return false;
    const char *e = p + n;
    bool negative = false;
    if (*p == '-' || *p == '+') {
        negative = *p == '-';
        if (++p == e) return false;
    }
    while (p < e - 1 && *p == '0') p++;
    if (e - p > maxDigits) return false;
    int64_t v = 0;
    const char *q = p;
    if (e - q >= 8) {
        // Eight digits at once: check that every byte is a digit, then
        // combine them pairwise.
        uint64_t chunk;
        __builtin_memcpy(&chunk, q, 8);
        if ((chunk & 0xF0F0F0F0F0F0F0F0ULL) != 0x3030303030303030ULL ||
            ((chunk + 0x0606060606060606ULL) & 0xF0F0F0F0F0F0F0F0ULL) != 0x3030303030303030ULL)
            return false;
        chunk -= 0x3030303030303030ULL;
        chunk = (chunk * 10) + (chunk >> 8);
        chunk = (((chunk & 0x000000FF000000FFULL) * (100 + (1000000ULL << 32))) +
                 (((chunk >> 16) & 0x000000FF000000FFULL) * (1 + (10000ULL << 32)))) >>
                32;
        v = (int64_t)chunk;
        q += 8;
    }
    for (; q < e; q++) {
        unsigned d = (unsigned)(*q - '0');
        if (d > 9) return false;
        v = v * 10 + d;
    }
    *value = negative ? -v : v;
    *sigDigits = (v == 0) ? 1 : (int32_t)(e - p);
    return true;
}

// Plain decimal recognition: optional sign, digits with at most one point,
// at least one digit, no blanks or exponent; at most maxDigits significant
// digits (maxDigits <= 18). The value is mantissa * 10^exponent with the
// digits a conversion would keep (trailing zeros included); zero comes back
// as mantissa 0, exponent 0.
inline bool parseSmallDecimal(const char *p, size_t n, int32_t maxDigits, int64_t *mantissa, int64_t *exponent,
                              int32_t *count) {
    if (n == 0 || n > 40) return false;
    const char *e = p + n;
    bool negative = false;
    if (*p == '-' || *p == '+') {
        negative = *p == '-';
        if (++p == e) return false;
    }
    bool sawDigit = false;
    while (p < e && *p == '0') {
        p++;
        sawDigit = true;
    }
    int64_t v = 0;
    int32_t kept = 0;
    int64_t exp = 0;
    while (p < e && (unsigned)(*p - '0') <= 9) {
        if (++kept > maxDigits) return false;
        v = v * 10 + (*p++ - '0');
        sawDigit = true;
    }
    if (p < e && *p == '.') {
        p++;
        if (kept == 0)
            while (p < e && *p == '0') {
                p++;
                exp--;
                sawDigit = true;
            }
        while (p < e && (unsigned)(*p - '0') <= 9) {
            if (++kept > maxDigits) return false;
            v = v * 10 + (*p++ - '0');
            exp--;
            sawDigit = true;
        }
    }
    if (p != e || !sawDigit) return false;
    if (kept == 0) {
        *mantissa = 0;
        *exponent = 0;
        *count = 1;
        return true;
    }
    *mantissa = negative ? -v : v;
    *exponent = exp;
    *count = kept;
    return true;
}

// Round half up to keep digits (no-op when it has no more); a carry out of the
// top leaves 1 followed by zeros and one place up.
void roundDigits(DecimalOperand *op, int32_t keep);

// Place an operand as text under precision `digits` and the current FORM.
// The operand must already have at most `digits` digits. 42 when the
// exponent is out of range.
StringRef placeNumber(InvocationContext *ctx, const DecimalOperand *op, int32_t digits);

// Addition of a and b (b's sign already set for subtraction) at precision p.
// The result's digits are in WB_RESULT or are those of a or b.
void addCore(ArithWork *w, const DecimalOperand *a, const DecimalOperand *b, int32_t p, DecimalOperand *out);

// Exact product into dst (capacity na + nb).
void multiplyCore(ArithWork *w, const DecimalOperand *a, const DecimalOperand *b, uint8_t *dst,
                  DecimalOperand *out);

// Division of nonzero operands at precision p. mode ARITH_DIVIDE gives up
// to p + 1 quotient digits (unrounded); ARITH_INTDIVIDE the integer quotient;
// ARITH_REMAINDER the remainder. Answers 0 or 26 (integer quotient wider than
// p digits); 5 when the work area is too small for the operands.
int divideCore(ArithWork *w, const DecimalOperand *a, const DecimalOperand *b, int32_t p, int32_t mode,
               DecimalOperand *out);

// Integer as operand digits in buf (at least 20 bytes).
void integerOperand(int64_t v, uint8_t *buf, DecimalOperand *out);

// 10^n - 1 for n <= 18, else INT64_MAX: the largest magnitude with n digits.
extern const int64_t digitLimits[19];
inline int64_t digitLimit(int32_t n) { return n <= 18 ? digitLimits[n < 0 ? 0 : n] : INT64_MAX; }

// Number of decimal digits of u (1 for 0): the bit length gives the
// logarithm within one, a comparison settles it.
inline int decimalDigits(uint64_t u) {
    static const uint64_t powers[20] = {1ULL, 10ULL, 100ULL, 1000ULL, 10000ULL, 100000ULL, 1000000ULL,
                                        10000000ULL, 100000000ULL, 1000000000ULL, 10000000000ULL,
                                        100000000000ULL, 1000000000000ULL, 10000000000000ULL,
                                        100000000000000ULL, 1000000000000000ULL, 10000000000000000ULL,
                                        100000000000000000ULL, 1000000000000000000ULL,
                                        10000000000000000000ULL};
    const int bits = 64 - __builtin_clzll(u | 1);
    const int t = (bits * 1233) >> 12;
    const int n = t - (u < powers[t]) + 1;
    return n > 0 ? n : 1;
}

// Number of characters of the decimal text of v (sign included).
inline int integerTextLength(int64_t v) {
    uint64_t u = v < 0 ? (uint64_t)0 - (uint64_t)v : (uint64_t)v;
    return decimalDigits(u) + (v < 0 ? 1 : 0);
}

// Write the decimal text of v into buf (integerTextLength(v) characters);
// answers the length.
int integerText(int64_t v, char *buf);
