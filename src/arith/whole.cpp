// Whole numbers for internal use: argument positions, lengths, counts, powers.
#include "context/context.h"
#include "arith/arith_internal.h"
#include "errors/raise.h"
#include "arith/number_cache.h"

// Answers 0 and, when the integer part has at most 18 digits, its value; or
// 26. limitNine adds the 9-digit limit of the 32-bit results.
static int wholeCore(InvocationContext *ctx, StringRef s, int32_t p, bool limitNine, int64_t *value) {
    int64_t v;
    // This quick attempt is capped at 9 even when p is larger, because its result is returned
    // without a look at limitNine.
    if (integerValue(s, p < 9 ? p : 9, &v)) {
        *value = v;
        return 0;
    }
    DecimalOperand op;
    if (parseNumber(ctx, s, p, &op, 1)) return 26;
    // Rounding to p digits comes before the fraction test, so the digits are judged as they stand
    // at that precision.
    roundDigits(&op, p);
    *value = 0;
    if (op.sign == 0) return 0;
    int64_t integerDigits;
    if (op.exponent >= 0) {
        integerDigits = op.digitCount + op.exponent;
        // Trailing zeros implied by the exponent count too: 1E+10 has 1 + 10 = 11 integer digits
        // and fails for p = 9.
        if (integerDigits > p) return 26;
    } else {
        integerDigits = op.digitCount + op.exponent;
        // For 0.05 (one digit, exponent -2) the sum is -1; without the clamp the loop would start
        // before the digit array.
        if (integerDigits < 0) integerDigits = 0;
        for (int64_t i = integerDigits; i < op.digitCount; i++)
            if (op.digits[i]) return 26;
    }
    if (limitNine && integerDigits > 9) return 26;
    // Eighteen digits fit in int64_t. A longer number is still whole and answers 0, but value
    // stays 0.
    if (integerDigits <= 18) {
        int64_t x = 0;
        for (int64_t i = 0; i < integerDigits; i++) x = x * 10 + (i < op.digitCount ? op.digits[i] : 0);
        *value = op.sign < 0 ? -x : x;
    }
    return 0;
}

int toWholeNumber(InvocationContext *ctx, StringRef s, int32_t precision, int32_t *out) {
    int64_t v;
    // When this answers 26, v may be unset, so it is read only on success.
    int err = wholeCore(ctx, s, precision, true, &v);
    *out = err ? 0 : (int32_t)v;
    return err;
}

int32_t requireWholeNumber(InvocationContext *ctx, StringRef s) {
    int32_t v;
    int err = toWholeNumber(ctx, s, 9, &v);
    if (err) raiseError(ctx, err);
    return v;
}

int32_t requireWholeNumberAt(InvocationContext *ctx, StringRef s, int32_t precision) {
    int32_t v;
    int err = toWholeNumber(ctx, s, precision, &v);
    if (err) raiseError(ctx, err);
    return v;
}

int checkWholeNumber(InvocationContext *ctx, StringRef s, int32_t precision) {
    int64_t v;
    return wholeCore(ctx, s, precision, false, &v);
}
