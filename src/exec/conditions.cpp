// Raising errors and conditions: the minimal form, reporting every error.
#include "exec/conditions.h"
#include <cstdio>
#include "api/context.h"

void raiseError(InvocationContext *ctx, int errorNumber) {
    ctx->errorNumber = errorNumber;
    std::fflush(stdout);
    std::fprintf(stderr, "Error %d running %s, line %d\n", errorNumber, ctx->programName, (int)ctx->r.clauseLine);
    transferToRecovery(ctx, RECOVER_ERROR_REPORTED);
}

void raiseCondition(InvocationContext *ctx, int condition, StringRef description, int fallbackError) {
    if (fallbackError) raiseError(ctx, fallbackError);
}

void runPendingConditions(InvocationContext *ctx) {}
