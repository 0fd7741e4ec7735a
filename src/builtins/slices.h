// SUBSTR, LEFT and RIGHT as slices: the part of the first argument a call
// takes, with the padding around it, without making the result string, so
// that a caller can write the result where it is wanted (an append).
#pragma once
#include <cstddef>
#include <cstdint>
#include "builtins/table.h"
#include "storage/strings.h"

struct InvocationContext;

struct TextSlice {
    const char *from;  // n characters of the first argument from here
    size_t n;
    size_t before;     // pad characters before them (RIGHT) ...
    size_t after;      // ... and after them
    unsigned char pad;
};

// The slice of a call of the row (BIF_SUBSTR, BIF_LEFT or BIF_RIGHT) with
// argCount arguments (already checked against the row's bounds), its
// arguments checked and its errors raised as the handler does.
void sliceOfCall(InvocationContext *ctx, int32_t row, int32_t argCount, StringRef *args, TextSlice *out);

inline bool isSliceRow(int32_t row) { return row == BIF_SUBSTR || row == BIF_LEFT || row == BIF_RIGHT; }
