// The hand-off to the double-byte variants. They come with the double-byte
// support; until then a code page with lead bytes under EXMODE is refused
// with an internal error rather than given a wrong result.
#include "builtins/exmode.h"
#include <cstdio>
#include "api/context.h"
#include "exec/conditions.h"

void exmodeHandOff(InvocationContext *ctx, const char *fn, int32_t argCount, StringRef *args, StringRef *result) {
    std::fprintf(stderr, "nrexx: double-byte string functions are not available\n");
    raiseError(ctx, 49);
}
