// The table of constant blocks for the whole numbers 0 to 999.
#include "storage/small_integers.h"

SmallIntegerTable::SmallIntegerTable() : text(), blocks() {
    for (int i = 0; i < SMALL_INTEGER_COUNT; i++) {
        char *p = text + 3 * i;
        const int n = i < 10 ? 1 : i < 100 ? 2 : 3;
        for (int k = n - 1, v = i; k >= 0; k--, v /= 10) p[k] = (char)('0' + v % 10);
        blocks[i] = StringBlock{p, p + n, SHARE_STATIC, (uint32_t)n, i, (uint32_t)n, 0, (uint8_t)n, NUMBER_INTEGER, 0};
    }
}

SmallIntegerTable smallIntegerTable;
