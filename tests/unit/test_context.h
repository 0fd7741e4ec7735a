// A bare invocation context for unit tests: zero-filled with its heap ready.
#pragma once
#include <cstdlib>
#include "context/context.h"

inline InvocationContext *makeTestContext() {
    InvocationContext *ctx = (InvocationContext *)std::calloc(1, sizeof(InvocationContext));
    heapInit(ctx);
    return ctx;
}

inline void destroyTestContext(InvocationContext *ctx) {
    heapReleaseAll(ctx);
    std::free(ctx);
}

// Run body with a recovery point; answers the value it was reached with (0 if
// body returned normally).
template <typename F>
int runRecovering(InvocationContext *ctx, F body) {
    RecoveryPoint rp;
    RecoveryPoint *saved = ctx->r.recoveryPoint;
    ctx->r.recoveryPoint = &rp;
    int v = setRecovery(rp);
    if (v == 0) body();
    ctx->r.recoveryPoint = saved;
    return v;
}
