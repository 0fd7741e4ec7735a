// Digit-array arithmetic: aligned addition and subtraction (eight digits per
// word step), exact products, division. Digits are values 0..9, most
// significant first. Products and quotients of long operands are worked out
// on limbs of nine digits; a divisor of up to nine digits divides the digit
// array directly, a machine word of digits at a time.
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

// r[0..n) = x + y digit by digit from the right, where y is zero on
// [0, from): eight digits per word step over [from, n) (each lane gets 246
// added, so that a lane sum of 10 or more carries into the next lane by the
// word's own carry), then x's leading digits copied and the carry rippled
// into them. Answers the carry out.
static int addDigits(const uint8_t *x, const uint8_t *y, uint8_t *r, int32_t n, int32_t from) {
    int carry = 0;
    int32_t i = n;
    for (; i - 8 >= from; i -= 8) {
        uint64_t t;
        const bool over = __builtin_add_overflow(loadDigits(x + i - 8) + loadDigits(y + i - 8),
                                                 0xF6F6F6F6F6F6F6F6ULL + (uint64_t)carry, &t);
        carry = over;
        storeDigits(r + i - 8, fixLanes(t));
    }
    while (i-- > from) {
        int v = x[i] + y[i] + carry;
        carry = v >= 10;
        r[i] = (uint8_t)(carry ? v - 10 : v);
    }
    std::memcpy(r, x, (size_t)from);
    for (i = from; carry && i-- > 0;) {
        carry = r[i] == 9;
        r[i] = carry ? 0 : (uint8_t)(r[i] + 1);
    }
    return carry;
}

// r[0..n) = x - y (x >= y as aligned digit strings, y zero on [0, from)),
// the same way: a lane that borrows holds 246..255.
static void subtractDigits(const uint8_t *x, const uint8_t *y, uint8_t *r, int32_t n, int32_t from) {
    int borrow = 0;
    int32_t i = n;
    for (; i - 8 >= from; i -= 8) {
        uint64_t t;
        const bool under1 = __builtin_sub_overflow(loadDigits(x + i - 8), loadDigits(y + i - 8), &t);
        const bool under2 = __builtin_sub_overflow(t, (uint64_t)borrow, &t);
        borrow = under1 || under2;
        storeDigits(r + i - 8, fixLanes(t));
    }
    while (i-- > from) {
        int v = x[i] - y[i] - borrow;
        borrow = v < 0;
        r[i] = (uint8_t)(borrow ? v + 10 : v);
    }
    std::memcpy(r, x, (size_t)from);
    for (i = from; borrow && i-- > 0;) {
        borrow = r[i] == 0;
        r[i] = borrow ? 9 : (uint8_t)(r[i] - 1);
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
    // Only the positions that stay are written.
    const int32_t kept = length - cut;
    auto layout = [&](const DecimalOperand *op, int64_t aligned, uint8_t *dst) {
        const int32_t lead = length - (int32_t)aligned;
        if (lead >= kept) {
            std::memset(dst, 0, (size_t)kept);
            return;
        }
        std::memset(dst, 0, (size_t)lead);
        const int32_t count = op->digitCount < kept - lead ? op->digitCount : kept - lead;
        std::memcpy(dst + lead, op->digits, (size_t)count);
        std::memset(dst + lead + count, 0, (size_t)(kept - lead - count));
    };
    layout(big, alignedBig, x);
    layout(small, alignedSmall, y);
    // The second operand's leading zeros in the window need no arithmetic.
    const int32_t smallLead = length - (int32_t)alignedSmall < kept ? length - (int32_t)alignedSmall : kept;
    length = kept;
    exponent += cut;
    // Raw result in r[1..length], r[0] receives the final carry.
    uint8_t *r = w->buf[WB_RESULT];
    int32_t positions = length;
    uint8_t *first = r + 1;
    if (sameSign) {
        if (addDigits(x, y, r + 1, length, smallLead)) {
            r[0] = 1;
            first = r;
            positions++;
        }
    } else {
        subtractDigits(x, y, r + 1, length, smallLead);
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
// Powers of ten up to 10^19.
static const uint64_t tenTo[20] = {1ULL, 10ULL, 100ULL, 1000ULL, 10000ULL, 100000ULL, 1000000ULL, 10000000ULL,
                                   100000000ULL, 1000000000ULL, 10000000000ULL, 100000000000ULL,
                                   1000000000000ULL, 10000000000000ULL, 100000000000000ULL,
                                   1000000000000000ULL, 10000000000000000ULL, 100000000000000000ULL,
                                   1000000000000000000ULL, 10000000000000000000ULL};

// The value of the 10 <= g <= 18 digits d[0..g): whole words of eight
// digits, then the last g % 8 as the end of a word read from d + g - 8 with
// the bytes before them cleared.
static inline uint64_t groupValue(const uint8_t *d, int32_t g) {
    uint64_t v = eightDigits(d);
    if (g >= 16) v = v * 100000000u + eightDigits(d + 8);
    const int32_t rest = g & 7;
    if (rest) {
        uint64_t chunk;
        std::memcpy(&chunk, d + g - 8, 8);
        v = v * tenTo[rest] + eightDigitsOf(chunk & (~0ULL << (8 * (8 - rest))));
    }
    return v;
}

// The value of the n <= 18 digits d[0..n).
static inline uint64_t digitsValue(const uint8_t *d, int32_t n) {
    uint64_t v = 0;
    int32_t i = 0;
    for (; i + 8 <= n; i += 8) v = v * 100000000u + eightDigits(d + i);
    for (; i < n; i++) v = v * 10 + d[i];
    return v;
}

// v < 10^g written as the 10 <= g <= 18 digits d[0..g): two groups of nine
// into a buffer, whose last g bytes are copied by overlapping words.
static inline void writeGroup(uint64_t v, uint8_t *d, int32_t g) {
    uint8_t text[19];
    nineDigitsInto((uint32_t)(v / LIMB_BASE), text);
    nineDigitsInto((uint32_t)(v % LIMB_BASE), text + 9);
    const uint8_t *from = text + 18 - g;
    std::memcpy(d, from, 8);
    if (g > 16) std::memcpy(d + 8, from + 8, 8);
    std::memcpy(d + g - 8, from + g - 8, 8);
}

// v < 10^g written as the g <= 19 digits d[0..g), one by one.
static inline void writeDigitsOf(uint64_t v, uint8_t *d, int32_t g) {
    while (g > 0) {
        d[--g] = (uint8_t)(v % 10);
        v /= 10;
    }
}

// Division by a divisor d of nb <= 9 digits, streamed: the dividend
// (a[0..na) followed by zeros, lengthN digits in all) is read from the front
// in groups of 19 - nb digits, so that the remainder carried in front of a
// group keeps it below 10^19; each group is divided by one machine division
// and its quotient digits written at once into q[0..lengthN) (leading zeros
// included). Answers the remainder; *zerosFrom is where a tail of quotient
// digits known to be zero begins (lengthN when there is none).
//
// A group is divided by multiplying with the reciprocal floor((2^64 - 1) / d):
// for a dividend below 2^64 that gives the quotient or one less, and one
// comparison with the remainder settles it (quicker than a division
// instruction, whose latency the remainder chain would wait on).
static inline uint64_t divideGroup(uint64_t cur, uint64_t d, uint64_t reciprocal, uint64_t *rem) {
    uint64_t quotient = (uint64_t)(((unsigned __int128)cur * reciprocal) >> 64);
    uint64_t r = cur - quotient * d;
    if (r >= d) {
        r -= d;
        quotient++;
    }
    *rem = r;
    return quotient;
}

static uint64_t shortDivide(const uint8_t *a, int32_t na, int64_t lengthN, uint64_t d, int32_t nb, uint8_t *q,
                            int64_t *zerosFrom) {
    const int32_t g = 19 - nb;
    const uint64_t reciprocal = ~0ULL / d;
    const uint64_t scale = tenTo[g];
    const int64_t fromA = lengthN < na ? lengthN : na;
    uint64_t rem = 0;
    int64_t pos = 0;
    *zerosFrom = lengthN;
    for (; pos + g <= fromA; pos += g) {
        const uint64_t group = divideGroup(rem * scale + groupValue(a + pos, g), d, reciprocal, &rem);
        writeGroup(group, q + pos, g);
    }
    while (pos < lengthN) {
        if (rem == 0 && pos >= fromA) {
            // Only zeros are left to divide.
            std::memset(q + pos, 0, (size_t)(lengthN - pos));
            *zerosFrom = pos;
            break;
        }
        const int32_t take = lengthN - pos < g ? (int32_t)(lengthN - pos) : g;
        uint64_t v = 0;
        if (pos < fromA) {
            const int32_t avail = fromA - pos < take ? (int32_t)(fromA - pos) : take;
            v = digitsValue(a + pos, avail) * tenTo[take - avail];
        }
        const uint64_t group = divideGroup(rem * tenTo[take] + v, d, reciprocal, &rem);
        if (take == g) writeGroup(group, q + pos, g);
        else writeDigitsOf(group, q + pos, take);
        pos += take;
    }
    return rem;
}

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
    // The quotient's digits (no leading zero; none for zero), whether the
    // division came out exact, and for a remainder its digits in W.
    const uint8_t *quotient;
    int32_t qDigits, rDigits = 0;
    int64_t zeroTail = -1;  // trailing zero digits of the quotient when known
    bool exact;
    if (nb <= LIMB_DIGITS) {
        uint32_t divisor = 0;
        for (int32_t i = 0; i < nb; i++) divisor = divisor * 10 + b->digits[i];
        int64_t zerosFrom;
        const uint64_t rem = shortDivide(a->digits, na, lengthN, divisor, nb, Q, &zerosFrom);
        int32_t lead = 0;
        while (lead < lengthN && Q[lead] == 0) lead++;
        quotient = Q + lead;
        qDigits = (int32_t)(lengthN - lead);
        exact = rem == 0;
        if (exact && zerosFrom > lead) {
            int64_t end = zerosFrom;
            while (end > lead && Q[end - 1] == 0) end--;
            zeroTail = lengthN - end;
        }
        if (mode == ARITH_REMAINDER && rem) {
            rDigits = decimalDigits(rem);
            uint64_t v = rem;
            for (int32_t i = rDigits - 1; i >= 0; i--) {
                W[i] = (uint8_t)(v % 10);
                v /= 10;
            }
        }
    } else {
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
        qDigits = limbDigits(q, lq);
        limbsToDigits(q, lq, Q, qDigits);
        quotient = Q;
        const int32_t remainderDigits = limbDigits(r, ld);
        exact = remainderDigits == 0;
        if (mode == ARITH_REMAINDER) {
            rDigits = remainderDigits;
            limbsToDigits(r, ld, W, rDigits);
        }
    }
    if (mode == ARITH_DIVIDE) {
        int32_t count = qDigits;  // p + 1
        int64_t kept = k;
        if (exact) {
            if (zeroTail < 0) {
                zeroTail = 0;
                while (zeroTail < count && quotient[count - 1 - zeroTail] == 0) zeroTail++;
            }
            int64_t strip = zeroTail < kept ? zeroTail : kept;
            if (strip > count - 1) strip = count - 1;
            if (strip > 0) {
                count -= (int32_t)strip;
                kept -= strip;
            }
        }
        out->digits = (uint8_t *)quotient;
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
        out->digits = (uint8_t *)quotient;
        out->digitCount = qDigits;
        out->sign = a->sign * b->sign;
        out->exponent = 0;
        return 0;
    }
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
