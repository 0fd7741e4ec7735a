// The hand-off to the double-byte variants: the row is found from the name
// the handler was called through (the table's own text).
#include "builtins/exmode.h"
#include <cstring>
#include "context/context.h"
#include "builtins/dbcs.h"
#include "errors/raise.h"

static int32_t rowOfName(const char *fn) {
    for (int32_t i = 0; i < BUILTIN_COUNT; i++)
        if (builtinTable[i].name == fn) return i;
    // A name passed from elsewhere: compare the text.
    size_t n = std::strlen(fn);
    return findBuiltin(fn, n);
}

void exmodeHandOff(InvocationContext *ctx, const char *fn, int32_t argCount, StringRef *args, StringRef *result) {
    int32_t row = rowOfName(fn);
    if (row < 0) raiseError(ctx, 49);
    dbcsStringFunction(ctx, row, argCount, args, result);
}
