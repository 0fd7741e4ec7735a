// Running programs and routines.
#pragma once
#include <cstdint>
#include "api/storage/strings.h"

struct InvocationContext;

// The whole run of one program: obtain its image, run it as the top-level (or a
// nested external) routine and leave its RESULT in *result (noValue if none).
// Errors are raised through raiseError; an untrapped error leaves
// ctx->errorNumber set and *result noValue.
void runProgram(InvocationContext *ctx, const char *programName, int32_t argCount,
                StringRef *args, StringRef *result, int32_t callType, int topLevel);
