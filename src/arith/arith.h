// Decimal arithmetic on strings.
//
// Numbers are strings; every operator converts its operands, computes, and
// returns a new formatted string (shareCount 0, one stringAlloc of the final
// size). Settings come from ctx->r.numericDigits / numericFuzz / numericForm.
// Errors are raised through raiseError and do not return:
//   41  an operand is not a number
//   42  overflow/underflow (exponent out of range, division by zero)
//   26  a whole number was required (also % and // whose integer quotient
//       needs more than DIGITS digits)
//
// Speed: operands that are plain integers (optional sign, digits only, at
// most DIGITS and at most 18 significant digits) take a 64-bit path, and
// plain decimals (one point allowed) a scaled 64-bit path for + - * / and the
// comparison. Both give byte-identical results to the decimal algorithm and
// are used only where that algorithm would not round: a result needing more
// than DIGITS digits, a blank, an exponent or a longer operand takes the
// general path, which works on digit arrays in work buffers kept in the
// context (sized 2 * DIGITS + 32, grown on demand) and allocates only the
// result. Long results and long texts once converted are remembered there (a
// few of them, the least recently used replaced), so that a value used again
// is not converted again. Callers holding an integer already (loop counters) can use addInt
// and arithmeticOperatorInt to skip re-parsing.
//
// Results are new strings of shareCount 0 owned by the caller. Operands are
// only read; they may be views or static strings.
#pragma once
#include <cstdint>
#include "storage/strings.h"

struct InvocationContext;

// Operation codes kept in ctx->arithmeticOperation while an operation runs
// (the formatter reads it: a division result loses its trailing zeros).
enum ArithOperation : int32_t {
    ARITH_NONE = 0,
    ARITH_ADD = 1,
    ARITH_SUBTRACT = 2,
    ARITH_MULTIPLY = 4,     // also power
    ARITH_DIVIDE = 8,
    ARITH_INTDIVIDE = 16,
    ARITH_REMAINDER = 64,
    ARITH_POWER = 128,      // only as an argument of arithmeticOperator
};

// Internal form of a number: value = sign * digits * 10^exponent.
// digits holds digit values 0..9 (not characters), most significant first, no
// leading zero; zero is the single digit 0 with sign 0 and exponent 0.
struct DecimalOperand {
    int32_t digitCount;
    int32_t sign;           // +1, -1, 0
    int64_t exponent;       // power of ten of the last digit (64-bit: sums of
                            // exponents are formed before the range checks)
    uint8_t *digits;        // points into a work buffer or into operand storage
};

constexpr int NOT_A_NUMBER = 41;   // compareNumbers' answer for a non-number

// ---- Settings ------------------------------------------------------------

// Set NUMERIC DIGITS (n >= 1; the caller checks FUZZ) and size the work
// buffers for it. Work buffers are also (re)sized on demand, so code that
// restores a saved DIGITS value may simply store it.
void setNumericDigits(InvocationContext *ctx, int32_t n);

// ---- Recognition and conversion --------------------------------------------

// Convert s at precision P (keeps at most P+1 digits) into *out. Returns 0 or
// 41. out->digits points into ctx scratch storage valid until the next
// arithmetic call; `slot` 0 or 1 selects which of two scratch operands.
int parseNumber(InvocationContext *ctx, StringRef s, int32_t precision, DecimalOperand *out, int slot);

// True when s is a number at the current DIGITS (DATATYPE(s,'N')).
bool isNumber(InvocationContext *ctx, StringRef s);

// True and *out set when s is a plain integer: an optional sign and digits
// only (no blanks, point or exponent), at most min(DIGITS, 18) significant
// digits; these are the strings the 64-bit fast path handles.
bool smallInteger(InvocationContext *ctx, StringRef s, int64_t *out);

// ---- Operators ---------------------------------------------------------------

StringRef addNumbers(InvocationContext *ctx, StringRef left, StringRef right);
StringRef subtractNumbers(InvocationContext *ctx, StringRef left, StringRef right);
StringRef multiplyNumbers(InvocationContext *ctx, StringRef left, StringRef right);
StringRef divideNumbers(InvocationContext *ctx, StringRef left, StringRef right);
StringRef integerDivideNumbers(InvocationContext *ctx, StringRef left, StringRef right);
StringRef remainderNumbers(InvocationContext *ctx, StringRef left, StringRef right);
StringRef powerNumbers(InvocationContext *ctx, StringRef left, StringRef right);

// Dispatch on an ArithOperation code (ARITH_POWER for **).
StringRef arithmeticOperator(InvocationContext *ctx, int32_t op, StringRef left, StringRef right);

// Prefix + and - : 0 + s and 0 - s (41 when s is not a number).
StringRef prefixPlus(InvocationContext *ctx, StringRef s);
StringRef prefixMinus(InvocationContext *ctx, StringRef s);

// Integer-operand entries: same results as the string entries with the
// integer's decimal text as right operand (left for the Int-first forms).
StringRef addInt(InvocationContext *ctx, StringRef left, int64_t right);
StringRef arithmeticOperatorInt(InvocationContext *ctx, int32_t op, int64_t left, int64_t right);

// ---- Comparison --------------------------------------------------------------

// Numeric comparison under NUMERIC FUZZ: -1, 0, +1, or NOT_A_NUMBER (41) when
// either is not a number (the caller then compares as strings).
int compareNumbers(InvocationContext *ctx, StringRef left, StringRef right);

// The same at an explicit precision (DO ... TO uses DIGITS - FUZZ as well).
int compareNumbersAt(InvocationContext *ctx, StringRef left, StringRef right, int32_t precision);

// ---- Formatting ----------------------------------------------------------------

// Format an operand under DIGITS and FORM (rounds to DIGITS; a division
// result, per ctx->arithmeticOperation, loses its trailing zeros). 42 on
// exponent overflow.
StringRef formatNumber(InvocationContext *ctx, DecimalOperand *op);

// Decimal text of an integer, "-" when negative (no DIGITS applied).
StringRef wholeNumberToString(InvocationContext *ctx, int64_t v);
StringRef unsignedToString(InvocationContext *ctx, uint64_t v);

// An integer formatted as a number under the current DIGITS/FORM (as if it
// were the exact result of an operation: rounded to DIGITS, exponential form
// when it needs more than DIGITS digits).
StringRef integerToNumber(InvocationContext *ctx, int64_t v);

// ---- Whole numbers for internal use ------------------------------------------

// s as a whole number at precision P (rounded to P digits); the result must
// fit 9 digits. Returns 0 and *out, or 26.
int toWholeNumber(InvocationContext *ctx, StringRef s, int32_t precision, int32_t *out);

// toWholeNumber at P = 9, raising 26 (arguments of built-ins).
int32_t requireWholeNumber(InvocationContext *ctx, StringRef s);

// toWholeNumber at precision P, raising its error.
int32_t requireWholeNumberAt(InvocationContext *ctx, StringRef s, int32_t precision);

// Whole-number test without the 9-digit limit: 0 when s is a whole number of
// at most P digits after rounding to P digits, else 26 (DATATYPE 'W', and the
// conversions that work on whole numbers of up to DIGITS digits).
int checkWholeNumber(InvocationContext *ctx, StringRef s, int32_t precision);
