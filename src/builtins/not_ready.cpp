// The handler of rows whose function is not available yet.
#include <cstdio>
#include "api/context.h"
#include "builtins/handlers.h"
#include "exec/conditions.h"

NREXX_BUILTIN(builtinNotReady) {
    const BuiltinRow *row = nullptr;
    for (const BuiltinRow &r : builtinTable)
        if (r.name == fn) row = &r;
    if (row) std::fprintf(stderr, "nrexx: built-in function %.*s is not available yet\n", (int)row->nameLength, fn);
    raiseError(ctx, 49);
}
