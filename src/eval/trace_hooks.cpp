// Intermediate-result trace hooks: the lines are written by the trace output.
#include "eval/trace_hooks.h"
#include "trace/trace.h"

void traceIntermediate(InvocationContext *ctx, const char *tag, StringRef value) { traceValue(ctx, tag, value); }
