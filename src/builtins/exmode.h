// The hand-off of string and word functions to their double-byte variants
// while OPTIONS EXMODE is in force.
#pragma once
#include "builtins/table.h"

// Runs the double-byte variant of the function named fn with the same
// arguments; raises the variant's error when it reports one.
void exmodeHandOff(InvocationContext *ctx, const char *fn, int32_t argCount, StringRef *args, StringRef *result);

#define EXMODE_HANDOFF()                                       \
    do {                                                       \
        if (ctx->r.exmodeActive) {                             \
            exmodeHandOff(ctx, fn, argCount, args, result);    \
            return;                                            \
        }                                                      \
    } while (0)
