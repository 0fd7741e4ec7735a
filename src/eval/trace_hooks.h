// Hooks through which the evaluator reports intermediate results to the trace.
#pragma once
#include "context/context.h"

constexpr uint16_t TRACE_BIT_RESULTS = 0x0001;
constexpr uint16_t TRACE_BIT_INTERMEDIATES = 0x0010;

inline bool tracingIntermediates(InvocationContext *ctx) {
    return (ctx->r.traceSetting & TRACE_BIT_INTERMEDIATES) != 0;
}
inline bool tracingResults(InvocationContext *ctx) {
    return (ctx->r.traceSetting & (TRACE_BIT_RESULTS | TRACE_BIT_INTERMEDIATES)) != 0;
}

// Trace one value with its three-character tag (">V>", ">L>", ">C>", ">F>",
// ">P>", ">O>", ">>>").
void traceIntermediate(InvocationContext *ctx, const char *tag, StringRef value);
