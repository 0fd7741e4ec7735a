// The clause loop.
#include "exec/executor.h"
#include "api/context.h"
#include "exec/conditions.h"

void enterNesting(InvocationContext *ctx) {
    if (ctx->r.nestingDepth >= MAX_NESTING) raiseError(ctx, 11);
    ctx->r.nestingDepth++;
}

int executeClauses(InvocationContext *ctx, int bodyKind) {
    raiseError(ctx, 49);
}
