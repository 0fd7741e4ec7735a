// The number formatter of the numeric built-ins (ABS, MAX, MIN, TRUNC, FORMAT).
#include <cstring>
#include "context/context.h"
#include "arith/arith_internal.h"
#include "arith/numeric_builtins.h"
#include "errors/raise.h"

namespace {

// With numericForm 1 the exponent is lowered to a multiple of three. Integer division truncates
// toward zero, so a negative e is first shifted by 2: 4 gives 3, and -4 gives -6 where plain
// truncation would give -3. The limit is tested on the adjusted value, because that is the
// exponent written.
int64_t engineering(InvocationContext *ctx, int64_t e) {
    if (ctx->r.numericForm == 1) e = e < 0 ? ((e - 2) / 3) * 3 : (e / 3) * 3;
    if ((e < 0 ? -e : e) >= 1000000000) raiseError(ctx, 42);
    return e;
}

// Expects a non-negative value, so the caller passes the exponent's magnitude; zero counts as one
// digit.
int widthOf(int64_t v) {
    int n = 1;
    while (v >= 10) {
        v /= 10;
        n++;
    }
    return n;
}

// Overwrites the operand's own digit buffer and clears its sign, so a caller that still needs the
// sign must save it first.
void setZero(DecimalOperand *op) {
    op->digits[0] = 0;
    op->digitCount = 1;
    op->sign = 0;
    op->exponent = 0;
}

}  // namespace

// Works in steps on op itself, which is modified: round to the context's precision, choose plain
// or exponential notation, round or cut to the requested places, then measure the text and write
// it. Mode 1 ignores the context's format fields; other modes take their layout from them.
StringRef formatForBuiltin(InvocationContext *ctx, DecimalOperand *op, int mode) {
    const int32_t digits = ctx->r.numericDigits;
    int32_t before = 0, after = 0, expp = 0, expt = digits;
    bool truncate = false;
    if (mode == 1) {
        if (op->sign == 0) return stringFromBytes(ctx, "0", 1);
        if (op->digitCount <= digits && op->exponent == 0) return formatNumber(ctx, op);
    } else {
        before = ctx->formatBefore;
        after = ctx->formatAfter;
        expp = ctx->formatExpp;
        expt = ctx->formatExpt;
        truncate = ctx->formatTruncate != 0;
    }
    // Rounding comes before the range check because a carry can raise the adjusted exponent.
    roundDigits(op, digits);
    if (op->sign != 0) {
        const int64_t adjusted = op->exponent + op->digitCount - 1;
        if (adjusted > MAX_EXPONENT || op->exponent < -MAX_EXPONENT) raiseError(ctx, 42);
    }

    // Exponential notation is decided once; only a carry out of the
    // rounding to `after` places can move the number into it afterwards.
    int64_t adjusted = op->exponent + op->digitCount - 1;
    bool exponential = false;
    int64_t e = 0;
    if (expp != -1) {
        int64_t magnitude = op->exponent < 0 ? -op->exponent : op->exponent;
        // With expt 5, 123456 has adjusted exponent 5 and turns exponential; with expt 2, so does
        // 0.00001, since 5 exceeds 4.
        if (adjusted >= expt || magnitude > 2 * (int64_t)expt) {
            exponential = true;
            e = engineering(ctx, adjusted);
        }
    }
    // An after of 0 means no places were requested, while -1 requests zero places.
    const bool afterGiven = after != 0;
    const int64_t places = after == -1 ? 0 : after;
    const bool wasNegative = op->sign < 0;
    // A carry can change the exponent and so the number of places: 9.99E+5 cut to one place rounds
    // to 10.0E+5, which becomes 1.0E+6 and must be measured again. The loop ends once the adjusted
    // exponent holds still.
    for (int pass = 0; afterGiven && pass < 3; pass++) {
        const int64_t x = op->exponent - e;
        const int64_t fraction = x < 0 ? -x : 0;
        if (fraction <= places) break;
        const int64_t drop = fraction - places;
        // Counts the digits that survive; zero or less means the whole number lies below the last
        // place written.
        const int64_t keep = op->digitCount - drop;
        if (keep > 0) {
            if (truncate) {
                op->digitCount = (int32_t)keep;
                op->exponent += drop;
            } else {
                roundDigits(op, (int32_t)keep);
            }
        } else if (keep == 0 && !truncate && op->digits[0] >= 5) {
            // The leading digit sits just under the last place and rounds up into it: 0.06 to one
            // place becomes 0.1.
            op->digits[0] = 1;
            op->digitCount = 1;
            op->exponent += drop;
        } else {
            setZero(op);
        }
        if (op->sign == 0) break;
        const int64_t newAdjusted = op->exponent + op->digitCount - 1;
        if (newAdjusted == adjusted) break;
        adjusted = newAdjusted;
        if (adjusted > MAX_EXPONENT) raiseError(ctx, 42);
        if (exponential) {
            e = engineering(ctx, adjusted);
        } else if (expp != -1 && adjusted >= expt) {
            exponential = true;
            e = engineering(ctx, adjusted);
        }
    }
    if (op->sign == 0) {
        // A zero (given, or rounded away) is written without sign or exponent.
        exponential = expp != -1 && expt == 0;
        e = 0;
    }

    // Lay out: integer part, fraction, exponent.
    const int64_t n = op->digitCount;
    const int64_t x = op->exponent - e;
    // Digits 12345 with x = -3 give two integer places, 12.345; digit 5 with x = -3 gives -2, so a
    // single 0 is written before the point, as in 0.005.
    const int64_t intPlaces = n + x;
    const int64_t intLength = intPlaces > 0 ? intPlaces : 1;
    const int64_t fraction = x < 0 ? -x : 0;
    const int64_t fracLength = afterGiven ? places : fraction;
    // FORMAT keeps the sign of a negative number rounded to zero when it
    // writes decimal places (-0.00), not when it became a plain 0; TRUNC
    // answers an unsigned zero.
    const bool negative = op->sign < 0 || (wasNegative && fracLength > 0 && !truncate);
    int64_t width = intLength + (negative ? 1 : 0);
    int64_t pad = 0;
    if (before != 0) {
        // A before of -1 sets the limit to 0, which the width, at least 1, always exceeds.
        const int64_t limit = before == -1 ? 0 : before;
        if (width > limit) raiseError(ctx, 40);
        pad = limit - width;
    }
    const bool writeExponent = exponential && e != 0;
    int expDigits = 0;
    int64_t trailingBlanks = 0;
    if (writeExponent) {
        expDigits = widthOf(e < 0 ? -e : e);
        // A positive expp fixes the exponent's width, filled with leading zeros: 5 with expp 2 is
        // written E+05.
        if (expp > 0) {
            if (expp > 9 || expDigits > expp) raiseError(ctx, 40);
            expDigits = expp;
        }
    } else if (expp > 0 && expt == 0) {
        // These blanks take the room of the E, the sign and expp digits, so the text is as wide as
        // one with an exponent.
        trailingBlanks = (int64_t)expp + 2;
    }
    // This sum must match what the code below writes, since those writes check no bounds.
    const uint64_t total = (uint64_t)(pad + width + (fracLength ? fracLength + 1 : 0) +
                                      (writeExponent ? 2 + expDigits : 0) + trailingBlanks);
    if (total > 0x7FFFFFFFu) raiseError(ctx, 5);
    StringRef r = stringAlloc(ctx, (size_t)total);
    char *out = r.start;
    std::memset(out, ' ', (size_t)pad);
    out += pad;
    if (negative) *out++ = '-';
    const uint8_t *d = op->digits;
    if (intPlaces <= 0) {
        *out++ = '0';
    } else {
        // A positive exponent leaves integer places beyond the stored digits, filled with zeros:
        // 12 with x = 2 is written 1200.
        int64_t fromDigits = intPlaces < n ? intPlaces : n;
        for (int64_t i = 0; i < fromDigits; i++) *out++ = (char)('0' + d[i]);
        for (int64_t i = fromDigits; i < intPlaces; i++) *out++ = '0';
    }
    if (fracLength) {
        *out++ = '.';
        int64_t written = 0;
        // Zeros between the point and the first digit, then the digits.
        for (int64_t i = intPlaces; i < 0 && written < fraction; i++, written++) *out++ = '0';
        for (int64_t i = intPlaces > 0 ? intPlaces : 0; i < n && written < fraction; i++, written++)
            *out++ = (char)('0' + d[i]);
        // Fills up to the requested places, so 1.5 with after 3 becomes 1.500.
        for (; written < fracLength; written++) *out++ = '0';
    }
    if (writeExponent) {
        *out++ = 'E';
        *out++ = e < 0 ? '-' : '+';
        int64_t u = e < 0 ? -e : e;
        // Digits are placed from the right, so out moves past them only afterwards.
        for (int i = expDigits - 1; i >= 0; i--) {
            out[i] = (char)('0' + u % 10);
            u /= 10;
        }
        out += expDigits;
    }
    std::memset(out, ' ', (size_t)trailingBlanks);
    return r;
}
