// Control structures: IF and WHEN, SELECT and OTHERWISE, the DO forms, LEAVE
// and ITERATE. Groups and loop bodies run as nested calls of the clause loop.
#include "exec/control.h"
#include <cstddef>
#include "trace/trace.h"
#include "context/context.h"
#include "arith/arith.h"
#include "arith/number_cache.h"
#include "eval/expression.h"
#include "eval/integer_plans.h"
#include "eval/trace_hooks.h"
#include "eval/varpool.h"
#include "trace/trace.h"
#include "translate/image.h"
#include "exec/conditions.h"
#include "exec/executor.h"

constexpr ptrdiff_t CELL = CELL_BYTES;  // one cell, as a pointer step

static inline void releaseValue(InvocationContext *ctx, StringRef v) {
    if (v.start && v.block->shareCount == 0) stringRelease(ctx, v.block);
}

static void releaseRecord(InvocationContext *ctx, LoopRecord *rec) {
    stringUnshare(ctx, rec->stepValue);
    stringUnshare(ctx, rec->limitValue);
    stringUnshare(ctx, rec->lastAssigned);
    rec->stepValue = rec->limitValue = rec->lastAssigned = noValue;
}

void discardLoops(InvocationContext *ctx) {
    for (LoopRecord *rec = ctx->r.loopStack; rec; rec = rec->outerLoop) releaseRecord(ctx, rec);
    ctx->r.loopStack = nullptr;
}

bool findNamedLoop(InvocationContext *ctx, const uint8_t *nameCell) {
    while (LoopRecord *rec = ctx->r.loopStack) {
        if (rec->controlVariable && sameVariableReference(rec->controlVariable, nameCell)) return true;
        releaseRecord(ctx, rec);
        ctx->r.loopStack = rec->outerLoop;
    }
    return false;
}

// The truth value of an expression that starts with a compound, without
// the ordinary evaluation: a compound alone whose value is 0 or 1 (if flag.i)
// is that value; a compound followed by an operator may have a plan of its
// own. -1 when neither serves (nothing changed).
[[gnu::noinline]] static int compoundTruth(InvocationContext *ctx) {
    const uint8_t *cell = ctx->r.currentCell;
    if (tracingResults(ctx)) return -1;
    const uint8_t *after = cell + CELL * (size_t)cellValueAt(cell);
    const int next = cellCodeAt(after);
    if ((next < 60 || next > TK_CALL_STRING) && next != TK_COMMA && next != TK_RPAREN && next != TK_ERROR) {
        int bit;
        if (!compoundTruthValue(ctx, cell, &bit)) return -1;
        ctx->r.currentCell = after;
        return bit;
    }
    int64_t r;
    if ((unsigned)next - TK_PLUS <= (unsigned)(TK_POWER - TK_PLUS) && evaluateCompoundClausePlan(ctx, &r, true))
        return r != 0;
    return -1;
}

// truthValue by the ordinary evaluation.
[[gnu::noinline]] static bool evaluatedTruthValue(InvocationContext *ctx) {
    if (cellCodeAt(ctx->r.currentCell) == TK_COMPOUND) {
        const int t = compoundTruth(ctx);
        if (t >= 0) return t != 0;
    }
    StringRef v = evaluateClauseExpression(ctx);
    int bit;
    bool ok = isBoolean(v, &bit);
    releaseValue(ctx, v);
    if (!ok) raiseError(ctx, 34);
    return bit != 0;
}

// The truth value of the expression at currentCell: exactly 0 or 1 (error 34).
static inline bool truthValue(InvocationContext *ctx) {
    // A whole-number comparison ending the clause gives its outcome directly;
    // anything else (and a result to be traced) takes the ordinary path.
    int64_t r;
    if (!tracingResults(ctx) && evaluateClausePlan(ctx, &r, true)) return r != 0;
    return evaluatedTruthValue(ctx);
}

int executeIf(InvocationContext *ctx) {
    // True: step over the false branch's jump; false: the jump is the next clause.
    if (truthValue(ctx)) ctx->r.currentCell += CELL;
    return 0;
}

int executeSelect(InvocationContext *ctx) {
    enterNesting(ctx);
    ctx->r.traceIndent++;
    int r = executeClauses(ctx, SELECT_BODY);
    ctx->r.traceIndent--;
    ctx->r.nestingDepth--;
    return r == EXIT_END ? 0 : r;
}

int executeOtherwise(InvocationContext *ctx) {
    ctx->r.traceIndent++;
    int r = executeClauses(ctx, OTHERWISE_BODY);
    ctx->r.traceIndent--;
    return r;
}

int executeDoSimple(InvocationContext *ctx) {
    enterNesting(ctx);
    ctx->r.traceIndent++;
    int r = executeClauses(ctx, GROUP_BODY);
    ctx->r.traceIndent--;
    ctx->r.nestingDepth--;
    return r == EXIT_END ? 0 : r;
}

int executeLeaveIterate(InvocationContext *ctx, int code) {
    if (!ctx->r.loopStack) raiseError(ctx, 28);
    const uint8_t *name = ctx->r.currentCell;
    int nc = cellCodeAt(name);
    if (nc >= TK_STEM && nc <= 110 && !findNamedLoop(ctx, name)) raiseError(ctx, 28);
    return code == KW_LEAVE ? EXIT_LEAVE : EXIT_ITERATE;
}

// ---- Repetitive loops ----------------------------------------------------------

static const int64_t powersOfTen[19] = {
    1LL, 10LL, 100LL, 1000LL, 10000LL, 100000LL, 1000000LL, 10000000LL, 100000000LL,
    1000000000LL, 10000000000LL, 100000000000LL, 1000000000000LL, 10000000000000LL,
    100000000000000LL, 1000000000000000LL, 10000000000000000LL, 100000000000000000LL,
    1000000000000000000LL,
};

// The largest whole number of `digits` digits (capped at 18; at least 1,
// which NUMERIC keeps for DIGITS and DIGITS - FUZZ), and whether |v| is
// within such a limit.
static inline int64_t wholeLimit(int32_t digits) { return powersOfTen[digits > 18 ? 18 : digits] - 1; }
static inline bool within(int64_t v, int64_t limit) { return (uint64_t)v + (uint64_t)limit <= 2 * (uint64_t)limit; }

// The bounds of the whole-number paths of a loop at the current DIGITS and
// FUZZ, made again when they change (a NUMERIC instruction in the body).
static inline void currentLimits(InvocationContext *ctx, LoopRecord *rec) {
    static_assert(offsetof(RoutineState, numericFuzz) == offsetof(RoutineState, numericDigits) + 4);
    int64_t key;
    __builtin_memcpy(&key, &ctx->r.numericDigits, sizeof key);
    if (key != rec->limitSettings) [[unlikely]] {
        rec->limitSettings = key;
        rec->testLimit = wholeLimit(ctx->r.numericDigits - ctx->r.numericFuzz);
        rec->stepLimit = wholeLimit(ctx->r.numericDigits);
    }
}

// The text of v is exactly its canonical decimal form (what adding zero gives).
static bool canonicalInteger(StringRef s, int64_t v) {
    size_t n = s.length();
    const char *p = s.data();
    if (n == 0) return false;
    if (v == 0) return n == 1 && p[0] == '0';
    if (p[0] == '-') {
        p++;
        n--;
    }
    return n > 0 && p[0] >= '1' && p[0] <= '9' && (s.data()[0] == '-') == (v < 0);
}

// A DO expression made a number by adding zero. When the number is a small
// whole number, *integer receives it and *isInteger is set.
static StringRef numberValue(InvocationContext *ctx, StringRef v, int64_t *integer, uint8_t *isInteger) {
    int64_t i;
    if (smallInteger(ctx, v, &i) && canonicalInteger(v, i)) {
        *integer = i;
        *isInteger = 1;
        return v;
    }
    StringRef n = addInt(ctx, v, 0);
    releaseValue(ctx, v);
    *isInteger = smallInteger(ctx, n, &i) && canonicalInteger(n, i);
    *integer = *isInteger ? i : 0;
    return n;
}

// Assign value to the loop's control variable; the record keeps a share of
// the value so that an unchanged variable is recognised without parsing.
static void assignControl(InvocationContext *ctx, LoopRecord *rec, StringRef value, int64_t integer, bool isInteger) {
    ctx->r.currentCell = rec->controlVariable;
    assignVariable(ctx, value);
    stringShare(value);
    stringUnshare(ctx, rec->lastAssigned);
    rec->lastAssigned = isInteger ? value : noValue;
    // A block's text start and capacity stay as they are while the record's
    // share holds it.
    rec->lastInPlace = isInteger && value.start == value.block->dataStart && value.block->capacity >= 20;
    if (!isInteger) stringUnshare(ctx, value);
    rec->lastInteger = integer;
}

// The step at the end of a pass of a controlled loop: the control variable's
// current value plus the BY value, assigned back.
static void stepControl(InvocationContext *ctx, LoopRecord *rec) {
    const uint8_t *ctrl = rec->controlVariable;
    currentLimits(ctx, rec);
    const int64_t limit = rec->stepLimit;
    // Both below 10^18 when they are used: their sum does not overflow.
    const int64_t next = (int64_t)((uint64_t)rec->lastInteger + (uint64_t)rec->stepInteger);
    if (rec->lastAssigned.start && rec->integerStep && within(rec->lastInteger, limit) &&
        within(rec->stepInteger, limit) && within(next, limit)) {
        // Unchanged since the last step (the record's share keeps the block
        // from being reused): the integer forms are exact.
        StringRef cur;
        if (cellCodeAt(ctrl) == TK_SYMBOL) {
            cur = slotValue(ctx, cellValueAt(ctrl));
        } else {
            ctx->r.currentCell = ctrl;
            bool had;
            cur = fetchVariable(ctx, &had);
        }
        StringBlock *b = rec->lastAssigned.block;
        if (cur.block == b && cur.start == rec->lastAssigned.start && b->dataEnd == cur.block->dataEnd) {
            if (b->shareCount == 2 && cur.start == b->dataStart && b->capacity >= 20) {
                // Only the variable and this record hold the value: the new
                // number is written over it, which is the same as assigning.
                overwriteWithInteger(b, next);
                rec->lastInteger = next;
            } else {
                StringRef v = wholeNumberToString(ctx, next);
                assignControl(ctx, rec, v, next, true);
            }
            if (tracingResults(ctx)) traceIntermediate(ctx, ">>>", rec->lastAssigned);
            return;
        }
    }
    ctx->r.currentCell = ctrl;
    bool had;
    StringRef cur = fetchVariable(ctx, &had);
    stringShare(cur);
    StringRef v = addNumbers(ctx, cur, rec->stepValue);
    stringUnshare(ctx, cur);
    int64_t i;
    bool isInt = smallInteger(ctx, v, &i) && canonicalInteger(v, i);
    if (tracingResults(ctx)) traceIntermediate(ctx, ">>>", v);
    assignControl(ctx, rec, v, isInt ? i : 0, isInt);
}

// The range of last integers for which endLoopPass takes the pass at the
// current DIGITS and FUZZ: the last within the step's bound, the next within
// the TO test's (the narrower one), the BY and TO values within theirs.
[[gnu::noinline]] static void passRange(InvocationContext *ctx, LoopRecord *rec, int64_t key) {
    rec->passSettings = key;
    currentLimits(ctx, rec);
    const int64_t s = rec->stepLimit, t = rec->testLimit, step = rec->stepInteger;
    if (!within(step, s) || (rec->hasLimit && !within(rec->limitInteger, t))) {
        rec->passLow = 1;
        rec->passHigh = 0;
        return;
    }
    rec->passLow = -t - step > -s ? -t - step : -s;
    rec->passHigh = t - step < s ? t - step : s;
}

// endLoopPass for a loop without a control variable (DO FOREVER, DO count),
// and for any loop while something is traced.
[[gnu::noinline]] static int endUncontrolledPass(InvocationContext *ctx, LoopRecord *rec) {
    if (rec->passAtEnd != PASS_UNCONTROLLED ||
        (ctx->r.traceSetting & (TRACE_CLAUSES | TRACE_RESULTS | TRACE_INTERMEDIATES)))
        return PASS_NOT_TAKEN;
    ctx->r.nestingDepth = rec->entryDepth + 1;
    ctx->r.clauseLine = rec->doLine;
    ctx->r.currentClause = rec->doClause;
    if (rec->count >= 0) {
        if (rec->count == 0) return PASS_DONE;
        rec->count--;
    }
    ctx->r.traceIndent = rec->outerIndent + 1;
    ctx->r.currentCell = rec->body;
    return PASS_NEXT;
}

int endLoopPass(InvocationContext *ctx) {
    LoopRecord *rec = ctx->r.loopStack;
    if (rec->passAtEnd != PASS_CONTROLLED ||
        (ctx->r.traceSetting & (TRACE_CLAUSES | TRACE_RESULTS | TRACE_INTERMEDIATES)))
        return endUncontrolledPass(ctx, rec);
    int64_t key;
    __builtin_memcpy(&key, &ctx->r.numericDigits, sizeof key);
    if (key != rec->passSettings) [[unlikely]]
        passRange(ctx, rec, key);
    const int64_t last = rec->lastInteger;
    if (last < rec->passLow || last > rec->passHigh || !rec->lastAssigned.start) return PASS_NOT_TAKEN;
    // Only the variable and the record hold the value last assigned: the new
    // number is written over it.
    const VariableEntry *e = rec->controlEntry;
    StringBlock *b = rec->lastAssigned.block;
    if (e->setLevel != (int16_t)ctx->r.procedureLevel || e->value.start != rec->lastAssigned.start ||
        e->value.block != b || b->shareCount != 2 || !rec->lastInPlace)
        return PASS_NOT_TAKEN;
    const int64_t next = last + rec->stepInteger;
    ctx->r.nestingDepth = rec->entryDepth + 1;
    ctx->r.clauseLine = rec->doLine;
    ctx->r.currentClause = rec->doClause;
    overwriteWithInteger(b, next);
    rec->lastInteger = next;
    if ((next ^ rec->endMask) > rec->endKey) return PASS_DONE;
    ctx->r.traceIndent = rec->outerIndent + 1;
    ctx->r.currentCell = rec->body;
    return PASS_NEXT;
}

// With clauses traced, the DO clause is shown again after each pass and
// when LEAVE ends the loop.
static void retraceLoop(InvocationContext *ctx, int32_t indent, int32_t line, const uint8_t *clause) {
    ctx->r.traceIndent = indent;
    ctx->r.clauseLine = line;
    ctx->r.currentClause = clause;
    traceClause(ctx, clause);
}

// Interactive tracing pauses at the start of each pass of a loop.
static inline bool pauseAtPass(InvocationContext *ctx) {
    return (ctx->r.traceSetting & (TRACE_INTERACTIVE | TRACE_CLAUSES)) == (TRACE_INTERACTIVE | TRACE_CLAUSES) &&
           pauseAfterClause(ctx);
}

int executeDoLoop(InvocationContext *ctx, int code) {
    const uint8_t *distanceCell = ctx->r.currentCell;
    const uint8_t *afterLoop = distanceCell + (ptrdiff_t)cellValueAt(distanceCell) * CELL;
    ctx->r.currentCell = distanceCell + CELL;

    LoopRecord rec;
    rec.outerLoop = ctx->r.loopStack;
    rec.controlVariable = nullptr;
    rec.stepValue = rec.limitValue = rec.lastAssigned = noValue;
    rec.lastInteger = 0;
    rec.lastInPlace = 0;
    rec.stepInteger = 1;
    rec.limitInteger = 0;
    rec.integerStep = 1;
    rec.integerLimit = 0;
    bool hasLimit = false;
    int64_t count = -1;  // DO count or FOR count; -1 when absent
    int32_t conditionCode = 0;
    const uint8_t *condition = nullptr;
    StringRef initial = noValue;
    int64_t initialInteger = 0;
    uint8_t initialIsInteger = 0;

    if (code == CL_DO_COUNT) {
        StringRef v = evaluateClauseExpression(ctx);
        int32_t n = requireWholeNumberAt(ctx, v, ctx->r.numericDigits);
        releaseValue(ctx, v);
        if (n < 0) raiseError(ctx, 26);
        count = n;
    } else if (code == CL_DO_CONTROLLED) {
        rec.controlVariable = ctx->r.currentCell;
        ctx->r.currentCell = skipVariableReference(rec.controlVariable);
        initial = numberValue(ctx, evaluateClauseExpression(ctx), &initialInteger, &initialIsInteger);
        stringShare(initial);
        for (;;) {
            const uint8_t *opt = ctx->r.currentCell;
            int oc = cellCodeAt(opt);
            if (oc == KW_TO || oc == KW_BY) {
                ctx->r.currentCell = opt + CELL;
                int64_t i;
                uint8_t isInt;
                StringRef v = numberValue(ctx, evaluateClauseExpression(ctx), &i, &isInt);
                stringShare(v);
                if (oc == KW_TO) {
                    rec.limitValue = v;
                    rec.limitInteger = i;
                    rec.integerLimit = isInt;
                    hasLimit = true;
                } else {
                    rec.stepValue = v;
                    rec.stepInteger = i;
                    rec.integerStep = isInt;
                }
            } else if (oc == KW_FOR) {
                ctx->r.currentCell = opt + CELL;
                StringRef v = evaluateClauseExpression(ctx);
                int32_t n = requireWholeNumberAt(ctx, v, ctx->r.numericDigits);
                releaseValue(ctx, v);
                if (n < 0) raiseError(ctx, 26);
                count = n;
            } else if (oc == TK_ERROR) {
                raiseError(ctx, cellValueAt(opt + CELL));
            } else {
                break;
            }
        }
        if (rec.stepValue.isNoValue()) rec.stepValue = stringOne;
    }

    // Optional WHILE or UNTIL condition.
    const uint8_t *cc = ctx->r.currentCell;
    int c = cellCodeAt(cc);
    if (c == KW_WHILE || c == KW_UNTIL) {
        if (cellValueAt(cc) != 0) raiseError(ctx, cellValueAt(cc));
        conditionCode = c;
        const uint8_t *end = cc + CELL;
        condition = end + CELL;
        ctx->r.currentCell = end + (ptrdiff_t)cellValueAt(end) * CELL;
    } else if (code == CL_DO_WHILE || code == CL_DO_UNTIL) {
        raiseError(ctx, 49);
    }
    const uint8_t *body = ctx->r.currentCell;

    if (code == CL_DO_CONTROLLED) {
        rec.lastAssigned = noValue;
        ctx->r.loopStack = &rec;  // visible before the first assignment's unwinding
        assignControl(ctx, &rec, initial, initialInteger, initialIsInteger);
        stringUnshare(ctx, initial);
    } else {
        ctx->r.loopStack = &rec;
    }

    int32_t savedIndent = ctx->r.traceIndent;
    int32_t savedLine = ctx->r.clauseLine;
    const uint8_t *savedClause = ctx->r.currentClause;
    int32_t entryDepth = ctx->r.nestingDepth;
    enterNesting(ctx);

    if (pauseAtPass(ctx)) {
        // "=" at the pause: the DO clause runs again from the start.
        releaseRecord(ctx, &rec);
        ctx->r.loopStack = rec.outerLoop;
        ctx->r.traceIndent = savedIndent;
        ctx->r.nestingDepth = entryDepth;
        ctx->r.currentCell = savedClause;
        return 0;
    }

    bool controlled = code == CL_DO_CONTROLLED;
    bool namedEndMismatch = controlled && cellCodeAt(afterLoop) == CL_END_NAMED && cellValueAt(afterLoop) != 0;
    rec.hasLimit = hasLimit;
    rec.limitSettings = 0;
    rec.count = count;
    rec.passAtEnd = PASS_GENERAL;
    if (conditionCode == 0 && !namedEndMismatch) {
        if (!controlled)
            rec.passAtEnd = PASS_UNCONTROLLED;
        else if (cellCodeAt(rec.controlVariable) == TK_SYMBOL && count < 0 && rec.integerStep &&
                 (!hasLimit || rec.integerLimit))
            rec.passAtEnd = PASS_CONTROLLED;
    }
    if (rec.passAtEnd == PASS_CONTROLLED) {
        rec.controlEntry = &ctx->p.variableSlots[cellValueAt(rec.controlVariable)];
        rec.passSettings = 0;
        rec.endMask = rec.stepInteger < 0 ? -1 : 0;
        rec.endKey = hasLimit ? rec.limitInteger ^ rec.endMask : INT64_MAX;
    }
    rec.body = body;
    rec.doClause = savedClause;
    rec.doLine = savedLine;
    rec.outerIndent = savedIndent;
    rec.entryDepth = entryDepth;

    for (;;) {
        // Tests before the pass: TO, FOR or the count, WHILE.
        if (hasLimit) {
            bool ends;
            bool negativeStep;
            currentLimits(ctx, &rec);
            const int64_t limit = rec.testLimit;
            if (rec.lastAssigned.start && rec.integerLimit && rec.integerStep && within(rec.lastInteger, limit) &&
                within(rec.limitInteger, limit)) {
                negativeStep = rec.stepInteger < 0;
                ends = negativeStep ? rec.lastInteger < rec.limitInteger : rec.lastInteger > rec.limitInteger;
            } else {
                ctx->r.currentCell = rec.controlVariable;
                bool had;
                StringRef cur = fetchVariable(ctx, &had);
                stringShare(cur);
                int cmp = compareNumbersAt(ctx, cur, rec.limitValue, ctx->r.numericDigits - ctx->r.numericFuzz);
                stringUnshare(ctx, cur);
                if (cmp == NOT_A_NUMBER) raiseError(ctx, 41);
                negativeStep = rec.integerStep ? rec.stepInteger < 0 : rec.stepValue.start[0] == '-';
                ends = negativeStep ? cmp < 0 : cmp > 0;
            }
            if (ends) break;
        }
        if (rec.count >= 0) {
            if (rec.count - 1 < 0) break;
            rec.count--;
        }
        if (conditionCode == KW_WHILE) {
            ctx->r.currentCell = condition;
            if (!truthValue(ctx)) break;
        }

        ctx->r.currentCell = body;
        ctx->r.traceIndent = savedIndent + 1;
        int r = executeClauses(ctx, LOOP_BODY);
        if (r == EXIT_LOOP_DONE) break;  // endLoopPass made the pass end, the step and the test
        // The RETURN or SIGNAL has dropped this record with the others.
        if (r == EXIT_RETURN || r == EXIT_SIGNAL) return r;
        if (r == EXIT_LEAVE || r == EXIT_ITERATE) {
            if (ctx->r.loopStack != &rec) {
                // Aimed at an outer loop: this record was dropped on the way.
                ctx->r.traceIndent = savedIndent;
                ctx->r.nestingDepth = entryDepth;
                return r;
            }
            if (r == EXIT_LEAVE) {
                if (ctx->r.traceSetting & TRACE_CLAUSES) retraceLoop(ctx, savedIndent, savedLine, savedClause);
                break;
            }
        }

        // End of the pass.
        ctx->r.nestingDepth = entryDepth + 1;
        ctx->r.traceIndent = savedIndent;
        ctx->r.clauseLine = savedLine;
        ctx->r.currentClause = savedClause;
        if (ctx->r.traceSetting & TRACE_CLAUSES) {
            retraceLoop(ctx, savedIndent, savedLine, savedClause);
            pauseAtPass(ctx);
        }
        if (namedEndMismatch) {
            // The END names another variable: execution goes on with that
            // END's name part, which raises error 10.
            releaseRecord(ctx, &rec);
            ctx->r.loopStack = rec.outerLoop;
            ctx->r.nestingDepth = entryDepth;
            ctx->r.currentCell = afterLoop;
            return 0;
        }
        if (conditionCode == KW_UNTIL) {
            ctx->r.currentCell = condition;
            if (truthValue(ctx)) break;
        }
        if (controlled) stepControl(ctx, &rec);
    }

    releaseRecord(ctx, &rec);
    ctx->r.loopStack = rec.outerLoop;
    ctx->r.traceIndent = savedIndent;
    ctx->r.nestingDepth = entryDepth;
    ctx->r.currentCell = afterLoop;
    return 0;
}
