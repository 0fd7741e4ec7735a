// The hand-off of string and word functions to their double-byte variants
// while OPTIONS EXMODE is in force.
#pragma once
#include "context/context.h"
#include "builtins/table.h"

// Runs the double-byte variant of the function named fn with the same
// arguments; raises the variant's error when it reports one.
void exmodeHandOff(InvocationContext *ctx, const char *fn, int32_t argCount, StringRef *args, StringRef *result);

// True when the double-byte variant must run: EXMODE is in force and the
// code page has lead-byte ranges. Without ranges every string is a valid
// mixed string of single-byte characters, and the single-byte code gives
// the variant's result.
inline bool exmodeVariantNeeded(const InvocationContext *ctx) {
    return ctx->r.exmodeActive && ctx->dbcsRanges[0] != 0;
}

#define EXMODE_HANDOFF()                                       \
    do {                                                       \
        if (exmodeVariantNeeded(ctx)) {                        \
            exmodeHandOff(ctx, fn, argCount, args, result);    \
            return;                                            \
        }                                                      \
    } while (0)
