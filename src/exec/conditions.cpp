// Raising errors and conditions: the SYNTAX trap, SIGNAL ON and CALL ON
// traps, delayed conditions and their handlers.
#include "exec/conditions.h"
#include <cstdio>
#include <cstring>
#include "context/context.h"
#include "platform/output.h"
#include "arith/arith.h"
#include "builtins/table.h"
#include "eval/expression.h"
#include "eval/varpool.h"
#include "exec/control.h"
#include "exec/routines.h"
#include "host/exits.h"
#include "host/external.h"
#include "host/system_functions.h"
#include "translate/image.h"
#include "trace/trace.h"

// Turns errors and conditions into jumps or queued handler calls, steered by the per-condition
// entries of conditionTraps. raiseError first tries the SYNTAX trap and otherwise reports the
// error and leaves through transferToRecovery. raiseCondition either performs a SIGNAL, leaving
// the same way, or appends a record to pendingConditions for a CALL trap. runPendingConditions
// later unlinks the ready records and calls their handlers. executeTrapOn and executeTrapOff set
// and clear the entries and also adjust or remove records already queued.
constexpr int32_t TRAP_OFF = 0;
constexpr int32_t TRAP_ON = 1;
constexpr int32_t TRAP_DELAY = 2;
constexpr int32_t INSTRUCTION_SIGNAL = CL_SIGNAL_ON;
constexpr int32_t INSTRUCTION_CALL = CL_CALL_ON;

// storageErrorSeen: bit 0 = an error 5 was raised since the last SIGNAL trap
// fired; bit 1 = error 5 can no longer be trapped.
constexpr uint8_t STORAGE_SEEN = 1;
constexpr uint8_t STORAGE_UNTRAPPABLE = 2;

// Errors SIGNAL ON SYNTAX may trap: 1-3, 5-31 and 33-48.
static bool trappableError(InvocationContext *ctx, int n) {
    // Error 5 stays trappable until a second one comes before a SIGNAL trap has fired, for example
    // while RC is being assigned for the first.
    if (n == 5) return !(ctx->storageErrorSeen & STORAGE_UNTRAPPABLE);
    // Error 4, which reports a HALT that lost its trap, falls between these ranges, so SIGNAL ON
    // SYNTAX does not catch it.
    return (n >= 1 && n <= 3) || (n >= 6 && n <= 31) || (n >= 33 && n <= 48);
}

static inline void releaseValue(InvocationContext *ctx, StringRef v) {
    if (v.start && v.block->shareCount == 0) stringRelease(ctx, v.block);
}

// Does not return: control leaves through the SIGNAL made by raiseCondition or through
// transferToRecovery. Callers depend on this, using a pointer or ending a non-void function right
// after the call.
void raiseError(InvocationContext *ctx, int errorNumber) {
    if (errorNumber == 5) {
        if (ctx->storageErrorSeen & STORAGE_SEEN) {
            ctx->storageErrorSeen |= STORAGE_UNTRAPPABLE;
            // Without a current clause, neither traceBack call below runs for a repeated error 5.
            ctx->r.currentClause = nullptr;
        } else {
            ctx->storageErrorSeen |= STORAGE_SEEN;
        }
    }
    // With clauses traced, the failing clause is shown even when the error is trapped.
    if ((ctx->r.traceSetting & TRACE_CLAUSES) && ctx->r.currentClause) {
        traceBack(ctx, ctx->r.currentClause);
        // Cleared so that an untrapped error does not show the same clause a second time further
        // down.
        ctx->r.currentClause = nullptr;
    }
    TrapEntry &syntax = ctx->r.conditionTraps[COND_SYNTAX];
    if (ctx->translationPhase != 1 && trappableError(ctx, errorNumber) && ctx->r.conditionDispatch &&
        syntax.trapState != TRAP_OFF) {
        // While dispatch is off, a further error skips this trap and is reported, so a failure in
        // assigning RC cannot start the trapping again.
        ctx->r.conditionDispatch = 0;
        // The SIGNAL abandons the expression in progress: let go of its
        // operands before RC and SIGL change, as they may be among them.
        releaseEvaluationState(ctx);
        assignSlot(ctx, SLOT_RC, wholeNumberToString(ctx, errorNumber));
        ctx->r.conditionDispatch = 1;
        ctx->translationPhase = 0;
        raiseCondition(ctx, COND_SYNTAX, emptyString, errorNumber);
    }
    ctx->resultValue = noValue;
    // RexxVariablePool reports its errors through the request flags.
    if (!ctx->poolCallActive) {
        if (ctx->r.currentClause && !ctx->debugInputActive) traceBack(ctx, ctx->r.currentClause);
        reportErrorMessage(ctx, errorNumber, ctx->r.clauseLine);
    }
    ctx->errorNumber = errorNumber;
    if (ctx->translationPhase) ctx->translationPhase = 0;
    transferToRecovery(ctx, RECOVER_ERROR_REPORTED);
}

// The list is oldest first, so this finds the earliest condition still held back by a delayed
// trap.
static PendingCondition *firstWaiting(InvocationContext *ctx, int condition) {
    for (PendingCondition *p = ctx->r.pendingConditions; p; p = p->next)
        if (p->condition == condition && p->readiness == 2) return p;
    return nullptr;
}

// Takes over the description: the early returns release it if nobody shares it, and the other
// paths keep it with a share of their own.
void raiseCondition(InvocationContext *ctx, int condition, StringRef description, int fallbackError) {
    if (!ctx->r.conditionDispatch) {
        releaseValue(ctx, description);
        // With dispatch off, conditions are dropped, but a HALT during debug input is still
        // acknowledged and raises its fallback error.
        if (ctx->debugInputActive && condition == COND_HALT) {
            acknowledgeHalt(ctx);
            if (fallbackError) raiseError(ctx, fallbackError);
        }
        return;
    }
    int c = condition;
    TrapEntry *trap = &ctx->r.conditionTraps[c];
    if (trap->trapState == TRAP_OFF) {
        // An untrapped FAILURE is offered to the ERROR trap, so condition 2 goes on as condition
        // 1. This needs ERROR to be ON; if it is delayed, FAILURE counts as untrapped.
        if (c == COND_FAILURE && ctx->r.conditionTraps[COND_ERROR].trapState == TRAP_ON) {
            c = COND_ERROR;
            trap = &ctx->r.conditionTraps[c];
        } else {
            releaseValue(ctx, description);
            if (fallbackError > 0) raiseError(ctx, fallbackError);
            return;
        }
    }
    // While their trap is delayed these three are discarded, not queued; a HALT goes on and is
    // queued as waiting.
    if ((c == COND_ERROR || c == COND_FAILURE || c == COND_NOTREADY) && trap->trapState == TRAP_DELAY) {
        releaseValue(ctx, description);
        return;
    }
    if (c == COND_HALT) acknowledgeHalt(ctx);
    ownRoutineSettings(ctx);
    if (description.isNoValue()) description = emptyString;
    // This share belongs to the pending record or to currentCondition. It is given up after the
    // handler has run, when the record is removed, or when a later SIGNAL replaces
    // currentCondition.
    stringShare(description);

    if (trap->trapInstruction == INSTRUCTION_CALL) {
        PendingCondition *p = (PendingCondition *)contextAlloc(ctx, sizeof(PendingCondition));
        if (!p) raiseError(ctx, 5);
        p->next = nullptr;
        p->description = description;
        p->condition = c;
        // Two HALTs in a row under CALL ON: the first gets readiness 1 and moves the trap from ON
        // to DELAY, the second gets readiness 2 and waits until the first handler returns.
        if (trap->trapState == TRAP_DELAY) {
            p->readiness = 2;
        } else {
            p->readiness = 1;
            trap->trapState = TRAP_DELAY;
        }
        // Appending at the tail keeps the order of raising, on which firstWaiting and
        // runPendingConditions rely.
        PendingCondition **tail = &ctx->r.pendingConditions;
        while (*tail) tail = &(*tail)->next;
        *tail = p;
        return;
    }

    // SIGNAL ON: the trap fires once and goes OFF.
    trap->trapState = TRAP_OFF;
    // A later error 5 can be trapped again, unless STORAGE_UNTRAPPABLE is set, which this leaves
    // alone.
    ctx->storageErrorSeen &= (uint8_t)~STORAGE_SEEN;
    // The trap is already OFF, so error 16 for a SYNTAX handler that is not a label cannot fire
    // the same trap again.
    if (trap->handlerKind != REF_LABEL) raiseError(ctx, 16);
    const uint8_t *label = cellAt(ctx->p.mainImage.tokens, trap->handlerTarget);
    // An operand of the abandoned expression may be SIGL's old value.
    releaseEvaluationState(ctx);
    assignSlot(ctx, SLOT_SIGL, wholeNumberToString(ctx, ctx->r.clauseLine));
    stringUnshare(ctx, ctx->r.currentCondition.description);
    ctx->r.currentCondition = ConditionInfo{description, c, TRAP_OFF, INSTRUCTION_SIGNAL};
    ctx->r.currentCell = label;
    ctx->r.traceIndent = ctx->r.routineBaseIndent;
    // The loop records are locals of running executeDoLoop calls, so their values are released and
    // the stack emptied before control leaves those calls.
    discardLoops(ctx);
    transferToRecovery(ctx, RECOVER_SIGNAL);
}

// Run the CALL ON handler of condition c for a condition described by d.
static void runHandler(InvocationContext *ctx, int c, StringRef d) {
    ownRoutineSettings(ctx);
    TrapEntry &trap = ctx->r.conditionTraps[c];
    // Set aside without giving up its share, because it is put back after the call; the share of d
    // stays with runPendingConditions.
    ConditionInfo saved = ctx->r.currentCondition;
    ctx->r.currentCondition = ConditionInfo{d, c, trap.trapState, INSTRUCTION_CALL};
    static StringRef noArguments[MAX_CALL_ARGUMENTS] = {};
    // The array is static and handed to the callee by pointer, so it is refilled for each handler
    // call.
    for (StringRef &a : noArguments) a = noValue;
    StringRef result = noValue;
    switch (trap.handlerKind) {
    case REF_LABEL:
        callInternalRoutine(ctx, trap.handlerTarget, CALLTYPE_SUBROUTINE, 0, noArguments, &result);
        break;
    case REF_BUILTIN:
        callBuiltin(ctx, trap.handlerTarget, 0, noArguments, &result);
        break;
    case REF_SYSTEM_BUILTIN:
        callSystemFunction(ctx, trap.handlerTarget, 0, noArguments, &result);
        break;
    case REF_EXTERNAL: {
        char name[272];
        size_t n = trap.handlerName.length();
        // The buffer holds at most 271 characters and the closing zero; a longer name raises error
        // 43.
        if (n >= sizeof name) raiseError(ctx, 43);
        if (n) std::memcpy(name, trap.handlerName.data(), n);
        name[n] = 0;
        if (!callExternalRoutine(ctx, name, 0, noArguments, &result, CALLTYPE_SUBROUTINE)) raiseError(ctx, 43);
        break;
    }
    default:
        raiseError(ctx, 43);
    }
    ctx->r.currentCondition = saved;
    releaseValue(ctx, result);
    // The caller's trap (the handler's own changes did not survive its return).
    TrapEntry &after = ctx->r.conditionTraps[c];
    // The oldest waiting condition becomes ready and the trap stays delayed for it. With none
    // waiting, a delayed trap goes back ON, while one found OFF stays OFF.
    if (PendingCondition *w = firstWaiting(ctx, c)) {
        w->readiness = 1;
        after.trapState = TRAP_DELAY;
    } else if (after.trapState == TRAP_DELAY) {
        after.trapState = TRAP_ON;
    }
}

// Each round searches again from the head, since a handler may itself queue or remove conditions.
// Waiting records are passed over until runHandler or executeTrapOn makes them ready.
void runPendingConditions(InvocationContext *ctx) {
    while (ctx->r.conditionDispatch) {
        PendingCondition **link = &ctx->r.pendingConditions;
        while (*link && (*link)->readiness != 1) link = &(*link)->next;
        PendingCondition *p = *link;
        if (!p) return;
        *link = p->next;
        int c = p->condition;
        StringRef d = p->description;
        // The record is unlinked and freed before the handler runs, so a trap turned off inside
        // the handler cannot free it a second time.
        contextFree(ctx, p);
        if (ctx->r.conditionTraps[c].trapState != TRAP_OFF) {
            runHandler(ctx, c, d);
            stringUnshare(ctx, d);
        } else {
            // The share is given up first because raiseError does not return.
            stringUnshare(ctx, d);
            if (c == COND_HALT) raiseError(ctx, 4);
        }
    }
}

// ---- SIGNAL ON/OFF and CALL ON/OFF -------------------------------------------------

static const char *const conditionNames[7] = {"", "ERROR", "FAILURE", "HALT", "NOVALUE", "NOTREADY", "SYNTAX"};

// The condition named by the name cell at cell (any case); error 25 when it
// is unknown, or SYNTAX or NOVALUE with CALL.
static int conditionAt(InvocationContext *ctx, const uint8_t *cell, bool callForm) {
    uint32_t n;
    const char *text = poolText(ctx->r.image.literals, cellValueAt(cell), &n);
    // The table index is the condition number, with entry 0 unused. For "halt" the length 4 rules
    // out ERROR and FAILURE, and the letters, raised to upper case, match at 3.
    for (int c = 1; c <= 6; c++) {
        const char *name = conditionNames[c];
        if (std::strlen(name) != n) continue;
        uint32_t i = 0;
        for (; i < n; i++) {
            char ch = text[i];
            if (ch >= 'a' && ch <= 'z') ch = (char)(ch - 32);
            if (ch != name[i]) break;
        }
        if (i == n) {
            if (callForm && (c == COND_SYNTAX || c == COND_NOVALUE)) raiseError(ctx, 25);
            return c;
        }
    }
    raiseError(ctx, 25);
}

// Reads the condition name cell, then optionally KW_NAME with a handler name, then a reference
// cell whose code is the handler kind and whose value is its target. Without KW_NAME the
// condition's own name serves as the handler name.
void executeTrapOn(InvocationContext *ctx, int code) {
    bool callForm = code == CL_CALL_ON;
    const uint8_t *cell = ctx->r.currentCell;
    int c = conditionAt(ctx, cell, callForm);
    const uint8_t *nameCell = cell;
    bool named = false;
    cell += CELL_BYTES;
    if (cellCodeAt(cell) == KW_NAME) {
        named = true;
        nameCell = cell + CELL_BYTES;
        int nc = cellCodeAt(nameCell);
        // Names with these codes take one cell more, and the second cell is the one used from here
        // on.
        if (nc >= TK_HEXSTRING && nc <= TK_BINSTRING_BYNAME) nameCell += CELL_BYTES;
        cell = nameCell + CELL_BYTES;
    }
    const uint8_t *ref = cell;
    ctx->r.currentCell = ref + CELL_BYTES;
    int kind = cellCodeAt(ref);
    StringRef handlerName = noValue;
    if (kind == REF_EXTERNAL) {
        int nc = cellCodeAt(nameCell);
        handlerName = runningLiteralCopy(ctx, cellValueAt(nameCell));
        // A default name and names with codes in this range are raised to upper case in the fresh
        // copy; other names keep their case.
        if (!named || (nc >= TK_STEM && nc <= TK_INVALID_BYNAME)) {
            for (char *p = handlerName.start; p && p < handlerName.block->dataEnd; p++)
                if (*p >= 'a' && *p <= 'z') *p = (char)(*p - 32);
        }
        stringShare(handlerName);
    }
    ownRoutineSettings(ctx);
    TrapEntry &trap = ctx->r.conditionTraps[c];
    // A condition still waiting is made ready now, so the trap starts delayed instead of ON until
    // its handler has run.
    if (PendingCondition *w = firstWaiting(ctx, c)) {
        w->readiness = 1;
        trap.trapState = TRAP_DELAY;
    } else {
        trap.trapState = TRAP_ON;
    }
    trap.handlerTarget = cellValueAt(ref);
    trap.handlerKind = (uint16_t)kind;
    trap.trapInstruction = callForm ? INSTRUCTION_CALL : INSTRUCTION_SIGNAL;
    stringUnshare(ctx, trap.handlerName);
    trap.handlerName = handlerName;
}

// Besides clearing the entry, drops every queued record of this condition, ready or waiting.
void executeTrapOff(InvocationContext *ctx, int code) {
    const uint8_t *cell = ctx->r.currentCell;
    int c = conditionAt(ctx, cell, code == CL_CALL_OFF);
    ctx->r.currentCell = cell + CELL_BYTES;
    ownRoutineSettings(ctx);
    TrapEntry &trap = ctx->r.conditionTraps[c];
    trap.trapState = TRAP_OFF;
    trap.trapInstruction = 0;
    stringUnshare(ctx, trap.handlerName);
    trap.handlerName = noValue;
    bool removed = false;
    PendingCondition **link = &ctx->r.pendingConditions;
    while (PendingCondition *p = *link) {
        if (p->condition == c) {
            *link = p->next;
            stringUnshare(ctx, p->description);
            contextFree(ctx, p);
            removed = true;
        } else {
            link = &p->next;
        }
    }
    // Raised only after the loop, when the trap is OFF and all matching records are freed, since
    // raiseError does not return. A HALT that was queued thus still ends in error 4.
    if (removed && c == COND_HALT) raiseError(ctx, 4);
}
