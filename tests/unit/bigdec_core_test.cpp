// The digit-array routines checked against the digit-by-digit versions they
// replaced (kept here, in namespace reference, as the expected behaviour):
// random and hand-made operands for the sum, the product and the three
// kinds of division, compared digit for digit with the same exponent, sign
// and answer.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "arith/arith_internal.h"
#include "test_context.h"

namespace reference {

// Writes the one form of zero used here: a single digit 0 held in buf, with exponent 0 and sign 0.
// The other routines recognise zero by its sign alone.
static void setZero(DecimalOperand *out, uint8_t *buf) {
    buf[0] = 0;
    out->digitCount = 1;
    out->sign = 0;
    out->exponent = 0;
    out->digits = buf;
}

// Computes a + b to p places by aligning both operands at the smaller exponent. The result is not
// copied out: its digits point either into an operand or into WB_RESULT, so it lasts only as long
// as that storage is left alone.
void addCore(ArithWork *w, const DecimalOperand *a, const DecimalOperand *b, int32_t p, DecimalOperand *out) {
    if (a->sign == 0) {
        *out = *b;
        // The other operand is handed on as it stands, without rounding it to p digits.
        return;
    }
    if (b->sign == 0) {
        *out = *a;
        return;
    }
    const int64_t m = a->exponent < b->exponent ? a->exponent : b->exponent;
    // Counts the positions from the common lowest place m up to the operand's first digit. For
    // 12E3 + 5, m is 0, alignedA is 2 + 3 = 5 and alignedB is 1.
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
    // After the two tests above, length is at most p plus the longer digit count, however far
    // apart the exponents are.
    int32_t length = (int32_t)(alignedA > alignedB ? alignedA : alignedB);
    // Which magnitude is larger (needed for a subtraction).
    const DecimalOperand *big = a, *small = b;
    int64_t alignedBig = alignedA, alignedSmall = alignedB;
    const bool sameSign = a->sign == b->sign;
    if (!sameSign) {
        int cmp = 0;
        // A higher first digit decides at once, which relies on the operands having no leading
        // zeros.
        if (alignedA != alignedB) {
            cmp = alignedA > alignedB ? 1 : -1;
        } else {
            int32_t common = a->digitCount < b->digitCount ? a->digitCount : b->digitCount;
            for (int32_t i = 0; i < common && cmp == 0; i++)
                if (a->digits[i] != b->digits[i]) cmp = a->digits[i] > b->digits[i] ? 1 : -1;
            if (cmp == 0) {
                // The longer one has more digits past the common part.
                const DecimalOperand *longer = a->digitCount > b->digitCount ? a : b;
                // A longer tail counts only if it holds a nonzero digit: 120 and 12E1 agree in 12,
                // the rest is 0, and so they are equal.
                for (int32_t i = common; i < longer->digitCount && cmp == 0; i++)
                    if (longer->digits[i]) cmp = longer == a ? 1 : -1;
            }
        }
        if (cmp == 0) {
            setZero(out, w->buf[WB_RESULT]);
            return;
        }
        // Subtracting the smaller magnitude from the larger keeps the last borrow at zero, and the
        // result then takes the larger one's sign.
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
    // One position beyond p is kept for the rounding and the rest are truncated. With p = 5 and
    // length = 8, cut is 2, six positions remain and the exponent rises by 2.
    int32_t cut = length > p + 1 ? length - (p + 1) : 0;
    uint8_t *x = w->buf[WB_ALIGN_A];
    uint8_t *y = w->buf[WB_ALIGN_B];
    // Pads with zeros on both sides. For 12E3 and 5 over five positions this gives 12000 and
    // 00005. The padding counts cannot be negative, because length is the larger aligned size and
    // m the smaller exponent.
    auto layout = [&](const DecimalOperand *op, int64_t aligned, uint8_t *dst) {
        int32_t lead = length - (int32_t)aligned;
        std::memset(dst, 0, (size_t)lead);
        std::memcpy(dst + lead, op->digits, (size_t)op->digitCount);
        std::memset(dst + lead + op->digitCount, 0, (size_t)(aligned - op->digitCount));
    };
    layout(big, alignedBig, x);
    layout(small, alignedSmall, y);
    // Both arrays are left aligned from the top, so shortening length is enough to drop the low
    // positions.
    length -= cut;
    exponent += cut;
    // Raw result in r[1..length], r[0] receives the final carry.
    uint8_t *r = w->buf[WB_RESULT];
    int32_t positions = length;
    // r[0] is written only when a sum carries out, so the result starts at r[1] until then.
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
    // Rounding comes before leading zeros are stripped, so p counts positions here and not
    // significant digits. For p = 5, 100000 - 1 arrives as the six positions 099999.
    if (positions > p) roundDigits(&res, p);
    int32_t lead = 0;
    while (lead < res.digitCount && res.digits[lead] == 0) lead++;
    // Operands that differ only in the truncated positions leave nothing but zeros, although they
    // compared as unequal.
    if (lead == res.digitCount) {
        setZero(out, w->buf[WB_RESULT]);
        return;
    }
    res.digits += lead;
    res.digitCount -= lead;
    *out = res;
}

// Adds up all digit products by column first and carries once at the end. Digits i and j meet in
// column i + j + 1, which leaves column 0 for the last carry. dst receives exactly nl + ns digits,
// possibly with a leading zero.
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

// Gives the exact product without rounding. The digits stay in dst, which the caller supplies and
// must keep while out is in use.
void multiplyCore(ArithWork *w, const DecimalOperand *a, const DecimalOperand *b, uint8_t *dst,
                  DecimalOperand *out) {
    if (a->sign == 0 || b->sign == 0) {
        setZero(out, dst);
        return;
    }
    const DecimalOperand *longer = a->digitCount >= b->digitCount ? a : b;
    const DecimalOperand *shorter = longer == a ? b : a;
    multiplyDigits(w, longer, shorter, dst);
    const int32_t n = a->digitCount + b->digitCount;
    // Operands without leading zeros give at most one here: 99 * 99 fills all four places as 9801,
    // while 10 * 10 gives 0100.
    int32_t lead = dst[0] == 0 ? 1 : 0;
    out->digits = dst + lead;
    out->digitCount = n - lead;
    out->sign = a->sign * b->sign;
    out->exponent = a->exponent + b->exponent;
}

// Compare the window win[0..nb] (nb + 1 digits) with the divisor (nb digits).
static inline bool windowAtLeast(const uint8_t *win, const uint8_t *div, int32_t nb) {
    // A nonzero extra digit in front makes the window larger than any divisor of nb digits.
    // Equality also counts as enough, since the divisor then still goes in once.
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
            // Rounds the shortfall up to whole tens, so the borrow can exceed 1. For window digit
            // 3 and 7 * 8 = 56, v is -53, t is 6, the digit becomes 7 and 6 is borrowed from the
            // next place.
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
    // On entry the window must be below ten times the divisor. This holds because each step leaves
    // a remainder smaller than the divisor and then brings down one digit.
    if (!windowAtLeast(win, div, nb)) return 0;
    int64_t top = 0;
    for (int32_t i = 0; i <= leadDigits; i++) top = top * 10 + win[i];
    // For a divisor of more than 17 digits the rest is cut off, and dividing by divLead + 1 keeps
    // the estimate from being too large. It can be one short, which the loop below makes up. A
    // shorter divisor gives the digit exactly.
    int q = (int)(top / (leadExact ? divLead : divLead + 1));
    if (q > 9) q = 9;
    if (q > 0) windowSubtract(win, div, nb, q);
    while (windowAtLeast(win, div, nb)) {
        windowSubtract(win, div, nb, 1);
        q++;
    }
    return q;
}

// Schoolbook long division for all three modes. It returns 0 with out set, or 26 when an integer
// quotient needs more than p digits. The digits in out lie in the work buffers, and an
// ARITH_DIVIDE quotient can have p + 1 digits, not yet rounded.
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
        // The quotient has d or d + 1 integer digits, so d > p can be refused before any work. The
        // case d = p may still overflow and is caught in the loop.
        if (d > p) return 26;
        // Step shift yields the units digit, so integer modes stop there. For 1234 % 5, shift is 3
        // and steps 0 to 3 give 0, 2, 4, 6.
        lastStep = shift;
    }
    // The dividend window: W[0] is a leading zero, W[1..na] the dividend,
    // then zeros brought down.
    uint8_t *W = w->buf[WB_ALIGN_A];
    uint8_t *Q = w->buf[WB_ALIGN_B];
    const int64_t bound = mode == ARITH_DIVIDE ? (int64_t)nb + p + 2 : lastStep + 1;
    // Zeros are laid out in advance for every step that can follow, so bringing down a digit only
    // means moving the window along.
    const int64_t fill = (bound > na ? bound : na) + 2;
    W[0] = 0;
    std::memcpy(W + 1, a->digits, (size_t)na);
    std::memset(W + 1 + na, 0, (size_t)(fill - na));
    // Seventeen divisor digits plus the window's extra one make 18, which still fits in an
    // int64_t.
    const int32_t leadDigits = nb < 17 ? nb : 17;
    int64_t divLead = 0;
    for (int32_t i = 0; i < leadDigits; i++) divLead = divLead * 10 + div[i];
    const bool leadExact = nb <= 17;

    int32_t count = 0;  // significant quotient digits held
    int64_t step = 0;
    for (;; step++) {
        if (mode == ARITH_DIVIDE) {
            // The extra digit beyond p is left for rounding.
            if (count == p + 1) break;
            if (step >= na && count > 0) {
                // Stop when nothing is left to divide.
                bool zero = true;
                // These nb positions hold the remainder of the previous step. Once the dividend's
                // own digits are used up, a zero remainder means that only zeros could follow.
                for (int64_t i = step - nb + 1; i <= step && zero; i++)
                    if (i >= 0 && W[i]) zero = false;
                if (zero) break;
            }
        } else if (step > lastStep) {
            break;
        }
        int q = 0;
        // Before step nb - 1 the window would start in front of W, and fewer than nb digits could
        // not hold the divisor anyway.
        if (step >= nb - 1) q = quotientDigit(W + (step + 1 - nb), div, nb, divLead, leadDigits, leadExact);
        // Leading zeros are not stored, but zeros after the first significant digit are.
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
        // Corrects for zeros brought down past the dividend. For 7E1 // 4, J is 2, the exponent is
        // 1 + 1 - 2 = 0 and the remainder is 2.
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
    // The loop leaves step one past the last digit. For 1 / 4, the digits 2 and 5 come from steps
    // 1 and 2, the loop stops at step 3, and 0 - 2 gives 25E-2.
    out->exponent = mode == ARITH_DIVIDE ? shift - (step - 1) : 0;
    return 0;
}

}  // namespace reference

namespace {

// A splitmix64 generator: the seed fixes the whole sequence, so a failing case comes back on the
// next run.
struct Rng {
    uint64_t s;
    uint64_t next() {
        uint64_t z = (s += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // Both ends are included, and hi must not be below lo.
    int64_t range(int64_t lo, int64_t hi) { return lo + (int64_t)(next() % (uint64_t)(hi - lo + 1)); }
};

// An operand with its own digit storage.
struct Number {
    std::vector<uint8_t> d;
    int32_t sign = 1;
    int64_t exponent = 0;
    // The view points into d, so it is valid only while d is neither changed nor destroyed.
    DecimalOperand view() { return DecimalOperand{(int32_t)d.size(), sign, exponent, d.data()}; }
    // Copies the digits, which is needed to keep a result that lies in a work buffer after the
    // next call reuses it.
    static Number of(const DecimalOperand &op) {
        Number n;
        n.d.assign(op.digits, op.digits + op.digitCount);
        n.sign = op.sign;
        n.exponent = op.exponent;
        return n;
    }
};

// n digits without a leading zero, in one of several shapes that stress
// carries and quotient estimates.
Number randomNumber(Rng &r, int32_t n) {
    Number x;
    const int64_t shape = r.range(0, 7);
    for (int32_t i = 0; i < n; i++) {
        uint8_t v;
        switch (shape) {
        case 0: v = 9; break;                                      // all nines
        case 1: v = (uint8_t)(i == 0 || i == n - 1 ? 1 : 0); break;  // 10..01
        case 2: v = (uint8_t)(i == 0 ? 1 : (r.range(0, 9) ? 0 : 9)); break;
        case 3: v = (uint8_t)(i < n / 2 ? 9 : r.range(0, 9)); break;
        default: v = (uint8_t)r.range(0, 9);
        }
        x.d.push_back(v);
    }
    // The routines rely on a nonzero first digit, which the random shapes do not guarantee.
    if (x.d[0] == 0) x.d[0] = (uint8_t)r.range(1, 9);
    x.sign = r.range(0, 4) ? 1 : -1;
    return x;
}

int32_t randomLength(Rng &r, int32_t limit) {
    switch (r.range(0, 4)) {
    case 0: return (int32_t)r.range(1, 9 < limit ? 9 : limit);
    case 1: return (int32_t)r.range(1, 20 < limit ? 20 : limit);
    case 2: {
        // Picks lengths one below, at and one above a multiple of nine digits, such as 35, 36 and
        // 37, where the limb count changes. The next line brings them back into 1..limit.
        const int32_t edge = 9 * (int32_t)r.range(1, limit / 9 + 1) + (int32_t)r.range(-1, 1);
        return edge < 1 ? 1 : (edge > limit ? limit : edge);
    }
    default: return (int32_t)r.range(1, limit);
    }
}

// top must be at least 401. Half of the draws fall in that longest range.
int32_t randomPrecision(Rng &r, int32_t top) {
    switch (r.range(0, 3)) {
    case 0: return (int32_t)r.range(5, 40);
    case 1: return (int32_t)r.range(41, 400);
    default: return (int32_t)r.range(401, top);
    }
}

struct Work {
    InvocationContext *ctx = makeTestContext();
    ~Work() { destroyTestContext(ctx); }
};

struct Outcome {
    int answer;
    Number value;
};

// Shows the representation and not just the value: 10E0 and 1E1 give different text, so comparing
// these strings also checks digit count and exponent.
std::string show(const Number &n) {
    std::string s = n.sign < 0 ? "-" : "";
    for (uint8_t v : n.d) s += (char)('0' + v);
    return s + "E" + std::to_string(n.exponent);
}

void expectSame(const Outcome &want, const Outcome &got, const std::string &what) {
    ASSERT_EQ(want.answer, got.answer) << what;
    // After an error there is no result to compare, only the code.
    if (want.answer) return;
    ASSERT_EQ(show(want.value), show(got.value)) << what;
}

template <typename F>
Outcome runDivide(F divide, ArithWork *w, Number &a, Number &b, int32_t p, int32_t mode) {
    DecimalOperand x = a.view(), y = b.view(), out{};
    int answer = divide(w, &x, &y, p, mode, &out);
    // The result is copied before returning because the second routine runs on the same work area.
    return Outcome{answer, answer ? Number{} : Number::of(out)};
}

void checkDivision(Work &k, Number &a, Number &b, int32_t p, int32_t mode) {
    // The margin of 12 covers the longest operands that the quotient test passes in, p + 12 digits
    // for a and p + 11 for b.
    ArithWork *w = arithWork(k.ctx, p + 12);
    Outcome want = runDivide(reference::divideCore, w, a, b, p, mode);
    Outcome got = runDivide(divideCore, w, a, b, p, mode);
    expectSame(want, got, "mode " + std::to_string(mode) + " p " + std::to_string(p) + "\n  a " + show(a) +
                              "\n  b " + show(b));
}

// a * b + c exactly, by the reference routines.
Number exactProduct(Work &k, Number &a, Number &b) {
    ArithWork *w = arithWork(k.ctx, (int32_t)(a.d.size() + b.d.size()) + 12);
    DecimalOperand x = a.view(), y = b.view(), out;
    reference::multiplyCore(w, &x, &y, w->buf[WB_POWER_TMP], &out);
    return Number::of(out);
}

Number exactSum(Work &k, Number &a, Number &b) {
    // With equal exponents, as in the call below, this precision exceeds the aligned length, so
    // nothing is cut or rounded.
    const int32_t p = (int32_t)(a.d.size() + b.d.size() + 40);
    ArithWork *w = arithWork(k.ctx, p);
    DecimalOperand x = a.view(), y = b.view(), out;
    reference::addCore(w, &x, &y, p, &out);
    return Number::of(out);
}

TEST(BigDecimalCore, ProductsMatchDigitProducts) {
    Work k;
    Rng r{77};
    for (int i = 0; i < 300; i++) {
        const int32_t top = i < 20 ? 6000 : 2500;
        Number a = randomNumber(r, randomLength(r, top)), b = randomNumber(r, randomLength(r, top));
        if (i < 60) {
            // Balanced products around the sizes where Karatsuba starts and
            // splits again (40, 80, 160 limbs of nine digits).
            static const int32_t sizes[] = {359, 360, 361, 369, 720, 721, 1440, 1441, 4000};
            const int32_t n = sizes[i % 9];
            a = randomNumber(r, n);
            // Lengths within nine digits of each other keep the product balanced.
            b = randomNumber(r, n + (int32_t)r.range(-9, 9));
        }
        a.exponent = r.range(-50, 50);
        b.exponent = r.range(-50, 50);
        ArithWork *w = arithWork(k.ctx, (int32_t)(a.d.size() + b.d.size()));
        DecimalOperand x = a.view(), y = b.view(), want, got;
        reference::multiplyCore(w, &x, &y, w->buf[WB_POWER_TMP], &want);
        // The expected value is saved before the tested routine runs on the same work area.
        Number expected = Number::of(want);
        multiplyCore(w, &x, &y, w->buf[WB_POWER_ACC], &got);
        ASSERT_EQ(show(expected), show(Number::of(got))) << show(a) << " * " << show(b);
    }
}

TEST(BigDecimalCore, SumsMatchDigitSums) {
    Work k;
    Rng r{78};
    for (int i = 0; i < 2000; i++) {
        const int32_t p = randomPrecision(r, 2000);
        Number a = randomNumber(r, randomLength(r, p + 1)), b = randomNumber(r, randomLength(r, p + 1));
        a.exponent = r.range(-30, 30);
        // The offset reaches past p on both sides, so the operands may overlap, just touch or lie
        // too far apart to affect each other.
        b.exponent = a.exponent + r.range(-p - 5, p + 5);
        if (r.range(0, 3) == 0) {  // equal leading parts: cancellation
            b.d = a.d;
            b.exponent = a.exponent;
            if (r.range(0, 1)) b.d.push_back((uint8_t)r.range(0, 9));
            // If no digit was appended, the operands cancel completely and the result must be the
            // standard zero.
            b.sign = -a.sign;
        }
        ArithWork *w = arithWork(k.ctx, p);
        DecimalOperand x = a.view(), y = b.view(), want, got;
        reference::addCore(w, &x, &y, p, &want);
        Number expected = Number::of(want);
        addCore(w, &x, &y, p, &got);
        ASSERT_EQ(show(expected), show(Number::of(got))) << "p " << p << ": " << show(a) << " + " << show(b);
    }
}

TEST(BigDecimalCore, QuotientsMatchLongDivision) {
    Work k;
    Rng r{79};
    for (int i = 0; i < 1500; i++) {
        const int32_t p = randomPrecision(r, i < 30 ? 4000 : 1500);
        Number b = randomNumber(r, randomLength(r, r.range(0, 5) ? p + 1 : p + 11));
        Number a;
        switch (r.range(0, 3)) {
        case 0: {  // an exact multiple
            Number q = randomNumber(r, randomLength(r, p));
            // a then has the sign of b, and the division comes out even, which exercises the early
            // stop on a zero remainder.
            q.sign = 1;
            a = exactProduct(k, b, q);
            break;
        }
        case 1: {  // a multiple and a little more or less
            Number q = randomNumber(r, randomLength(r, p)), little = randomNumber(r, (int32_t)r.range(1, 3));
            q.sign = 1;
            Number m = exactProduct(k, b, q);
            // Sharing the product's exponent makes the change act on its last one to three digits,
            // close to the point where a quotient digit changes.
            little.exponent = m.exponent;
            a = exactSum(k, m, little);
            break;
        }
        default: a = randomNumber(r, randomLength(r, p + 1));
        }
        // Replaces a product too long for the work area that checkDivision requests, and a sum
        // that cancelled to zero.
        if (a.d.size() > (size_t)p + 12 || a.d[0] == 0) a = randomNumber(r, randomLength(r, p + 1));
        a.exponent = r.range(-40, 40);
        b.exponent = r.range(-40, 40);
        checkDivision(k, a, b, p, ARITH_DIVIDE);
        // Integer division and remainder where the caller would divide: the
        // integer quotient has at most about p digits.
        const int64_t d = ((int64_t)a.d.size() + a.exponent) - ((int64_t)b.d.size() + b.exponent);
        // Lowers the divisor's exponent so that the new d is the drawn number, from 0 to p. With d
        // = -7 and a draw of 3, the exponent drops by 10 and d becomes 3.
        if (d < 0) b.exponent += d - r.range(0, p);
        if (((int64_t)a.d.size() + a.exponent) - ((int64_t)b.d.size() + b.exponent) < 0) continue;
        checkDivision(k, a, b, p, ARITH_INTDIVIDE);
        checkDivision(k, a, b, p, ARITH_REMAINDER);
        // A failed ASSERT in a helper leaves only that helper, so the loop has to be stopped here.
        if (HasFatalFailure()) return;
    }
}

}  // namespace
