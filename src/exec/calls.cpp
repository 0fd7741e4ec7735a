// Internal routine calls, the CALL instruction, RETURN and EXIT.
//
// RETURN comes back to a routine through the nested clause loops as an exit
// code; EXIT, SIGNAL and errors reach it with one non-local transfer, however
// deeply the routine's clause loops are nested (an internal routine's body
// catches it as a RoutineTransfer, the top level has a jump buffer). The caller's frame comes back from the routine's activation record,
// its settings too when the routine changed them.
#include <cstring>
#include "context/context.h"
#include "platform/process.h"
#include "arith/arith.h"
#include "eval/expression.h"
#include "eval/procedure_levels.h"
#include "eval/trace_hooks.h"
#include "eval/varpool.h"
#include "translate/image.h"
#include "exec/conditions.h"
#include "exec/control.h"
#include "exec/executor.h"
#include "exec/parse.h"
#include "exec/routines.h"
#include "host/exits.h"
#include "trace/trace.h"

constexpr ptrdiff_t CELL = CELL_BYTES;

// Shares of the StringRefs the settings part of the per-routine state holds:
// the trap table, the current condition and the two environments.
static void shareSettingsStrings(RoutineState *r) {
    for (int c = 1; c <= 6; c++) stringShare(r->conditionTraps[c].handlerName);
    stringShare(r->currentCondition.description);
    stringShare(r->currentEnvironment);
    stringShare(r->previousEnvironment);
}
static void unshareSettingsStrings(InvocationContext *ctx, RoutineState *r) {
    for (int c = 1; c <= 6; c++) stringUnshare(ctx, r->conditionTraps[c].handlerName);
    stringUnshare(ctx, r->currentCondition.description);
    stringUnshare(ctx, r->currentEnvironment);
    stringUnshare(ctx, r->previousEnvironment);
}

static inline char *settingsPart(RoutineState *r) { return (char *)(void *)r + ROUTINE_FRAME_BYTES; }

void saveCallerSettings(InvocationContext *ctx) {
    ctx->r.settingsShared = 0;
    ActivationRecord *record = ctx->r.activation;
    if (!record) return;
    std::memcpy(settingsPart(&record->callerState), settingsPart(&ctx->r), ROUTINE_SETTINGS_BYTES);
    shareSettingsStrings(&ctx->r);
}

// The callee's conditions still waiting for their handlers join the end of
// the caller's list; a ready one puts the caller's trap in DELAY, as if it had
// been raised in the caller, so that the same condition is not queued twice.
static void appendPending(InvocationContext *ctx, PendingCondition *list) {
    RoutineState *r = &ctx->r;
    ownRoutineSettings(ctx);
    for (PendingCondition *p = list; p; p = p->next) {
        TrapEntry &trap = r->conditionTraps[p->condition];
        if (p->readiness == 1 && trap.trapState == 1 && trap.trapInstruction == CL_CALL_ON) trap.trapState = 2;
    }
    PendingCondition **tail = &r->pendingConditions;
    while (*tail) tail = &(*tail)->next;
    *tail = list;
}

static ActivationRecord *takeActivation(InvocationContext *ctx) {
    ActivationRecord *record = ctx->spareActivations;
    if (record) {
        ctx->spareActivations = record->nextSpare;
        return record;
    }
    record = (ActivationRecord *)contextAlloc(ctx, sizeof(ActivationRecord));
    if (!record) raiseError(ctx, 5);
    return record;
}

void releaseCallCaches(InvocationContext *ctx) {
    while (ActivationRecord *record = ctx->spareActivations) {
        ctx->spareActivations = record->nextSpare;
        contextFree(ctx, record);
    }
    for (int k = 0; k < 8; k++) {
        ctx->signalledRoutines[k] = nullptr;
        stringUnshare(ctx, ctx->lineText[k]);
        ctx->lineText[k] = noValue;
        ctx->lineTextLine[k] = 0;
    }
}

// The text of a line number for SIGL, from a small cache of shared texts.
[[gnu::noinline]] static StringRef newLineNumberText(InvocationContext *ctx, int32_t line) {
    int k = line & 7;
    StringRef s = wholeNumberToString(ctx, line);
    stringShare(s);
    stringUnshare(ctx, ctx->lineText[k]);
    ctx->lineText[k] = s;
    ctx->lineTextLine[k] = line;
    return s;
}

// Error 11 when the calls are nested too deeply or the C stack is nearly
// used up; the stack is asked only below the deepest point already checked.
static inline void checkCallDepth(InvocationContext *ctx) {
    if (nestingLimitReached(ctx)) raiseError(ctx, 11);
    uintptr_t here = (uintptr_t)__builtin_frame_address(0);
    if (here >= ctx->stackCheckedDown && ctx->stackCheckedDown != 0) return;
    if (platformStackNearlyFull()) raiseError(ctx, 11);
    ctx->stackCheckedDown = here;
}

// Back at the routine's start after a SIGNAL to one of its labels
// (currentCell is the label). A SIGNAL from a condition raised inside an
// expression abandons that expression's operands and calls in progress.
static void resumeAfterSignal(InvocationContext *ctx, int32_t entryDepth) {
    releaseEvaluationState(ctx);
    // A condition raised by the command of ADDRESS name command leaves that
    // clause: its environment was for that one command.
    if (ctx->r.oneShotSaved.start) {
        stringUnshare(ctx, ctx->r.currentEnvironment);
        ctx->r.currentEnvironment = ctx->r.oneShotSaved;
        ctx->r.oneShotSaved = noValue;
    }
    ctx->r.traceIndent = ctx->r.routineBaseIndent;
    ctx->r.nestingDepth = entryDepth;
    ctx->r.image = ctx->p.mainImage;
    ctx->r.loopStack = nullptr;
}

// The routine state a routine starts with (its frame's other fields are
// the caller's); answers the routine's nesting depth.
static inline int32_t beginRoutineState(InvocationContext *ctx, int32_t argCount, StringRef *args) {
    ctx->r.pendingConditions = nullptr;
    ctx->r.loopStack = nullptr;
    ctx->r.activeArgumentBlocks = nullptr;
    ctx->r.callerVariables = nullptr;
    ctx->r.oneShotSaved = noValue;
    ctx->r.routineArgumentCount = argCount;
    ctx->r.routineArguments = args;
    ctx->r.traceIndent++;
    ctx->r.routineBaseIndent++;
    ctx->r.image = ctx->p.mainImage;
    return ++ctx->r.nestingDepth;
}

// The routine's first clause: its label clause does nothing unless labels
// are traced or a request waits for the check before the next clause.
static inline void startRoutine(InvocationContext *ctx, const uint8_t *startCell, int32_t callType) {
    ctx->r.currentCell = ctx->r.currentClause = startCell;
    ctx->r.clauseLine = cellValueAt(startCell);
    ctx->r.routineCallType = (uint8_t)callType;
    if (cellCodeAt(startCell) == CL_LABEL && !(ctx->r.traceSetting & (TRACE_CLAUSES | TRACE_LABELS)) &&
        !(ctx->p.pollExits | ctx->pendingTraceChange | ctx->haltPending))
        ctx->r.currentCell = startCell + 3 * CELL;
}

// A routine whose label is followed by PROCEDURE (without EXPOSE) and a
// PARSE ARG of simple variables is entered past those two clauses when
// nothing can see them run (no tracing, nothing waiting for the check before
// a clause, no typed debug input): their effect is made directly, with the
// clause counter, the current clause and its line where the PARSE leaves
// them, so that what follows (and an error in the assignments) is as if
// they had run. The shape of the routine's start is found on its first call.
[[gnu::noinline]] static void findRoutineShape(const uint8_t *startCell, RoutineShape *shape) {
    const uint8_t *procedure = startCell + 3 * CELL;
    shape->label = startCell;
    shape->argumentTemplate = nullptr;
    shape->upper = false;
    if (cellCodeAt(startCell) == CL_LABEL && cellCodeAt(procedure) == KW_PROCEDURE)
        shape->argumentTemplate = directArgumentTemplate(procedure + CELL, &shape->upper);
}

// The first cell of the PARSE ARG template when the routine at startCell is
// entered past its first clauses: the label clause is skipped (see
// startRoutine), nothing observes the clauses and its shape allows it. Else
// null. Changes nothing.
static inline const uint8_t *directEntryTemplate(InvocationContext *ctx, const uint8_t *startCell, int32_t argCount,
                                                 const StringRef *args) {
    constexpr uint16_t observing = TRACE_RESULTS | TRACE_COMMANDS | TRACE_CLAUSES | TRACE_LABELS |
                                   TRACE_INTERMEDIATES | TRACE_INTERACTIVE;
    RoutineShape *shape = &ctx->p.routineShapes[((uintptr_t)startCell >> 1) & 3];
    if (shape->label != startCell) findRoutineShape(startCell, shape);
    const uint8_t *first = shape->argumentTemplate;  // only a routine starting with a label has one
    if (!first || (ctx->r.traceSetting & observing) ||
        (ctx->p.pollExits | ctx->pendingTraceChange | ctx->haltPending) ||
        ctx->clauseAttention.load(std::memory_order_relaxed) || ctx->debugInputActive || ctx->clausesSinceEntry != 0 ||
        !directArgumentsAllowed(ctx, first, shape->upper, argCount, args))
        return nullptr;
    return first;
}

// startRoutine for a routine entered past its first clauses: the clause
// counter, the current clause and its line are where the PARSE leaves them.
static inline void startPastPrologue(InvocationContext *ctx, const uint8_t *startCell, int32_t callType,
                                     const uint8_t *first) {
    const uint8_t *parse = startCell + 4 * CELL;
    ctx->r.routineCallType = (uint8_t)callType;
    ctx->r.clauseTimeStamp = 0;
    ctx->r.clauseLine = cellValueAt(parse);
    ctx->r.currentClause = parse;
    ctx->r.currentCell = first;
    ctx->clausesSinceEntry = 2;
}

// The effect of PROCEDURE and PARSE ARG for such a routine, within its body
// (so that an error in the assignments is the routine's).
static inline void bindPastPrologue(InvocationContext *ctx, const uint8_t *first) {
    if (!first) return;
    enterProcedureLevel(ctx);
    ctx->r.currentCell = assignDirectArguments(ctx, first);
}

static inline const uint8_t **signalledSlot(InvocationContext *ctx, const uint8_t *startCell) {
    return &ctx->signalledRoutines[((uintptr_t)startCell >> 1) & 7];
}

// The body of an internal routine under a jump buffer, for a routine that
// SIGNALs from conditions: a transfer to it costs less than an unwinding.
// v is 0 to start, RECOVER_SIGNAL to resume at the label in currentCell.
[[gnu::noinline]] static int runBodyWithLanding(InvocationContext *ctx, int32_t entryDepth, int v,
                                                const uint8_t *first) {
    RecoveryPoint point;
    RecoveryPoint *mark = ctx->r.recoveryPoint;
    ctx->r.recoveryPoint = &point;
    int t = setRecovery(point);
    if (t != 0) v = t;
    if (v == 0 || v == RECOVER_SIGNAL) {
        if (v == RECOVER_SIGNAL) resumeAfterSignal(ctx, entryDepth);
        else bindPastPrologue(ctx, first);
        // A routine body ends by RETURN, or else by unwinding.
        if (executeClauses(ctx, ROUTINE_BODY) != EXIT_RETURN) raiseError(ctx, 49);
        v = RECOVER_RETURN;
    }
    ctx->r.recoveryPoint = mark;
    return v;
}

// The body of an internal routine, under a marked point: a transfer to the
// routine arrives as a RoutineTransfer. Answers RECOVER_RETURN or the value
// of the transfer that ended the body. Nothing runs inside the handler, so
// that the next transfer never starts from within one. Once a SIGNAL has
// come by unwinding, the rest of the body and the routine's later calls run
// under a jump buffer.
static int runInternalBody(InvocationContext *ctx, const uint8_t *startCell, int32_t entryDepth,
                           const uint8_t *first) {
    const uint8_t **signalled = signalledSlot(ctx, startCell);
    if (*signalled == startCell) return runBodyWithLanding(ctx, entryDepth, 0, first);
    int v = 0;
    for (;;) {
        try {
            if (v == RECOVER_SIGNAL) resumeAfterSignal(ctx, entryDepth);
            else bindPastPrologue(ctx, first);
            // A routine body ends by RETURN, or else by unwinding.
            int r = executeClauses(ctx, ROUTINE_BODY);
            if (r == EXIT_RETURN) return RECOVER_RETURN;
            if (r != EXIT_SIGNAL) raiseError(ctx, 49);
            v = RECOVER_SIGNAL;
            continue;
        } catch (const RoutineTransfer &t) {
            v = t.value;
        }
        if (v != RECOVER_SIGNAL) return v;
        *signalled = startCell;
        return runBodyWithLanding(ctx, entryDepth, RECOVER_SIGNAL, nullptr);
    }
}

// Hand over the result: the share RETURN or EXIT took becomes the caller's.
static inline void handOverResult(InvocationContext *ctx, StringRef *result) {
    StringRef r = ctx->resultValue;
    ctx->resultValue = noValue;
    if (r.start && r.block->shareCount > 0) r.block->shareCount--;
    *result = r;
    if (ctx->storage.freeStringBlockCount > FREE_LIST_KEEP) trimFreeStringBlocks(ctx);
}

// The end of an internal routine other than by a plain RETURN, or with work
// left: its state goes, the caller's comes back from the record, and EXIT or
// an error goes on to the caller's recovery point.
[[gnu::noinline]] static void leaveRoutine(InvocationContext *ctx, ActivationRecord *record, int v) {
    // RETURN (2), EXIT (-1, or 1 from a callee), error (-3, or 3 from a callee).
    PendingCondition *pending = ctx->r.pendingConditions;
    if (ctx->r.activeArgumentBlocks || ctx->r.operandStackTop != ctx->r.operandStackBase)
        releaseEvaluationState(ctx);
    if (v < 0) runTermExit(ctx);
    if (v < 0) v = -v;
    if (ctx->r.procedureLevel != record->callerState.procedureLevel) leaveProcedureLevel(ctx);
    if (!ctx->r.settingsShared) {
        unshareSettingsStrings(ctx, &ctx->r);
        std::memcpy(settingsPart(&ctx->r), settingsPart(&record->callerState), ROUTINE_SETTINGS_BYTES);
    }
    int32_t digits = ctx->r.numericDigits;
    std::memcpy((void *)&ctx->r, (const void *)&record->callerState, ROUTINE_FRAME_BYTES);
    if (digits != ctx->r.numericDigits) setNumericDigits(ctx, ctx->r.numericDigits);
    record->nextSpare = ctx->spareActivations;
    ctx->spareActivations = record;
    if (pending) appendPending(ctx, pending);
    if (v == RECOVER_EXIT_PASSED) transferToRecovery(ctx, RECOVER_EXIT_PASSED);
    if (v == RECOVER_ERROR_PASSED) {
        // Each routine the error leaves shows its calling clause.
        if (ctx->r.currentClause && !ctx->debugInputActive) traceBack(ctx, ctx->r.currentClause);
        transferToRecovery(ctx, RECOVER_ERROR_PASSED);
    }
}

// Whether the clause at clause is a RETURN whose expression reads nothing
// but literals, simple variables other than SIGL, operators, parentheses
// and calls of internal labels by their symbols. Only clauses of the
// program's own image are remembered: it lives as long as the program, so
// a remembered clause is never another's.
[[gnu::noinline]] static bool findReturnShape(InvocationContext *ctx, const uint8_t *clause, ReturnShape *shape) {
    if (ctx->r.image.tokens != ctx->p.mainImage.tokens) return false;
    shape->clause = clause;
    shape->readsNoSigl = false;
    if (cellCodeAt(clause) != KW_RETURN) return false;
    for (const uint8_t *cell = clause + CELL;; cell += CELL) {
        const int code = cellCodeAt(cell);
        if (code == TK_SYMBOL) {
            if (cellValueAt(cell) == SLOT_SIGL) return false;
        } else if (code == TK_CALL_SYMBOL) {
            // The name as a symbol, then the reference it resolved to.
            if (cellCodeAt(cell + CELL) != TK_SYMBOL_BYNAME || cellCodeAt(cell + 2 * CELL) != REF_LABEL) return false;
            cell += 2 * CELL;
        } else if (!((code >= TK_CONCAT && code <= TK_LPAREN) || code == TK_NUMBER || code == TK_STRING ||
                     code == TK_CONSTANT || code == TK_RPAREN || code == TK_COMMA)) {
            // A clause head or a structural cell ends the expression.
            if ((code < 60 || code >= CL_ASSIGN) && code != TK_ERROR) shape->readsNoSigl = true;
            return shape->readsNoSigl;
        }
    }
}

// A call that need not set SIGL: nothing can read the caller's SIGL from
// the call until the caller's procedure level ends. The callee is entered
// past its PROCEDURE (it sees none of the caller's variables), the caller
// has a level of its own and the call is within a RETURN whose expression
// reads no SIGL (another call there that is not entered so sets SIGL then,
// at the same place of the level's list: nothing is added to it meanwhile),
// and no SIGNAL trap of the caller can take a condition raised meanwhile
// (its SIGL would be set then). The level's end puts SIGL back as it was,
// which is how the call left it; so SIGL must not be exposed to the level
// (PROCEDURE EXPOSE SIGL), whose end would keep the value.
static inline bool siglUnseen(InvocationContext *ctx) {
    const ActivationRecord *record = ctx->r.activation;
    if (!record || record->callerState.procedureLevel == ctx->r.procedureLevel ||
        ctx->p.variableSlots[SLOT_SIGL].exposeDepth != 0)
        return false;
    if (ctx->r.conditionTraps[COND_SYNTAX].trapState | ctx->r.conditionTraps[COND_NOVALUE].trapState |
        ctx->r.conditionTraps[COND_HALT].trapState)
        return false;
    const uint8_t *clause = ctx->r.currentClause;
    ReturnShape *shape = &ctx->p.returnShapes[((uintptr_t)clause >> 1) & 3];
    if (shape->clause != clause) return findReturnShape(ctx, clause, shape);
    return shape->readsNoSigl;
}

// An internal routine: the caller's frame is kept in an activation record
// (its settings too once the routine changes them) and put back at the end.
static void callInternal(InvocationContext *ctx, const uint8_t *startCell, StringRef *result, int32_t callType,
                         int32_t argCount, StringRef *args) {
    const uint8_t *first = directEntryTemplate(ctx, startCell, argCount, args);
    if (!first || !siglUnseen(ctx)) {
        // SIGL: nothing to do when it holds this line's shared text at this level.
        const int32_t clauseLine = ctx->r.clauseLine;
        const int k = clauseLine & 7;
        StringRef line = ctx->lineText[k];
        if (ctx->lineTextLine[k] != clauseLine || !line.start) line = newLineNumberText(ctx, clauseLine);
        const VariableEntry *sigl = &ctx->p.variableSlots[SLOT_SIGL];
        if (sigl->setLevel != ctx->r.procedureLevel || sigl->value.start != line.start)
            bindSlot(ctx, SLOT_SIGL, line);
    }
    checkCallDepth(ctx);
    ActivationRecord *record = takeActivation(ctx);
    std::memcpy((void *)&record->callerState, (const void *)&ctx->r, ROUTINE_FRAME_BYTES);
    setEvaluationAreas(ctx, record->operandStack, record->operatorStack, record->spareArgumentArea);
    RecoveryPoint mark;
    markRoutineBody(mark);
    ctx->r.recoveryPoint = &mark;
    ctx->r.activation = record;
    ctx->r.settingsShared = 1;
    const int32_t entryDepth = beginRoutineState(ctx, argCount, args);
    if (first) startPastPrologue(ctx, startCell, callType, first);
    else startRoutine(ctx, startCell, callType);

    int v = runInternalBody(ctx, startCell, entryDepth, first);
    if (v == RECOVER_RETURN && !ctx->r.pendingConditions && !ctx->r.activeArgumentBlocks &&
        ctx->r.operandStackTop == ctx->r.operandStackBase && ctx->r.settingsShared) {
        // The common end: a plain RETURN that changed no settings.
        if (ctx->r.procedureLevel != record->callerState.procedureLevel) endProcedureLevel(ctx);
        int32_t digits = ctx->r.numericDigits;
        std::memcpy((void *)&ctx->r, (const void *)&record->callerState, ROUTINE_FRAME_BYTES);
        if (digits != ctx->r.numericDigits) setNumericDigits(ctx, ctx->r.numericDigits);
        record->nextSpare = ctx->spareActivations;
        ctx->spareActivations = record;
    } else {
        leaveRoutine(ctx, record, v);
    }
    handOverResult(ctx, result);
}

// The top-level routine of a program, under its own recovery point.
static void callTopLevel(InvocationContext *ctx, const uint8_t *startCell, StringRef *result, int32_t callType,
                         int32_t argCount, StringRef *args) {
    checkCallDepth(ctx);
    stringShare(ctx->r.currentEnvironment);
    stringShare(ctx->r.previousEnvironment);
    ctx->r.activation = nullptr;
    ctx->r.settingsShared = 0;
    const int32_t entryDepth = beginRoutineState(ctx, argCount, args);

    RecoveryPoint point;
    ctx->r.recoveryPoint = &point;
    int v = setRecovery(point);
    if (v == 0 || v == RECOVER_SIGNAL) {
        if (v == 0) startRoutine(ctx, startCell, callType);
        else resumeAfterSignal(ctx, entryDepth);
        // A routine body ends by RETURN, or else by unwinding.
        if (executeClauses(ctx, ROUTINE_BODY) != EXIT_RETURN) raiseError(ctx, 49);
    }
    if (ctx->r.activeArgumentBlocks || ctx->r.operandStackTop != ctx->r.operandStackBase)
        releaseEvaluationState(ctx);
    stringUnshare(ctx, ctx->r.currentEnvironment);
    stringUnshare(ctx, ctx->r.previousEnvironment);
    runTermExit(ctx);
    handOverResult(ctx, result);
}

void callRoutine(InvocationContext *ctx, const uint8_t *startCell, StringRef *result, int topLevel,
                 int32_t callType, int32_t argCount, StringRef *args) {
    if (topLevel) callTopLevel(ctx, startCell, result, callType, argCount, args);
    else callInternal(ctx, startCell, result, callType, argCount, args);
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

// The value of RETURN or EXIT into ctx->resultValue (with a share).
static inline void takeReturnValue(InvocationContext *ctx, bool exitInstead) {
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
    if (ctx->r.loopStack) discardLoops(ctx);
}

int executeReturn(InvocationContext *ctx) {
    takeReturnValue(ctx, false);
    // Typed debug input runs in clause loops of the pause, which do not pass
    // the exit code on.
    if (ctx->debugInputActive) transferToRecovery(ctx, RECOVER_RETURN);
    return EXIT_RETURN;
}

void executeExit(InvocationContext *ctx) {
    takeReturnValue(ctx, true);
    transferToRecovery(ctx, RECOVER_EXIT);
}
