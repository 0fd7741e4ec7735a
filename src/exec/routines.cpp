// Running a program: not available in this build.
#include "exec/routines.h"
#include "api/context.h"
#include "exec/conditions.h"

void runProgram(InvocationContext *ctx, const char *programName, int32_t argCount,
                StringRef *args, StringRef *result, int32_t callType, int topLevel) {
    *result = noValue;
    raiseError(ctx, 3);
}
