// Internal routine calls, the CALL instruction, RETURN and EXIT.
//
// A routine runs under its own recovery point; RETURN, EXIT, SIGNAL and errors
// reach it with one non-local transfer, however deeply the routine's clause
// loops are nested, and the caller's per-routine state comes back from the
// routine's activation record.
#include <cstring>
#include "context/context.h"
#include "platform/process.h"
#include "arith/arith.h"
#include "eval/expression.h"
#include "eval/trace_hooks.h"
#include "eval/varpool.h"
#include "translate/image.h"
#include "exec/conditions.h"
#include "exec/control.h"
#include "exec/executor.h"
#include "exec/routines.h"
#include "host/exits.h"
#include "trace/trace.h"

constexpr ptrdiff_t CELL = CELL_BYTES;

// Shares of the StringRefs a copy of the per-routine state holds in the trap
// table and the current condition.
static void shareRoutineStrings(RoutineState *r) {
    for (int c = 1; c <= 6; c++) stringShare(r->conditionTraps[c].handlerName);
    stringShare(r->currentCondition.description);
}
static void unshareRoutineStrings(InvocationContext *ctx, RoutineState *r) {
    for (int c = 1; c <= 6; c++) stringUnshare(ctx, r->conditionTraps[c].handlerName);
    stringUnshare(ctx, r->currentCondition.description);
}

// Copy of the per-routine state in 16-byte moves (a string move instruction
// is slow to start for a block of this size).
static inline void copyRoutineState(RoutineState *to, const RoutineState *from) {
    static_assert(sizeof(RoutineState) % 16 == 0 || sizeof(RoutineState) % 8 == 0, "state size");
    constexpr size_t words = sizeof(RoutineState) / 8;
    uint64_t *d = (uint64_t *)(void *)to;
    const uint64_t *s = (const uint64_t *)(const void *)from;
#pragma GCC unroll 80
    for (size_t i = 0; i < words; i++) d[i] = s[i];
}

// The callee's conditions still waiting for their handlers join the end of
// the caller's list; a ready one puts the caller's trap in DELAY, as if it had
// been raised in the caller, so that the same condition is not queued twice.
static void appendPending(RoutineState *r, PendingCondition *list) {
    if (!list) return;
    for (PendingCondition *p = list; p; p = p->next) {
        TrapEntry &trap = r->conditionTraps[p->condition];
        if (p->readiness == 1 && trap.trapState == 1 && trap.trapInstruction == CL_CALL_ON) trap.trapState = 2;
    }
    PendingCondition **tail = &r->pendingConditions;
    while (*tail) tail = &(*tail)->next;
    *tail = list;
}

void callRoutine(InvocationContext *ctx, const uint8_t *startCell, StringRef *result, int topLevel,
                 int32_t callType, int32_t argCount, StringRef *args) {
    if (nestingExhausted(ctx)) raiseError(ctx, 11);
    ActivationRecord *record = nullptr;
    if (!topLevel) {
        record = (ActivationRecord *)ctx->spareActivation;
        if (record) {
            ctx->spareActivation = nullptr;
        } else {
            record = (ActivationRecord *)contextAlloc(ctx, sizeof(ActivationRecord));
            if (!record) raiseError(ctx, 5);
        }
        copyRoutineState(&record->callerState, &ctx->r);
        shareRoutineStrings(&ctx->r);
        setEvaluationAreas(ctx, record->operandStack, record->operatorStack, record->spareArgumentArea);
    }
    ctx->r.nestingDepth++;
    const int32_t entryDepth = ctx->r.nestingDepth;
    ctx->r.pendingConditions = nullptr;
    ctx->r.loopStack = nullptr;
    ctx->r.activeArgumentBlocks = nullptr;
    ctx->r.callerVariables = nullptr;
    ctx->r.routineArgumentCount = argCount;
    ctx->r.routineArguments = args;
    ctx->r.traceIndent++;
    ctx->r.routineBaseIndent++;
    stringShare(ctx->r.currentEnvironment);
    stringShare(ctx->r.previousEnvironment);
    ctx->r.image = ctx->p.mainImage;

    RecoveryPoint point;
    ctx->r.recoveryPoint = &point;
    int v = setRecovery(point);
    if (v == 0 || v == RECOVER_SIGNAL) {
        if (v == 0) {
            ctx->r.currentCell = ctx->r.currentClause = startCell;
            ctx->r.clauseLine = cellValueAt(startCell);
            ctx->r.routineCallType = callType;
        } else {
            // SIGNAL to a label of this routine: currentCell is the label.
            // A SIGNAL from a condition raised inside an expression abandons
            // that expression's operands and calls in progress.
            releaseEvaluationState(ctx);
            ctx->r.traceIndent = ctx->r.routineBaseIndent;
            ctx->r.nestingDepth = entryDepth;
            ctx->r.image = ctx->p.mainImage;
            ctx->r.loopStack = nullptr;
        }
        executeClauses(ctx, ROUTINE_BODY);
        // A routine body ends only by unwinding.
        raiseError(ctx, 49);
    }

    // RETURN (2), EXIT (-1, or 1 from a callee), error (-3, or 3 from a callee).
    PendingCondition *pending = ctx->r.pendingConditions;
    releaseEvaluationState(ctx);
    stringUnshare(ctx, ctx->r.currentEnvironment);
    stringUnshare(ctx, ctx->r.previousEnvironment);
    if (v < 0 || topLevel) runTermExit(ctx);
    if (v < 0) v = -v;

    if (!topLevel) {
        if (ctx->r.procedureLevel != record->callerState.procedureLevel) leaveProcedureLevel(ctx);
        int32_t digits = ctx->r.numericDigits;
        unshareRoutineStrings(ctx, &ctx->r);
        copyRoutineState(&ctx->r, &record->callerState);
        if (digits != ctx->r.numericDigits) setNumericDigits(ctx, ctx->r.numericDigits);
        appendPending(&ctx->r, pending);
        if (ctx->spareActivation) contextFree(ctx, record);
        else ctx->spareActivation = record;
        if (v == RECOVER_EXIT_PASSED) transferToRecovery(ctx, RECOVER_EXIT_PASSED);
        if (v == RECOVER_ERROR_PASSED) {
            // Each routine the error leaves shows its calling clause.
            if (ctx->r.currentClause && !ctx->debugInputActive) traceBack(ctx, ctx->r.currentClause);
            transferToRecovery(ctx, RECOVER_ERROR_PASSED);
        }
    }

    // Hand over the result: the share RETURN or EXIT took becomes the caller's.
    StringRef r = ctx->resultValue;
    ctx->resultValue = noValue;
    if (r.start && r.block->shareCount > 0) r.block->shareCount--;
    *result = r;
    trimFreeStringBlocks(ctx);
}

void callInternalRoutine(InvocationContext *ctx, int32_t labelCell, int32_t callType, int32_t argCount,
                         StringRef *args, StringRef *result) {
    assignSlot(ctx, SLOT_SIGL, wholeNumberToString(ctx, ctx->r.clauseLine));
    ctx->clausesSinceEntry = 0;
    callRoutine(ctx, cellAt(ctx->p.mainImage.tokens, labelCell), result, 0, callType, argCount, args);
}

void executeCall(InvocationContext *ctx) {
    const uint8_t *name = ctx->r.currentCell;
    int code = cellCodeAt(name);
    if (code >= TK_HEXSTRING && code <= TK_BINSTRING + 1) name += CELL;
    const uint8_t *ref = name + CELL;
    ctx->r.currentCell = ref + CELL;
    bool symbolName = code >= TK_STEM && code <= TK_INVALID + 1;
    StringRef result = callFunction(ctx, name, ref, false, symbolName, CALLTYPE_SUBROUTINE);
    if (result.start) {
        if (tracingResults(ctx)) traceIntermediate(ctx, ">>>", result);
        assignSlot(ctx, SLOT_RESULT, result);
        if (result.block->shareCount == 0) stringRelease(ctx, result.block);
    } else if (slotHasValue(ctx, SLOT_RESULT)) {
        dropSlot(ctx, SLOT_RESULT);
    }
}

void executeReturn(InvocationContext *ctx, int exitInstead) {
    ctx->resultValue = noValue;
    const uint8_t *next = ctx->r.currentCell;
    int code = cellCodeAt(next);
    if (code >= 60 && code <= 112) {
        StringRef v = evaluateClauseExpression(ctx);
        stringShare(v);
        ctx->resultValue = v;
    } else if (code == TK_COMMA || code == TK_RPAREN) {
        raiseError(ctx, 37);
    } else if (code == TK_ERROR) {
        raiseError(ctx, cellValueAt(next + CELL));
    } else if (!exitInstead && ctx->r.routineCallType == CALLTYPE_FUNCTION) {
        raiseError(ctx, 45);
    }
    discardLoops(ctx);
    transferToRecovery(ctx, exitInstead ? RECOVER_EXIT : RECOVER_RETURN);
}
