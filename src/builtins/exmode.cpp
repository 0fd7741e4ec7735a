// The hand-off to the double-byte variants. They come with the double-byte
// support; until then EXMODE is never set, and reaching here is an internal
// error rather than a wrong result.
#include "builtins/exmode.h"
#include <cstdio>
#include "api/context.h"
#include "exec/conditions.h"

void exmodeHandOff(InvocationContext *ctx, const char *fn, int32_t argCount, StringRef *args, StringRef *result) {
    std::fprintf(stderr, "nrexx: double-byte string functions are not available\n");
    raiseError(ctx, 49);
}
