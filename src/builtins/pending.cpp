// Handlers still to be written: they report themselves as not available.
#include "builtins/handlers.h"

#define PENDING(name) \
    NREXX_BUILTIN(name) { builtinNotReady(ctx, fn, argCount, args, result); }

