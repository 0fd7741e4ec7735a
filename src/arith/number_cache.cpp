// Conversion of a block's text into its remembered number.
#include "arith/number_cache.h"

// Parses a block's whole text as an integer, then as a decimal, and stores the outcome with the
// text length, which currentRecord compares to notice changed text. Integer lookups that miss the
// inline check refresh that record here, or parse the text afresh when it cannot be used.
void rememberNumber(StringBlock *b) {
    const char *p = b->dataStart;
    const size_t n = (size_t)(b->dataEnd - p);
    b->numberLength = (uint32_t)n;
    int64_t v, exponent;
    int32_t count;
    if (parseSmall(p, n, 18, &v, &count)) {
        b->numberMantissa = v;
        b->numberExponent = 0;
        b->numberCount = (uint8_t)count;
        b->numberState = NUMBER_INTEGER;
    } else if (parseSmallDecimal(p, n, 18, &v, &exponent, &count)) {
        b->numberMantissa = v;
        b->numberExponent = (int8_t)exponent;
        b->numberCount = (uint8_t)count;
        b->numberState = NUMBER_DECIMAL;
    } else {
        b->numberMantissa = 0;  // no remembered operand (arith_internal.h)
        b->numberState = NUMBER_OTHER;
    }
}

bool integerValueOtherwise(StringRef s, int32_t maxDigits, int64_t *v) {
    if (currentRecord(s)) {
        const StringBlock *b = s.block;
        if (b->numberState != NUMBER_INTEGER || b->numberCount > maxDigits) return false;
        *v = b->numberMantissa;
        return true;
    }
    int32_t sig;
    // A view is parsed from its own start to the block's end, and nothing is stored.
    return parseSmall(s.start, (size_t)(s.block->dataEnd - s.start), maxDigits, v, &sig);
}
