// Transfer of control to the innermost recovery point.
#include "exec/recovery.h"
#include "api/context.h"

void transferToRecovery(InvocationContext *ctx, int value) {
    _longjmp(ctx->r.recoveryPoint->env, value);
}
