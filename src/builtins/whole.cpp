// Whole numbers of at most 9 digits from strings, for built-in arguments.
#include "builtins/whole.h"

// Reads a decimal number with optional blanks, sign, fraction and exponent, and accepts it only
// if, rounded to 9 significant digits, it is whole and has at most 9 digits. Plain digit strings
// take a short path; other text is reduced to at most ten digits and a power of ten, which are
// then checked and turned into an integer. The result is 0 with *value set, or 26 with *value
// untouched.
int wholeNumber9(const char *p, size_t n, int32_t *value) {
    const char *e = p + n;
    // Fast path: an optional minus and up to 9 plain digits.
    {
        const char *q = p;
        bool neg = false;
        if (q < e && *q == '-') {
            neg = true;
            q++;
        }
        if (q < e && (size_t)(e - q) <= 9) {
            int32_t v = 0;
            const char *s = q;
            while (s < e && *s >= '0' && *s <= '9') v = v * 10 + (*s++ - '0');
            if (s == e) {
                *value = neg ? -v : v;
                return 0;
            }
        }
    }
    // General form.
    while (p < e && *p == ' ') p++;
    if (p == e) return 26;
    int sign = 1;
    if (*p == '+' || *p == '-') {
        if (*p == '-') sign = -1;
        p++;
        while (p < e && *p == ' ') p++;
        if (p == e) return 26;
    }
    char digits[12];
    int count = 0;
    int64_t exponent = 0;
    bool sawDigit = false;
    while (p < e && *p == '0') {
        p++;
        sawDigit = true;
    }
    while (p < e && *p >= '0' && *p <= '9') {
        sawDigit = true;
        // The tenth digit is kept for rounding only. Integer digits beyond it still count as
        // places in exponent, while such fraction digits are dropped.
        if (count < 10) digits[count++] = *p;
        else exponent++;
        p++;
    }
    if (p < e && *p == '.') {
        p++;
        if (count == 0)
            while (p < e && *p == '0') {
                p++;
                sawDigit = true;
                exponent--;
            }
        while (p < e && *p >= '0' && *p <= '9') {
            sawDigit = true;
            if (count < 10) {
                digits[count++] = *p;
                exponent--;
            }
            p++;
        }
    }
    if (!sawDigit) return 26;
    if (p < e && (*p == 'E' || *p == 'e')) {
        p++;
        int esign = 1;
        if (p < e && (*p == '+' || *p == '-')) {
            if (*p == '-') esign = -1;
            p++;
        }
        if (p == e || *p < '0' || *p > '9') return 26;
        while (p < e && *p == '0') p++;
        int64_t ev = 0;
        int sig = 0;
        while (p < e && *p >= '0' && *p <= '9') {
            if (++sig > 9) return 26;
            ev = ev * 10 + (*p++ - '0');
        }
        exponent += esign * ev;
    }
    while (p < e && *p == ' ') p++;
    if (p != e) return 26;
    // Without a significant digit the number is zero, as in 0E5.
    if (count == 0) {
        *value = 0;
        return 0;
    }
    if (exponent + count - 1 > 999999999 || exponent < -999999999) return 26;
    if (count > 9) {
        // 0.9999999996 rounds up through nine nines to the digits 100000000 with exponent -8,
        // which gives 1.
        bool up = digits[9] >= '5';
        count = 9;
        exponent++;
        if (up) {
            int i = 8;
            while (i >= 0 && digits[i] == '9') digits[i--] = '0';
            if (i >= 0) digits[i]++;
            else {
                digits[0] = '1';  // all nines: 1 followed by zeros, one place up
                exponent++;
            }
        }
    }
    int64_t v = 0;
    if (exponent >= 0) {
        // The limit keeps v below 10^9, so it fits the int32_t result.
        if (count + exponent > 9) return 26;
        for (int i = 0; i < count; i++) v = v * 10 + (digits[i] - '0');
        for (int64_t i = 0; i < exponent; i++) v *= 10;
    } else {
        // Digits after the decimal point have to be zero: 12.50 is held as 1250 with exponent -2,
        // so the 5 at index 2 fails, while 12.50E1 gives 125.
        int64_t intDigits = count + exponent;
        for (int64_t i = intDigits < 0 ? 0 : intDigits; i < count; i++)
            if (digits[i] != '0') return 26;
        for (int64_t i = 0; i < intDigits; i++) v = v * 10 + (digits[i] - '0');
    }
    *value = (int32_t)(sign * v);
    return 0;
}
