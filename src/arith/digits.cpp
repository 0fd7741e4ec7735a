// Digit-array arithmetic: aligned addition and subtraction, exact products,
// long division. Digits are values 0..9, most significant first.
#include <cstring>
#include "arith/arith_internal.h"

static void setZero(DecimalOperand *out, uint8_t *buf) {
    buf[0] = 0;
    out->digitCount = 1;
    out->sign = 0;
    out->exponent = 0;
    out->digits = buf;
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
        int carry = 0;
        for (int32_t i = length - 1; i >= 0; i--) {
            int v = x[i] + y[i] + carry;
            carry = v >= 10;
            r[i + 1] = (uint8_t)(carry ? v - 10 : v);
        }
        if (carry) {
            r[0] = 1;
            first = r;
            positions++;
        }
    } else {
        int borrow = 0;
        for (int32_t i = length - 1; i >= 0; i--) {
            int v = x[i] - y[i] - borrow;
            borrow = v < 0;
            r[i + 1] = (uint8_t)(borrow ? v + 10 : v);
        }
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

// Limbs of four digits, least significant first.
static int32_t toLimbs(const uint8_t *d, int32_t n, int64_t *limbs) {
    int32_t count = 0;
    for (int32_t end = n; end > 0; end -= 4) {
        int32_t start = end >= 4 ? end - 4 : 0;
        int64_t v = 0;
        for (int32_t i = start; i < end; i++) v = v * 10 + d[i];
        limbs[count++] = v;
    }
    return count;
}

// The same product in base 10000 for long operands: a sixteenth of the
// multiplications.
static void multiplyLimbs(ArithWork *w, const DecimalOperand *longer, const DecimalOperand *shorter,
                          uint8_t *dst) {
    const int32_t nl = longer->digitCount, ns = shorter->digitCount;
    const int32_t n = nl + ns;
    const int32_t ll = (nl + 3) / 4, ls = (ns + 3) / 4;
    int64_t *acc = w->columns;            // ll + ls accumulators
    int64_t *x = acc + ll + ls;           // the longer operand's limbs
    int64_t *y = x + ll;                  // the shorter one's
    toLimbs(longer->digits, nl, x);
    toLimbs(shorter->digits, ns, y);
    std::memset(acc, 0, sizeof(int64_t) * (size_t)(ll + ls));
    for (int32_t i = 0; i < ls; i++) {
        const int64_t s = y[i];
        if (!s) continue;
        int64_t *c = acc + i;
        for (int32_t j = 0; j < ll; j++) c[j] += s * x[j];
        // Keep the sums well inside 64 bits for very long operands.
        if ((i & 1023) == 1023) {
            int64_t carry = 0;
            for (int32_t k = 0; k < ll + ls; k++) {
                int64_t v = acc[k] + carry;
                acc[k] = v % 10000;
                carry = v / 10000;
            }
        }
    }
    // Carry in base 10000, then spread into digits from the right.
    int64_t carry = 0;
    int32_t k = n - 1;
    for (int32_t limb = 0; limb < ll + ls; limb++) {
        int64_t v = acc[limb] + carry;
        carry = v / 10000;
        v %= 10000;
        for (int r = 0; r < 4 && k >= 0; r++, k--) {
            dst[k] = (uint8_t)(v % 10);
            v /= 10;
        }
    }
    while (k >= 0) dst[k--] = 0;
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
    if (ns >= 24) {
        multiplyLimbs(w, longer, shorter, dst);
    } else {
        multiplyDigits(w, longer, shorter, dst);
    }
    int32_t lead = dst[0] == 0 ? 1 : 0;
    out->digits = dst + lead;
    out->digitCount = n - lead;
    out->sign = a->sign * b->sign;
    out->exponent = a->exponent + b->exponent;
}


// Compare the window win[0..nb] (nb + 1 digits) with the divisor (nb digits).
static inline bool windowAtLeast(const uint8_t *win, const uint8_t *div, int32_t nb) {
    if (win[0]) return true;
    for (int32_t i = 0; i < nb; i++)
        if (win[i + 1] != div[i]) return win[i + 1] > div[i];
    return true;
}

// Subtract q * divisor from the window; the window must stay non-negative.
static inline void windowSubtract(uint8_t *win, const uint8_t *div, int32_t nb, int q) {
    int borrow = 0;
    for (int32_t i = nb - 1; i >= 0; i--) {
        int v = win[i + 1] - q * div[i] - borrow;
        if (v < 0) {
            int t = (-v + 9) / 10;
            v += 10 * t;
            borrow = t;
        } else {
            borrow = 0;
        }
        win[i + 1] = (uint8_t)v;
    }
    win[0] = (uint8_t)(win[0] - borrow);
}

// One quotient digit: the multiple of the divisor the window holds.
static int quotientDigit(uint8_t *win, const uint8_t *div, int32_t nb, int64_t divLead, int32_t leadDigits,
                         bool leadExact) {
    if (!windowAtLeast(win, div, nb)) return 0;
    int64_t top = 0;
    for (int32_t i = 0; i <= leadDigits; i++) top = top * 10 + win[i];
    int q = (int)(top / (leadExact ? divLead : divLead + 1));
    if (q > 9) q = 9;
    if (q > 0) windowSubtract(win, div, nb, q);
    while (windowAtLeast(win, div, nb)) {
        windowSubtract(win, div, nb, 1);
        q++;
    }
    return q;
}

int divideCore(ArithWork *w, const DecimalOperand *a, const DecimalOperand *b, int32_t p, int32_t mode,
               DecimalOperand *out) {
    const int32_t na = a->digitCount, nb = b->digitCount;
    const uint8_t *div = b->digits;
    // Weight of quotient digit i (produced after bringing down dividend
    // position i): 10^(na - 1 - i + ea - eb).
    const int64_t shift = (int64_t)na - 1 + a->exponent - b->exponent;
    int64_t lastStep;
    if (mode == ARITH_DIVIDE) {
        lastStep = -1;  // until p + 1 digits or no remainder
    } else {
        const int64_t d = ((int64_t)na + a->exponent) - ((int64_t)nb + b->exponent);
        if (d > p) return 26;
        lastStep = shift;
    }
    // The dividend window: W[0] is a leading zero, W[1..na] the dividend,
    // then zeros brought down.
    uint8_t *W = w->buf[WB_ALIGN_A];
    uint8_t *Q = w->buf[WB_ALIGN_B];
    const int64_t bound = mode == ARITH_DIVIDE ? (int64_t)nb + p + 2 : lastStep + 1;
    const int64_t fill = (bound > na ? bound : na) + 2;
    W[0] = 0;
    std::memcpy(W + 1, a->digits, (size_t)na);
    std::memset(W + 1 + na, 0, (size_t)(fill - na));
    const int32_t leadDigits = nb < 17 ? nb : 17;
    int64_t divLead = 0;
    for (int32_t i = 0; i < leadDigits; i++) divLead = divLead * 10 + div[i];
    const bool leadExact = nb <= 17;

    int32_t count = 0;  // significant quotient digits held
    int64_t step = 0;
    for (;; step++) {
        if (mode == ARITH_DIVIDE) {
            if (count == p + 1) break;
            if (step >= na && count > 0) {
                // Stop when nothing is left to divide.
                bool zero = true;
                for (int64_t i = step - nb + 1; i <= step && zero; i++)
                    if (i >= 0 && W[i]) zero = false;
                if (zero) break;
            }
        } else if (step > lastStep) {
            break;
        }
        int q = 0;
        if (step >= nb - 1) q = quotientDigit(W + (step + 1 - nb), div, nb, divLead, leadDigits, leadExact);
        if (q || count) {
            if (mode != ARITH_DIVIDE && count == p) return 26;
            Q[count++] = (uint8_t)q;
        }
    }
    if (mode == ARITH_REMAINDER) {
        // The remainder is what stays in W, with the dividend's sign.
        int64_t J = step > na ? step : na;  // last index of W in use
        int64_t lead = 0;
        while (lead <= J && W[lead] == 0) lead++;
        if (lead > J) {
            setZero(out, W);
            return 0;
        }
        out->digits = W + lead;
        out->digitCount = (int32_t)(J + 1 - lead);
        out->exponent = a->exponent + na - J;
        out->sign = a->sign;
        return 0;
    }
    if (count == 0) {
        setZero(out, Q);
        return 0;
    }
    out->digits = Q;
    out->digitCount = count;
    out->sign = a->sign * b->sign;
    out->exponent = mode == ARITH_DIVIDE ? shift - (step - 1) : 0;
    return 0;
}
