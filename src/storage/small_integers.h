// The whole numbers 0 to 999 as shared constant blocks that remember their
// value: a variable that holds a small count needs no block of its own.
#pragma once
#include <cstdint>
#include "storage/strings.h"

constexpr int SMALL_INTEGER_COUNT = 1000;

struct SmallIntegerTable {
    char text[SMALL_INTEGER_COUNT * 3];
    StringBlock blocks[SMALL_INTEGER_COUNT];
    SmallIntegerTable();
};

extern SmallIntegerTable smallIntegerTable;

inline bool isSmallInteger(int64_t v) { return (uint64_t)v < (uint64_t)SMALL_INTEGER_COUNT; }

// The constant text of v, 0 <= v < SMALL_INTEGER_COUNT.
inline StringRef smallIntegerText(int64_t v) {
    StringBlock *b = &smallIntegerTable.blocks[v];
    return StringRef{b, b->dataStart};
}
