// Trace state of nrexx's interactive session driver.
#include "exec/session.h"
#include <cstring>
#include "context/context.h"

bool isSessionDriver(const char *name, bool inStore) {
    return inStore && name && std::strcmp(name, SESSION_DRIVER_NAME) == 0;
}

void sessionProgramStarts(InvocationContext *ctx) {
    if (!ctx->sessionDriver) return;
    ctx->sessionTraceSetting = ctx->r.traceSetting;
    ctx->r.traceSetting = 0;
}

bool isSessionLine(const InvocationContext *ctx, const uint8_t *tokens) {
    // An external program called from a line has its own main image and name.
    return ctx->sessionDriver && tokens == ctx->p.mainImage.tokens &&
           std::strcmp(ctx->programName, SESSION_DRIVER_NAME) == 0;
}

void sessionLineStarts(InvocationContext *ctx) {
    ctx->r.traceSetting = ctx->sessionTraceSetting;
    // Traced, a line looks like a program of its own, not like INTERPRET text.
    ctx->r.traceIndent--;
}

void sessionLineEnds(InvocationContext *ctx) {
    ctx->sessionTraceSetting = ctx->r.traceSetting;
    ctx->r.traceSetting = 0;
}
