// The numeric built-in functions and their number formatter.
#pragma once
#include "arith/arith.h"
#include "builtins/table.h"

// Format an operand for a built-in. Mode 1: the plain form (as ABS and
// MAX/MIN give it). Mode 2: the request in ctx->formatBefore, formatAfter,
// formatExpp, formatExpt and formatTruncate (set by FORMAT and TRUNC).
// Trailing zeros are never removed here. Errors 40 and 42. The operand's
// digits may be modified.
StringRef formatForBuiltin(InvocationContext *ctx, DecimalOperand *op, int mode);

// One step of the random generator: seed = seed * 1664525 + 1 (mod 2^32).
void randomStep(InvocationContext *ctx);

NREXX_BUILTIN(builtinAbsSign);     // ABS, SIGN
NREXX_BUILTIN(builtinTrunc);
NREXX_BUILTIN(builtinFormat);
NREXX_BUILTIN(builtinMaxMin);      // MAX, MIN
NREXX_BUILTIN(builtinDigits);
NREXX_BUILTIN(builtinFuzz);
NREXX_BUILTIN(builtinForm);
NREXX_BUILTIN(builtinRandom);
NREXX_BUILTIN(builtinDatatype);
