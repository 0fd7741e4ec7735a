// Conversion built-ins: hexadecimal, binary, character and decimal forms,
// and the bit functions.
//
// Decimal values are exact: byte strings are converted with a small
// base-10^9 limb array, so results never depend on intermediate rounding.
// A value with more digits than NUMERIC DIGITS is refused exactly as a
// rounded one would be.
#include <cstring>
#include "context/context.h"
#include "arith/arith.h"
#include "builtins/args.h"
#include "builtins/handlers.h"
#include "errors/raise.h"

// Converts between character, hexadecimal, binary and decimal text, and combines byte strings bit
// by bit. One handler serves two or three related built-ins, and a letter of the called name in fn
// picks the direction or operation. Digit strings go through checkDigitString first; its count
// sizes the result exactly, and a second pass then writes it. C2D and X2D gather big-endian bytes,
// turn them into a Decimal and print that. D2C and D2X go the other way, from decimal text to
// limbs to little-endian bytes, which are reversed when the result is written.
static const char HEX[] = "0123456789ABCDEF";

// Takes letters in either case. The loops that write results use the -1 to step over blanks, which
// works because checkDigitString has by then refused anything else that is not a digit.
static inline int hexValue(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Validity of a hexadecimal (group 2) or binary (group 4) string with blanks
// between groups. Answers the digit count, or -1 when invalid.
static int64_t checkDigitString(const char *p, size_t n, bool binary) {
    if (n == 0) return 0;
    // Refusing outer blanks also refuses a string of blanks alone, so a valid non-empty string has
    // at least one digit.
    if (p[0] == ' ' || p[n - 1] == ' ') return -1;
    const int64_t group = binary ? 4 : 2;
    int64_t count = 0, firstRemainder = -1;
    for (size_t i = 0; i < n; i++) {
        unsigned char c = (unsigned char)p[i];
        if (c == ' ') {
            // The first blank fixes the remainder that later blanks and the end must match, so
            // only the first group may be incomplete. In hexadecimal, "F 12" has 1 digit at the
            // blank and 3 at the end, both remainder 1; "F 1" ends at 2, remainder 0, and is
            // refused.
            if (firstRemainder < 0) firstRemainder = count % group;
            else if (count % group != firstRemainder) return -1;
            continue;
        }
        bool digit = binary ? (c == '0' || c == '1') : hexValue(c) >= 0;
        if (!digit) return -1;
        count++;
    }
    if (firstRemainder >= 0 && count % group != firstRemainder) return -1;
    return count;
}

// B2X when the name starts with B, otherwise X2B. An empty string is answered before the check, so
// both branches work with one digit or more.
NREXX_BUILTIN(builtinB2X) {
    StringRef s = requiredArg(ctx, argCount, args, 0);
    size_t n = s.length();
    if (n == 0) {
        *result = emptyString;
        return;
    }
    bool toHex = fn[0] == 'B';
    int64_t digits = checkDigitString(s.start, n, toHex);
    if (digits < 0) raiseError(ctx, 40);
    if (toHex) {
        StringRef r = newResult(ctx, (uint64_t)(digits + 3) / 4);
        char *w = r.start;
        // For 1011101 the count is 7, so the first 3 bits give 5 and the next 4 give D. An exact
        // multiple of four must start at 4: starting at 0, the countdown would go negative and no
        // digit would be written.
        int bits = (int)(digits % 4 ? digits % 4 : 4);  // bits in the first group
        int v = 0;
        for (size_t i = 0; i < n; i++) {
            if (s.start[i] == ' ') continue;
            v = v * 2 + (s.start[i] - '0');
            if (--bits == 0) {
                *w++ = HEX[v];
                v = 0;
                bits = 4;
            }
        }
        *result = r;
    } else {
        StringRef r = newResult(ctx, (uint64_t)digits * 4);
        char *w = r.start;
        for (size_t i = 0; i < n; i++) {
            int v = hexValue((unsigned char)s.start[i]);
            if (v < 0) continue;
            w[0] = (char)('0' + ((v >> 3) & 1));
            w[1] = (char)('0' + ((v >> 2) & 1));
            w[2] = (char)('0' + ((v >> 1) & 1));
            w[3] = (char)('0' + (v & 1));
            w += 4;
        }
        *result = r;
    }
}

// Packs the digits of a valid hexadecimal string into bytes, the first byte
// taking one digit when the count is odd.
static void packHex(const char *p, size_t n, int64_t digits, unsigned char *out) {
    // An odd count starts as if a zero high digit had already been read, so ABC packs to the bytes
    // 0A and BC.
    bool half = digits % 2 != 0;
    int v = 0;
    for (size_t i = 0; i < n; i++) {
        int d = hexValue((unsigned char)p[i]);
        if (d < 0) continue;
        if (half) {
            *out++ = (unsigned char)(v * 16 + d);
            v = 0;
            half = false;
        } else {
            v = d;
            half = true;
        }
    }
}

// C2X when the name starts with C, otherwise X2C. C2X accepts any bytes, so only X2C needs the
// digit check.
NREXX_BUILTIN(builtinC2X) {
    StringRef s = requiredArg(ctx, argCount, args, 0);
    size_t n = s.length();
    if (n == 0) {
        *result = emptyString;
        return;
    }
    if (fn[0] == 'C') {
        StringRef r = newResult(ctx, (uint64_t)n * 2);
        // The bytes are read as unsigned because a negative char, shifted right, would index in
        // front of the HEX table.
        const unsigned char *p = (const unsigned char *)s.start;
        for (size_t i = 0; i < n; i++) {
            r.start[2 * i] = HEX[p[i] >> 4];
            r.start[2 * i + 1] = HEX[p[i] & 15];
        }
        *result = r;
        return;
    }
    int64_t digits = checkDigitString(s.start, n, false);
    if (digits < 0) raiseError(ctx, 40);
    StringRef r = newResult(ctx, (uint64_t)(digits + 1) / 2);
    packHex(s.start, n, digits, (unsigned char *)r.start);
    *result = r;
}

// ---- Exact decimal values of byte strings -----------------------------------

namespace {

// Nine decimal digits fit in 32 bits, and a limb times 256 plus a carry stays well inside the
// 64-bit intermediate.
constexpr uint32_t LIMB = 1000000000u;
constexpr int MAX_LIMBS = 80;  // 250 bytes need at most 603 decimal digits

// The highest limb in use is never zero, and the value zero has a count of 0. The digit count and
// the text output both depend on this.
struct Decimal {
    uint32_t limb[MAX_LIMBS];  // least significant first
    int count;
};

// Reads the bytes as one big-endian number: for each byte, the value so far is multiplied by 256
// and the byte is added as the first carry. With invert set, the complement of each byte is used,
// which gives the magnitude less one of a two's complement negative.
void decimalFromBytes(Decimal &d, const unsigned char *p, size_t n, bool invert) {
    d.count = 0;
    for (size_t i = 0; i < n; i++) {
        uint64_t carry = invert ? (unsigned char)~p[i] : p[i];
        for (int k = 0; k < d.count; k++) {
            uint64_t v = (uint64_t)d.limb[k] * 256 + carry;
            d.limb[k] = (uint32_t)(v % LIMB);
            carry = v / LIMB;
        }
        // A new limb is added only for a non-zero carry, so leading zero bytes leave the count at
        // 0.
        if (carry) d.limb[d.count++] = (uint32_t)carry;
    }
}

// Carries through limbs that reach 10^9. The one byte FF, inverted, is an empty Decimal; the loop
// is then skipped and a limb of 1 is appended, giving -1 in the end.
void decimalAddOne(Decimal &d) {
    for (int k = 0; k < d.count; k++) {
        if (++d.limb[k] < LIMB) return;
        d.limb[k] = 0;
    }
    d.limb[d.count++] = 1;
}

int decimalDigits(const Decimal &d) {
    if (d.count == 0) return 1;
    int n = (d.count - 1) * 9;
    for (uint32_t v = d.limb[d.count - 1]; v; v /= 10) n++;
    return n;
}

StringRef decimalText(InvocationContext *ctx, const Decimal &d, bool negative) {
    if (d.count == 0) return constZero;
    int digits = decimalDigits(d);
    StringRef r = newResult(ctx, (uint64_t)digits + (negative ? 1 : 0));
    char *w = r.start + (negative ? 1 : 0);
    if (negative) r.start[0] = '-';
    char *end = w + digits;
    for (int k = 0; k < d.count; k++) {
        uint32_t v = d.limb[k];
        // Lower limbs must print all nine digits, zeros included, while the top one stops at its
        // last significant digit. Limbs 5 and 1 therefore give 1000000005.
        int width = k == d.count - 1 ? 0 : 9;
        for (int j = 0; (width && j < width) || (!width && v); j++) {
            *--end = (char)('0' + v % 10);
            v /= 10;
        }
    }
    return r;
}

}  // namespace

// C2D(string [, n]) and X2D(hexstring [, n]).
NREXX_BUILTIN(builtinC2D) {
    StringRef s = requiredArg(ctx, argCount, args, 0);
    bool withN = argGiven(argCount, args, 1);
    int32_t n = optionalCountArg(ctx, argCount, args, 1, 0, 0);
    size_t len = s.length();
    bool hex = fn[0] == 'X';
    int64_t digits = 0;
    // The digits are checked before the shortcut for n = 0, so an invalid hexadecimal string
    // raises the error whatever n is.
    if (hex) {
        digits = checkDigitString(s.start, len, false);
        if (digits < 0) raiseError(ctx, 40);
    }
    if (len == 0 || (withN && n == 0)) {
        *result = constZero;
        return;
    }
    // For X2D, n counts hexadecimal digits, so n = 3 needs 2 bytes; for C2D it counts bytes.
    uint64_t byteCount = hex ? (withN ? ((uint64_t)n + 1) / 2 : (uint64_t)(digits + 1) / 2)
                             : (withN ? (uint64_t)n : len);
    // This limit keeps the fixed buffers below large enough: 250 bytes, or at most 500 digits.
    if (byteCount > 250) raiseError(ctx, 40);
    unsigned char bytes[256];
    if (!hex) {
        if (!withN) {
            std::memcpy(bytes, s.start, len);
        } else {
            // The rightmost bytes are kept and aligned right. A string shorter than n is extended
            // with zero bytes on the left, so its value is not negative.
            size_t take = len < (size_t)n ? len : (size_t)n;
            std::memset(bytes, 0, byteCount - take);
            std::memcpy(bytes + (byteCount - take), s.start + (len - take), take);
        }
    } else {
        // The digits without blanks, rightmost n of them when n is given.
        unsigned char hexDigits[512];
        size_t k = 0;
        for (size_t i = len; i-- > 0 && (!withN || k < (size_t)n);)
            if (s.start[i] != ' ') hexDigits[k++] = (unsigned char)hexValue((unsigned char)s.start[i]);
        // When n exceeds the digits present, the gap is filled with zeros, so the sign is taken
        // from a zero digit.
        size_t want = withN ? (size_t)n : k;
        while (k < want) hexDigits[k++] = 0;
        // hexDigits holds the digits from the right; pack from the right.
        for (size_t b = 0; b < byteCount; b++) {
            unsigned lo = hexDigits[2 * b];
            // With an odd number of digits the leftmost byte has no high digit. X2D('8', 1) fills
            // it with F, giving F8, which is negative; complementing gives 7 and adding one gives
            // 8, so the result is -8.
            unsigned hi = 2 * b + 1 < want ? hexDigits[2 * b + 1] : 0;
            if (2 * b + 1 == want && withN && lo >= 8) hi = 15;  // sign extension of a half byte
            bytes[byteCount - 1 - b] = (unsigned char)(hi * 16 + lo);
        }
    }
    // Without n the value is always unsigned: C2D of the byte 81 is 129, but with n = 1 it is
    // -127.
    bool negative = withN && (bytes[0] & 0x80);
    Decimal d;
    decimalFromBytes(d, bytes, byteCount, negative);
    if (negative) decimalAddOne(d);
    if (decimalDigits(d) > ctx->r.numericDigits) raiseError(ctx, 40);
    *result = decimalText(ctx, d, negative);
}

// D2C(wholenumber [, n]) and D2X(wholenumber [, n]).
NREXX_BUILTIN(builtinD2C) {
    StringRef s = requiredArg(ctx, argCount, args, 0);
    if (s.length() == 0) raiseError(ctx, 40);
    bool withN = argGiven(argCount, args, 1);
    if (withN && args[1].length() == 0) raiseError(ctx, 40);
    int32_t digitsSetting = ctx->r.numericDigits;
    // The plain integer text: sign and digits without leading zeros.
    const char *p = s.start, *e = s.start + s.length();
    bool negative = false;
    bool plain = true;
    {
        const char *q = p;
        if (q < e && *q == '-') q++;
        if (q == e) plain = false;
        for (const char *t = q; t < e; t++)
            if (*t < '0' || *t > '9') plain = false;
        if (plain) {
            negative = *p == '-';
            p = q;
            while (p < e - 1 && *p == '0') p++;
            // Leading zeros do not count towards the limit. Text that is still too long takes the
            // general path, which sets p, e and the sign again.
            if (e - p > digitsSetting) plain = false;
        }
    }
    if (!plain) {
        int err = checkWholeNumber(ctx, s, digitsSetting);
        if (err) raiseError(ctx, err);
        StringRef norm = addNumbers(ctx, s, constZero);
        p = norm.start;
        e = norm.start + norm.length();
        negative = p < e && *p == '-';
        if (negative) p++;
        // A whole number may still carry a fraction of zeros (3.0 + 0 is 3.0).
        const char *point = (const char *)std::memchr(p, '.', (size_t)(e - p));
        if (point) e = point;
        if (p == e) raiseError(ctx, 26);
    }
    // Minus zero becomes plain zero, which also guarantees that the borrow below finds a non-zero
    // limb.
    if (e - p == 1 && *p == '0') negative = false;
    // Without n there is no width to which a sign could be extended.
    if (negative && !withN) raiseError(ctx, 40);
    int32_t n = optionalCountArg(ctx, argCount, args, 1, 0, 0);
    bool toChar = fn[2] == 'C';
    if (withN && n == 0) {
        *result = emptyString;
        return;
    }
    // Magnitude as limbs, then bytes by repeated division by 256.
    size_t ndigits = (size_t)(e - p);
    size_t nlimbs = (ndigits + 8) / 9;
    uint32_t *limbs = (uint32_t *)contextAlloc(ctx, (nlimbs ? nlimbs : 1) * sizeof(uint32_t));
    if (!limbs) raiseError(ctx, 5);
    for (size_t k = 0; k < nlimbs; k++) {
        // Groups of nine are cut from the right, the last one taking what remains: 1234567890123
        // gives limbs 567890123 and 1234.
        const char *hiEnd = e - 9 * k;
        const char *lo = hiEnd - 9 < p ? p : hiEnd - 9;
        uint32_t v = 0;
        for (const char *t = lo; t < hiEnd; t++) v = v * 10 + (uint32_t)(*t - '0');
        limbs[k] = v;
    }
    if (negative) {  // -1 - number = magnitude - 1, complemented below
        for (size_t k = 0; k < nlimbs; k++) {
            if (limbs[k] > 0) {
                limbs[k]--;
                break;
            }
            limbs[k] = LIMB - 1;
        }
    }
    // Bytes of the magnitude, least significant first.
    size_t maxBytes = ndigits / 2 + 2;
    unsigned char *bytes = (unsigned char *)contextAlloc(ctx, maxBytes);
    if (!bytes) raiseError(ctx, 5);
    size_t nbytes = 0;
    size_t top = nlimbs;
    while (top > 0 && limbs[top - 1] == 0) top--;
    // Each pass divides the whole number by 256, and the remainder is the next higher byte. 300
    // leaves 44, then 1, stored as 2C 01.
    while (top > 0) {
        uint64_t rem = 0;
        for (size_t k = top; k-- > 0;) {
            uint64_t v = rem * LIMB + limbs[k];
            limbs[k] = (uint32_t)(v / 256);
            rem = v % 256;
        }
        bytes[nbytes++] = (unsigned char)rem;
        while (top > 0 && limbs[top - 1] == 0) top--;
    }
    contextFree(ctx, limbs);
    unsigned char fill = negative ? 0xFF : 0x00;
    if (negative)
        for (size_t i = 0; i < nbytes; i++) bytes[i] = (unsigned char)~bytes[i];
    // Significant length: without n leading fill is removed (one unit kept).
    if (toChar) {
        size_t sig = nbytes;
        while (sig > 0 && bytes[sig - 1] == fill) sig--;
        // Zero has no bytes at all, yet still yields one. A given n cuts high bytes or adds fill,
        // so -1 with n = 2 gives FF FF.
        uint64_t len = withN ? (uint64_t)n : (sig ? sig : 1);
        if (!withN && len > 250) raiseError(ctx, 40);
        StringRef r = newResult(ctx, len);
        for (uint64_t i = 0; i < len; i++) r.start[len - 1 - i] = (char)(i < nbytes ? bytes[i] : fill);
        *result = r;
    } else {
        // Counting half bytes lets a single leading zero digit go: 300 is held as 012C and written
        // as 12C, or as 2C when n is 2.
        size_t sig = nbytes * 2;
        unsigned fillDigit = fill & 15;
        auto digitAt = [&](size_t i) -> unsigned {
            size_t b = i / 2;
            unsigned v = b < nbytes ? bytes[b] : fill;
            return i % 2 ? v >> 4 : v & 15;
        };
        while (sig > 0 && digitAt(sig - 1) == fillDigit) sig--;
        uint64_t len = withN ? (uint64_t)n : (sig ? sig : 1);
        if (!withN && len > 500) raiseError(ctx, 40);
        StringRef r = newResult(ctx, len);
        for (uint64_t i = 0; i < len; i++) r.start[len - 1 - i] = HEX[digitAt((size_t)i)];
        *result = r;
    }
    contextFree(ctx, bytes);
}

// BITAND, BITOR and BITXOR(string1 [, string2 [, pad]]).
NREXX_BUILTIN(builtinBit) {
    StringRef s1 = requiredArg(ctx, argCount, args, 0);
    StringRef s2 = argGiven(argCount, args, 1) ? args[1] : emptyString;
    bool padGiven = argGiven(argCount, args, 2);
    unsigned char pad = padArg(ctx, argCount, args, 2, 0);
    size_t l1 = s1.length(), l2 = s2.length();
    // AND, OR and XOR do not depend on operand order, so the strings can be swapped by length.
    const unsigned char *longer = (const unsigned char *)(l1 >= l2 ? s1.start : s2.start);
    const unsigned char *shorter = (const unsigned char *)(l1 >= l2 ? s2.start : s1.start);
    size_t total = l1 >= l2 ? l1 : l2, common = l1 >= l2 ? l2 : l1;
    if (total == 0) {
        *result = emptyString;
        return;
    }
    StringRef r = newResult(ctx, total);
    unsigned char *w = (unsigned char *)r.start;
    char op = fn[3];
    for (size_t i = 0; i < total; i++) {
        unsigned char a = longer[i];
        // Without a pad the tail of the longer string is copied unchanged. For BITAND of 0FF0 and
        // FF that gives 0FF0; an explicit pad of 00 gives 0F00.
        if (i >= common && !padGiven) {
            w[i] = a;
            continue;
        }
        unsigned char b = i < common ? shorter[i] : pad;
        w[i] = op == 'A' ? (unsigned char)(a & b) : op == 'O' ? (unsigned char)(a | b) : (unsigned char)(a ^ b);
    }
    *result = r;
}
