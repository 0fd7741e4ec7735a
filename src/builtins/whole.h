// Whole numbers of at most 9 digits from strings, for built-in arguments.
#pragma once
#include <cstddef>
#include <cstdint>

// Reads a number (blanks, sign, digits, point, exponent) as at precision 9:
// at most 10 digits are kept, then rounded half up to 9. The value must be
// whole and have at most 9 digits. Answers 0 and the value, or 26.
int wholeNumber9(const char *p, size_t n, int32_t *value);
