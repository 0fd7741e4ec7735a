// Intermediate-result trace hooks; the trace output fills these in.
#include "eval/trace_hooks.h"

void traceIntermediate(InvocationContext *ctx, const char *tag, StringRef value) {}
