// Internal routine calls, CALL, RETURN and EXIT.
#include "exec/routines.h"
#include "exec/conditions.h"

void callRoutine(InvocationContext *ctx, const uint8_t *startCell, StringRef *result, int topLevel,
                 int32_t callType, int32_t argCount, StringRef *args) {
    raiseError(ctx, 49);
}

void callInternalRoutine(InvocationContext *ctx, int32_t labelCell, int32_t callType, int32_t argCount,
                         StringRef *args, StringRef *result) {
    raiseError(ctx, 49);
}

void executeCall(InvocationContext *ctx) { raiseError(ctx, 49); }

void executeReturn(InvocationContext *ctx, int exitInstead) { raiseError(ctx, 49); }
