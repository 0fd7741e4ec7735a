// Raising errors and conditions: the minimal form, reporting every error.
#include "exec/conditions.h"
#include <cstdio>
#include "api/context.h"
#include "api/platform/output.h"

void raiseError(InvocationContext *ctx, int errorNumber) {
    ctx->errorNumber = errorNumber;
    char line[400];
    int n = std::snprintf(line, sizeof line, "Error %d running %s, line %d\n", errorNumber, ctx->programName,
                          (int)ctx->r.clauseLine);
    if (n > 0) platformWriteError(line, (size_t)n < sizeof line ? (size_t)n : sizeof line - 1);
    transferToRecovery(ctx, RECOVER_ERROR_REPORTED);
}

void raiseCondition(InvocationContext *ctx, int condition, StringRef description, int fallbackError) {
    if (fallbackError) raiseError(ctx, fallbackError);
}

void runPendingConditions(InvocationContext *ctx) {}
