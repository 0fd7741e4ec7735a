// Numbers as strings: the work area, conversion of strings into operands,
// rounding, and the formatting of operands as strings.
#include <atomic>
#include <cstring>
#include "context/context.h"
#include "arith/arith_internal.h"
#include "errors/raise.h"
#include "arith/number_cache.h"

// ---- Work area -----------------------------------------------------------------

static size_t bufferBytes(int32_t precision) { return workBufferBytes(precision); }

// Answers the context's work area with buffers for at least `precision` digits, creating or
// enlarging it as needed. Enlarging replaces the whole block without copying: digits held in the
// old buffers are lost, and operands that point into them must not be used afterwards.
ArithWork *arithWork(InvocationContext *ctx, int32_t precision) {
    ArithWork *w = (ArithWork *)ctx->workBuffers;
    // A precision of 0 means no buffers are held, which is the state after creation and after
    // setNumericDigits has released them.
    if (w && w->precision >= precision) return w;
    if (!w) {
        w = (ArithWork *)contextAlloc(ctx, sizeof(ArithWork));
        if (!w) raiseError(ctx, 5);
        std::memset(w, 0, sizeof(ArithWork));
        ctx->workBuffers = w;
        // These pointers stay valid when the buffers grow, because the ArithWork itself stays
        // where it is and just the digit block is replaced.
        ctx->operandA = &w->operand[0];
        ctx->operandB = &w->operand[1];
    }
    // Grow with some headroom so that a few rising precisions do not each
    // reallocate.
    int32_t want = precision < 64 ? 64 : precision;
    size_t bytes = bufferBytes(want);
    const size_t buffers = WB_COUNT + COEFFICIENT_ENTRIES;
    // One allocation serves everything: WB_COUNT work buffers, then one digit buffer for each
    // coefficient entry, then `bytes` 64-bit columns. buf[0] is therefore the address to free for
    // all of it.
    uint8_t *block = (uint8_t *)contextAlloc(ctx, bytes * buffers + bytes * sizeof(int64_t));
    if (!block) raiseError(ctx, 5);
    // The old block goes after the new one has been obtained, so a failed allocation leaves the
    // area usable at its old precision.
    if (w->precision) contextFree(ctx, w->buf[0]);
    for (int i = 0; i < WB_COUNT; i++) w->buf[i] = block + i * bytes;
    for (int i = 0; i < COEFFICIENT_ENTRIES; i++) {
        // The remembered digits went with the old block. A null block makes rememberedCoefficient
        // miss, and lastUse 0 makes the entry the first choice for refilling.
        w->coefficient[i].block = nullptr;
        w->coefficient[i].lastUse = 0;
        w->coefficient[i].digits = block + (WB_COUNT + i) * bytes;
    }
    w->columns = (int64_t *)(block + buffers * bytes);
    w->precision = want;
    return w;
}

void setNumericDigits(InvocationContext *ctx, int32_t n) {
    ArithWork *w = (ArithWork *)ctx->workBuffers;
    // With buffers for 1000 digits, a setting of 499 releases them and 500 keeps them. At 64 there
    // is nothing to gain, since arithWork allocates for no less.
    if (w && w->precision > 64 && n < w->precision / 2) {
        // Give back buffers made for a much larger precision.
        contextFree(ctx, w->buf[0]);
        // Makes arithWork allocate afresh, and keeps it from freeing buf[0] a second time.
        w->precision = 0;
    }
    // The work areas first: when they cannot be had (error 5), the setting
    // in force stays as it was.
    arithWork(ctx, n);
    ctx->r.numericDigits = n;
}

// ---- Conversion ------------------------------------------------------------------

static inline bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Sixteen characters or digits as the lanes of a vector.
typedef uint8_t DigitLanes __attribute__((vector_size(16)));

// Copy digits sixteen, then eight at a time while all of them are digits
// and kept: answers how many were copied (a multiple of eight).
static inline int64_t copyDigitRun(const char *p, const char *e, int64_t room, uint8_t *out) {
    int64_t copied = 0;
    while (e - p >= 16 && room - copied >= 16) {
        DigitLanes lanes;
        std::memcpy(&lanes, p, 16);
        // Characters below '0' wrap round to large values (a blank, 0x20, becomes 0xF0), so the
        // one unsigned comparison with 9 rejects characters on both sides of the digits.
        lanes -= (uint8_t)'0';
        const auto notDigit = lanes > (uint8_t)9;
        uint64_t halves[2];
        std::memcpy(halves, &notDigit, 16);
        // Nothing of this group has been stored yet; the loop for eight may still take its first
        // half.
        if (halves[0] | halves[1]) break;
        std::memcpy(out + copied, &lanes, 16);
        copied += 16;
        p += 16;
    }
    while (e - p >= 8 && room - copied >= 8) {
        uint64_t chunk;
        std::memcpy(&chunk, p, 8);
        // The first test demands a high half of 3 in each byte, 0x30 to 0x3F. Adding 6 then pushes
        // 0x3A to 0x3F over to 0x4_, while '9' ends at 0x3F and passes. Once the first test holds,
        // no byte carries into its neighbour.
        if ((chunk & 0xF0F0F0F0F0F0F0F0ULL) != 0x3030303030303030ULL ||
            ((chunk + 0x0606060606060606ULL) & 0xF0F0F0F0F0F0F0F0ULL) != 0x3030303030303030ULL)
            break;
        chunk -= 0x3030303030303030ULL;
        std::memcpy(out + copied, &chunk, 8);
        copied += 8;
        p += 8;
    }
    return copied;
}

// Reads blanks, a sign, blanks, digits with an optional point, an optional exponent and blanks;
// answers 0, or 41 when the text is not such a number. `out` is filled in on success alone, with
// its digits in buf, which needs room for precision + 1 of them.
int parseDigits(const char *p, const char *e, int32_t precision, DecimalOperand *out, uint8_t *buf) {
    while (p < e && *p == ' ') p++;
    if (p == e) return 41;
    int32_t sign = 1;
    if (*p == '+' || *p == '-') {
        if (*p == '-') sign = -1;
        p++;
        while (p < e && *p == ' ') p++;
        if (p == e) return 41;
    }
    if (!isDigit(*p) && *p != '.') return 41;
    // One digit beyond the precision is kept so that roundDigits can still see the digit that
    // decides the rounding.
    const int64_t keep = (int64_t)precision + 1;
    int64_t n = 0;
    int64_t exponent = 0;
    bool sawDigit = false;
    // Leading zeros are not stored, so n counts significant digits, but they do make the text a
    // number: "000" is valid.
    while (p < e && *p == '0') {
        p++;
        sawDigit = true;
    }
    // The run stops short of a group of eight or of the room left; the loop after it takes the
    // remaining digits one by one.
    if (int64_t run = copyDigitRun(p, e, keep - n, buf + n)) {
        sawDigit = true;
        n += run;
        p += run;
    }
    while (p < e && isDigit(*p)) {
        sawDigit = true;
        // An integer digit that no longer fits still counts as a place: at precision 3, "123456"
        // keeps 1234 and ends with exponent 2.
        if (n < keep) buf[n++] = (uint8_t)(*p - '0');
        else exponent++;
        p++;
    }
    if (p < e && *p == '.') {
        p++;
        // While no significant digit has been seen, zeros after the point just lower the exponent.
        // "0.0012" reaches -2 here, and its two stored digits bring it to -4, giving 12 with
        // exponent -4.
        if (n == 0) {
            // Leading zeros of a small fraction, 32 and eight at a time first.
            static const char zeros[] = "00000000000000000000000000000000";
            while (e - p >= 32 && std::memcmp(p, zeros, 32) == 0) {
                p += 32;
                sawDigit = true;
                exponent -= 32;
            }
            while (e - p >= 8 && std::memcmp(p, zeros, 8) == 0) {
                p += 8;
                sawDigit = true;
                exponent -= 8;
            }
            while (p < e && *p == '0') {
                p++;
                sawDigit = true;
                exponent--;
            }
        }
        if (int64_t run = copyDigitRun(p, e, keep - n, buf + n)) {
            sawDigit = true;
            n += run;
            p += run;
            exponent -= run;
        }
        while (p < e && isDigit(*p)) {
            sawDigit = true;
            // A fraction digit beyond the kept ones is dropped without touching the exponent,
            // which already belongs to the last digit kept.
            if (n < keep) {
                buf[n++] = (uint8_t)(*p - '0');
                exponent--;
            }
            p++;
        }
    }
    // Rejects a point with no digit on either side.
    if (!sawDigit) return 41;
    if (p < e && (*p == 'E' || *p == 'e')) {
        p++;
        int64_t esign = 1;
        if (p < e && (*p == '+' || *p == '-')) {
            if (*p == '-') esign = -1;
            p++;
        }
        if (p == e || !isDigit(*p)) return 41;
        while (p < e && *p == '0') p++;
        int64_t value = 0;
        int significant = 0;
        while (p < e && isDigit(*p)) {
            // Leading zeros of the exponent were skipped and do not count here. Nine digits at
            // most keep value below 10^9, so the sum with the exponent cannot overflow.
            if (++significant > 9) return 41;
            value = value * 10 + (*p++ - '0');
        }
        exponent += esign * value;
    }
    while (p < e && *p == ' ') p++;
    if (p != e) return 41;
    // Zero has one form, sign 0 and exponent 0, whatever its sign, fraction zeros or exponent
    // were: "-0.00E5" gives the same operand as "0". Malformed text has been refused before this
    // point.
    if (n == 0) {
        buf[0] = 0;
        out->digitCount = 1;
        out->sign = 0;
        out->exponent = 0;
        out->digits = buf;
        return 0;
    }
    // The limits apply to the place of the first digit above and to that of the last digit below.
    if (exponent + n - 1 > MAX_EXPONENT || exponent < -MAX_EXPONENT) return 41;
    out->digitCount = (int32_t)n;
    out->sign = sign;
    out->exponent = exponent;
    out->digits = buf;
    return 0;
}

// Stamps of remembered results, never reused (blocks may pass between
// contexts).
static std::atomic<uint64_t> coefficientStamps{0};

// The entry remembered for b's text, or null.
static inline CoefficientEntry *rememberedCoefficient(ArithWork *w, const StringBlock *b) {
    for (int i = 0; i < COEFFICIENT_ENTRIES; i++) {
        // The address alone is not enough, as a block may be reused for another text; the stamp in
        // numberMantissa ties the entry to this one.
        CoefficientEntry &c = w->coefficient[i];
        if (c.block == b && c.stamp == (uint64_t)b->numberMantissa) return &c;
    }
    return nullptr;
}

// Remember op as the operand b's text converts to: op's digits followed by
// `zeros` zero digits (placeNumber writes a long integer that way).
static void rememberCoefficient(ArithWork *w, StringBlock *b, const DecimalOperand *op, int64_t zeros) {
    const int64_t count = op->digitCount + zeros;
    const int64_t exponent = op->exponent - zeros;
    // Skipped without an error when there are no buffers, the digits would not fit an entry, the
    // first digit is zero, the block is marked NUMBER_NEVER, or parseDigits would refuse the
    // exponent. Remembering merely saves a later conversion.
    if (!w || !w->precision || count > (int64_t)workBufferBytes(w->precision) || op->digits[0] == 0 ||
        b->numberState == NUMBER_NEVER || exponent + count - 1 > MAX_EXPONENT || exponent < -MAX_EXPONENT)
        return;
    // The least recently used entry goes.
    CoefficientEntry *replaced = &w->coefficient[0];
    for (int i = 1; i < COEFFICIENT_ENTRIES; i++)
        if (w->coefficient[i].lastUse < replaced->lastUse) replaced = &w->coefficient[i];
    CoefficientEntry &c = *replaced;
    c.lastUse = ++w->coefficientClock;
    std::memmove(c.digits, op->digits, (size_t)op->digitCount);  // op may be c's own digits
    std::memset(c.digits + op->digitCount, 0, (size_t)zeros);
    c.digitCount = (int32_t)count;
    c.sign = op->sign;
    c.exponent = exponent;
    c.block = b;
    // Stamps start at 1 because parseOperand takes a numberMantissa of 0 as nothing remembered.
    // Relaxed order is enough: the numbers need to be distinct, not to order other memory
    // accesses.
    c.stamp = coefficientStamps.fetch_add(1, std::memory_order_relaxed) + 1;
    b->numberMantissa = (int64_t)c.stamp;
    // parseOperand uses the entry only while the block's text still has this length.
    b->numberLength = (uint32_t)(b->dataEnd - b->dataStart);
    b->numberState = NUMBER_OTHER;
}

// The digits land in the slot's own buffer, so the caller may round them in place.
int parseNumber(InvocationContext *ctx, StringRef s, int32_t precision, DecimalOperand *out, int slot) {
    return parseOperand(ctx, s, precision, out, slot, false);
}

// Converts s, from a remembered entry where possible. With readOnly the digits may belong to that
// entry and must not be changed. Two operands in use together need different slots and should be
// parsed at the same precision: if the second call enlarges the work area, the first operand's
// digits are gone.
int parseOperand(InvocationContext *ctx, StringRef s, int32_t precision, DecimalOperand *out, int slot,
                 bool readOnly) {
    if (s.isNoValue()) return 41;
    ArithWork *w = arithWork(ctx, precision);
    uint8_t *buf = w->buf[slot ? WB_PARSE1 : WB_PARSE0];
    const StringBlock *b = s.block;
    if (b->numberState == NUMBER_OTHER && b->numberMantissa != 0 && s.start == b->dataStart &&
        b->numberLength == (uint32_t)(b->dataEnd - s.start)) {
        CoefficientEntry *c = rememberedCoefficient(w, b);
        // A longer entry is passed over, since parseDigits would have cut the text to precision +
        // 1 digits and the result must not depend on whether an entry exists.
        if (c && c->digitCount <= (int64_t)precision + 1) {
            // Marks the entry as the newest, hence the last to be replaced when another operand is
            // remembered.
            c->lastUse = ++w->coefficientClock;
            if (readOnly && c->digitCount <= ctx->r.numericDigits) {
                // Nothing rounds an operand of at most DIGITS digits.
                *out = DecimalOperand{c->digitCount, c->sign, c->exponent, c->digits};
                return 0;
            }
            // A copy: the caller may round its operands in place.
            std::memcpy(buf, c->digits, (size_t)c->digitCount);
            out->digitCount = c->digitCount;
            out->sign = c->sign;
            out->exponent = c->exponent;
            out->digits = buf;
            return 0;
        }
    }
    const int rc = parseDigits(s.start, s.end(), precision, out, buf);
    // A long text converted whole (fewer digits than the conversion keeps,
    // so none was dropped) is remembered as well: a value used again and
    // again that no operation made, or whose entry has gone.
    if (rc == 0 && out->digitCount >= COEFFICIENT_MIN_DIGITS && out->digitCount <= precision &&
        s.start == b->dataStart)
        rememberCoefficient(w, s.block, out, 0);
    return rc;
}

bool isNumber(InvocationContext *ctx, StringRef s) {
    if (s.isNoValue()) return false;
    int64_t v, e;
    int32_t count;
    int32_t digits = ctx->r.numericDigits;
    // Tries the short conversion first, with at most 18 digits so that the value fits 64 bits.
    // Failure there is not final: the full conversion below decides, and it overwrites the buffer
    // of slot 0.
    if (decimalValue(s, digits < 18 ? digits : 18, &v, &e, &count)) return true;
    DecimalOperand op;
    return parseNumber(ctx, s, digits, &op, 0) == 0;
}

bool smallInteger(InvocationContext *ctx, StringRef s, int64_t *out) {
    if (s.isNoValue()) return false;
    int32_t digits = ctx->r.numericDigits;
    return integerValue(s, digits < 18 ? digits : 18, out);
}

// ---- Rounding ----------------------------------------------------------------------

void roundDigits(DecimalOperand *op, int32_t keep) {
    // Rounds half up on the magnitude, in place. The first dropped digit alone decides, so digits
    // that parseDigits cut off beyond it make no difference.
    if (op->digitCount <= keep) return;
    bool up = op->digits[keep] >= 5;
    // The exponent grows by the digits dropped: 12996 kept to 4 digits becomes 1299 with exponent
    // 1, and the carry then makes it 1300.
    op->exponent += op->digitCount - keep;
    op->digitCount = keep;
    if (!up) return;
    int32_t i = keep - 1;
    while (i >= 0 && op->digits[i] == 9) op->digits[i--] = 0;
    if (i >= 0) {
        op->digits[i]++;
    } else {
        // All kept digits were nines and are now zeros. 9996 kept to 3 digits becomes 100 with
        // exponent 2; the digit count stays the same.
        op->digits[0] = 1;
        op->exponent++;
    }
}

// ---- Formatting ----------------------------------------------------------------------

const int64_t digitLimits[19] = {0, 9LL, 99LL, 999LL, 9999LL, 99999LL, 999999LL, 9999999LL, 99999999LL,
                                999999999LL, 9999999999LL, 99999999999LL, 999999999999LL, 9999999999999LL,
                                99999999999999LL, 999999999999999LL, 9999999999999999LL, 99999999999999999LL,
                                999999999999999999LL};

int integerText(int64_t v, char *buf) {
    char text[24];
    const int len = writeIntegerText(v, text);
    std::memcpy(buf, text, (size_t)len);
    return len;
}

void integerOperand(int64_t v, uint8_t *buf, DecimalOperand *out) {
    out->exponent = 0;
    out->digits = buf;
    if (v == 0) {
        buf[0] = 0;
        out->digitCount = 1;
        out->sign = 0;
        return;
    }
    out->sign = v < 0 ? -1 : 1;
    // Negated as unsigned, so that INT64_MIN gets its magnitude too, which has no signed form.
    uint64_t u = v < 0 ? (uint64_t)0 - (uint64_t)v : (uint64_t)v;
    uint8_t tmp[24];
    int n = 0;
    while (u) {
        tmp[n++] = (uint8_t)(u % 10);
        u /= 10;
    }
    out->digitCount = n;
    for (int i = 0; i < n; i++) buf[i] = tmp[n - 1 - i];
}

// The characters of the digit values d[0..n) into out, sixteen at a time.
static inline char *writeDigitChars(const uint8_t *d, int64_t n, char *out) {
    int64_t i = 0;
    for (; i + 16 <= n; i += 16) {
        DigitLanes lanes;
        std::memcpy(&lanes, d + i, 16);
        lanes += (uint8_t)'0';
        std::memcpy(out + i, &lanes, 16);
    }
    for (; i < n; i++) out[i] = (char)('0' + d[i]);
    return out + n;
}

static int decimalWidth(int64_t v) {
    int n = 1;
    while (v >= 10) {
        v /= 10;
        n++;
    }
    return n;
}

// Writes op as text without rounding it; `digits` just decides between plain and exponential form.
// The caller rounds beforehand, as formatNumber does.
StringRef placeNumber(InvocationContext *ctx, const DecimalOperand *op, int32_t digits) {
    if (op->sign == 0) return stringFromBytes(ctx, "0", 1);
    const int64_t n = op->digitCount;
    const int64_t exponent = op->exponent;
    const int64_t adjusted = exponent + n - 1;
    if (adjusted > MAX_EXPONENT || exponent < -MAX_EXPONENT) {
        ctx->arithmeticOperation = ARITH_NONE;
        raiseError(ctx, 42);
    }
    int64_t e = 0;
    bool exponential = false;
    // Exponential form is for numbers with more than `digits` integer places or an exponent beyond
    // twice `digits`. With 9 digits, 123456789 (adjusted 8) stays plain and ten times that
    // (adjusted 9) does not.
    if (adjusted >= digits || (exponent < 0 ? -exponent : exponent) > 2 * (int64_t)digits) {
        exponential = true;
        e = adjusted;
        // Moves the exponent down to a multiple of three. Division truncates toward zero, so
        // negative values are shifted by 2 first: -1 and -3 give -3, -4 gives -6, while 5 gives 3.
        if (ctx->r.numericForm == 1) e = e < 0 ? ((e - 2) / 3) * 3 : (e / 3) * 3;
        if ((e < 0 ? -e : e) >= 1000000000) {
            ctx->arithmeticOperation = ARITH_NONE;
            raiseError(ctx, 42);
        }
    }
    // For 12345 with exponent -3 in plain form k is 5 - 3 = 2, giving "12.345". In exponential
    // form k is 1, or 1 to 3 when the exponent was moved to a multiple of three.
    const int64_t k = n + exponent - e;  // integer places
    // The length has to match exactly what the three branches below write. For digits 12 with
    // exponent -4, k is -2 and "0.0012" takes 2 + 2 + 2 characters.
    size_t length = (op->sign < 0 ? 1 : 0);
    if (k >= n) length += (size_t)k;
    else if (k > 0) length += (size_t)n + 1;
    else length += 2 + (size_t)(-k) + (size_t)n;
    int expWidth = 0;
    // An exponent of 0, possible after the move to a multiple of three, is left out of the text.
    if (exponential && e != 0) {
        expWidth = decimalWidth(e < 0 ? -e : e);
        length += 2 + expWidth;
    }
    StringRef r = stringAlloc(ctx, length);
    char *out = r.start;
    if (op->sign < 0) *out++ = '-';
    const uint8_t *d = op->digits;
    if (k >= n) {
        out = writeDigitChars(d, n, out);
        std::memset(out, '0', (size_t)(k - n));
        out += k - n;
    } else if (k > 0) {
        out = writeDigitChars(d, k, out);
        *out++ = '.';
        out = writeDigitChars(d + k, n - k, out);
    } else {
        *out++ = '0';
        *out++ = '.';
        std::memset(out, '0', (size_t)-k);
        out += -k;
        out = writeDigitChars(d, n, out);
    }
    if (expWidth) {
        *out++ = 'E';
        *out++ = e < 0 ? '-' : '+';
        int64_t u = e < 0 ? -e : e;
        for (int i = expWidth - 1; i >= 0; i--) {
            out[i] = (char)('0' + u % 10);
            u /= 10;
        }
    }
    // Zeros written as padding are part of the remembered digits, as parsing the text would find
    // them: 1 with exponent 5 written as "100E+3" is remembered as 100 with exponent 3.
    const int64_t zeros = k > n ? k - n : 0;
    if (n + zeros >= COEFFICIENT_MIN_DIGITS) rememberCoefficient((ArithWork *)ctx->workBuffers, r.block, op, zeros);
    return r;
}

StringRef formatNumber(InvocationContext *ctx, DecimalOperand *op) {
    if (op->sign == 0) return stringFromBytes(ctx, "0", 1);
    const int32_t digits = ctx->r.numericDigits;
    // Such an integer needs neither rounding nor an exponent. Stripping a quotient's trailing
    // zeros would not change its text either, so the division case needs no check here.
    if (op->digitCount <= digits && op->exponent == 0) {
        size_t len = (size_t)op->digitCount + (op->sign < 0 ? 1 : 0);
        StringRef r = stringAlloc(ctx, len);
        char *out = r.start;
        if (op->sign < 0) *out++ = '-';
        writeDigitChars(op->digits, op->digitCount, out);
        return r;
    }
    // Rounding comes before the stripping because it can create zeros: the quotient 2.4996 at 3
    // digits becomes 2.50, then 2.5. It changes op's digits in place, so they must not be shared.
    roundDigits(op, digits);
    if (ctx->arithmeticOperation == ARITH_DIVIDE) {
        while (op->digitCount > 1 && op->digits[op->digitCount - 1] == 0) {
            op->digitCount--;
            op->exponent++;
        }
    }
    return placeNumber(ctx, op, digits);
}

// Writes all digits of v whatever the numeric digits setting is; integerToNumber checks the limit
// before coming here.
StringRef wholeNumberToString(InvocationContext *ctx, int64_t v) {
    const uint32_t n = (uint32_t)integerTextLength(v);
    StringRef r = stringAlloc(ctx, n);
    writeIntegerText(v, r.start);
    rememberInteger(r.block, v, n);
    return r;
}

StringRef unsignedToString(InvocationContext *ctx, uint64_t v) {
    char tmp[24];
    int n = 0;
    // The test comes last so that 0 still yields one digit.
    do {
        tmp[n++] = (char)('0' + v % 10);
        v /= 10;
    } while (v);
    StringRef r = stringAlloc(ctx, (size_t)n);
    for (int i = 0; i < n; i++) r.start[i] = tmp[n - 1 - i];
    return r;
}

StringRef integerToNumber(InvocationContext *ctx, int64_t v) {
    int64_t magnitude = v < 0 ? -v : v;
    if (v != INT64_MIN && magnitude <= digitLimit(ctx->r.numericDigits)) return wholeNumberToString(ctx, v);
    uint8_t buf[24];
    DecimalOperand op;
    // Too long for the setting, so it is rounded like other results: 1234567890 at 9 digits
    // becomes "1.23456789E+9".
    integerOperand(v, buf, &op);
    int32_t saved = ctx->arithmeticOperation;
    // Keeps formatNumber from stripping trailing zeros as it does for a quotient; the operation in
    // progress is put back afterwards.
    ctx->arithmeticOperation = ARITH_NONE;
    StringRef r = formatNumber(ctx, &op);
    ctx->arithmeticOperation = saved;
    return r;
}
