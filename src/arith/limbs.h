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

constexpr uint32_t LIMB_BASE = 1000000000u;
constexpr int32_t LIMB_DIGITS = 9;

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

// q[0..nn - nd + 1) = n / d and r[0..nd) = n mod d, for nn >= nd >= 1 and a
// nonzero top limb of d. `scratch` holds limbDivideScratch(nn, nd) words.
void limbDivide(const uint32_t *n, int32_t nn, const uint32_t *d, int32_t nd, uint32_t *q, uint32_t *r,
                int64_t *scratch);
