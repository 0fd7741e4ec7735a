// Transfer of control to the innermost recovery point.
#include "errors/raise.h"
#include "context/context.h"

void transferToRecovery(InvocationContext *ctx, int value) {
    _longjmp(ctx->r.recoveryPoint->env, value);
}
