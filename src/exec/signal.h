// SIGNAL label and SIGNAL VALUE: transfer to a label of the running routine.
#pragma once
#include <cstdint>

struct InvocationContext;

// Continue at the CL_LABEL cell labelCell of the program's image: SIGL is
// set, loops are discarded and the routine's recovery point resumes there.
[[noreturn]] void signalToLabel(InvocationContext *ctx, const uint8_t *labelCell);
// CL_SIGNAL, with currentCell after the head.
[[noreturn]] void executeSignalLabel(InvocationContext *ctx);
// CL_SIGNAL_VALUE and CL_SIGNAL_EXPR, with currentCell after the head.
[[noreturn]] void executeSignalValue(InvocationContext *ctx);
