// SIGNAL label and SIGNAL VALUE: transfer to a label of the running routine.
#pragma once
#include <cstdint>

struct InvocationContext;

// Continue at the CL_LABEL cell labelCell of the program's image: SIGL is
// set, loops are discarded and the routine resumes there. In an internal
// routine's own clauses this answers EXIT_SIGNAL, which the clause loops
// pass out to the routine; otherwise it transfers to the recovery point.
int signalToLabel(InvocationContext *ctx, const uint8_t *labelCell);
// CL_SIGNAL, with currentCell after the head (returns as signalToLabel).
int executeSignalLabel(InvocationContext *ctx);
// CL_SIGNAL_VALUE and CL_SIGNAL_EXPR, with currentCell after the head.
int executeSignalValue(InvocationContext *ctx);
