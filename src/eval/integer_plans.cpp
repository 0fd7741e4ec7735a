// Integer plans: decoding an expression's cells into the order of its
// operations, and running that order on 64-bit integers.
#include "eval/integer_plans.h"
#include <cstddef>
#include <cstring>
#include <array>
#include <utility>
#include "context/context.h"
#include "arith/arith.h"
#include "arith/number_cache.h"
#include "eval/expression.h"
#include "eval/trace_hooks.h"
#include "eval/varpool.h"
#include "translate/image.h"

namespace {

constexpr int PLAN_CELLS = 24;  // cells a plan covers, the one after the expression included
constexpr int PLAN_STEPS = 15;  // with the fields below, a plan takes 512 bytes
constexpr int PLAN_ENTRIES = 256;
constexpr int PLAN_OPERATORS = 24;  // operator stack of the decoding

enum : uint8_t {
    STEP_ADD = 1,
    STEP_SUBTRACT,
    STEP_MULTIPLY,
    STEP_DIVIDE,
    STEP_INTDIVIDE,
    STEP_REMAINDER,
    STEP_POWER,        // through the arithmetic's integer operation
    STEP_COMPARE,      // = \= < <= > >=
};

// What a plan's value is and where its expression ends.
enum : uint8_t {
    PLAN_COMPARISON = 1,  // the last operation is a comparison
    PLAN_ENDS_CLAUSE = 2, // the cell after it is not ")", "," or a deferred error
    PLAN_COMPOUNDS = 4,   // some operands are compounds
    PLAN_SERVES = 8,      // the expression has a plan (stepCount > 0)
    PLAN_POWERS = 0x10,   // some step is a power
    PLAN_RAN = 0x80,      // with the flags of a plan that serves: what a successful run answers
};

// Where an operand of a decoded step comes from: the result of an earlier
// step (the top of the plan's stack), a simple variable, a literal or a
// compound stem.v (its first cell).
enum : uint8_t { FROM_STACK = 0, FROM_VARIABLE, FROM_LITERAL, FROM_COMPOUND };

struct PlanOperand {
    union {
        const VariableEntry *entry;
        const uint8_t *compound;
    };
    int64_t literal;
    uint8_t from;
};

// One operation with its two operands, as decoded.
struct DecodedStep {
    uint8_t kind;
    uint8_t operation;
    PlanOperand left, right;
};

constexpr int PLAN_LEAVES = PLAN_STEPS + 1;
constexpr int PLAN_SLOTS = PLAN_LEAVES + PLAN_STEPS;

// One operation of a plan: its operands and result are slots of the run's
// values, which hold the literals, then the variables' values, then the
// steps' results in order.
struct PlanStep {
    uint8_t kind;
    uint8_t operation;   // of a comparison, the outcomes it is true for
    uint8_t left, right;
};

struct IntegerPlan {
    // The fields a run of a one-step plan reads, in the first 64 bytes.
    const uint8_t *first;   // the expression's first cell; null: an empty entry
    // DIGITS and FUZZ (as settingsKey gives them) at which the bounds below
    // hold and the quick run serves; 0: never (a compound or a power, or a
    // literal beyond the bound at these settings).
    int64_t oneStepSettings;
    const VariableEntry *leftEntry, *rightEntry;  // null: the literal
    int64_t literal;
    int64_t operandBound;   // of a variable operand (of one step: the compared bound of a comparison)
    int64_t resultBound;    // of a sum, difference or product (of several steps: the last)
    uint8_t flags;          // PLAN_*
    uint8_t deepestSlot;    // highest operator-stack entry the evaluator writes, from its top
    uint8_t endOffset;      // bytes from the first cell to the one after the expression
    uint8_t oneStepKind;    // STEP_* of a one-step plan the one-step fields may serve, else 0
    uint8_t oneStepOperation;
    uint8_t stepCount;      // 0: the expression has no plan
    uint8_t literalCount;
    uint8_t variableCount;  // distinct variables
    uint8_t runIndex;       // the quick run that serves it (planRuns)
    uint8_t literalDigits;  // digits of the longest literal (0: none)
    uint16_t compoundLeaves;
    PlanStep steps[PLAN_STEPS];
    // Variables, and compounds as the address of their first cell (the bits
    // of compoundLeaves tell which).
    const VariableEntry *variables[PLAN_LEAVES];
    // The values of a run (nothing a run calls runs a plan): the literals,
    // set when the plan is made, then the variables' values and the results.
    int64_t slots[PLAN_SLOTS];
    int64_t comparedBound;  // of several steps: of a comparison's operands
};
static_assert(sizeof(IntegerPlan) == 512);

}  // namespace

// The bounds of a run's operands and results at a DIGITS and FUZZ.
struct PlanLimits {
    int64_t settings;  // DIGITS and FUZZ as settingsKey gives them; 0: none yet
    int64_t operand;   // min(DIGITS, 18) digits
    int64_t result;    // DIGITS digits
    int64_t compared;  // min(DIGITS - FUZZ, 18) digits
};

constexpr int TESTED_CELLS = 64;

struct IntegerPlanTable {
    PlanLimits limits;
    IntegerPlan entries[PLAN_ENTRIES];
    // Remembered answers of rememberedCellTest, by cell number.
    const uint8_t *testedCells[TESTED_CELLS];
    uint8_t testAnswers[TESTED_CELLS];
};

namespace {

// The operators a plan takes (the binary operators of the evaluator with
// their priorities; strict comparisons, concatenation and logic compare or
// combine text, so they are left to it).
struct PlanOperators {
    uint8_t priority[256];  // 0: not a binary operator
    uint8_t step[256];      // the step of an operator a plan takes, else 0
    constexpr PlanOperators() : priority(), step() {
        priority[TK_OR] = priority[TK_XOR] = 1;
        priority[TK_AND] = 2;
        for (int c : {TK_EQ, TK_NE, TK_LT, TK_LE, TK_GT, TK_GE, TK_STRICT_EQ, TK_STRICT_NE, TK_STRICT_LT,
                      TK_STRICT_LE, TK_STRICT_GT, TK_STRICT_GE})
            priority[c] = 3;
        priority[TK_CONCAT] = priority[TK_BLANK_CONCAT] = priority[TK_ABUT] = 4;
        priority[TK_PLUS] = priority[TK_MINUS] = 5;
        priority[TK_MULTIPLY] = priority[TK_DIVIDE] = priority[TK_INTDIV] = priority[TK_REMAINDER] = 6;
        priority[TK_POWER] = 7;
        step[TK_PLUS] = STEP_ADD;
        step[TK_MINUS] = STEP_SUBTRACT;
        step[TK_MULTIPLY] = STEP_MULTIPLY;
        step[TK_DIVIDE] = STEP_DIVIDE;
        step[TK_INTDIV] = STEP_INTDIVIDE;
        step[TK_REMAINDER] = STEP_REMAINDER;
        step[TK_POWER] = STEP_POWER;
        for (int c : {TK_EQ, TK_NE, TK_LT, TK_LE, TK_GT, TK_GE}) step[c] = STEP_COMPARE;
    }
};
constexpr PlanOperators planOperators;

inline int priorityOf(int code) { return code < 256 ? planOperators.priority[code] : 0; }
inline bool plannedOperator(int code) { return code < 256 && planOperators.step[code]; }

// The value of a literal of the program's pool as a whole number of at most
// 18 digits.
bool literalInteger(InvocationContext *ctx, int32_t index, int64_t *out) {
    if (!ctx->p.literalValues) return false;
    return integerValue(literalValue(ctx, index), 18, out);
}

// Decoding: the evaluator's own walk over the cells (one operator stack,
// a fence per parenthesis level), recording operands as they are fetched
// and operators as they are applied. Operands wait on a stack of their own
// until the operation that takes them; results stay on the plan's stack.
struct Decoder {
    InvocationContext *ctx;
    const uint8_t *first;
    int at;  // next cell
    int32_t operators[PLAN_OPERATORS];
    int operatorTop;
    int deepest;
    PlanOperand operands[PLAN_STEPS + 1];
    int operandTop;
    DecodedStep steps[PLAN_STEPS];
    int stepCount;
};

inline int codeAt(Decoder *d, int i) { return cellCodeAt(d->first + (size_t)i * CELL_BYTES); }

bool pushOperand(Decoder *d, PlanOperand o) {
    if (d->operandTop > PLAN_STEPS) return false;
    d->operands[d->operandTop++] = o;
    return true;
}

// A comparison as the outcomes it is true for: bit 0 less, 1 equal, 2 greater.
uint8_t comparisonOutcomes(int code) {
    switch (code) {
    case TK_EQ: return 2;
    case TK_NE: return 5;
    case TK_LT: return 1;
    case TK_LE: return 3;
    case TK_GT: return 4;
    default: return 6;  // TK_GE
    }
}

bool emitOperator(Decoder *d, int code) {
    if (d->stepCount >= PLAN_STEPS || d->operandTop < 2) return false;
    DecodedStep *s = &d->steps[d->stepCount++];
    s->kind = planOperators.step[code];
    s->operation = s->kind == STEP_COMPARE ? comparisonOutcomes(code) : 0;
    s->right = d->operands[--d->operandTop];
    s->left = d->operands[--d->operandTop];
    return pushOperand(d, PlanOperand{nullptr, 0, FROM_STACK});
}

bool pushOperator(Decoder *d, int32_t code) {
    if (d->operatorTop >= PLAN_OPERATORS) return false;
    if (d->operatorTop > d->deepest) d->deepest = d->operatorTop;
    d->operators[d->operatorTop++] = code;
    return true;
}

bool decodeExpression(Decoder *d);

bool decodeTerm(Decoder *d) {
    if (d->at >= PLAN_CELLS - 1) return false;
    const uint8_t *cell = d->first + (size_t)d->at * CELL_BYTES;
    switch (codeAt(d, d->at)) {
    case TK_SYMBOL:
        d->at++;
        return pushOperand(d, PlanOperand{&d->ctx->p.variableSlots[cellValueAt(cell)], 0, FROM_VARIABLE});
    case TK_COMPOUND: {
        // stem.v, found at run time as the evaluation finds it.
        if (cellValueAt(cell) != 3 || d->at + 3 >= PLAN_CELLS - 1 || codeAt(d, d->at + 1) != TK_STEM ||
            codeAt(d, d->at + 2) != TK_TAIL_VAR)
            return false;
        d->at += 3;
        PlanOperand o{};
        o.compound = cell;
        o.from = FROM_COMPOUND;
        return pushOperand(d, o);
    }
    case TK_NUMBER: {
        // A literal that is not a small whole number never lets a plan succeed.
        PlanOperand o{nullptr, 0, FROM_LITERAL};
        if (!literalInteger(d->ctx, cellValueAt(cell), &o.literal)) return false;
        d->at++;
        return pushOperand(d, o);
    }
    case TK_LPAREN:
        d->at++;
        if (d->at >= PLAN_CELLS - 1 || codeAt(d, d->at) == TK_RPAREN) return false;
        if (!decodeExpression(d)) return false;
        if (codeAt(d, d->at) != TK_RPAREN) return false;
        d->at++;
        return true;
    default:
        return false;
    }
}

bool decodeExpression(Decoder *d) {
    const int fence = d->operatorTop;
    if (!pushOperator(d, TK_FENCE)) return false;
    if (!decodeTerm(d)) return false;
    int code = codeAt(d, d->at);
    while (priorityOf(code)) {
        if (!plannedOperator(code)) return false;
        const int prio = priorityOf(code);
        while (priorityOf(d->operators[d->operatorTop - 1]) >= prio)
            if (!emitOperator(d, d->operators[--d->operatorTop])) return false;
        if (!pushOperator(d, code)) return false;
        d->at++;
        if (!decodeTerm(d)) return false;
        code = codeAt(d, d->at);
    }
    // A misplaced "\" is the evaluator's error to report.
    if (code == TK_NOT) return false;
    while (d->operatorTop - 1 > fence)
        if (!emitOperator(d, d->operators[--d->operatorTop])) return false;
    d->operatorTop = fence;
    return true;
}

// The slot of a leaf operand, added to the plan's literals or variables.
uint8_t leafSlot(IntegerPlan *plan, const PlanOperand &o) {
    if (o.from == FROM_LITERAL) {
        for (int i = 0; i < plan->literalCount; i++)
            if (plan->slots[i] == o.literal) return (uint8_t)i;
        const uint64_t u = o.literal < 0 ? (uint64_t)0 - (uint64_t)o.literal : (uint64_t)o.literal;
        const int digits = decimalDigits(u);
        if (digits > plan->literalDigits) plan->literalDigits = (uint8_t)digits;
        plan->slots[plan->literalCount] = o.literal;
        return plan->literalCount++;
    }
    const bool compound = o.from == FROM_COMPOUND;
    const VariableEntry *leaf = compound ? (const VariableEntry *)(const void *)o.compound : o.entry;
    for (int i = 0; i < plan->variableCount; i++)
        if (plan->variables[i] == leaf && ((plan->compoundLeaves >> i) & 1) == compound)
            return (uint8_t)(PLAN_LEAVES + i);
    if (compound) plan->compoundLeaves |= (uint16_t)(1u << plan->variableCount);
    plan->variables[plan->variableCount] = leaf;
    return (uint8_t)(PLAN_LEAVES + plan->variableCount++);
}

// The quick runs of plans (planRuns): 0 the general run of several steps;
// then runs unrolled for the commonest plans of several steps, two to four
// steps on one to three variables; then a run of each one-step kind for
// each shape of operands (a comparison by the outcomes it is true for).
constexpr int QUICK_STEPS_MIN = 2, QUICK_STEPS_MAX = 4, QUICK_VARIABLES_MAX = 3;
constexpr int ONE_STEP_RUNS = 1 + (QUICK_STEPS_MAX - QUICK_STEPS_MIN + 1) * QUICK_VARIABLES_MAX;
constexpr int VARIABLE_LITERAL = 0, LITERAL_VARIABLE = 1, VARIABLE_VARIABLE = 2, OPERAND_SHAPES = 3;
constexpr int ONE_STEP_KINDS = STEP_COMPARE + 5;  // STEP_COMPARE + outcomes - 1 for outcomes 1..6
constexpr int PLAN_RUNS = ONE_STEP_RUNS + ONE_STEP_KINDS * OPERAND_SHAPES;

inline uint8_t severalStepsRun(int steps, int variables) {
    if (steps < QUICK_STEPS_MIN || steps > QUICK_STEPS_MAX || variables < 1 || variables > QUICK_VARIABLES_MAX)
        return 0;
    return (uint8_t)(1 + (steps - QUICK_STEPS_MIN) * QUICK_VARIABLES_MAX + (variables - 1));
}
inline uint8_t oneStepRun(int kind, int outcomes, int shape) {
    if (kind == STEP_COMPARE) kind += outcomes - 1;
    return (uint8_t)(ONE_STEP_RUNS + (kind - 1) * OPERAND_SHAPES + shape);
}

void decodePlan(InvocationContext *ctx, IntegerPlan *plan, const uint8_t *first) {
    plan->first = first;
    plan->stepCount = 0;
    plan->flags = 0;
    plan->oneStepSettings = 0;
    plan->oneStepKind = 0;
    Decoder d{ctx, first, 0, {}, 0, 0, {}, 0, {}, 0};
    if (!decodeExpression(&d) || d.stepCount < 1) return;
    // Operands to slots: literals and variables once each (variables packed
    // after the literals below), results in step order; a step takes its
    // right operand off the stack first, as the evaluation does.
    plan->literalCount = plan->variableCount = 0;
    plan->literalDigits = 0;
    plan->compoundLeaves = 0;
    uint8_t stack[PLAN_STEPS];
    int top = 0;
    for (int i = 0; i < d.stepCount; i++) {
        const DecodedStep &ds = d.steps[i];
        PlanStep *s = &plan->steps[i];
        s->kind = ds.kind;
        s->operation = ds.operation;
        s->right = ds.right.from == FROM_STACK ? stack[--top] : leafSlot(plan, ds.right);
        s->left = ds.left.from == FROM_STACK ? stack[--top] : leafSlot(plan, ds.left);
        stack[top++] = (uint8_t)(PLAN_SLOTS + i);
    }
    const uint8_t variablesAt = plan->literalCount, resultsAt = (uint8_t)(plan->literalCount + plan->variableCount);
    for (int i = 0; i < d.stepCount; i++) {
        PlanStep *s = &plan->steps[i];
        for (uint8_t *o : {&s->left, &s->right}) {
            if (*o >= PLAN_SLOTS) *o = (uint8_t)(*o - PLAN_SLOTS + resultsAt);
            else if (*o >= PLAN_LEAVES) *o = (uint8_t)(*o - PLAN_LEAVES + variablesAt);
        }
    }
    const bool compounds = plan->compoundLeaves != 0;
    plan->deepestSlot = (uint8_t)d.deepest;
    static_assert(PLAN_CELLS * CELL_BYTES < 256);
    plan->endOffset = (uint8_t)(d.at * CELL_BYTES);
    const int end = codeAt(&d, d.at);
    bool powers = false;
    for (int i = 0; i < d.stepCount; i++)
        if (d.steps[i].kind == STEP_POWER) powers = true;
    plan->flags = (uint8_t)(PLAN_SERVES | PLAN_RAN | (powers ? PLAN_POWERS : 0) |
                            (d.steps[d.stepCount - 1].kind == STEP_COMPARE ? PLAN_COMPARISON : 0) |
                            (compounds ? PLAN_COMPOUNDS : 0) |
                            (end != TK_RPAREN && end != TK_COMMA && end != TK_ERROR ? PLAN_ENDS_CLAUSE : 0));
    plan->stepCount = (uint8_t)d.stepCount;
    plan->runIndex = severalStepsRun(d.stepCount, plan->variableCount);
    // One operation on a variable and a literal or on two variables: the
    // one-step fields (the bounds are set at the first run, and again when
    // DIGITS or FUZZ changed).
    const DecodedStep &one = d.steps[0];
    if (d.stepCount == 1 && !compounds && one.kind != STEP_POWER &&
        (one.left.from == FROM_VARIABLE || one.right.from == FROM_VARIABLE)) {
        plan->leftEntry = one.left.from == FROM_VARIABLE ? one.left.entry : nullptr;
        plan->rightEntry = one.right.from == FROM_VARIABLE ? one.right.entry : nullptr;
        plan->literal = one.left.from == FROM_LITERAL ? one.left.literal : one.right.literal;
        plan->oneStepOperation = one.operation;
        plan->oneStepKind = one.kind;
        plan->runIndex = oneStepRun(one.kind, one.operation,
                                    !plan->rightEntry  ? VARIABLE_LITERAL
                                    : !plan->leftEntry ? LITERAL_VARIABLE
                                                       : VARIABLE_VARIABLE);
    }
}

// The program's table, made on first use, for a cell of its own image (which
// lasts as long as the table); null for any other cell or without memory.
IntegerPlanTable *tableFor(InvocationContext *ctx, const uint8_t *first) {
    const uint8_t *tokens = ctx->p.mainImage.tokens;
    if (!tokens || !ctx->p.variableSlots || first < cellAt(tokens, 1) ||
        first >= cellAt(tokens, imageCellCount(tokens)))
        return nullptr;
    IntegerPlanTable *table = ctx->p.integerPlans;
    if (!table) {
        table = (IntegerPlanTable *)contextAlloc(ctx, sizeof(IntegerPlanTable));
        if (!table) return nullptr;  // the ordinary evaluation serves
        std::memset((void *)table, 0, sizeof *table);
        ctx->p.integerPlans = table;
    }
    return table;
}

// Entries by cell number, so that the expressions of one stretch of program
// never share an entry (and the same program always gets the same entries,
// wherever its image lies).
inline uintptr_t cellNumberOf(InvocationContext *ctx, const uint8_t *first) {
    return ((uintptr_t)first - (uintptr_t)cellAt(ctx->p.mainImage.tokens, 0)) / CELL_BYTES;
}

// The same spread without the division: cell n lies at c + 6n, and half of
// that, c / 2 + 3n rounded down, taken modulo 256 differs for any 256 cells
// in a row as n does, wherever the image lies (the entries of two cells
// meet exactly when their numbers do modulo 256).
inline size_t planIndex(InvocationContext *, const uint8_t *first) {
    static_assert(PLAN_ENTRIES == 256 && CELL_BYTES == 6);
    return ((uintptr_t)first >> 1) % PLAN_ENTRIES;
}

// planFor when the expression's entry holds another one (or there is no
// table yet): the plan made, or null when it cannot be.
[[gnu::noinline]] IntegerPlan *newPlan(InvocationContext *ctx, const uint8_t *first) {
    IntegerPlanTable *table = tableFor(ctx, first);
    if (!table) return nullptr;
    IntegerPlan *plan = &table->entries[planIndex(ctx, first)];
    decodePlan(ctx, plan, first);
    return plan;
}

// The plan of the expression at first (stepCount 0: it has none); null
// when none can be made.
inline IntegerPlan *planFor(InvocationContext *ctx, const uint8_t *first) {
    if (IntegerPlanTable *table = ctx->p.integerPlans) [[likely]] {
        IntegerPlan *plan = &table->entries[planIndex(ctx, first)];
        if (plan->first == first) [[likely]] return plan;
    }
    return newPlan(ctx, first);
}

// |v| has at most the digits whose limit is given (limit <= INT64_MAX):
// v + limit in [0, 2 limit], computed without overflow.
inline bool within(int64_t v, int64_t limit) { return (uint64_t)v + (uint64_t)limit <= 2 * (uint64_t)limit; }

// A variable's value from its block's current integer record alone.
[[gnu::always_inline]] inline bool recordedInteger(const VariableEntry *e, int16_t level, int64_t *out) {
    if (e->setLevel != level) return false;
    const StringRef v = e->value;
    const StringBlock *b = v.block;
    if (!v.start || b->numberState != NUMBER_INTEGER || v.start != b->dataStart ||
        b->numberLength != (uint32_t)(b->dataEnd - v.start))
        return false;
    *out = b->numberMantissa;
    return true;
}

// The value of a variable when it is a whole number here.
[[gnu::always_inline]] inline bool variableInteger(const VariableEntry *e, int16_t level, int64_t *out) {
    if (recordedInteger(e, level, out)) return true;
    return e->setLevel == level && integerValue(e->value, 18, out);
}

// The value of a compound stem.v (its first cell) when it is a whole number.
inline bool compoundInteger(InvocationContext *ctx, const uint8_t *cell, int64_t *out) {
    return integerValue(compoundPlanValue(ctx, cell), 18, out);
}

}  // namespace

namespace {

// DIGITS and FUZZ, which lie side by side, as one word.
inline int64_t settingsKey(const InvocationContext *ctx) {
    static_assert(offsetof(RoutineState, numericFuzz) == offsetof(RoutineState, numericDigits) + 4);
    int64_t key;
    std::memcpy(&key, &ctx->r.numericDigits, sizeof key);
    return key;
}

// The limits at the current settings, made again when they changed.
inline const PlanLimits &currentLimits(InvocationContext *ctx, IntegerPlanTable *table) {
    PlanLimits &l = table->limits;
    const int64_t key = settingsKey(ctx);
    if (l.settings != key) [[unlikely]] {
        const int32_t digits = ctx->r.numericDigits, precision = digits - ctx->r.numericFuzz;
        l.settings = key;
        l.operand = digitLimit(digits < 18 ? digits : 18);
        l.result = digitLimit(digits);
        l.compared = digitLimit(precision < 18 ? precision : 18);
    }
    return l;
}

// The result of step s on a and b, as the arithmetic's integer path gives
// it; false when that path would not take them. With checkOperands false the
// caller has seen that a and b are within limits.operand; a sum, difference,
// product or power must be within `bound` (limits.result, or limits.operand
// for a result that is another step's operand: operand <= result, so this is
// the check that operand would get, made earlier).
[[gnu::always_inline]] inline bool stepResult(InvocationContext *ctx, const PlanStep *s, int64_t a, int64_t b,
                                              const PlanLimits &limits, bool checkOperands, int64_t bound,
                                              int64_t *out, bool withPower = true) {
    int64_t r;
    // One dispatch on the kind (a table of jumps) for every operation.
    switch (s->kind) {
    case STEP_COMPARE:
        // Numeric comparison at DIGITS - FUZZ.
        if (!within(a, limits.compared) || !within(b, limits.compared)) return false;
        *out = (s->operation >> ((a > b) - (a < b) + 1)) & 1;
        return true;
    case STEP_ADD:
        if (checkOperands && (!within(a, limits.operand) || !within(b, limits.operand))) return false;
        r = a + b;
        break;
    case STEP_SUBTRACT:
        if (checkOperands && (!within(a, limits.operand) || !within(b, limits.operand))) return false;
        r = a - b;
        break;
    case STEP_MULTIPLY:
        if (checkOperands && (!within(a, limits.operand) || !within(b, limits.operand))) return false;
        if (__builtin_mul_overflow(a, b, &r)) return false;
        break;
    case STEP_POWER:
        if (checkOperands && (!within(a, limits.operand) || !within(b, limits.operand))) return false;
        if (!withPower || !integerOperation(ctx, ARITH_POWER, a, b, &r)) return false;
        break;
    default: {
        // A quotient is no longer than the dividend and a remainder no longer
        // than the divisor, so both have at most DIGITS digits.
        if (checkOperands && (!within(a, limits.operand) || !within(b, limits.operand))) return false;
        if (b == 0) return false;
        int64_t q, rem;
        divideWhole(a, b, &q, &rem);
        if (s->kind == STEP_DIVIDE) {
            if (rem != 0) return false;
            *out = q;
        } else {
            *out = s->kind == STEP_INTDIVIDE ? q : rem;
        }
        return true;
    }
    }
    if (!within(r, bound)) return false;
    *out = r;
    return true;
}

// The values of the plan's variables into their slots, each within `bound`.
[[gnu::always_inline]] inline bool fetchVariables(InvocationContext *ctx, IntegerPlan *plan, int64_t bound) {
    const int16_t level = (int16_t)ctx->r.procedureLevel;
    int64_t *slot = plan->slots + plan->literalCount;
    const VariableEntry *const *v = plan->variables;
    const int variables = plan->variableCount;
    // One or two variables (the commonest plans) without the loop.
    if (variables > 0 && (!variableInteger(v[0], level, slot) || !within(slot[0], bound))) return false;
    if (variables > 1 && (!variableInteger(v[1], level, slot + 1) || !within(slot[1], bound))) return false;
    for (int i = 2; i < variables; i++)
        if (!variableInteger(v[i], level, slot + i) || !within(slot[i], bound)) return false;
    return true;
}

// The same for a plan with compounds among its operands.
[[gnu::noinline]] bool fetchLeaves(InvocationContext *ctx, IntegerPlan *plan, int64_t bound) {
    const int16_t level = (int16_t)ctx->r.procedureLevel;
    int64_t *slot = plan->slots + plan->literalCount;
    for (int i = 0; i < plan->variableCount; i++) {
        const VariableEntry *leaf = plan->variables[i];
        if (!(((plan->compoundLeaves >> i) & 1) ? compoundInteger(ctx, (const uint8_t *)(const void *)leaf, slot + i)
                                                : variableInteger(leaf, level, slot + i)) ||
            !within(slot[i], bound))
            return false;
    }
    return true;
}

// The steps of a plan whose leaves are in their slots, each within the
// operand bound: a result that is another step's operand must be within it
// too, the last one within the result bound. A power is taken only with
// withPower.
[[gnu::always_inline]] inline bool runStepList(InvocationContext *ctx, IntegerPlan *plan, const PlanLimits &limits,
                                               bool withPower, int64_t *value) {
    int64_t *const slots = plan->slots;
    int64_t *result = slots + plan->literalCount + plan->variableCount;
    const PlanStep *s = plan->steps, *last = s + plan->stepCount - 1;
    for (; s < last; s++, result++)
        if (!stepResult(ctx, s, slots[s->left], slots[s->right], limits, false, limits.operand, result, withPower))
            return false;
    if (!stepResult(ctx, s, slots[s->left], slots[s->right], limits, false, limits.result, result, withPower))
        return false;
    *value = *result;
    return true;
}

// A plan of several steps, run. Every operand of a step is a literal, a
// variable or an earlier step's result: each is checked against the operand
// bound once, where it is made (a literal of n digits is within it when n <=
// DIGITS; a quotient or remainder is no longer than an operand), and a
// comparison checks its own against its smaller bound.
[[gnu::always_inline]] inline bool runSteps(InvocationContext *ctx, IntegerPlan *plan, int64_t *value) {
    const PlanLimits &limits = currentLimits(ctx, ctx->p.integerPlans);
    if (plan->literalDigits > ctx->r.numericDigits) return false;
    if (!((plan->flags & PLAN_COMPOUNDS) ? fetchLeaves(ctx, plan, limits.operand)
                                         : fetchVariables(ctx, plan, limits.operand)))
        return false;
    return runStepList(ctx, plan, limits, true, value);
}

// What a run gives: the value, and PLAN_RAN with the plan's flags, or 0
// flags when the plan did not serve (in two registers).
struct PlanRun {
    int64_t value;
    int flags;
};

// A plan of several steps found for its expression, with the flags and room
// the caller needs, run: PLAN_RAN with the plan's flags, or 0.
[[gnu::noinline]] PlanRun runPlanStepsFully(InvocationContext *ctx, IntegerPlan *plan, const uint8_t *first) {
    int64_t value;
    if (!runSteps(ctx, plan, &value)) return {};
    ctx->r.currentCell = first + plan->endOffset;
    return {value, PLAN_RAN | plan->flags};
}

// One step of a quick run on the values in slots: false when the full run
// must decide (a result beyond `bound`, an operand of a comparison beyond
// its bound, a division that is not exact or by zero). It is stepResult
// without a power or operand checks, kept apart because the quick runs cost
// a few percent more through stepResult.
[[gnu::always_inline]] inline bool quickStep(const IntegerPlan *plan, const PlanStep *s, const int64_t *slots,
                                             int64_t bound, int64_t *out) {
    const int64_t a = slots[s->left], b = slots[s->right];
    int64_t r;
    switch (s->kind) {
    case STEP_COMPARE:
        if (!within(a, plan->comparedBound) || !within(b, plan->comparedBound)) return false;
        *out = (s->operation >> ((a > b) - (a < b) + 1)) & 1;
        return true;
    case STEP_ADD:
        r = a + b;
        break;
    case STEP_SUBTRACT:
        r = a - b;
        break;
    case STEP_MULTIPLY:
        if (__builtin_mul_overflow(a, b, &r)) return false;
        break;
    default: {
        // A quotient is no longer than the dividend and a remainder no
        // longer than the divisor (no power reaches here).
        if (b == 0) return false;
        int64_t rem;
        divideWhole(a, b, &r, &rem);
        if (s->kind == STEP_REMAINDER) r = rem;
        else if (s->kind == STEP_DIVIDE && rem != 0) return false;
        *out = r;
        return true;
    }
    }
    if (!within(r, bound)) return false;
    *out = r;
    return true;
}

// A plan of several steps whose bounds are set at these settings (no
// compound, no power, every literal within the operand bound), on variables
// whose values remember their integer, run without a frame; any check that
// fails leaves the run to the full one, which decides exactly. With steps
// and variables given (not 0) the loops are unrolled.
template <int STEPS, int VARIABLES>
[[gnu::noinline]] PlanRun runQuickSteps(InvocationContext *ctx, IntegerPlan *plan, const uint8_t *first) {
    const int16_t level = (int16_t)ctx->r.procedureLevel;
    const int64_t operand = plan->operandBound;
    int64_t *const slots = plan->slots;
    int64_t *const leaves = slots + plan->literalCount;
    const int variables = VARIABLES ? VARIABLES : plan->variableCount;
    const int steps = STEPS ? STEPS : plan->stepCount;
#pragma GCC unroll 4
    for (int i = 0; i < variables; i++)
        if (!recordedInteger(plan->variables[i], level, leaves + i) || !within(leaves[i], operand)) [[unlikely]]
            return runPlanStepsFully(ctx, plan, first);
    int64_t *const results = leaves + variables;
#pragma GCC unroll 4
    for (int i = 0; i < steps - 1; i++)
        if (!quickStep(plan, &plan->steps[i], slots, operand, results + i)) [[unlikely]]
            return runPlanStepsFully(ctx, plan, first);
    int64_t r;
    if (!quickStep(plan, &plan->steps[steps - 1], slots, plan->resultBound, &r)) [[unlikely]]
        return runPlanStepsFully(ctx, plan, first);
    ctx->r.currentCell = first + plan->endOffset;
    return {r, PLAN_RAN | plan->flags};
}

// The one-step fields' bounds at the current settings; false (the fields
// stay unused) when the literal is beyond them, which leaves every run of
// the plan at these settings to the full run.
[[gnu::noinline]] bool setOneStepBounds(InvocationContext *ctx, IntegerPlan *plan) {
    plan->oneStepSettings = 0;
    // Of several steps, the quick run takes no compound and no power.
    if (!plan->oneStepKind && (plan->flags & (PLAN_COMPOUNDS | PLAN_POWERS))) return false;
    const int32_t digits = ctx->r.numericDigits, precision = digits - ctx->r.numericFuzz;
    const int64_t operand = digitLimit(digits < 18 ? digits : 18);
    const int64_t compared = digitLimit(precision < 18 ? precision : 18);
    plan->resultBound = digitLimit(digits);
    if (!plan->oneStepKind) {
        plan->operandBound = operand;
        plan->comparedBound = compared;
        if (plan->literalDigits > digits) return false;
        plan->oneStepSettings = settingsKey(ctx);
        return true;
    }
    plan->operandBound = plan->oneStepKind == STEP_COMPARE ? compared : operand;
    if ((!plan->leftEntry || !plan->rightEntry) && !within(plan->literal, plan->operandBound)) return false;
    plan->oneStepSettings = settingsKey(ctx);
    return true;
}

// A plan of one step run in full: its operands as the arithmetic takes
// them (a value that does not remember its integer from its text), every
// check made.
[[gnu::noinline]] PlanRun runOneStepFully(InvocationContext *ctx, IntegerPlan *plan, const uint8_t *first) {
    const int16_t level = (int16_t)ctx->r.procedureLevel;
    const PlanLimits &limits = currentLimits(ctx, ctx->p.integerPlans);
    int64_t a = plan->literal, b = a, value;
    if ((plan->leftEntry && !variableInteger(plan->leftEntry, level, &a)) ||
        (plan->rightEntry && !variableInteger(plan->rightEntry, level, &b)) ||
        !stepResult(ctx, plan->steps, a, b, limits, true, limits.result, &value))
        return {};
    ctx->r.currentCell = first + plan->endOffset;
    return {value, plan->flags};
}

// A plan whose bounds were set at other settings (or never), run: the
// bounds set for these settings, and the run made in full.
[[gnu::noinline]] PlanRun runPlanAnew(InvocationContext *ctx, IntegerPlan *plan, const uint8_t *first) {
    setOneStepBounds(ctx, plan);
    return plan->oneStepKind ? runOneStepFully(ctx, plan, first) : runPlanStepsFully(ctx, plan, first);
}

// A plan of one step of the kind given (of a comparison, STEP_COMPARE +
// the outcomes it is true for - 1) on operands of the shape given,
// whose bounds are set at these settings, on variables whose values
// remember their integer; any check that fails leaves the run to the full
// one, which decides exactly.
template <int KIND, int SHAPE>
[[gnu::noinline]] PlanRun runOneStep(InvocationContext *ctx, IntegerPlan *plan, const uint8_t *first) {
    const int16_t level = (int16_t)ctx->r.procedureLevel;
    const int64_t bound = plan->operandBound;
    int64_t a = plan->literal, b = a, r;
    if (SHAPE != LITERAL_VARIABLE && (!recordedInteger(plan->leftEntry, level, &a) || !within(a, bound)))
        [[unlikely]] return runOneStepFully(ctx, plan, first);
    if (SHAPE != VARIABLE_LITERAL && (!recordedInteger(plan->rightEntry, level, &b) || !within(b, bound)))
        [[unlikely]] return runOneStepFully(ctx, plan, first);
    if constexpr (KIND >= STEP_COMPARE) {
        // Outcomes: bit 0 less, 1 equal, 2 greater.
        constexpr int outcomes = KIND - STEP_COMPARE + 1;
        if constexpr (outcomes == 1) r = a < b;
        else if constexpr (outcomes == 2) r = a == b;
        else if constexpr (outcomes == 3) r = a <= b;
        else if constexpr (outcomes == 4) r = a > b;
        else if constexpr (outcomes == 5) r = a != b;
        else r = a >= b;
    } else if constexpr (KIND == STEP_ADD || KIND == STEP_SUBTRACT || KIND == STEP_MULTIPLY) {
        if constexpr (KIND == STEP_ADD) r = a + b;
        else if constexpr (KIND == STEP_SUBTRACT) r = a - b;
        else if (__builtin_mul_overflow(a, b, &r)) [[unlikely]]
            return runOneStepFully(ctx, plan, first);
        if (!within(r, plan->resultBound)) [[unlikely]]
            return runOneStepFully(ctx, plan, first);
    } else if constexpr (KIND == STEP_POWER) {
        return runOneStepFully(ctx, plan, first);  // never made: a power has no one-step fields
    } else {
        // A quotient is no longer than the dividend and a remainder no longer
        // than the divisor, so both are within the result bound.
        if (b == 0) [[unlikely]]
            return runOneStepFully(ctx, plan, first);
        int64_t rem;
        divideWhole(a, b, &r, &rem);
        if constexpr (KIND == STEP_REMAINDER) r = rem;
        else if (KIND == STEP_DIVIDE && rem != 0) return runOneStepFully(ctx, plan, first);
    }
    ctx->r.currentCell = first + plan->endOffset;
    return {r, plan->flags};
}

using PlanRunner = PlanRun (*)(InvocationContext *, IntegerPlan *, const uint8_t *);

template <int I>
constexpr PlanRunner planRunAt() {
    if constexpr (I == 0) return runQuickSteps<0, 0>;
    else if constexpr (I < ONE_STEP_RUNS)
        return runQuickSteps<QUICK_STEPS_MIN + (I - 1) / QUICK_VARIABLES_MAX, 1 + (I - 1) % QUICK_VARIABLES_MAX>;
    else return runOneStep<1 + (I - ONE_STEP_RUNS) / OPERAND_SHAPES, (I - ONE_STEP_RUNS) % OPERAND_SHAPES>;
}

template <size_t... I>
constexpr std::array<PlanRunner, sizeof...(I)> planRunTable(std::index_sequence<I...>) {
    return {planRunAt<(int)I>()...};
}

// The quick runs by runIndex.
constexpr std::array<PlanRunner, PLAN_RUNS> planRuns = planRunTable(std::make_index_sequence<PLAN_RUNS>());

// runIntegerPlan in full: the plan made when there is none yet, the
// evaluation areas set up when no evaluation has run yet.
[[gnu::noinline]] PlanRun runNewPlan(InvocationContext *ctx, const uint8_t *first, uint8_t required) {
    IntegerPlan *plan = planFor(ctx, first);
    if (!plan || (plan->flags & required) != required) return {};
    // The evaluator would stop with error 39 when its operator stack is full.
    if (!ctx->r.operatorStackTop)
        setEvaluationAreas(ctx, ctx->operandStackArea, ctx->operatorStackArea, ctx->spareArgumentArea);
    if (ctx->r.operatorStackTop + plan->deepestSlot >= (int32_t *)ctx->r.operatorStackLimit) return {};
    if (!plan->oneStepKind) return runPlanStepsFully(ctx, plan, first);
    if (plan->oneStepSettings != settingsKey(ctx)) setOneStepBounds(ctx, plan);
    return runOneStepFully(ctx, plan, first);
}

// The expression at first may have a plan: a simple variable or number
// followed by an operator a plan takes, or a parenthesis. (A compound first
// is left to the evaluator: testing for it here costs the IF of a lone
// compound more than the plan saves.)
inline bool mayHavePlan(const uint8_t *first) {
    const int code = cellCodeAt(first);
    if (code == TK_SYMBOL || code == TK_NUMBER) return plannedOperator(cellCodeAt(first + CELL_BYTES));
    return code == TK_LPAREN;
}

// The plan of the expression at first, run, when its flags include all of
// `required` (PLAN_SERVES among them): PLAN_RAN with the plan's flags, or 0
// when the plan does not serve. An entry holds only expressions that passed
// mayHavePlan, so that test is made only when the expression's entry holds
// another.
//
// A plan whose bounds are set at these settings goes to its quick run
// (without a frame, by a jump); anything else, and any check that fails
// there, is left to the full run, which decides exactly.
PlanRun runIntegerPlan(InvocationContext *ctx, const uint8_t *first, uint8_t required) {
    IntegerPlanTable *table = ctx->p.integerPlans;
    if (!table) [[unlikely]]
        return mayHavePlan(first) ? runNewPlan(ctx, first, required) : PlanRun{};
    IntegerPlan *plan = &table->entries[planIndex(ctx, first)];
    // Kept in a register: the compiler would otherwise make it again from
    // the index at each use.
    __asm__("" : "+r"(plan));
    if (plan->first != first) return mayHavePlan(first) ? runNewPlan(ctx, first, required) : PlanRun{};
    if ((plan->flags & required) != required) return {};
    // The evaluator's operator stack has room (before the first evaluation
    // its top and limit are both null, and the full way sets them).
    if ((uintptr_t)ctx->r.operatorStackTop + plan->deepestSlot * sizeof(int32_t) >=
        (uintptr_t)ctx->r.operatorStackLimit) [[unlikely]]
        return runNewPlan(ctx, first, required);
    if (plan->oneStepSettings != settingsKey(ctx)) [[unlikely]]
        return runPlanAnew(ctx, plan, first);
    return planRuns[plan->runIndex](ctx, plan, first);
}

}  // namespace

bool evaluateCompoundClausePlan(InvocationContext *ctx, int64_t *value, bool comparisonOnly) {
    const uint8_t *first = ctx->r.currentCell;
    if (cellValueAt(first) != 3 || !plannedOperator(cellCodeAt(first + 3 * CELL_BYTES)) || tracingIntermediates(ctx))
        return false;
    const PlanRun run =
        runIntegerPlan(ctx, first, (uint8_t)(PLAN_ENDS_CLAUSE | (comparisonOnly ? PLAN_COMPARISON : 0)));
    *value = run.value;
    return run.flags != 0;
}

bool evaluateIntegerPlan(InvocationContext *ctx, int64_t *value, bool *comparison) {
    if (tracingIntermediates(ctx)) return false;
    const PlanRun run = runIntegerPlan(ctx, ctx->r.currentCell, PLAN_SERVES);
    *value = run.value;
    *comparison = (run.flags & PLAN_COMPARISON) != 0;
    return run.flags != 0;
}

bool evaluateClausePlan(InvocationContext *ctx, int64_t *value, bool comparisonOnly) {
    if (tracingIntermediates(ctx)) return false;
    const PlanRun run = runIntegerPlan(ctx, ctx->r.currentCell,
                                       (uint8_t)(PLAN_SERVES | PLAN_ENDS_CLAUSE | (comparisonOnly ? PLAN_COMPARISON : 0)));
    *value = run.value;
    return run.flags != 0;
}

void releaseIntegerPlans(InvocationContext *ctx) {
    if (ctx->p.integerPlans) contextFree(ctx, ctx->p.integerPlans);
    ctx->p.integerPlans = nullptr;
}

uint8_t rememberedCellTest(InvocationContext *ctx, const uint8_t *cell, uint8_t (*test)(const uint8_t *)) {
    IntegerPlanTable *table = ctx->p.integerPlans;
    if (!table && !(table = tableFor(ctx, cell))) return test(cell);
    const uintptr_t n = cellNumberOf(ctx, cell) % TESTED_CELLS;
    if (table->testedCells[n] == cell) return table->testAnswers[n];
    if (!tableFor(ctx, cell)) return test(cell);
    const uint8_t answer = test(cell);
    table->testedCells[n] = cell;
    table->testAnswers[n] = answer;
    return answer;
}
