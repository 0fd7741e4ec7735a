// The arithmetic operators, the numeric comparison and the prefix operators.
//
// Each operator first tries the 64-bit path: both operands plain integers of
// at most DIGITS (and 18) digits, and a result of at most DIGITS digits. In
// that case the decimal algorithm would produce exactly the integer's text,
// so the text is written directly. Everything else runs the decimal path.
#include <cstring>
#include "context/context.h"
#include "arith/arith_internal.h"
#include "errors/raise.h"
#include "arith/number_cache.h"

namespace {

// Computes the arithmetic operators and comparisons in up to three stages, each handing on what it
// cannot settle exactly. Plain integers are worked in one 64-bit word; plain decimals become a
// mantissa and a power of ten, with a 128-bit division for quotients that do not end; the rest is
// parsed into digit arrays and goes through addCore, multiplyCore or divideCore. The digit-array
// stage shares ctx->workBuffers, so an operand there lasts only until its slot or buffer is
// reused. The integer and scaled stages take operands of at most min(DIGITS, 18) digits, because a
// longer one might need rounding first.
inline int32_t fastDigits(InvocationContext *ctx) {
    int32_t d = ctx->r.numericDigits;
    return d < 18 ? d : 18;
}

// On false *v must not be used: the text may be no integer at all, or one with more digits than
// the limit.
inline bool small(InvocationContext *ctx, StringRef s, int64_t *v) { return integerValue(s, fastDigits(ctx), v); }

inline StringRef integerString(InvocationContext *ctx, int64_t v) { return integerResult(ctx, v); }

StringRef formatResult(InvocationContext *ctx, int32_t op, DecimalOperand *res) {
    // The operator code is passed to formatNumber through the context and cleared when it returns,
    // so later formatting does not see a stale operator.
    ctx->arithmeticOperation = op;
    StringRef r = formatNumber(ctx, res);
    ctx->arithmeticOperation = ARITH_NONE;
    return r;
}

// Convert right into slot 1, then left into slot 0 (error 41); the operators
// only read their operands.
void parseOperands(InvocationContext *ctx, StringRef left, StringRef right, int32_t p, DecimalOperand *a,
                   DecimalOperand *b) {
    if (parseOperand(ctx, right, p, b, 1, true) || parseOperand(ctx, left, p, a, 0, true)) raiseError(ctx, 41);
}

// Powers of ten that fit 64 bits.
const int64_t powersOfTen[19] = {1LL, 10LL, 100LL, 1000LL, 10000LL, 100000LL, 1000000LL, 10000000LL,
                                 100000000LL, 1000000000LL, 10000000000LL, 100000000000LL, 1000000000000LL,
                                 10000000000000LL, 100000000000000LL, 1000000000000000LL,
                                 10000000000000000LL, 100000000000000000LL, 1000000000000000000LL};

// The value is mantissa * 10^exponent, with count the digits of the mantissa: 12.5 is 125, -1 and
// 3.
struct Scaled {
    int64_t mantissa, exponent;
    int32_t count;
};

inline bool smallDecimal(InvocationContext *ctx, StringRef s, Scaled *v) {
    return decimalValue(s, fastDigits(ctx), &v->mantissa, &v->exponent, &v->count);
}

// mantissa * 10^exponent as a formatted number; the mantissa has at most
// DIGITS digits, so nothing is rounded.
StringRef scaledResult(InvocationContext *ctx, int64_t mantissa, int64_t exponent) {
    // A zero loses its exponent and sign here, so a sum such as 1.5 - 1.5 gives "0" and not "0.0".
    if (mantissa == 0) return stringFromBytes(ctx, "0", 1);
    if (exponent == 0) return integerString(ctx, mantissa);
    const int32_t digits = ctx->r.numericDigits;
    if (exponent < 0 && -exponent <= 2 * (int64_t)digits) {
        // Plain notation with a point: write the digits around it directly.
        char text[24];
        const bool negative = mantissa < 0;
        const int len = integerText(negative ? -mantissa : mantissa, text);
        // The number of digits before the point, zero or negative when the value is below 1. 1234
        // with exponent -2 gives 2 and "12.34"; 5 with exponent -3 gives -2 and "0.005".
        const int64_t intPlaces = len + exponent;
        if (intPlaces - 1 < digits) {
            // One extra place for the point when digits stand before it. Otherwise "0." and
            // -intPlaces zeros come first: for 0.005 that is 2 + 2 + 1 = 5 characters.
            const size_t size = (negative ? 1 : 0) + (intPlaces > 0 ? (size_t)len + 1 : (size_t)(2 - intPlaces + len));
            StringRef r = stringAlloc(ctx, size);
            char *out = r.start;
            if (negative) *out++ = '-';
            if (intPlaces > 0) {
                std::memcpy(out, text, (size_t)intPlaces);
                out[intPlaces] = '.';
                std::memcpy(out + intPlaces + 1, text + intPlaces, (size_t)(len - intPlaces));
            } else {
                *out++ = '0';
                *out++ = '.';
                // intPlaces is zero or negative here, so -intPlaces zeros are written and out -
                // intPlaces moves forward past them.
                std::memset(out, '0', (size_t)-intPlaces);
                std::memcpy(out - intPlaces, text, (size_t)len);
            }
            return r;
        }
    }
    // Positive exponents and very small values come here, where placeNumber settles the notation.
    uint8_t buf[24];
    DecimalOperand op;
    integerOperand(mantissa, buf, &op);
    op.exponent = exponent;
    return placeNumber(ctx, &op, ctx->r.numericDigits);
}

// Addition of two plain decimals whose aligned forms fit DIGITS positions
// and whose exact sum fits DIGITS digits: the decimal algorithm neither
// rounds nor drops digits there, so its result is the exact sum.
bool scaledAddSubtract(InvocationContext *ctx, int32_t op, StringRef left, StringRef right, StringRef *out) {
    Scaled a, b;
    if (!smallDecimal(ctx, left, &a) || !smallDecimal(ctx, right, &b)) return false;
    // Flipping the sign first lets the rest treat both operators as a sum, including the zero
    // case, where 0 - 5 must give -5.
    if (op == ARITH_SUBTRACT) b.mantissa = -b.mantissa;
    // With a zero operand the other is returned with its own exponent, so the decimals of the zero
    // do not widen the result: 0.000 + 1.5 is 1.5.
    if (a.mantissa == 0 || b.mantissa == 0) {
        const Scaled &r = a.mantissa == 0 ? b : a;
        *out = scaledResult(ctx, r.mantissa, r.exponent);
        return true;
    }
    // Both are brought to the smaller exponent. For 12.5 + 0.25 that is -2, so 125 is shifted by
    // one place and 1250 + 25 = 1275 gives 12.75.
    const int64_t m = a.exponent < b.exponent ? a.exponent : b.exponent;
    const int64_t shiftA = a.exponent - m, shiftB = b.exponent - m;
    const int32_t digits = ctx->r.numericDigits;
    const int64_t limit = digits < 18 ? digits : 18;
    // This must come before the multiplications. It keeps the shifts inside powersOfTen and each
    // aligned value below 10^18, so the sum cannot overflow.
    if (a.count + shiftA > limit || b.count + shiftB > limit) return false;
    const int64_t sum = a.mantissa * powersOfTen[shiftA] + b.mantissa * powersOfTen[shiftB];
    // A carry can add a digit. With DIGITS 3, 99.9 + 0.1 gives 1000 as mantissa, which needs
    // rounding and goes to the decimal path.
    if (sum > digitLimit(digits) || sum < -digitLimit(digits)) return false;
    *out = scaledResult(ctx, sum, m);
    return true;
}

bool scaledMultiply(InvocationContext *ctx, StringRef left, StringRef right, StringRef *out) {
    Scaled a, b;
    if (!smallDecimal(ctx, left, &a) || !smallDecimal(ctx, right, &b)) return false;
    int64_t product;
    if (__builtin_mul_overflow(a.mantissa, b.mantissa, &product)) return false;
    // A product longer than DIGITS would need rounding, so it is left to the general path. 1.5 *
    // 0.25 is 15 * 25 = 375 with exponent -3, or 0.375.
    if (product > digitLimit(ctx->r.numericDigits) || product < -digitLimit(ctx->r.numericDigits)) return false;
    *out = scaledResult(ctx, product, product == 0 ? 0 : a.exponent + b.exponent);
    return true;
}

StringRef generalAddSubtract(InvocationContext *ctx, int32_t op, StringRef left, StringRef right) {
    const int32_t digits = ctx->r.numericDigits;
    StringRef quick;
    if (scaledAddSubtract(ctx, op, left, right, &quick)) return quick;
    DecimalOperand a, b, res;
    parseOperands(ctx, left, right, digits, &a, &b);
    // Subtraction is addition of the negated operand; only the local sign changes, not the digits.
    if (op == ARITH_SUBTRACT) b.sign = -b.sign;
    addCore((ArithWork *)ctx->workBuffers, &a, &b, digits, &res);
    return formatResult(ctx, op, &res);
}

StringRef generalMultiply(InvocationContext *ctx, StringRef left, StringRef right) {
    const int32_t digits = ctx->r.numericDigits;
    StringRef quick;
    if (scaledMultiply(ctx, left, right, &quick)) return quick;
    DecimalOperand a, b, res;
    parseOperands(ctx, left, right, digits, &a, &b);
    ArithWork *w = (ArithWork *)ctx->workBuffers;
    // multiplyCore is given no precision, so rounding the product to DIGITS is left to the
    // formatting step.
    multiplyCore(w, &a, &b, w->buf[WB_RESULT], &res);
    return formatResult(ctx, ARITH_MULTIPLY, &res);
}

StringRef divideOperands(InvocationContext *ctx, int32_t op, DecimalOperand *a, DecimalOperand *b) {
    // The divisor is tested first, so 0 / 0 raises error 42 and does not answer 0.
    if (b->sign == 0) raiseError(ctx, 42);
    if (a->sign == 0) return stringFromBytes(ctx, "0", 1);
    const int32_t digits = ctx->r.numericDigits;
    ArithWork *w = (ArithWork *)ctx->workBuffers;
    DecimalOperand res;
    if (op != ARITH_DIVIDE) {
        // The difference in order of magnitude. When negative, the dividend is smaller than the
        // divisor, so the whole quotient is 0 and the remainder is the dividend itself: for 5 and
        // 123 it is 1 - 3 = -2. Equal orders still need the division.
        const int64_t d = ((int64_t)a->digitCount + a->exponent) - ((int64_t)b->digitCount + b->exponent);
        if (d < 0) {
            if (op == ARITH_INTDIVIDE) return stringFromBytes(ctx, "0", 1);
            return formatResult(ctx, op, a);
        }
    }
    int err = divideCore(w, a, b, digits, op, &res);
    if (err) raiseError(ctx, err);
    return formatResult(ctx, op, &res);
}

// The first DIGITS + 1 significant digits of x / y (DIGITS <= 17) by one
// 128-bit division, with the exponent of the last of them.
bool leadingQuotient(int32_t digits, uint64_t x, uint64_t y, uint64_t *q, int64_t *shift) {
    // With 17 digits at most, digits + 1 stays a valid index of powersOfTen. The scaled dividend
    // then has at most 35 digits, which fits 128 bits.
    if (digits > 17) return false;
    const int s = digits + 1 - decimalDigits(x) + decimalDigits(y);  // >= 2
    unsigned __int128 scale = 1;
    // s can reach 34, beyond the largest table entry, so the scale is built from factors of at
    // most 10^18.
    for (int left = s; left > 0; left -= 18) scale *= (uint64_t)powersOfTen[left > 18 ? 18 : left];
    unsigned __int128 quotient = ((unsigned __int128)x * scale) / y;
    int64_t used = s;
    // The scaling yields DIGITS + 1 or DIGITS + 2 digits, and in the second case the last is
    // dropped. With DIGITS 3, 2 / 3 gives 6666 with shift 4, while 5 / 3 gives 16666, cut to 1666
    // with shift 3.
    if (quotient >= (unsigned __int128)powersOfTen[digits + 1]) {
        quotient /= 10;
        used--;
    }
    *q = (uint64_t)quotient;
    *shift = used;
    return true;
}

// Division of plain decimals. When the exact quotient ends within DIGITS
// digits the long division produces exactly those digits; otherwise it
// produces the first DIGITS + 1 digits, which one 128-bit division gives.
bool scaledDivide(InvocationContext *ctx, StringRef left, StringRef right, StringRef *out) {
    Scaled a, b;
    // A zero divisor is refused here so that the general path raises the error.
    if (!smallDecimal(ctx, left, &a) || !smallDecimal(ctx, right, &b) || b.mantissa == 0) return false;
    if (a.mantissa == 0) {
        *out = stringFromBytes(ctx, "0", 1);
        return true;
    }
    const bool negative = (a.mantissa < 0) != (b.mantissa < 0);
    const int32_t digits = ctx->r.numericDigits;
    const uint64_t x0 = (uint64_t)(a.mantissa < 0 ? -a.mantissa : a.mantissa);
    const uint64_t y0 = (uint64_t)(b.mantissa < 0 ? -b.mantissa : b.mantissa);
    uint64_t x = x0, y = y0;
    // Reducing by the greatest common divisor keeps common factors from hiding an ending quotient:
    // 3 / 12 has a factor 3 below, but 1 / 4 ends. Neither value is zero here, so the divisor g is
    // at least 1.
    uint64_t g = x, h = y;
    while (h) {
        uint64_t t = g % h;
        g = h;
        h = t;
    }
    x /= g;
    y /= g;
    // The quotient terminates only when y has no prime factors but 2 and 5.
    int twos = 0, fives = 0;
    while ((y & 1) == 0) {
        y >>= 1;
        twos++;
    }
    while (y % 5 == 0) {
        y /= 5;
        fives++;
    }
    // The number of decimal places the exact quotient needs. For 1 / 8 there are three twos, so
    // shift is 3 and 1 * 5^3 = 125 gives 0.125.
    const int shift = twos > fives ? twos : fives;
    if (y == 1 && shift <= 18) {
        // x * 10^shift / (2^twos * 5^fives) = x * 2^(shift - twos) * 5^(shift - fives)
        uint64_t q = x;
        bool fitsWord = true;
        for (int i = twos; i < shift && fitsWord; i++)
            if (__builtin_mul_overflow(q, (uint64_t)2, &q)) fitsWord = false;
        for (int i = fives; i < shift && fitsWord; i++)
            if (__builtin_mul_overflow(q, (uint64_t)5, &q)) fitsWord = false;
        if (fitsWord) {
            int64_t exponent = a.exponent - b.exponent - shift;
            // Trailing zeros go before the length test, so a quotient such as 1000 counts as one
            // digit with exponent 3. q is not zero, so the loop ends.
            while (q % 10 == 0) {
                q /= 10;
                exponent++;
            }
            if (q <= (uint64_t)digitLimit(digits)) {
                // The exponent of the first digit. A result outside the exponent range is handed
                // to the general path.
                const int64_t adjusted = exponent + integerTextLength((int64_t)q) - 1;
                if (adjusted > MAX_EXPONENT || exponent < -MAX_EXPONENT) return false;
                *out = scaledResult(ctx, negative ? -(int64_t)q : (int64_t)q, exponent);
                return true;
            }
        }
    }
    uint64_t q;
    int64_t used;
    // The original values are passed because the factor loops above have divided y away.
    if (!leadingQuotient(digits, x0, y0, &q, &used)) return false;
    uint8_t buf[24];
    DecimalOperand res;
    integerOperand((int64_t)q, buf, &res);
    res.sign = negative ? -1 : 1;
    // q carries one digit more than DIGITS for rounding. With DIGITS 9, 2 / 3 arrives as
    // 6666666666 with exponent -10 and becomes 0.666666667.
    res.exponent = a.exponent - b.exponent - used;
    *out = formatResult(ctx, ARITH_DIVIDE, &res);
    return true;
}

StringRef generalDivide(InvocationContext *ctx, int32_t op, StringRef left, StringRef right) {
    StringRef quick;
    if (op == ARITH_DIVIDE && scaledDivide(ctx, left, right, &quick)) return quick;
    DecimalOperand a, b;
    parseOperands(ctx, left, right, ctx->r.numericDigits, &a, &b);
    return divideOperands(ctx, op, &a, &b);
}

// Bits needed to write x (0 for 0).
int bitsFor(uint64_t x) { return x ? 64 - __builtin_clzll(x) : 0; }

StringRef generalPower(InvocationContext *ctx, StringRef left, StringRef right) {
    const int32_t digits = ctx->r.numericDigits;
    int32_t n;
    int err = toWholeNumber(ctx, right, digits, &n);
    if (err) raiseError(ctx, err);
    const bool negative = n < 0;
    if (negative) n = -n;
    // Room for the raised precision used below.
    ArithWork *w = arithWork(ctx, digits + 12);
    DecimalOperand base;
    if (parseNumber(ctx, left, digits, &base, 0)) raiseError(ctx, 41);
    // The exponent of the base's first digit: 123E2 has 2 + 3 - 1 = 4. Multiplied by n it
    // estimates the exponent of the result, so a power out of range is refused before any
    // multiplication.
    const int64_t c = base.exponent + base.digitCount - 1;
    const uint64_t magnitudeC = (uint64_t)(c < 0 ? -c : c);
    if (bitsFor(magnitudeC) + bitsFor((uint64_t)n) + 1 > 32 || (int64_t)magnitudeC * n > MAX_EXPONENT)
        raiseError(ctx, 42);
    // This holds for a zero base as well, so 0 ** 0 is 1.
    if (n == 0) return stringFromBytes(ctx, "1", 1);

    DecimalOperand res;
    // A base of 1 followed by zeros needs no multiplication, just a new exponent: 100 ** 3 has c =
    // 2 and gives exponent 6. The digits are stored as values 0 to 9, not as characters.
    bool powerOfTen = base.digitCount > 1 && base.digits[0] == 1;
    for (int32_t i = 1; i < base.digitCount && powerOfTen; i++)
        if (base.digits[i]) powerOfTen = false;
    if (powerOfTen) {
        uint8_t *one = w->buf[WB_POWER_ACC];
        one[0] = 1;
        res.digits = one;
        res.digitCount = 1;
        res.exponent = negative ? -c * n : c * n;
        res.sign = (base.sign < 0 && (n & 1)) ? -1 : 1;
        return formatResult(ctx, ARITH_MULTIPLY, &res);
    }

    // Binary exponentiation at DIGITS + L, every product rounded to it.
    int32_t nDigits = 1;
    for (int32_t t = n; t >= 10; t /= 10) nDigits++;
    const int32_t raised = digits + nDigits + 1;
    uint8_t *acc = w->buf[WB_POWER_ACC];
    uint8_t *tmp = w->buf[WB_POWER_TMP];
    // The accumulator gets its own copy of the digits, because the unchanged base is multiplied in
    // again below.
    DecimalOperand accumulator = base;
    std::memcpy(acc, base.digits, (size_t)base.digitCount);
    accumulator.digits = acc;
    // The top bit of n is covered by starting from the base, and n is at least 1, so the bit count
    // is defined. For n = 13 (1101) the exponent held goes 1, 2, 3, 6, 12, 13.
    const int top = 31 - __builtin_clz((uint32_t)n);
    for (int bit = top - 1; bit >= 0; bit--) {
        DecimalOperand product;
        // The product goes to tmp because acc is still being read. It is rounded before being
        // copied back, and digits must be pointed at acc again after the assignment.
        multiplyCore(w, &accumulator, &accumulator, tmp, &product);
        roundDigits(&product, raised);
        std::memcpy(acc, product.digits, (size_t)product.digitCount);
        accumulator = product;
        accumulator.digits = acc;
        if ((n >> bit) & 1) {
            multiplyCore(w, &accumulator, &base, tmp, &product);
            roundDigits(&product, raised);
            std::memcpy(acc, product.digits, (size_t)product.digitCount);
            accumulator = product;
            accumulator.digits = acc;
        }
    }
    // Back at DIGITS: 1 / result, or result / 1, which rounds and drops
    // trailing zeros as a division does.
    uint8_t *oneDigit = w->buf[WB_EXTRA];
    oneDigit[0] = 1;
    DecimalOperand one = {1, 1, 0, oneDigit};
    // A negative power is the reciprocal of the positive one, so 2 ** -2 is 1 / 4 = 0.25. If the
    // accumulator is zero, divideOperands raises error 42.
    if (negative) return divideOperands(ctx, ARITH_DIVIDE, &one, &accumulator);
    return divideOperands(ctx, ARITH_DIVIDE, &accumulator, &one);
}

// A borrowed StringRef over a local text (for the integer entries).
struct LocalText {
    // The block points into text beside it, so a LocalText must not be copied and must outlive
    // each StringRef made from it.
    StringBlock block;
    char text[24];
};

StringRef localInteger(LocalText *t, int64_t v) {
    int len = integerText(v, t->text);
    t->block.dataStart = t->text;
    t->block.dataEnd = t->text + len;
    t->block.shareCount = SHARE_STATIC;
    t->block.capacity = (uint32_t)len;
    // The state needs a value before rememberInteger, which reads it first. A value of more than
    // 18 digits stays unknown and is parsed from the text when needed.
    t->block.numberState = NUMBER_UNKNOWN;
    rememberInteger(&t->block, v, (uint32_t)len);
    return StringRef{&t->block, t->text};
}

}  // namespace

StringRef arithmeticOperator(InvocationContext *ctx, int32_t op, StringRef left, StringRef right) {
    int64_t a, b, r;
    // Integer operands do not guarantee an integer result: 7 / 2 leaves a remainder, so it goes on
    // to the division below and yields 3.5.
    if (small(ctx, left, &a) && small(ctx, right, &b) && integerOperation(ctx, op, a, b, &r))
        return integerString(ctx, r);
    switch (op) {
    case ARITH_ADD:
    case ARITH_SUBTRACT:
        return generalAddSubtract(ctx, op, left, right);
    case ARITH_MULTIPLY:
        return generalMultiply(ctx, left, right);
    case ARITH_DIVIDE:
    case ARITH_INTDIVIDE:
    case ARITH_REMAINDER:
        return generalDivide(ctx, op, left, right);
    case ARITH_POWER:
        return generalPower(ctx, left, right);
    default:
        raiseError(ctx, 35);
    }
}

// These named entries fix just the operator code; the checks and the choice of path are in
// arithmeticOperator.
StringRef addNumbers(InvocationContext *ctx, StringRef l, StringRef r) { return arithmeticOperator(ctx, ARITH_ADD, l, r); }
StringRef subtractNumbers(InvocationContext *ctx, StringRef l, StringRef r) {
    return arithmeticOperator(ctx, ARITH_SUBTRACT, l, r);
}
StringRef multiplyNumbers(InvocationContext *ctx, StringRef l, StringRef r) {
    return arithmeticOperator(ctx, ARITH_MULTIPLY, l, r);
}
StringRef divideNumbers(InvocationContext *ctx, StringRef l, StringRef r) {
    return arithmeticOperator(ctx, ARITH_DIVIDE, l, r);
}
StringRef integerDivideNumbers(InvocationContext *ctx, StringRef l, StringRef r) {
    return arithmeticOperator(ctx, ARITH_INTDIVIDE, l, r);
}
StringRef remainderNumbers(InvocationContext *ctx, StringRef l, StringRef r) {
    return arithmeticOperator(ctx, ARITH_REMAINDER, l, r);
}
StringRef powerNumbers(InvocationContext *ctx, StringRef l, StringRef r) {
    return arithmeticOperator(ctx, ARITH_POWER, l, r);
}

static char zeroText[] = "0";
// The constant left operand of the prefix operators, shared by their calls.
static StringBlock zeroBlock = staticBlockOver(zeroText, 1);
static const StringRef zeroRef = {&zeroBlock, zeroText};

StringRef prefixPlus(InvocationContext *ctx, StringRef s) {
    int64_t v;
    // The text is written anew rather than returned as given, so 007 becomes 7.
    if (small(ctx, s, &v)) return integerString(ctx, v);
    return generalAddSubtract(ctx, ARITH_ADD, zeroRef, s);
}

StringRef prefixMinus(InvocationContext *ctx, StringRef s) {
    int64_t v;
    // v has at most 18 digits, so negating it cannot overflow, and a zero gives "0" without a
    // sign.
    if (small(ctx, s, &v)) return integerString(ctx, -v);
    return generalAddSubtract(ctx, ARITH_SUBTRACT, zeroRef, s);
}

StringRef addInt(InvocationContext *ctx, StringRef left, int64_t right) {
    int64_t a, r;
    // With both values below 10^18 in size the 64-bit sum cannot overflow.
    if (small(ctx, left, &a) && right > -digitLimit(18) && right < digitLimit(18) &&
        integerOperation(ctx, ARITH_ADD, a, right, &r))
        return integerString(ctx, r);
    LocalText t;
    return generalAddSubtract(ctx, ARITH_ADD, left, localInteger(&t, right));
}

StringRef arithmeticOperatorInt(InvocationContext *ctx, int32_t op, int64_t left, int64_t right) {
    int64_t r;
    const int64_t limit = digitLimit(fastDigits(ctx));
    // A value longer than DIGITS must take the text route, so that it is treated as the same
    // number given as a string.
    if (left >= -limit && left <= limit && right >= -limit && right <= limit &&
        integerOperation(ctx, op, left, right, &r))
        return integerString(ctx, r);
    LocalText a, b;
    return arithmeticOperator(ctx, op, localInteger(&a, left), localInteger(&b, right));
}

int compareNumbersAt(InvocationContext *ctx, StringRef left, StringRef right, int32_t p) {
    int64_t a, b;
    const int32_t fast = p < 18 ? p : 18;
    if (integerValue(left, fast, &a) && integerValue(right, fast, &b)) return a < b ? -1 : (a > b ? 1 : 0);
    // Plain decimals whose aligned forms fit P positions compare exactly.
    Scaled u, w;
    if (decimalValue(left, fast, &u.mantissa, &u.exponent, &u.count) &&
        decimalValue(right, fast, &w.mantissa, &w.exponent, &w.count)) {
        // With a zero or with different signs the signs alone decide, so no alignment is needed
        // even for exponents far apart.
        if (u.mantissa == 0 || w.mantissa == 0 || (u.mantissa < 0) != (w.mantissa < 0)) {
            int su = u.mantissa > 0 ? 1 : (u.mantissa < 0 ? -1 : 0);
            int sw = w.mantissa > 0 ? 1 : (w.mantissa < 0 ? -1 : 0);
            return su < sw ? -1 : (su > sw ? 1 : 0);
        }
        const int64_t m = u.exponent < w.exponent ? u.exponent : w.exponent;
        const int64_t shiftU = u.exponent - m, shiftW = w.exponent - m;
        // As in addition, this bounds the table index and the products. 1.5 against 1.25 becomes
        // 150 against 125.
        if (u.count + shiftU <= fast && w.count + shiftW <= fast) {
            const int64_t x = u.mantissa * powersOfTen[shiftU], y = w.mantissa * powersOfTen[shiftW];
            return x < y ? -1 : (x > y ? 1 : 0);
        }
    }
    DecimalOperand x, y, res;
    // Text that is no number gives NOT_A_NUMBER instead of an error, so the caller must test for
    // it before using the result as an order.
    if (parseOperand(ctx, right, p, &y, 1, true) || parseOperand(ctx, left, p, &x, 0, true)) return NOT_A_NUMBER;
    if (x.sign != y.sign) return x.sign < y.sign ? -1 : 1;
    if (x.sign == 0) return 0;
    // Magnitudes of different orders: the difference has the larger one's
    // leading digit, which no truncation to P digits can remove.
    const int64_t orderX = x.exponent + x.digitCount, orderY = y.exponent + y.digitCount;
    // The larger order means the larger value for positive numbers and the smaller for negative
    // ones: 100 is above 99, but -100 is below -99.
    if (orderX != orderY) return (orderX > orderY) == (x.sign > 0) ? 1 : -1;
    // Equal signs and orders are settled by the sign of x - y worked at p digits; a zero
    // difference there counts as equal.
    y.sign = -y.sign;
    addCore((ArithWork *)ctx->workBuffers, &x, &y, p, &res);
    return res.sign;
}

int compareNumbers(InvocationContext *ctx, StringRef left, StringRef right) {
    // FUZZ lowers the precision of the comparison: DIGITS 9 with FUZZ 2 compares at 7 digits.
    return compareNumbersAt(ctx, left, right, ctx->r.numericDigits - ctx->r.numericFuzz);
}
