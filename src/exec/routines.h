// Running programs and routines.
#pragma once
#include <cstddef>
#include <cstdint>
#include "context/context.h"
#include "storage/strings.h"
#include "translate/image.h"

struct InvocationContext;

// The whole run of one program: obtain its image, run it as the top-level (or a
// nested external) routine and leave its RESULT in *result (noValue if none).
// Errors are raised through raiseError; an untrapped error leaves
// ctx->errorNumber set and *result noValue.
void runProgram(InvocationContext *ctx, const char *programName, int32_t argCount,
                StringRef *args, StringRef *result, int32_t callType, int topLevel);

// runProgram at the top level for an image already set in ctx->p.mainImage
// and ctx->p.variableNames (the program name in ctx->programName).
void runPreparedProgram(InvocationContext *ctx, int32_t argCount, StringRef *args, StringRef *result,
                        int32_t callType);

// Call types (0 command, 1 subroutine, 2 function) are CALLTYPE_* of eval/expression.h.

// Bytes of RoutineState a call saves always (the frame) and on the callee's
// first change of its settings.
constexpr size_t ROUTINE_FRAME_BYTES = offsetof(RoutineState, currentEnvironment);
constexpr size_t ROUTINE_SETTINGS_BYTES = sizeof(RoutineState) - ROUTINE_FRAME_BYTES;
static_assert(ROUTINE_FRAME_BYTES % alignof(StringRef) == 0, "the settings part starts on its own alignment");
static_assert(ROUTINE_FRAME_BYTES % 16 == 0, "the frame is copied in whole 16-byte moves");

// Per-call state of an active internal routine: the caller's per-routine
// state (its frame, and its settings once saved) and the callee's three work
// areas. Records are kept on a free list for the next calls.
struct ActivationRecord {
    RoutineState callerState;
    ActivationRecord *nextSpare;
    StringRef operandStack[27];
    int32_t operatorStack[27];
    alignas(8) uint8_t spareArgumentArea[16 + 20 * sizeof(StringRef)];  // an ArgumentBlock
};

// Free the activation records kept for later calls and the line-number texts
// of SIGL (at the end of the top-level program).
void releaseCallCaches(InvocationContext *ctx);

// Run the routine body starting at startCell (a clause head) and leave its
// RESULT in *result (noValue if none). args holds argCount values (noValue for
// omitted ones); the routine reads them, it does not take them over. A call
// that is not top level first sets the caller's SIGL to its clause line.
void callRoutine(InvocationContext *ctx, const uint8_t *startCell, StringRef *result, int topLevel,
                 int32_t callType, int32_t argCount, StringRef *args);

// Call of an internal label (REF_LABEL): resets clausesSinceEntry and runs
// the label's routine as not top level (which sets SIGL). labelCell is the
// label's cell index in the running program's image.
inline void callInternalRoutine(InvocationContext *ctx, int32_t labelCell, int32_t callType, int32_t argCount,
                                StringRef *args, StringRef *result) {
    ctx->clausesSinceEntry = 0;
    callRoutine(ctx, cellAt(ctx->p.mainImage.tokens, labelCell), result, 0, callType, argCount, args);
}

// The CALL instruction (clause CL_CALL), with currentCell after the head.
void executeCall(InvocationContext *ctx);

// RETURN (KW_RETURN), with currentCell after the head: sets the result and
// answers EXIT_RETURN, which every clause loop up to the routine's passes on.
// While typed debug input runs it unwinds to the routine instead.
int executeReturn(InvocationContext *ctx);

// EXIT (KW_EXIT), with currentCell after the head. Never returns.
[[noreturn]] void executeExit(InvocationContext *ctx);
