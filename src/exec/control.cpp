// Control structures.
#include "exec/control.h"
#include "api/context.h"
#include "exec/conditions.h"

void discardLoops(InvocationContext *ctx) { ctx->r.loopStack = nullptr; }
bool findNamedLoop(InvocationContext *ctx, const uint8_t *nameCell) { return false; }
int executeIf(InvocationContext *ctx) { raiseError(ctx, 49); }
int executeSelect(InvocationContext *ctx) { raiseError(ctx, 49); }
int executeOtherwise(InvocationContext *ctx) { raiseError(ctx, 49); }
int executeDoSimple(InvocationContext *ctx) { raiseError(ctx, 49); }
int executeDoLoop(InvocationContext *ctx, int code) { raiseError(ctx, 49); }
int executeLeaveIterate(InvocationContext *ctx, int code) { raiseError(ctx, 49); }
