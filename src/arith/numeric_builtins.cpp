// The numeric built-in functions: ABS, SIGN, TRUNC, FORMAT, MAX, MIN,
// DIGITS, FUZZ, FORM, RANDOM and DATATYPE.
#include "arith/numeric_builtins.h"
#include "context/context.h"
#include "platform/clock.h"
#include "arith/arith_internal.h"
#include "builtins/args.h"
#include "eval/varpool.h"
#include "errors/raise.h"

// Checks the arguments of the numeric built-ins, converts numbers at the current DIGITS and builds
// the answers. ABS, TRUNC, FORMAT and MAX/MIN pass the converted operand to formatForBuiltin;
// TRUNC and FORMAT first put their request into fields of the context, which the formatter reads.
// RANDOM keeps its seed in the context, so successive calls continue one sequence. DATATYPE mostly
// runs character tests over the text. Bad arguments leave through raiseError, with 41 for text
// that is not a number and 40 for an option out of range.
NREXX_CONST_WORD(wordMinusOne, "-1");
NREXX_CONST_WORD(wordNum, "NUM");
NREXX_CONST_WORD(wordChar, "CHAR");
NREXX_CONST_WORD(wordScientific, "SCIENTIFIC");
NREXX_CONST_WORD(wordEngineering, "ENGINEERING");

namespace {

// A number argument converted at DIGITS into slot 0 (error 41).
void numberArg(InvocationContext *ctx, StringRef s, DecimalOperand *op) {
    if (parseNumber(ctx, s, ctx->r.numericDigits, op, 0)) raiseError(ctx, 41);
}

// A whole-number option >= 0, recorded as 0 (not given), -1 (given as 0) or n.
int32_t optionField(InvocationContext *ctx, int32_t argCount, StringRef *args, int32_t i) {
    if (!argGiven(argCount, args, i)) return 0;
    int32_t n = requireWholeNumber(ctx, args[i]);
    if (n < 0) raiseError(ctx, 40);
    return n == 0 ? -1 : n;
}

}  // namespace

void randomStep(InvocationContext *ctx) { ctx->randomSeed = ctx->randomSeed * 1664525u + 1u; }

// One function serves both names, told apart by the first letter of fn: 'A' is ABS, and anything
// else is handled as SIGN.
NREXX_BUILTIN(builtinAbsSign) {
    StringRef s = requiredArg(ctx, argCount, args, 0);
    DecimalOperand op;
    numberArg(ctx, s, &op);
    if (fn[0] == 'A') {
        if (op.sign < 0) op.sign = 1;
        *result = formatForBuiltin(ctx, &op, 1);
        return;
    }
    // SIGN needs no formatted text. For an operand longer than DIGITS whose order of magnitude is
    // at the edge of the exponent range, the formatter is still run for the errors it can raise.
    if (op.digitCount > ctx->r.numericDigits) {
        int64_t reach = op.digitCount + op.exponent;
        if (reach > 999999998 || reach < -999999998) formatForBuiltin(ctx, &op, 1);
    }
    *result = op.sign > 0 ? constOne : (op.sign < 0 ? wordMinusOne : constZero);
}

NREXX_BUILTIN(builtinTrunc) {
    StringRef s = requiredArg(ctx, argCount, args, 0);
    int32_t places = optionalCountArg(ctx, argCount, args, 1, 0, 0);
    DecimalOperand op;
    numberArg(ctx, s, &op);
    ctx->formatBefore = 0;
    // Zero in formatAfter means "not given", so a request for no decimals is passed as -1. The
    // same coding makes formatExpp -1 an explicit 0.
    ctx->formatAfter = places == 0 ? -1 : places;
    ctx->formatExpp = -1;
    ctx->formatExpt = ctx->r.numericDigits;
    ctx->formatTruncate = 1;
    StringRef r = formatForBuiltin(ctx, &op, 2);
    ctx->formatTruncate = 0;
    *result = r;
}

NREXX_BUILTIN(builtinFormat) {
    StringRef s = requiredArg(ctx, argCount, args, 0);
    if (s.length() == 0) raiseError(ctx, 40);
    // The options are converted before the number, so a bad option is reported ahead of error 41
    // for the number.
    const int32_t before = optionField(ctx, argCount, args, 1);
    const int32_t after = optionField(ctx, argCount, args, 2);
    const int32_t expp = optionField(ctx, argCount, args, 3);
    // The default is filled in here, so an explicit 0 can stay 0 and needs no -1 coding as the
    // other options do.
    int32_t expt = ctx->r.numericDigits;
    if (argGiven(argCount, args, 4)) {
        expt = requireWholeNumber(ctx, args[4]);
        if (expt < 0) raiseError(ctx, 40);
    }
    DecimalOperand op;
    numberArg(ctx, s, &op);
    // Every request field is set on each call, so nothing left by an earlier TRUNC or FORMAT can
    // affect this one.
    ctx->formatBefore = before;
    ctx->formatAfter = after;
    ctx->formatExpp = expp;
    ctx->formatExpt = expt;
    ctx->formatTruncate = 0;
    *result = formatForBuiltin(ctx, &op, 2);
}

NREXX_BUILTIN(builtinMaxMin) {
    const bool isMax = fn[2] == 'X';
    const int32_t digits = ctx->r.numericDigits;
    // The comparison uses at least 9 digits: with DIGITS 5 it runs at 9, with DIGITS 12 at 12.
    // FUZZ plays no part.
    const int32_t precision = digits > 9 ? digits : 9;
    StringRef kept = noValue;
    for (int32_t i = 0; i < argCount; i++) {
        StringRef s = requiredArg(ctx, argCount, args, i);
        DecimalOperand op;
        numberArg(ctx, s, &op);
        // The formatted value is both compared and returned, so the choice is made on the number
        // as the caller will see it.
        StringRef value = formatForBuiltin(ctx, &op, 1);
        if (kept.isNoValue()) {
            kept = value;
            continue;
        }
        int c = compareNumbersAt(ctx, value, kept, precision);
        // The test is strict, so on a tie the earlier value stays. Whichever of the two loses is
        // released at once, leaving one owned value after each round.
        if (isMax ? c > 0 : c < 0) {
            stringRelease(ctx, kept.block);
            kept = value;
        } else {
            stringRelease(ctx, value.block);
        }
    }
    if (kept.isNoValue()) raiseError(ctx, 40);
    *result = kept;
}

NREXX_BUILTIN(builtinDigits) { *result = signedResult(ctx, ctx->r.numericDigits); }
NREXX_BUILTIN(builtinFuzz) { *result = signedResult(ctx, ctx->r.numericFuzz); }
NREXX_BUILTIN(builtinForm) { *result = ctx->r.numericForm == 1 ? wordEngineering : wordScientific; }

NREXX_BUILTIN(builtinRandom) {
    // Seeding happens when a third argument is given or on the first use; otherwise the sequence
    // goes on from the stored seed.
    if (argGiven(argCount, args, 2) || !ctx->randomSeeded) {
        if (argGiven(argCount, args, 2)) {
            int32_t seed = requireWholeNumber(ctx, args[2]);
            if (seed < 0) raiseError(ctx, 40);
            ctx->randomSeed = ~(uint32_t)seed;
        } else {
            ctx->randomSeed = platformMilliseconds();
        }
        // These steps run before the first draw, so the first result is not taken straight from
        // the seed.
        for (int i = 0; i < 13; i++) randomStep(ctx);
        ctx->randomSeeded = 1;
    }
    int64_t low = 0, high = 999;
    // A lone argument is the upper bound, with low staying 0. With two or more, an omitted bound
    // keeps its default of 0 or 999.
    if (argCount == 1) {
        if (argGiven(argCount, args, 0)) {
            high = requireWholeNumber(ctx, args[0]);
            if (high < 0) raiseError(ctx, 40);
        }
    } else if (argCount >= 2) {
        if (argGiven(argCount, args, 0)) {
            low = requireWholeNumber(ctx, args[0]);
            if (low < 0) raiseError(ctx, 40);
        }
        if (argGiven(argCount, args, 1)) {
            high = requireWholeNumber(ctx, args[1]);
            if (high - low > 100000) raiseError(ctx, 40);
        }
    }
    // This also catches bounds that clash with a default: a low of 1000 with the second argument
    // omitted meets high 999 and fails.
    if (high < low) raiseError(ctx, 40);
    // With a single possible answer no step is taken, so the sequence does not advance.
    if (high == low) {
        *result = signedResult(ctx, low);
        return;
    }
    randomStep(ctx);
    uint32_t v = ctx->randomSeed;
    // In a generator of this kind the low bits repeat soonest; bit 0 simply alternates. The
    // remainder below depends heavily on low bits, so the word is reversed to put the better high
    // bits there: 1 becomes 0x80000000.
    uint32_t reversed = 0;
    for (int i = 0; i < 32; i++) {
        reversed = (reversed << 1) | (v & 1u);
        v >>= 1;
    }
    *result = signedResult(ctx, low + (int64_t)(reversed % (uint32_t)(high - low + 1)));
}

namespace {

bool allChars(StringRef s, bool (*test)(unsigned char)) {
    const unsigned char *p = (const unsigned char *)s.start, *e = p + s.length();
    for (; p < e; p++)
        if (!test(*p)) return false;
    return true;
}

bool isUpper(unsigned char c) { return c >= 'A' && c <= 'Z'; }
bool isLower(unsigned char c) { return c >= 'a' && c <= 'z'; }
bool isLetter(unsigned char c) { return isUpper(c) || isLower(c); }
bool isAlphanumeric(unsigned char c) { return isLetter(c) || (c >= '0' && c <= '9'); }
bool isBit(unsigned char c) { return c == '0' || c == '1'; }

bool isHexDigit(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// Hexadecimal digits with blanks between groups: no blank at either end,
// and every group after the first a whole number of bytes.
bool validHex(StringRef s) {
    // The text must not be empty, since its first and last characters are read at once; DATATYPE
    // answers the empty string before coming here.
    const char *p = s.start;
    size_t n = s.length();
    if (p[0] == ' ' || p[n - 1] == ' ') return false;
    // count runs over all groups. Later groups must be even, so its parity at each blank and at
    // the end must match that after the first group: "A BC" gives 1 then 3 and passes, "AB C"
    // gives 2 then 3 and fails.
    int64_t count = 0, firstRemainder = -1;
    for (size_t i = 0; i < n; i++) {
        unsigned char c = (unsigned char)p[i];
        if (c == ' ') {
            if (firstRemainder < 0) firstRemainder = count % 2;
            else if (count % 2 != firstRemainder) return false;
            continue;
        }
        if (!isHexDigit(c)) return false;
        count++;
    }
    return firstRemainder < 0 || count % 2 == firstRemainder;
}

// Under OPTIONS EXMODE: 'D' when the string holds only double-byte
// characters, 'C' when it holds both kinds, 'S' when none, 'I' when a lead
// byte has no second byte.
char mixedKind(InvocationContext *ctx, StringRef s) {
    const unsigned char *p = (const unsigned char *)s.start, *e = p + s.length();
    bool single = false, dbcs = false;
    while (p < e) {
        bool lead = false;
        // The ranges are pairs of first and last lead byte, ended by a zero byte or by the end of
        // the array.
        for (int i = 0; i + 1 < (int)sizeof ctx->dbcsRanges && ctx->dbcsRanges[i]; i += 2)
            if (*p >= ctx->dbcsRanges[i] && *p <= ctx->dbcsRanges[i + 1]) lead = true;
        if (lead) {
            if (p + 1 == e) return 'I';
            dbcs = true;
            p += 2;
        } else {
            single = true;
            p++;
        }
    }
    return dbcs ? (single ? 'C' : 'D') : 'S';
}

}  // namespace

NREXX_BUILTIN(builtinDatatype) {
    StringRef s = requiredArg(ctx, argCount, args, 0);
    if (!argGiven(argCount, args, 1)) {
        *result = (s.length() && isNumber(ctx, s)) ? wordNum : wordChar;
        return;
    }
    StringRef type = args[1];
    if (type.length() == 0) raiseError(ctx, 40);
    const char letter = upperChar(type.start[0]);
    // The empty string counts as valid for X alone. Answering here also means the tests below have
    // at least one character.
    if (s.length() == 0) {
        *result = letter == 'X' ? constOne : constZero;
        return;
    }
    bool yes;
    switch (letter) {
    case 'A':
        yes = allChars(s, isAlphanumeric);
        break;
    case 'B':
        yes = allChars(s, isBit);
        break;
    case 'C':
    case 'D':
        // Double-byte tests under OPTIONS EXMODE; otherwise the same as L.
        if (ctx->r.exmodeActive) {
            char kind = mixedKind(ctx, s);
            // C accepts purely double-byte text as well as mixed text; a broken last character
            // ('I') fails both C and D.
            yes = letter == 'D' ? kind == 'D' : (kind == 'D' || kind == 'C');
        } else {
            yes = allChars(s, isLower);
        }
        break;
    case 'L':
        yes = allChars(s, isLower);
        break;
    case 'M':
        yes = allChars(s, isLetter);
        break;
    case 'N':
        yes = isNumber(ctx, s);
        break;
    case 'S':
        yes = classifySymbolIn(s.start, s.length(), extendedDialect(ctx)) != SYMBOL_NONE;
        break;
    case 'U':
        yes = allChars(s, isUpper);
        break;
    case 'W':
        yes = checkWholeNumber(ctx, s, ctx->r.numericDigits) == 0;
        break;
    case 'X':
        yes = validHex(s);
        break;
    default:
        // The code relies on raiseError not coming back, as yes has no value on this path.
        raiseError(ctx, 40);
    }
    *result = yes ? constOne : constZero;
}
