// The clause loop: per-clause checks, dispatch on the clause code, and the
// instructions that are not structures, calls or conditions.
#include "exec/executor.h"
#include "platform/process.h"
#include "context/context.h"
#include "platform/interrupts.h"
#include "arith/arith.h"
#include "builtins/dbcs.h"
#include "eval/expression.h"
#include "eval/integer_plans.h"
#include "eval/trace_hooks.h"
#include "eval/varpool.h"
#include "exec/conditions.h"
#include "exec/control.h"
#include "exec/interpret.h"
#include "exec/parse.h"
#include "exec/routines.h"
#include "exec/signal.h"
#include "exec/terminal.h"
#include "host/commands.h"
#include "host/exits.h"
#include "host/queue_access.h"
#include "trace/trace.h"
#include "translate/image.h"

// The double negation turns a pointer or a flag mask into 0 or 1 before it is compared with the
// expected 0: a masked value of 4 becomes 1. The hint affects only how the branch is laid out, not
// its result.
#define unlikely(x) __builtin_expect(!!(x), 0)

constexpr ptrdiff_t CELL = CELL_BYTES;  // one cell, as a pointer step

// The standard dialect stops at MAX_NESTING. The extended dialect goes on past it and is held only
// by INT32_MAX - 1, which keeps the increment in enterNesting below the largest 32-bit value.
bool nestingLimitReached(const InvocationContext *ctx) {
    return ctx->r.nestingDepth >= MAX_NESTING && (!extendedDialect(ctx) || ctx->r.nestingDepth >= INT32_MAX - 1);
}

// In the extended dialect the count alone would let recursion run far deeper than the native stack
// allows, so the stack is tested as well. It is asked only when the count has not already decided.
bool nestingExhausted(const InvocationContext *ctx) {
    return nestingLimitReached(ctx) || platformStackNearlyFull();
}

void enterNesting(InvocationContext *ctx) {
    // Groups within the standard depth need no stack check: routine calls
    // and INTERPRETs, which also count, make it.
    if (ctx->r.nestingDepth >= MAX_NESTING && nestingExhausted(ctx)) raiseError(ctx, 11);
    // Counted after the test, so a level refused with error 11 is not included in the depth.
    ctx->r.nestingDepth++;
}

// A temporary value is given back once the instruction is done with it.
static inline void releaseValue(InvocationContext *ctx, StringRef v) {
    // A null start is tested first because such a value may have no block to look at. A nonzero
    // share count means that something still holds the block, so it is left alone.
    if (v.start && v.block->shareCount == 0) stringRelease(ctx, v.block);
}

// The slow part of the per-clause checks, reached only when a flag is set.
static void clauseRequests(InvocationContext *ctx) {
    // Cleared before the requests are read, so that one made meanwhile is
    // seen at the next clause; polled exits keep it set.
    ctx->clauseAttention = ctx->p.pollExits;
    // A termination signal (SIGTERM, SIGHUP, SIGPIPE) ends the program at
    // once, as EXIT would, so that its streams are closed and written out.
    if (ctx->haltPending && platformTerminationSignal()) {
        // Ends the program in the same way as reaching the end cell in executeClauses: no result,
        // loop values given back, then the transfer. The loops must be dropped first, since
        // control does not come back here.
        ctx->resultValue = noValue;
        discardLoops(ctx);
        transferToRecovery(ctx, RECOVER_EXIT);
    }
    // While exits are polled, this call takes the place of the two tests below. The termination
    // signal has already been tested, so polling does not delay it.
    if (ctx->p.pollExits) {
        pollExitsBeforeClause(ctx);
        return;
    }
    if (ctx->pendingTraceChange) {
        // Reading and clearing are one atomic step, so a change stored just afterwards is kept for
        // a later clause and not wiped out.
        uint8_t change = ctx->pendingTraceChange.exchange(0);
        // The old setting is dropped whatever was asked for. A change of 1 then builds "?r" from
        // nothing; another nonzero value leaves tracing off.
        ctx->r.traceSetting = 0;
        if (change == 1) applyTraceSetting(ctx, "?r", 2, true);
    }
    // Handled after the trace change, so that when both are pending the new trace setting is
    // already in force as the halt is raised.
    if (ctx->haltPending) {
        acknowledgeHalt(ctx);
        raiseCondition(ctx, COND_HALT, noValue, 4);
    }
}

// Clause tracing before a clause runs: every clause when all clauses are
// traced (but jumps, deferred errors, the end and the THEN/ELSE ends);
// commands and labels under their own settings. True when a line was shown.
static bool traceClauseIfAsked(InvocationContext *ctx, const uint8_t *cell, int code) {
    uint16_t t = ctx->r.traceSetting;
    if (t & TRACE_CLAUSES) {
        // A false result has a second effect: the clause loop takes it as "not traced", so these
        // cells cause no interactive pause either.
        if (code == 154 || code == CL_JUMP || code == TK_ERROR || code == CL_EOF || code == CL_ERROR ||
            code == CL_THEN_END || code == CL_ELSE_END)
            return false;
    } else if (!((t & TRACE_COMMANDS) && (code == CL_COMMAND || code == CL_ADDRESS_COMMAND)) &&
               !((t & TRACE_LABELS) && code == CL_LABEL)) {
        return false;
    }
    traceClause(ctx, cell);
    return true;
}

// A command's text is shown when commands are traced but results are not.
static void traceCommandText(InvocationContext *ctx, StringRef command) {
    uint16_t t = ctx->r.traceSetting;
    if ((t & TRACE_COMMANDS) && !(t & (TRACE_RESULTS | TRACE_INTERMEDIATES))) traceCommand(ctx, command);
}

// After a command that ended in error (1) or failure (2): the clause and its
// return code are shown when errors or failures are traced (failures also
// under the normal setting), or when the clause was traced anyway.
static void traceCommandOutcome(InvocationContext *ctx, int condition) {
    if (condition != 1 && condition != 2) return;
    uint16_t t = ctx->r.traceSetting;
    bool shown = (t & (TRACE_CLAUSES | TRACE_COMMANDS)) != 0;
    // With only TRACE_NORMAL set, a failure (2) shows the clause and then its return code, while
    // an error (1) shows nothing.
    bool wanted = condition == 1 ? (t & TRACE_ERRORS) != 0 : (t & (TRACE_FAILURES | TRACE_NORMAL)) != 0;
    if (!shown && !wanted) return;
    if (!shown) traceClause(ctx, ctx->r.currentClause);
    // The code is read from the RC slot at this moment, so callers must come here after
    // sendCommand has run. Both do, and call finishCommand only afterwards.
    traceReturnCode(ctx, slotValue(ctx, SLOT_RC));
}

// A relaxed load is enough for the flag: a request that is missed here is seen at a later clause.
// Pending conditions are looked at after the requests, so one queued by a request runs at this
// same clause boundary.
static inline void clauseChecks(InvocationContext *ctx) {
    if (unlikely(ctx->clauseAttention.load(std::memory_order_relaxed))) clauseRequests(ctx);
    ctx->r.clauseTimeStamp = 0;
    if (unlikely(ctx->r.pendingConditions != nullptr)) runPendingConditions(ctx);
}

// ---- Assignment and DROP ----------------------------------------------------

// The expression at first may be one an integer plan takes: a compound or a
// parenthesis first, or an operand followed by an operator.
static inline bool mayBeWholeExpression(const uint8_t *first) {
    const int code = cellCodeAt(first);
    if (code == TK_COMPOUND || code == TK_LPAREN) return true;
    // One unsigned comparison tests the range TK_PLUS to TK_POWER, because a smaller code wraps
    // round to a huge number. For "b + 1" the second cell gives 0 and passes; for a lone "b" the
    // next cell is no operator and the general path is taken.
    return (unsigned)cellCodeAt(first + CELL) - TK_PLUS <= (unsigned)(TK_POWER - TK_PLUS);
}

// Expects currentCell on the target. The shortcuts are tried first and the general path takes what
// they decline. The integer shortcuts are skipped while results are traced, as they produce no
// intermediate values to show.
[[gnu::always_inline]] static inline void executeAssignment(InvocationContext *ctx) {
    const uint8_t *target = ctx->r.currentCell;
    if (!isVariableReferenceCode(cellCodeAt(target))) raiseError(ctx, 31);
    const int code = cellCodeAt(target);
    if (code == TK_SYMBOL) {
        if (!tracingResults(ctx)) {
            // A whole-number expression goes into the variable without a value
            // made in between (a plan checks the clause's end as the evaluation
            // below would, so anything else is left to it).
            ctx->r.currentCell = target + CELL;
            int64_t r;
            if (evaluateClausePlan(ctx, &r, false)) {
                // The end of the expression is kept across the assignment, so the next clause
                // starts there whatever the assignment does to currentCell.
                const uint8_t *after = ctx->r.currentCell;
                assignIntegerSlot(ctx, cellValueAt(target), r);
                ctx->r.currentCell = after;
                return;
            }
            // The plan may have moved the cursor before it gave up, and the append attempt starts
            // from the target.
            ctx->r.currentCell = target;
        }
        if (appendAssignment(ctx)) return;
    } else if (code == TK_COMPOUND && cellValueAt(target) == 3 && mayBeWholeExpression(target + 3 * CELL) &&
               !tracingResults(ctx) && assignCompoundInteger(ctx)) {
        // The compound's cell value is its length in cells. Only a target of three cells gets
        // here, which is why the expression was looked for at target + 3 * CELL.
        return;
    }
    // The expression is evaluated before the target's tails are resolved.
    ctx->r.currentCell = skipVariableReference(target);
    // Starts again from target and not from currentCell, so it does not matter how far a failed
    // shortcut read. The cursor then goes back to the target for the assignment and finally to the
    // end of the expression.
    StringRef value = evaluateClauseExpression(ctx);
    const uint8_t *after = ctx->r.currentCell;
    ctx->r.currentCell = target;
    assignVariable(ctx, value);
    releaseValue(ctx, value);
    ctx->r.currentCell = after;
}

// Works through the operands until a cell that cannot belong to the list. That cell is left unread
// as the head of the next clause. An error cell carries its message number in the cell after it.
static void executeDrop(InvocationContext *ctx) {
    for (;;) {
        const uint8_t *cell = ctx->r.currentCell;
        int code = cellCodeAt(cell);
        if (code == TK_LPAREN) {
            ctx->r.currentCell = cell + CELL;
            if (cellCodeAt(ctx->r.currentCell) == TK_ERROR) raiseError(ctx, cellValueAt(ctx->r.currentCell + CELL));
            if (!isVariableReferenceCode(cellCodeAt(ctx->r.currentCell))) raiseError(ctx, 46);
            bool hadValue;
            StringRef list = fetchVariable(ctx, &hadValue);
            // Holds the list text while its names are dropped. With LIST = "A LIST", DROP (LIST)
            // also drops LIST itself, which could otherwise free the text still being read.
            stringShare(list);
            const uint8_t *close = ctx->r.currentCell;
            if (cellCodeAt(close) == TK_ERROR) raiseError(ctx, cellValueAt(close + CELL));
            if (cellCodeAt(close) == TK_RPAREN) ctx->r.currentCell = close + CELL;
            const uint8_t *after = ctx->r.currentCell;
            dropNameList(ctx, list);
            stringUnshare(ctx, list);
            ctx->r.currentCell = after;
        } else if (code >= TK_STEM && code <= TK_COMPOUND_BYNAME) {
            dropVariable(ctx);
        } else if (code == TK_ERROR) {
            raiseError(ctx, cellValueAt(cell + CELL));
        } else {
            return;
        }
    }
}

// ---- PROCEDURE ----------------------------------------------------------------

static void executeProcedure(InvocationContext *ctx) {
    // The clause loop counts a clause before running it and takes labels back out. From 0 at
    // entry, a label goes to 1 and back to 0, and PROCEDURE then finds 1. A NOP in between would
    // make it 2 and raise error 17.
    if (ctx->clausesSinceEntry != 1) raiseError(ctx, 17);
    enterProcedureLevel(ctx);
    if (cellCodeAt(ctx->r.currentCell) != KW_EXPOSE) return;
    ctx->r.currentCell += CELL;
    for (;;) {
        const uint8_t *cell = ctx->r.currentCell;
        int code = cellCodeAt(cell);
        if (code == TK_LPAREN) {
            ctx->r.currentCell = cell + CELL;
            const uint8_t *name = ctx->r.currentCell;
            if (cellCodeAt(name) == TK_ERROR) raiseError(ctx, cellValueAt(name + CELL));
            if (!isVariableReferenceCode(cellCodeAt(name))) raiseError(ctx, 46);
            // The list variable itself is exposed first, then the names in it.
            exposeVariable(ctx);
            const uint8_t *close = ctx->r.currentCell;
            // The name is read a second time, now for its value. This has to follow the exposure,
            // because at the new level the name reaches the caller's value only once it is
            // exposed.
            ctx->r.currentCell = name;
            bool hadValue;
            StringRef list = fetchVariable(ctx, &hadValue);
            // The text must outlive the exposing of the names in it, so it is held until
            // exposeNameList is done.
            stringShare(list);
            if (cellCodeAt(close) == TK_ERROR) raiseError(ctx, cellValueAt(close + CELL));
            ctx->r.currentCell = cellCodeAt(close) == TK_RPAREN ? close + CELL : close;
            const uint8_t *after = ctx->r.currentCell;
            exposeNameList(ctx, list);
            stringUnshare(ctx, list);
            ctx->r.currentCell = after;
        } else if (code >= TK_STEM && code <= TK_COMPOUND_BYNAME) {
            exposeVariable(ctx);
        } else if (code == TK_ERROR) {
            raiseError(ctx, cellValueAt(cell + CELL));
        } else {
            return;
        }
    }
}

// ---- OPTIONS ------------------------------------------------------------------

static bool wordIs(const char *p, size_t n, const char *upper) {
    // Only the text at p is folded, so the word compared with must be given in upper case. The
    // text needs no terminating zero, as its length is compared first.
    size_t m = __builtin_strlen(upper);
    if (n != m) return false;
    for (size_t i = 0; i < n; i++) {
        char c = p[i];
        if (c >= 'a' && c <= 'z') c = (char)(c - 32);
        if (c != upper[i]) return false;
    }
    return true;
}

// Words take effect from left to right, so "EXMODE NOEXMODE" leaves the mode off. Unknown words
// are passed over without an error.
[[gnu::noinline]] static void executeOptions(InvocationContext *ctx) {
    StringRef v = evaluateClauseExpression(ctx);
    const char *p = v.data(), *end = p ? v.end() : nullptr;
    while (p && p < end) {
        while (p < end && *p == ' ') p++;
        const char *w = p;
        while (p < end && *p != ' ') p++;
        size_t n = (size_t)(p - w);
        // Reached with trailing blanks: for "ETMODE " the second round skips the blank, stands at
        // the end and finds a word of length 0.
        if (n == 0) break;
        // Switching a mode on reads the code page's lead-byte ranges again.
        if (wordIs(w, n, "EXMODE")) {
            ctx->r.exmodeActive = 1;
            queryDbcsEnvironment(ctx);
        } else if (wordIs(w, n, "NOEXMODE")) {
            ctx->r.exmodeActive = 0;
        } else if (wordIs(w, n, "ETMODE")) {
            ctx->r.etmode = 1;
            queryDbcsEnvironment(ctx);
        } else if (wordIs(w, n, "NOETMODE")) {
            ctx->r.etmode = 0;
        }
    }
    releaseValue(ctx, v);
}

// ---- NUMERIC ------------------------------------------------------------------

static bool textIs(StringRef v, const char *text) {
    // Compares exactly, without the case folding of wordIs, so a lower-case "scientific" does not
    // match.
    size_t n = __builtin_strlen(text);
    return v.start && v.length() == n && __builtin_memcmp(v.start, text, n) == 0;
}

// Keeps FUZZ below DIGITS from both sides: each setting is tested against the other before it is
// stored, so a refused value leaves the old one in force. Temporary values are released before an
// error can be raised.
static void executeNumeric(InvocationContext *ctx, int code) {
    switch (code) {
    case CL_DIGITS_DEFAULT:
        // The default of 9 digits is refused unless FUZZ is 8 or less.
        if (ctx->r.numericFuzz >= 9) raiseError(ctx, 33);
        setNumericDigits(ctx, 9);
        return;
    case CL_DIGITS: {
        StringRef v = evaluateClauseExpression(ctx);
        int32_t n = requireWholeNumber(ctx, v);
        releaseValue(ctx, v);
        // With FUZZ at 3, DIGITS 3 is refused and 4 is accepted.
        if (n < 1 || n <= ctx->r.numericFuzz) raiseError(ctx, 33);
        setNumericDigits(ctx, n);
        return;
    }
    case CL_FUZZ_DEFAULT:
        ctx->r.numericFuzz = 0;
        return;
    case CL_FUZZ: {
        StringRef v = evaluateClauseExpression(ctx);
        int32_t n = requireWholeNumber(ctx, v);
        releaseValue(ctx, v);
        if (n < 0 || n >= ctx->r.numericDigits) raiseError(ctx, 33);
        ctx->r.numericFuzz = n;
        return;
    }
    case CL_FORM_DEFAULT:
    case CL_FORM_SCIENTIFIC:
        ctx->r.numericForm = 0;
        return;
    case CL_FORM_ENGINEERING:
        ctx->r.numericForm = 1;
        return;
    default: {  // CL_FORM_VALUE, CL_FORM_EXPR
        StringRef v = evaluateClauseExpression(ctx);
        int form = textIs(v, "SCIENTIFIC") ? 0 : textIs(v, "ENGINEERING") ? 1 : -1;
        releaseValue(ctx, v);
        if (form < 0) raiseError(ctx, 33);
        ctx->r.numericForm = (uint8_t)form;
        return;
    }
    }
}

// ---- ADDRESS and commands -----------------------------------------------------

constexpr size_t MAX_ENVIRONMENT_NAME = 250;

// The environment name of ADDRESS name [command]: from the running image's
// literal pool, upper-cased when written as a symbol.
static StringRef environmentNameCell(InvocationContext *ctx) {
    const uint8_t *cell = ctx->r.currentCell;
    int code = cellCodeAt(cell);
    // These literal kinds take two cells, and the pool reference is in the second. The cursor set
    // below therefore ends up past both.
    if (code >= TK_HEXSTRING && code <= TK_BINSTRING + 1) cell += CELL;
    StringRef name = runningLiteralCopy(ctx, cellValueAt(cell));
    ctx->r.currentCell = cell + CELL;
    if (code >= TK_STEM && code <= TK_INVALID + 1) {
        for (char *p = name.start; p && p < name.block->dataEnd; p++)
            if (*p >= 'a' && *p <= 'z') *p = (char)(*p - 32);
    }
    // A name of 250 characters passes and one of 251 raises error 29.
    if (name.length() > MAX_ENVIRONMENT_NAME) raiseError(ctx, 29);
    return name;
}

static void setEnvironment(InvocationContext *ctx, StringRef name) {
    ownRoutineSettings(ctx);
    // The new name is held before the old previous one is let go, in case both are the same block.
    // The current name moves to previous along with its share, so its count stays as it is: from
    // current A and previous B, setting C releases B and leaves C and A.
    stringShare(name);
    stringUnshare(ctx, ctx->r.previousEnvironment);
    ctx->r.previousEnvironment = ctx->r.currentEnvironment;
    ctx->r.currentEnvironment = name;
}

static void executeCommand(InvocationContext *ctx) {
    StringRef command = evaluateClauseExpression(ctx);
    traceCommandText(ctx, command);
    // The share taken here is not undone in this function: the command is still held when it is
    // passed to finishCommand, after its text has been sent and its outcome traced.
    stringShare(command);
    int condition = sendCommand(ctx, command);
    traceCommandOutcome(ctx, condition);
    finishCommand(ctx, command, condition);
}

static void executeAddress(InvocationContext *ctx, int code) {
    ownRoutineSettings(ctx);
    switch (code) {
    case CL_ADDRESS_SWAP: {
        // The two names trade places together with their shares, so no count changes.
        StringRef t = ctx->r.currentEnvironment;
        ctx->r.currentEnvironment = ctx->r.previousEnvironment;
        ctx->r.previousEnvironment = t;
        return;
    }
    case CL_ADDRESS_VALUE:
    case CL_ADDRESS_EXPR: {
        StringRef v = evaluateClauseExpression(ctx);
        if (v.length() > MAX_ENVIRONMENT_NAME) raiseError(ctx, 29);
        // A block that something else holds is copied, so the environment name gets a block of its
        // own.
        if (v.block->shareCount != 0) v = stringCopy(ctx, v);
        setEnvironment(ctx, v);
        return;
    }
    case CL_ADDRESS_SET:
        setEnvironment(ctx, environmentNameCell(ctx));
        return;
    default: {  // CL_ADDRESS_COMMAND: one command in the named environment
        StringRef name = environmentNameCell(ctx);
        stringShare(name);
        StringRef saved = ctx->r.currentEnvironment;
        // The outer name is on record here for as long as the one-shot name is in force, which
        // includes the evaluation of the command expression. The previous environment is not
        // touched, so a later swap is unaffected.
        ctx->r.oneShotSaved = saved;
        ctx->r.currentEnvironment = name;
        StringRef command = evaluateClauseExpression(ctx);
        traceCommandText(ctx, command);
        stringShare(command);
        int condition = sendCommand(ctx, command);
        ctx->r.currentEnvironment = saved;
        ctx->r.oneShotSaved = noValue;
        // Let go only after currentEnvironment points back at the saved name, so the field does
        // not refer to a released block.
        stringUnshare(ctx, name);
        traceCommandOutcome(ctx, condition);
        finishCommand(ctx, command, condition);
        return;
    }
    }
}

// ---- SAY ----------------------------------------------------------------------

static void executeSay(InvocationContext *ctx) {
    StringRef v = evaluateClauseExpression(ctx);
    writeTerminalLine(ctx, v, TERMINAL_SAY);
    releaseValue(ctx, v);
}

// ---- The loop -----------------------------------------------------------------

int executeClauses(InvocationContext *ctx, int bodyKind) {
    // A nested body runs in its own call with its own count, so a THEN or ELSE end met here lowers
    // the trace indent only if this call raised it.
    int openThenElse = 0;  // THEN/ELSE clauses opened by this call
    for (;;) {
        // Cells that go on with "goto nextClause" skip these checks, so requests and pending
        // conditions are not taken up between a jump or THEN and the clause it leads to.
        clauseChecks(ctx);
    nextClause:
        const uint8_t *cell = ctx->r.currentCell;
        int code = cellCodeAt(cell);
        // In a jump cell this value is a distance and not a line. The jump goes straight back to
        // nextClause, where the target's own line replaces it.
        ctx->r.clauseLine = cellValueAt(cell);
        ctx->r.currentClause = cell;
        ctx->clausesSinceEntry++;
        bool traced = false;
        if (unlikely(ctx->r.traceSetting & (TRACE_CLAUSES | TRACE_COMMANDS | TRACE_LABELS)))
            traced = traceClauseIfAsked(ctx, cell, code);
        if (unlikely(traced) && (ctx->r.traceSetting & TRACE_INTERACTIVE)) {
            switch (code) {
            case KW_LEAVE:
            case KW_ITERATE:
            case KW_SELECT:
            case CL_DO_SIMPLE:
            case KW_END:
                // These pause before they take effect.
                traced = false;
                // True asks for the clause to be run again. The cursor has not yet moved past the
                // head cell, so continuing is enough; the pause at the bottom of the loop has to
                // set it back.
                if (pauseAfterClause(ctx)) continue;
                break;
            case CL_DO_FOREVER:
            case CL_DO_WHILE:
            case CL_DO_UNTIL:
            case CL_DO_CONTROLLED:
            case CL_DO_COUNT:
                traced = false;  // a loop pauses at the start of each pass
                break;
            default:
                break;
            }
        }
        ctx->r.currentCell = cell + CELL;
        switch (code) {
        case CL_ASSIGN:
            executeAssignment(ctx);
            break;
        case CL_JUMP:
            // The distance counts from the jump cell itself, not from the cell after it: a value
            // of 5 lands five cells further on.
            ctx->r.currentCell = cell + (ptrdiff_t)cellValueAt(cell) * CELL;
            goto nextClause;
        case KW_THEN:
        case KW_ELSE:
            ctx->r.traceIndent++;
            openThenElse++;
            goto nextClause;
        case CL_THEN_END:
        case CL_ELSE_END:
            if (openThenElse > 0) {
                ctx->r.traceIndent--;
                openThenElse--;
            }
            goto nextClause;
        case KW_IF:
        case KW_WHEN:
            executeIf(ctx);
            break;
        case KW_SAY:
            executeSay(ctx);
            break;
        case KW_END:
            if (bodyKind == LOOP_BODY) {
                const int pass = endLoopPass(ctx);
                if (pass == PASS_NEXT) {
                    // A new pass starts outside the THEN and ELSE clauses of the last one, so none
                    // may be left over to be counted down.
                    openThenElse = 0;
                    continue;
                }
                // After PASS_NEXT the body goes on in this same call. Otherwise the caller learns
                // whether the loop is finished or whether it must end the pass itself.
                return pass == PASS_DONE ? EXIT_LOOP_DONE : EXIT_END;
            }
            if (bodyKind == GROUP_BODY || bodyKind == SELECT_BODY || bodyKind == OTHERWISE_BODY) return EXIT_END;
            raiseError(ctx, 10);
        case KW_LEAVE:
        case KW_ITERATE:
            return executeLeaveIterate(ctx, code);
        case CL_DO_FOREVER:
        case CL_DO_WHILE:
        case CL_DO_UNTIL:
        case CL_DO_CONTROLLED:
        case CL_DO_COUNT: {
            int r = executeDoLoop(ctx, code);
            // A nonzero code is handed up one call at a time, so a RETURN inside nested loops ends
            // each of them on its way out.
            if (r) return r;
            break;
        }
        case CL_DO_SIMPLE: {
            int r = executeDoSimple(ctx);
            if (r) return r;
            break;
        }
        case KW_SELECT: {
            int r = executeSelect(ctx);
            if (r) return r;
            break;
        }
        case KW_OTHERWISE:
            return executeOtherwise(ctx);
        case CL_CALL:
            executeCall(ctx);
            break;
        case KW_RETURN:
            return executeReturn(ctx);
        case KW_EXIT:
            executeExit(ctx);
        case CL_EOF:
            // The end of interpreted text only ends this call. For other bodies the end cell ends
            // the program, with no result and with the loop records released before control is
            // transferred.
            if (bodyKind == INTERPRET_BODY) return EXIT_INTERPRET_EOF;
            ctx->r.currentCell = cell;  // stays on the end for anything that looks
            ctx->resultValue = noValue;
            discardLoops(ctx);
            transferToRecovery(ctx, RECOVER_EXIT);
        case CL_LABEL:
            ctx->r.currentCell = cell + 3 * CELL;
            // Takes back the count made above, so labels do not stop a PROCEDURE that follows them
            // from being the first clause.
            ctx->clausesSinceEntry--;
            break;
        case KW_NOP:
            break;
        case KW_DROP:
            executeDrop(ctx);
            break;
        case KW_PROCEDURE:
            executeProcedure(ctx);
            break;
        case KW_INTERPRET:
            // Only a RETURN is passed up; after another result the loop goes on with the next
            // clause.
            if (executeInterpret(ctx, traced) == EXIT_RETURN) return EXIT_RETURN;
            continue;  // no interactive pause follows an INTERPRET clause
        case KW_OPTIONS:
            executeOptions(ctx);
            break;
        case KW_NUMERIC:
            raiseError(ctx, 20);
        case CL_DIGITS_DEFAULT:
        case CL_DIGITS:
        case CL_FUZZ_DEFAULT:
        case CL_FUZZ:
        case CL_FORM_DEFAULT:
        case CL_FORM_SCIENTIFIC:
        case CL_FORM_ENGINEERING:
        case CL_FORM_VALUE:
        case CL_FORM_EXPR:
            executeNumeric(ctx, code);
            break;
        case CL_ADDRESS_SWAP:
        case CL_ADDRESS_VALUE:
        case CL_ADDRESS_COMMAND:
        case CL_ADDRESS_SET:
        case CL_ADDRESS_EXPR:
            executeAddress(ctx, code);
            break;
        case CL_COMMAND:
            executeCommand(ctx);
            break;
        case TK_ERROR:
        case CL_ERROR:
            // The error number was stored when the clause was translated and is raised only now,
            // so a faulty clause that is not reached does no harm.
            raiseError(ctx, cellValueAt(cell + CELL));
        case TK_RPAREN:
        case TK_COMMA:
            raiseError(ctx, 37);
        case CL_END_NAMED:
            raiseError(ctx, 10);
        case CL_SIGNAL:
            // SIGNAL ends the active structures, so its code is returned for the calls running
            // them to unwind, instead of going on in this body.
            return executeSignalLabel(ctx);
        case CL_SIGNAL_VALUE:
        case CL_SIGNAL_EXPR:
            return executeSignalValue(ctx);
        case CL_SIGNAL_ON:
        case CL_CALL_ON:
            executeTrapOn(ctx, code);
            break;
        case CL_SIGNAL_OFF:
        case CL_CALL_OFF:
            executeTrapOff(ctx, code);
            break;
        case KW_PARSE:
        case CL_PARSE_UPPER: {
            // The source keyword cell (or a deferred error pair) follows.
            int source = cellCodeAt(ctx->r.currentCell);
            // For a deferred error pair this leaves the cursor on the second cell, which holds the
            // error number.
            ctx->r.currentCell += CELL;
            parseInstruction(ctx, code == CL_PARSE_UPPER, source);
            break;
        }
        case CL_PARSE_LOWER:
        case CL_PARSE_CASELESS:
        case CL_PARSE_UPPER_CASELESS:
        case CL_PARSE_LOWER_CASELESS: {
            int source = cellCodeAt(ctx->r.currentCell);
            ctx->r.currentCell += CELL;
            parseInstructionCased(ctx, parseHeadCase(code), parseHeadCaseless(code), source);
            break;
        }
        case KW_PULL:
            // PULL and ARG are the short forms of PARSE UPPER PULL and PARSE UPPER ARG, so the
            // head code itself serves as the source.
            parseInstruction(ctx, true, KW_PULL);
            break;
        case KW_ARG:
            parseInstruction(ctx, true, KW_ARG);
            break;
        case KW_PUSH:
        case KW_QUEUE: {
            StringRef v = evaluateClauseExpression(ctx);
            // PUSH puts the line where it is read next, QUEUE behind the lines already there.
            pushQueueLine(ctx, v, code == KW_PUSH);
            releaseValue(ctx, v);
            break;
        }
        case KW_TRACE:
        case CL_TRACE_SETTING:
        case CL_TRACE_EXPR:
        case CL_TRACE_VALUE:
            executeTrace(ctx, code);
            break;
        default:
            raiseError(ctx, 49);
        }
        // The setting is read again because the clause itself may have changed it. Clauses that
        // paused earlier have cleared traced and do not pause twice.
        if (unlikely(traced) && (ctx->r.traceSetting & TRACE_INTERACTIVE) && pauseAfterClause(ctx))
            ctx->r.currentCell = ctx->r.currentClause;
    }
}
