// Digit-array arithmetic: aligned addition and subtraction, exact products,
// division. Digits are values 0..9, most significant first; products and
// quotients of long operands are worked out on limbs of nine digits.
#include <bit>
#include <cstring>
#include "arith/arith_internal.h"
#include "arith/limbs.h"

static_assert(std::endian::native == std::endian::little, "digit words are read little-endian");

static void setZero(DecimalOperand *out, uint8_t *buf) {
    buf[0] = 0;
    out->digitCount = 1;
    out->sign = 0;
    out->exponent = 0;
    out->digits = buf;
}

// Eight digits as the bytes of a word, the last (least significant) digit
// in the low byte.
static inline uint64_t loadDigits(const uint8_t *d) {
    uint64_t v;
    std::memcpy(&v, d, 8);
    return __builtin_bswap64(v);
}

static inline void storeDigits(uint8_t *d, uint64_t v) {
    v = __builtin_bswap64(v);
    std::memcpy(d, &v, 8);
}

// Byte lanes that went past 9 (a carry or borrow was taken from them hold
// 246..255) are brought back by subtracting 246.
static inline uint64_t fixLanes(uint64_t v) { return v - ((v >> 7) & 0x0101010101010101ULL) * 246; }

// r[0..n) = x + y digit by digit from the right, eight digits per word step:
// each lane gets 246 added, so that a lane sum of 10 or more carries into
// the next lane by the word's own carry. Answers the carry out.
static int addDigits(const uint8_t *x, const uint8_t *y, uint8_t *r, int32_t n) {
    int carry = 0;
    int32_t i = n;
    for (; i >= 8; i -= 8) {
        uint64_t t;
        const bool over = __builtin_add_overflow(loadDigits(x + i - 8) + loadDigits(y + i - 8),
                                                 0xF6F6F6F6F6F6F6F6ULL + (uint64_t)carry, &t);
        carry = over;
        storeDigits(r + i - 8, fixLanes(t));
    }
    while (i-- > 0) {
        int v = x[i] + y[i] + carry;
        carry = v >= 10;
        r[i] = (uint8_t)(carry ? v - 10 : v);
    }
    return carry;
}

// r[0..n) = x - y (x >= y as aligned digit strings), the same way: a lane
// that borrows holds 246..255.
static void subtractDigits(const uint8_t *x, const uint8_t *y, uint8_t *r, int32_t n) {
    int borrow = 0;
    int32_t i = n;
    for (; i >= 8; i -= 8) {
        uint64_t t;
        const bool under1 = __builtin_sub_overflow(loadDigits(x + i - 8), loadDigits(y + i - 8), &t);
        const bool under2 = __builtin_sub_overflow(t, (uint64_t)borrow, &t);
        borrow = under1 || under2;
        storeDigits(r + i - 8, fixLanes(t));
    }
    while (i-- > 0) {
        int v = x[i] - y[i] - borrow;
        borrow = v < 0;
        r[i] = (uint8_t)(borrow ? v + 10 : v);
    }
}

void addCore(ArithWork *w, const DecimalOperand *a, const DecimalOperand *b, int32_t p, DecimalOperand *out) {
    if (a->sign == 0) {
        *out = *b;
        return;
    }
    if (b->sign == 0) {
        *out = *a;
        return;
    }
    const int64_t m = a->exponent < b->exponent ? a->exponent : b->exponent;
    const int64_t alignedA = a->digitCount + a->exponent - m;
    const int64_t alignedB = b->digitCount + b->exponent - m;
    // An operand too small to reach the result's digits leaves the other.
    if (alignedA > p + (int64_t)b->digitCount) {
        *out = *a;
        return;
    }
    if (alignedB > p + (int64_t)a->digitCount && alignedB > a->digitCount) {
        *out = *b;
        return;
    }
    int32_t length = (int32_t)(alignedA > alignedB ? alignedA : alignedB);
    // Which magnitude is larger (needed for a subtraction).
    const DecimalOperand *big = a, *small = b;
    int64_t alignedBig = alignedA, alignedSmall = alignedB;
    const bool sameSign = a->sign == b->sign;
    if (!sameSign) {
        int cmp = 0;
        if (alignedA != alignedB) {
            cmp = alignedA > alignedB ? 1 : -1;
        } else {
            int32_t common = a->digitCount < b->digitCount ? a->digitCount : b->digitCount;
            for (int32_t i = 0; i < common && cmp == 0; i++)
                if (a->digits[i] != b->digits[i]) cmp = a->digits[i] > b->digits[i] ? 1 : -1;
            if (cmp == 0) {
                // The longer one has more digits past the common part.
                const DecimalOperand *longer = a->digitCount > b->digitCount ? a : b;
                for (int32_t i = common; i < longer->digitCount && cmp == 0; i++)
                    if (longer->digits[i]) cmp = longer == a ? 1 : -1;
            }
        }
        if (cmp == 0) {
            setZero(out, w->buf[WB_RESULT]);
            return;
        }
        if (cmp < 0) {
            big = b;
            small = a;
            alignedBig = alignedB;
            alignedSmall = alignedA;
        }
    }
    // Lay both out right-aligned over `length` positions, then drop the
    // positions beyond p + 1.
    int64_t exponent = m;
    int32_t cut = length > p + 1 ? length - (p + 1) : 0;
    uint8_t *x = w->buf[WB_ALIGN_A];
    uint8_t *y = w->buf[WB_ALIGN_B];
    auto layout = [&](const DecimalOperand *op, int64_t aligned, uint8_t *dst) {
        int32_t lead = length - (int32_t)aligned;
        std::memset(dst, 0, (size_t)lead);
        std::memcpy(dst + lead, op->digits, (size_t)op->digitCount);
        std::memset(dst + lead + op->digitCount, 0, (size_t)(aligned - op->digitCount));
    };
    layout(big, alignedBig, x);
    layout(small, alignedSmall, y);
    length -= cut;
    exponent += cut;
    // Raw result in r[1..length], r[0] receives the final carry.
    uint8_t *r = w->buf[WB_RESULT];
    int32_t positions = length;
    uint8_t *first = r + 1;
    if (sameSign) {
        if (addDigits(x, y, r + 1, length)) {
            r[0] = 1;
            first = r;
            positions++;
        }
    } else {
        subtractDigits(x, y, r + 1, length);
    }
    DecimalOperand res;
    res.digits = first;
    res.digitCount = positions;
    res.exponent = exponent;
    res.sign = big->sign;
    if (positions > p) roundDigits(&res, p);
    int32_t lead = 0;
    while (lead < res.digitCount && res.digits[lead] == 0) lead++;
    if (lead == res.digitCount) {
        setZero(out, w->buf[WB_RESULT]);
        return;
    }
    res.digits += lead;
    res.digitCount -= lead;
    *out = res;
}

// Schoolbook product of digit arrays into dst (nl + ns digits, leading zero
// kept): column sums, then one carry pass.
static void multiplyDigits(ArithWork *w, const DecimalOperand *longer, const DecimalOperand *shorter,
                           uint8_t *dst) {
    const int32_t nl = longer->digitCount, ns = shorter->digitCount;
    const int32_t n = nl + ns;
    int64_t *col = w->columns;
    std::memset(col, 0, sizeof(int64_t) * (size_t)n);
    const uint8_t *ld = longer->digits;
    for (int32_t i = 0; i < ns; i++) {
        const int64_t s = shorter->digits[i];
        if (!s) continue;
        int64_t *c = col + i + 1;
        for (int32_t j = 0; j < nl; j++) c[j] += s * ld[j];
    }
    int64_t carry = 0;
    for (int32_t k = n - 1; k >= 0; k--) {
        int64_t v = col[k] + carry;
        dst[k] = (uint8_t)(v % 10);
        carry = v / 10;
    }
}

// Room in the column array of the work area, in 64-bit words.
static size_t columnWords(const ArithWork *w) { return workBufferBytes(w->precision); }

// The same product on limbs of nine digits: a digit array is converted in
// linear time, the product costs an 81st of the digit products or less.
// False when the work area has no room for it (the caller then multiplies
// digit by digit).
static bool multiplyLimbs(ArithWork *w, const DecimalOperand *longer, const DecimalOperand *shorter,
                          uint8_t *dst) {
    const int32_t nl = longer->digitCount, ns = shorter->digitCount;
    const int32_t lx = limbsFor(nl), ly = limbsFor(ns);
    // x, y and the product as 32-bit limbs (lx + ly words), then scratch.
    if ((size_t)(lx + ly) + limbMultiplyScratch(lx, ly) > columnWords(w)) return false;
    uint32_t *x = (uint32_t *)w->columns;
    uint32_t *y = x + lx;
    uint32_t *product = y + ly;
    limbsFromDigits(longer->digits, nl, 0, x);
    limbsFromDigits(shorter->digits, ns, 0, y);
    limbMultiply(x, lx, y, ly, product, (uint64_t *)(w->columns + lx + ly));
    limbsToDigits(product, lx + ly, dst, nl + ns);
    return true;
}

void multiplyCore(ArithWork *w, const DecimalOperand *a, const DecimalOperand *b, uint8_t *dst,
                  DecimalOperand *out) {
    if (a->sign == 0 || b->sign == 0) {
        setZero(out, dst);
        return;
    }
    const DecimalOperand *longer = a, *shorter = b;
    if (b->digitCount > a->digitCount) {
        longer = b;
        shorter = a;
    }
    const int32_t nl = longer->digitCount, ns = shorter->digitCount;
    const int32_t n = nl + ns;
    // Digit by digit only while the shorter operand is very short.
    if (ns < 10 || !multiplyLimbs(w, longer, shorter, dst)) multiplyDigits(w, longer, shorter, dst);
    int32_t lead = dst[0] == 0 ? 1 : 0;
    out->digits = dst + lead;
    out->digitCount = n - lead;
    out->sign = a->sign * b->sign;
    out->exponent = a->exponent + b->exponent;
}


// True when a, shifted to as many integer digits as b, is less than b.
static bool alignedLess(const DecimalOperand *a, const DecimalOperand *b) {
    const int32_t common = a->digitCount < b->digitCount ? a->digitCount : b->digitCount;
    for (int32_t i = 0; i < common; i++)
        if (a->digits[i] != b->digits[i]) return a->digits[i] < b->digits[i];
    for (int32_t i = common; i < b->digitCount; i++)
        if (b->digits[i]) return true;
    return false;
}

// Decimal digits of the value of x[0..count) (0 for zero).
static int32_t limbDigits(const uint32_t *x, int32_t count) {
    count = limbsUsed(x, count);
    if (count == 1 && x[0] == 0) return 0;
    return (count - 1) * LIMB_DIGITS + decimalDigits(x[count - 1]);
}

// The quotient digits the digit-by-digit long division produces, from one
// division of integers: the dividend is a's coefficient times 10^k (cut to
// its first na + k digits when k < 0), the divisor b's coefficient.
//   ARITH_DIVIDE: k is chosen so that the quotient has p + 1 digits; when
//     the division comes out exact, trailing zeros are dropped as far as the
//     long division would not have produced them (k stays >= 0).
//   ARITH_INTDIVIDE: k = ea - eb; 26 when the quotient needs more than p
//     digits.
//   ARITH_REMAINDER: as ARITH_INTDIVIDE; the remainder's digits are those of
//     the integer remainder followed by the digits of a cut off, at the
//     smaller of the two exponents, with a's sign.
int divideCore(ArithWork *w, const DecimalOperand *a, const DecimalOperand *b, int32_t p, int32_t mode,
               DecimalOperand *out) {
    const int32_t na = a->digitCount, nb = b->digitCount;
    int64_t k;
    if (mode == ARITH_DIVIDE) {
        k = (int64_t)p + nb - na + (alignedLess(a, b) ? 1 : 0);
    } else {
        const int64_t d = ((int64_t)na + a->exponent) - ((int64_t)nb + b->exponent);
        if (d > p) return 26;
        k = a->exponent - b->exponent;
    }
    const int64_t lengthN = na + k;
    uint8_t *W = w->buf[WB_ALIGN_A];
    uint8_t *Q = w->buf[WB_ALIGN_B];
    if (lengthN < nb) {
        // A quotient of zero (the caller answers these itself).
        if (mode != ARITH_REMAINDER) {
            setZero(out, Q);
        } else {
            std::memcpy(W, a->digits, (size_t)na);
            *out = *a;
            out->digits = W;
        }
        return 0;
    }
    // Dividend, divisor, quotient and remainder limbs, then scratch.
    const int32_t ln = limbsFor(lengthN), ld = limbsFor(nb), lq = ln - ld + 1;
    const size_t words = ((size_t)ln + ld + lq + ld + 1) / 2 + 1;
    if (words + limbDivideScratch(ln, ld) > columnWords(w)) return 5;
    uint32_t *N = (uint32_t *)w->columns;
    uint32_t *D = N + ln;
    uint32_t *q = D + ld;
    uint32_t *r = q + lq;
    if (k >= 0) limbsFromDigits(a->digits, na, (int32_t)k, N);
    else limbsFromDigits(a->digits, (int32_t)lengthN, 0, N);
    limbsFromDigits(b->digits, nb, 0, D);
    limbDivide(N, ln, D, ld, q, r, w->columns + words);
    const int32_t qDigits = limbDigits(q, lq);
    if (mode == ARITH_DIVIDE) {
        int32_t count = qDigits;  // p + 1
        limbsToDigits(q, lq, Q, count);
        int64_t kept = k;
        if (limbDigits(r, ld) == 0)
            while (kept > 0 && count > 1 && Q[count - 1] == 0) {
                count--;
                kept--;
            }
        out->digits = Q;
        out->digitCount = count;
        out->sign = a->sign * b->sign;
        out->exponent = a->exponent - b->exponent - kept;
        return 0;
    }
    if (qDigits > p) return 26;
    if (mode == ARITH_INTDIVIDE) {
        if (qDigits == 0) {
            setZero(out, Q);
            return 0;
        }
        limbsToDigits(q, lq, Q, qDigits);
        out->digits = Q;
        out->digitCount = qDigits;
        out->sign = a->sign * b->sign;
        out->exponent = 0;
        return 0;
    }
    const int32_t rDigits = limbDigits(r, ld);
    limbsToDigits(r, ld, W, rDigits);
    int32_t length = rDigits;
    if (k < 0) {
        std::memcpy(W + length, a->digits + lengthN, (size_t)(na - lengthN));
        length += (int32_t)(na - lengthN);
    }
    int32_t lead = 0;
    while (lead < length && W[lead] == 0) lead++;
    if (lead == length) {
        setZero(out, W);
        return 0;
    }
    out->digits = W + lead;
    out->digitCount = length - lead;
    out->exponent = k >= 0 ? b->exponent : a->exponent;
    out->sign = a->sign;
    return 0;
}
