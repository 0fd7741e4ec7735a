// Argument rules and result helpers shared by the built-in handlers.
#include "builtins/args.h"
#include <cstring>
#include "context/context.h"
#include "arith/arith.h"
#include "errors/raise.h"
#include "storage/small_integers.h"

// Text behind the ten shared one-character blocks. Results 0 to 9 point straight into it without
// allocation, so writing through such a result would change that digit for every holder.
static char digitTexts[] = "0123456789";
static StringBlock digitBlocks[10] = {
    staticBlockOver(digitTexts + 0, 1), staticBlockOver(digitTexts + 1, 1),
    staticBlockOver(digitTexts + 2, 1), staticBlockOver(digitTexts + 3, 1),
    staticBlockOver(digitTexts + 4, 1), staticBlockOver(digitTexts + 5, 1),
    staticBlockOver(digitTexts + 6, 1), staticBlockOver(digitTexts + 7, 1),
    staticBlockOver(digitTexts + 8, 1), staticBlockOver(digitTexts + 9, 1),
};
const StringRef constZero = {&digitBlocks[0], digitTexts + 0};
const StringRef constOne = {&digitBlocks[1], digitTexts + 1};

void argumentError(InvocationContext *ctx) { raiseError(ctx, 40); }

// Reached from wholeNumberArg for forms such as "+5", "5.0" or more than nine characters.
int32_t wholeNumberSlow(InvocationContext *ctx, StringRef value) { return requireWholeNumber(ctx, value); }

char optionArg(InvocationContext *ctx, int32_t argCount, StringRef *args, int32_t i, char dflt) {
    if (!argGiven(argCount, args, i)) return dflt;
    // An empty argument counts as given but has no first character to read below.
    if (args[i].length() == 0) raiseError(ctx, 40);
    return upperChar(args[i].start[0]);
}

void optionError(InvocationContext *ctx) { raiseError(ctx, 40); }

void upperInPlace(char *p, size_t n) {
    for (size_t i = 0; i < n; i++)
        if (p[i] >= 'a' && p[i] <= 'z') p[i] = (char)(p[i] - 32);
}

StringRef newResultSlow(InvocationContext *ctx, uint64_t n) {
    // newResult sends length 0 here too, since its n - 1 wraps around and fails the small-block
    // test.
    if (n == 0) return emptyString;
    if (n > MAX_RESULT_LENGTH) raiseError(ctx, 5);
    return stringAlloc(ctx, (size_t)n);
}

StringRef copyResult(InvocationContext *ctx, const char *p, size_t n) {
    if (n == 0) return emptyString;
    StringRef r = n <= SMALL_BLOCK_CAPACITY ? newResult(ctx, n) : stringAlloc(ctx, n);
    copyBytes(r.start, p, n);
    return r;
}

StringRef countResult(InvocationContext *ctx, uint64_t n) {
    if (n < 10) return StringRef{&digitBlocks[n], digitTexts + n};
    if (isSmallInteger((int64_t)n)) return smallIntegerText((int64_t)n);
    char buf[24];
    int len = 0;
    // Digits are written from the end of the buffer backwards: 1234 fills its last four bytes. A
    // 64-bit count needs at most 20 of the 24.
    while (n) {
        buf[sizeof buf - 1 - len++] = (char)('0' + n % 10);
        n /= 10;
    }
    return copyResult(ctx, buf + sizeof buf - len, (size_t)len);
}

StringRef signedResult(InvocationContext *ctx, int64_t n) {
    if (n >= 0) return countResult(ctx, (uint64_t)n);
    char buf[24];
    int len = 0;
    // Negating as unsigned also handles the lowest int64_t, whose magnitude, 2^63, has no signed
    // 64-bit form. For -5, m is 5.
    uint64_t m = (uint64_t)0 - (uint64_t)n;
    while (m) {
        buf[sizeof buf - 1 - len++] = (char)('0' + m % 10);
        m /= 10;
    }
    buf[sizeof buf - 1 - len++] = '-';
    return copyResult(ctx, buf + sizeof buf - len, (size_t)len);
}
