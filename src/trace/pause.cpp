// The interactive pause after traced clauses.
#include "api/context.h"
#include "trace/trace.h"

int pauseAfterClause(InvocationContext *ctx) {
    if (!tracingInteractive(ctx)) return 0;
    ctx->reexecuteClause = 0;
    return 0;
}
