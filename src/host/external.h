// External routines: functions and subroutines that are neither internal
// labels, built-ins nor system functions, resolved at run time.
#pragma once
#include <cstdint>
#include "storage/strings.h"

struct InvocationContext;

// Search in order: the RXFNC exit, the macro space (position before),
// registered functions, REXX program files (default extension, then CMD),
// the macro space (position after). Answers 1 when some step ran the
// routine (*result: its value or noValue), 0 when none did.
int callExternalRoutine(InvocationContext *ctx, const char *name, int32_t argCount, StringRef *args,
                        StringRef *result, int32_t callType);

// A registered function: 1 when it ran; 0 when it is not registered or could
// not be called. Errors 40 (incorrect call, abandoned call) and 44.
int callRegisteredFunction(InvocationContext *ctx, const char *name, int32_t argCount, StringRef *args,
                           StringRef *result, int32_t callType);

// The external call of a resolved call site whose name is in the literal
// cell nameCell of the running image; error 43 when nothing is found.
void callExternalAtCell(InvocationContext *ctx, const uint8_t *nameCell, bool symbolName, int32_t callType,
                        int32_t argCount, StringRef *args, StringRef *result);
