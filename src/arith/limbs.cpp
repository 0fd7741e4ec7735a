// Limb arithmetic in base 10^9: conversion from and to digit arrays,
// products (schoolbook below a threshold, Karatsuba above), and long
// division with estimated quotient limbs.
#include <utility>
#include "arith/limbs.h"
#include <cstring>

namespace {

constexpr uint64_t B = LIMB_BASE;

// Below this many limbs a product is computed by the schoolbook method.
constexpr int32_t KARATSUBA_LIMBS = 40;
// Rows of the schoolbook product summed before a carry pass: 16 products of
// limbs below 10^9 and a carried limb stay below 2^64.
constexpr int32_t ROWS_PER_CARRY = 16;

// floor(v / B) for |v| < 8 * 10^18 (every limb stays far below that): v
// is moved up by 2^33 * B so that an unsigned division by the constant
// serves.
inline int64_t floorDivBase(int64_t v) {
    constexpr uint64_t lift = (1ULL << 33) * B;
    return (int64_t)(((uint64_t)v + lift) / B) - (int64_t)(1ULL << 33);
}

// out[0..nx + ny) = x * y by rows of y, in 64-bit column sums acc[0..nx + ny).
void schoolbook(const uint32_t *x, int32_t nx, const uint32_t *y, int32_t ny, uint32_t *out, uint64_t *acc) {
    const int32_t n = nx + ny;
    std::memset(acc, 0, sizeof(uint64_t) * (size_t)n);
    int32_t blockStart = 0;
    for (int32_t i = 0; i < ny; i++) {
        const uint64_t s = y[i];
        if (s) {
            uint64_t *c = acc + i;
            for (int32_t j = 0; j < nx; j++) c[j] += s * x[j];
        }
        if (i - blockStart == ROWS_PER_CARRY - 1 || i == ny - 1) {
            uint64_t carry = 0;
            for (int32_t k = blockStart; k < i + nx; k++) {
                const uint64_t v = acc[k] + carry;
                carry = v / B;
                acc[k] = v - carry * B;
            }
            acc[i + nx] += carry;
            blockStart = i + 1;
        }
    }
    for (int32_t k = 0; k < n; k++) out[k] = (uint32_t)acc[k];
}

// s[0..max(nx, ny) + 1) = x + y.
int32_t addLimbs(const uint32_t *x, int32_t nx, const uint32_t *y, int32_t ny, uint32_t *s) {
    if (nx < ny) {
        std::swap(x, y);
        std::swap(nx, ny);
    }
    uint32_t carry = 0;
    for (int32_t i = 0; i < nx; i++) {
        uint32_t v = x[i] + (i < ny ? y[i] : 0) + carry;
        carry = v >= B;
        s[i] = carry ? v - (uint32_t)B : v;
    }
    s[nx] = carry;
    return nx + 1;
}

// x[0..nx) -= y[0..ny) (x >= y, nx >= ny).
void subtractInPlace(uint32_t *x, int32_t nx, const uint32_t *y, int32_t ny) {
    uint32_t borrow = 0;
    int32_t i = 0;
    for (; i < ny; i++) {
        const uint32_t sub = y[i] + borrow;
        borrow = x[i] < sub;
        x[i] = borrow ? (uint32_t)(x[i] + B - sub) : x[i] - sub;
    }
    for (; borrow && i < nx; i++) {
        borrow = x[i] == 0;
        x[i] = borrow ? (uint32_t)(B - 1) : x[i] - 1;
    }
}

// x[0..nx) += y[0..ny) (the sum fits nx limbs).
void addInPlace(uint32_t *x, int32_t nx, const uint32_t *y, int32_t ny) {
    uint32_t carry = 0;
    int32_t i = 0;
    for (; i < ny; i++) {
        const uint32_t v = x[i] + y[i] + carry;
        carry = v >= B;
        x[i] = carry ? v - (uint32_t)B : v;
    }
    for (; carry && i < nx; i++) {
        const uint32_t v = x[i] + 1;
        carry = v == B;
        x[i] = carry ? 0 : v;
    }
}

// Scratch limbs (32-bit) of a balanced Karatsuba product of n limbs.
size_t karatsubaScratch(int32_t n) {
    size_t words = 0;
    while (n >= KARATSUBA_LIMBS) {
        const int32_t half = n - n / 2 + 1;
        words += 4 * (size_t)half;
        n = half;
    }
    return words;
}

// out[0..2n) = x * y, both of n limbs. ws: karatsubaScratch(n) limbs; acc:
// 2 * KARATSUBA_LIMBS + 2 column sums.
void karatsuba(const uint32_t *x, const uint32_t *y, int32_t n, uint32_t *out, uint32_t *ws, uint64_t *acc) {
    if (n < KARATSUBA_LIMBS) {
        schoolbook(x, n, y, n, out, acc);
        return;
    }
    const int32_t low = n / 2, high = n - low;
    // x = x1 * B^low + x0: x0 * y0 into the low half of out, x1 * y1 into
    // the high half, (x0 + x1)(y0 + y1) - x0 y0 - x1 y1 added in between.
    karatsuba(x, y, low, out, ws, acc);
    karatsuba(x + low, y + low, high, out + 2 * low, ws, acc);
    const int32_t m = high + 1;
    uint32_t *s = ws, *t = ws + m, *st = ws + 2 * m, *rest = ws + 4 * m;
    addLimbs(x + low, high, x, low, s);
    addLimbs(y + low, high, y, low, t);
    karatsuba(s, t, m, st, rest, acc);
    subtractInPlace(st, 2 * m, out, 2 * low);
    subtractInPlace(st, 2 * m, out + 2 * low, 2 * high);
    addInPlace(out + low, 2 * n - low, st, limbsUsed(st, 2 * m));
}

// out[0..nx + ny) = x * y for nx >= ny; ws and acc as limbMultiply lays out.
void multiplyGeneral(const uint32_t *x, int32_t nx, const uint32_t *y, int32_t ny, uint32_t *out, uint32_t *ws,
                     uint64_t *acc) {
    if (ny < KARATSUBA_LIMBS) {
        schoolbook(x, nx, y, ny, out, acc);
        return;
    }
    if (nx == ny) {
        karatsuba(x, y, ny, out, ws, acc);
        return;
    }
    // Pieces of x as long as y, each product added in at its place.
    std::memset(out, 0, sizeof(uint32_t) * (size_t)(nx + ny));
    uint32_t *piece = ws;
    uint32_t *rest = ws + 2 * (size_t)ny;
    for (int32_t at = 0; at < nx; at += ny) {
        const int32_t len = nx - at < ny ? nx - at : ny;
        if (len == ny) karatsuba(x + at, y, ny, piece, rest, acc);
        else multiplyGeneral(y, ny, x + at, len, piece, rest, acc);
        addInPlace(out + at, nx + ny - at, piece, len + ny);
    }
}

}  // namespace

int32_t limbsFromDigits(const uint8_t *d, int32_t n, int32_t zeros, uint32_t *out) {
    int32_t k = 0;
    for (int32_t full = zeros / LIMB_DIGITS; k < full; k++) out[k] = 0;
    const int32_t z = zeros % LIMB_DIGITS;
    int32_t end = n;
    if (z) {
        const int32_t take = end < LIMB_DIGITS - z ? end : LIMB_DIGITS - z;
        uint32_t v = 0;
        for (int32_t i = end - take; i < end; i++) v = v * 10 + d[i];
        out[k++] = v * limbPowers10[z];
        end -= take;
    }
    for (; end >= LIMB_DIGITS; end -= LIMB_DIGITS) out[k++] = d[end - 9] * 100000000u + eightDigits(d + end - 8);
    if (end > 0) {
        uint32_t v = 0;
        for (int32_t i = 0; i < end; i++) v = v * 10 + d[i];
        out[k++] = v;
    }
    if (k == 0) out[k++] = 0;
    return k;
}

void limbsToDigits(const uint32_t *x, int32_t count, uint8_t *d, int32_t n) {
    int32_t pos = n;
    int32_t k = 0;
    for (; k < count && pos >= LIMB_DIGITS; k++) {
        pos -= LIMB_DIGITS;
        nineDigits(x[k], d + pos);
    }
    if (k < count && pos > 0) {
        uint32_t v = x[k];
        while (pos > 0) {
            d[--pos] = (uint8_t)(v % 10);
            v /= 10;
        }
    }
    while (pos > 0) d[--pos] = 0;
}

// 32-bit scratch limbs multiplyGeneral uses for nx >= ny.
static size_t generalScratch(int32_t nx, int32_t ny) {
    if (ny < KARATSUBA_LIMBS) return 0;
    if (nx == ny) return karatsubaScratch(ny);
    const int32_t last = nx % ny;
    size_t inner = karatsubaScratch(ny);
    if (last) {
        const size_t partial = last < KARATSUBA_LIMBS ? 0 : generalScratch(ny, last);
        if (partial > inner) inner = partial;
    }
    return 2 * (size_t)ny + inner;
}

size_t limbMultiplyScratch(int32_t nx, int32_t ny) {
    if (nx < ny) {
        int32_t t = nx;
        nx = ny;
        ny = t;
    }
    // Column sums, then the 32-bit work space.
    return (size_t)(nx + ny) + 2 * KARATSUBA_LIMBS + 2 + (generalScratch(nx, ny) + 1) / 2;
}

void limbMultiply(const uint32_t *x, int32_t nx, const uint32_t *y, int32_t ny, uint32_t *out, uint64_t *scratch) {
    if (nx < ny) {
        std::swap(x, y);
        std::swap(nx, ny);
    }
    uint64_t *acc = scratch;
    uint32_t *ws = (uint32_t *)(scratch + (size_t)(nx + ny) + 2 * KARATSUBA_LIMBS + 2);
    multiplyGeneral(x, nx, y, ny, out, ws, acc);
}

size_t limbDivideScratch(int32_t nn, int32_t nd) { return (size_t)nn + 2 + (size_t)(nn - nd + 1) + (size_t)nd; }

void limbDivide(const uint32_t *n, int32_t nn, const uint32_t *d, int32_t nd, uint32_t *q, uint32_t *r,
                int64_t *scratch) {
    const int32_t nq = nn - nd + 1;
    // The remainder is kept in signed 64-bit limbs that need not lie in
    // [0, B), so that subtracting a multiple of the divisor has no carry
    // chain: each quotient limb is estimated in floating point from the top
    // three limbs of the window (made exact first) and the top three of the
    // divisor. Every limb stays below 8 * B * (nd + 4) in magnitude, far
    // inside 64 bits, so the limbs below the three move the estimate by
    // less than 8 * (nd + 4) / B and the rounding by far less: an estimate
    // is at most one off either way; the next limb makes up for it (a
    // window then lies in (-d, 2d) and quotient limbs in (-B - 1, 2B + 1)
    // for a while), and a last correction brings the remainder into [0, d).
    int64_t *rem = scratch;          // nn + 2 limbs
    int64_t *quo = scratch + nn + 2;  // nq limbs, then nd scaled divisor limbs
    for (int32_t i = 0; i < nn; i++) rem[i] = n[i];
    rem[nn] = rem[nn + 1] = 0;
    double *scaled = (double *)(quo + nq);  // d[j] / B
    for (int32_t j = 0; j < nd; j++) scaled[j] = (double)d[j] * 1e-9;
    const unsigned __int128 top3 = ((unsigned __int128)d[nd - 1] * B + d[nd - 2]) * B + (nd >= 3 ? d[nd - 3] : 0);
    const double perDivisor = 1e9 / (double)top3;
    auto estimate = [&](int64_t top, int64_t mid, int64_t low) {
        const double e = (((double)top * 1e9 + (double)mid) * 1e9 + (double)low) * perDivisor;
        int64_t qd = (int64_t)e;
        if ((double)qd > e) qd--;  // floor for negative estimates
        return qd;
    };
    // Fold what is left above the window with top limb t into it, then make
    // the two limbs below it exact.
    auto settleTop = [&](int32_t t) {
        rem[t] += rem[t + 1] * (int64_t)B;
        rem[t + 1] = 0;
        for (int32_t j = t - 2; j < t; j++) {
            const int64_t c = floorDivBase(rem[j]);
            rem[j] -= c * (int64_t)B;
            rem[j + 1] += c;
        }
    };
    // qd * d[j] is split near its limb boundary: the upper part comes from a
    // floating-point product (within one of the exact one), the lower part
    // is what is left, exactly.
    int32_t i = nq - 1;
    if (nq & 1) {
        const int32_t t = i + nd;
        settleTop(t);
        const int64_t qd = estimate(rem[t], rem[t - 1], rem[t - 2]);
        quo[i] = qd;
        int64_t *w = rem + i;
        const double qScaled = (double)qd;
        for (int32_t j = 0; j < nd; j++) {
            const int64_t p = qd * (int64_t)d[j];
            const int64_t hi = (int64_t)(qScaled * scaled[j]);
            w[j] -= p - hi * (int64_t)B;
            w[j + 1] -= hi;
        }
        i--;
    }
    // Then two quotient limbs per pass over the divisor: the second is
    // estimated from the top limbs as the first leaves them (worked out on
    // their own), and one pass takes both multiples away.
    for (; i >= 1; i -= 2) {
        const int32_t t = i + nd;
        settleTop(t);
        const int64_t q1 = estimate(rem[t], rem[t - 1], rem[t - 2]);
        const double q1Scaled = (double)q1;
        auto hiOf = [&](int32_t m) -> int64_t { return m < 0 ? 0 : (int64_t)(q1Scaled * scaled[m]); };
        auto loOf = [&](int32_t m) -> int64_t { return m < 0 ? 0 : q1 * (int64_t)d[m] - hiOf(m) * (int64_t)B; };
        const int64_t x0 = rem[t] - hiOf(nd - 1);
        int64_t x1 = rem[t - 1] - loOf(nd - 1) - hiOf(nd - 2);
        int64_t x2 = rem[t - 2] - loOf(nd - 2) - hiOf(nd - 3);
        int64_t x3 = rem[t - 3] - loOf(nd - 3) - hiOf(nd - 4);
        x1 += x0 * (int64_t)B;
        int64_t c = floorDivBase(x3);
        x3 -= c * (int64_t)B;
        x2 += c;
        c = floorDivBase(x2);
        x2 -= c * (int64_t)B;
        x1 += c;
        const int64_t q0 = estimate(x1, x2, x3);
        const double q0Scaled = (double)q0;
        quo[i] = q1;
        quo[i - 1] = q0;
        // w[j] takes q0's lower part at j, q0's upper and q1's lower parts
        // from j - 1 and q1's upper part from j - 2.
        int64_t *w = rem + i - 1;
        int64_t next = 0, afterNext = 0;
        for (int32_t j = 0; j < nd; j++) {
            const int64_t p1 = q1 * (int64_t)d[j], p0 = q0 * (int64_t)d[j];
            const int64_t h1 = (int64_t)(q1Scaled * scaled[j]), h0 = (int64_t)(q0Scaled * scaled[j]);
            w[j] -= p0 - h0 * (int64_t)B + next;
            next = afterNext + h0 + (p1 - h1 * (int64_t)B);
            afterNext = h1;
        }
        w[nd] -= next;
        w[nd + 1] -= afterNext;
        rem[t - 1] += rem[t] * (int64_t)B;
        rem[t] = 0;
    }
    // Exact remainder: carry through rem[0..nd], then correct by whole
    // divisors until it lies in [0, d).
    auto normalize = [&] {
        for (int32_t j = 0; j < nd; j++) {
            const int64_t c = floorDivBase(rem[j]);
            rem[j] -= c * (int64_t)B;
            rem[j + 1] += c;
        }
        rem[nd] += rem[nd + 1] * (int64_t)B;
        rem[nd + 1] = 0;
    };
    auto atLeastDivisor = [&] {
        if (rem[nd] != 0) return rem[nd] > 0;
        for (int32_t j = nd - 1; j >= 0; j--)
            if (rem[j] != (int64_t)d[j]) return rem[j] > (int64_t)d[j];
        return true;
    };
    normalize();
    while (rem[nd] < 0) {
        for (int32_t j = 0; j < nd; j++) rem[j] += d[j];
        quo[0]--;
        normalize();
    }
    while (atLeastDivisor()) {
        for (int32_t j = 0; j < nd; j++) rem[j] -= d[j];
        quo[0]++;
        normalize();
    }
    for (int32_t j = 0; j < nd; j++) r[j] = (uint32_t)rem[j];
    int64_t carry = 0;
    for (int32_t i = 0; i < nq; i++) {
        const int64_t v = quo[i] + carry;
        carry = floorDivBase(v);
        q[i] = (uint32_t)(v - carry * (int64_t)B);
    }
}
