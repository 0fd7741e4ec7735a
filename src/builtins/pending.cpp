// Handlers still to be written: they report themselves as not available.
#include "builtins/handlers.h"

#define PENDING(name) \
    NREXX_BUILTIN(name) { builtinNotReady(ctx, fn, argCount, args, result); }

PENDING(builtinAddress)
PENDING(builtinArg)
PENDING(builtinCondition)
PENDING(builtinSymbol)
PENDING(builtinValue)
PENDING(builtinDate)
PENDING(builtinTime)
