// Natural numbers on limbs of nine decimal digits (base 10^9), least
// significant limb first. The digit-array arithmetic converts its long
// operands to limbs, multiplies or divides them, and converts the result
// back; the conversions are linear, the products and quotients are not.
//
// All routines work in storage the caller provides (the context's work
// area); none allocates.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

constexpr uint32_t LIMB_BASE = 1000000000u;
constexpr int32_t LIMB_DIGITS = 9;

inline constexpr uint32_t limbPowers10[10] = {1u, 10u, 100u, 1000u, 10000u, 100000u, 1000000u, 10000000u,
                                              100000000u, 1000000000u};

// The value of the eight digits d[0..8) (in memory order in the bytes of
// a word): neighbours are paired in the bytes, then the four pairs are
// weighted and summed by two multiplications.
inline uint32_t eightDigitsOf(uint64_t chunk) {
    chunk = chunk * 10 + (chunk >> 8);
    chunk = (((chunk & 0x000000FF000000FFULL) * (100 + (1000000ULL << 32))) +
             (((chunk >> 16) & 0x000000FF000000FFULL) * (1 + (10000ULL << 32)))) >>
            32;
    return (uint32_t)chunk;
}

inline uint32_t eightDigits(const uint8_t *d) {
    uint64_t chunk;
    std::memcpy(&chunk, d, 8);
    return eightDigitsOf(chunk);
}

// The three digit values of each number below 1000, in the first three
// bytes of a word.
inline constexpr auto threeDigitTable = [] {
    struct Table {
        uint32_t entry[1000];
    } t{};
    for (uint32_t v = 0; v < 1000; v++) t.entry[v] = (v / 100) | ((v / 10 % 10) << 8) | ((v % 10) << 16);
    return t;
}();

// The nine digits of v < 10^9 into d[0..9), as three groups of three.
inline void nineDigits(uint32_t v, uint8_t *d) {
    const uint32_t top = v / 1000000u, rest = v - top * 1000000u;
    const uint32_t middle = rest / 1000u, bottom = rest - middle * 1000u;
    std::memcpy(d, &threeDigitTable.entry[top], 4);
    std::memcpy(d + 3, &threeDigitTable.entry[middle], 4);
    std::memcpy(d + 6, &threeDigitTable.entry[bottom], 3);
}

// The same into d[0..9) of a buffer with room for d[9] too (which it
// overwrites): three whole-word stores.
inline void nineDigitsInto(uint32_t v, uint8_t *d) {
    const uint32_t top = v / 1000000u, rest = v - top * 1000000u;
    const uint32_t middle = rest / 1000u, bottom = rest - middle * 1000u;
    std::memcpy(d, &threeDigitTable.entry[top], 4);
    std::memcpy(d + 3, &threeDigitTable.entry[middle], 4);
    std::memcpy(d + 6, &threeDigitTable.entry[bottom], 4);
}

inline int32_t limbsFor(int64_t digits) { return (int32_t)((digits + LIMB_DIGITS - 1) / LIMB_DIGITS); }

// The number d[0..n) (digit values, most significant first) followed by
// `zeros` zero digits, as limbs in out[0..limbsFor(n + zeros)). Answers the
// limb count.
int32_t limbsFromDigits(const uint8_t *d, int32_t n, int32_t zeros, uint32_t *out);

// The value of x[0..count) written as exactly n digits (leading zeros
// included); the value must have at most n digits.
void limbsToDigits(const uint32_t *x, int32_t count, uint8_t *d, int32_t n);

// Significant limbs of x (at least 1).
inline int32_t limbsUsed(const uint32_t *x, int32_t count) {
    while (count > 1 && x[count - 1] == 0) count--;
    return count;
}

// Number of 64-bit words of scratch limbMultiply needs for these sizes.
size_t limbMultiplyScratch(int32_t nx, int32_t ny);

// out[0..nx + ny) = x * y (nx, ny >= 1). `scratch` holds
// limbMultiplyScratch(nx, ny) words; out must not overlap the operands.
void limbMultiply(const uint32_t *x, int32_t nx, const uint32_t *y, int32_t ny, uint32_t *out, uint64_t *scratch);

// Number of 64-bit words of scratch limbDivide needs for these sizes.
size_t limbDivideScratch(int32_t nn, int32_t nd);

// q[0..nn - nd + 1) = n / d and r[0..nd) = n mod d, for nn >= nd >= 2 and a
// nonzero top limb of d (a divisor of one limb is divided digit group by
// digit group without limbs). `scratch` holds limbDivideScratch(nn, nd)
// words.
void limbDivide(const uint32_t *n, int32_t nn, const uint32_t *d, int32_t nd, uint32_t *q, uint32_t *r,
                int64_t *scratch);
