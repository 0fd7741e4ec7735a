// Integer plans: decoding an expression's cells into the order of its
// operations, and running that order on 64-bit integers.
#include "eval/integer_plans.h"
#include <cstring>
#include "context/context.h"
#include "arith/arith.h"
#include "arith/number_cache.h"
#include "eval/expression.h"
#include "eval/trace_hooks.h"
#include "eval/varpool.h"
#include "translate/image.h"

namespace {

constexpr int PLAN_CELLS = 24;  // cells a plan covers, the one after the expression included
constexpr int PLAN_STEPS = 16;
constexpr int PLAN_ENTRIES = 256;
constexpr int PLAN_OPERATORS = 24;  // operator stack of the decoding

enum : uint8_t {
    STEP_ADD = 1,
    STEP_SUBTRACT,
    STEP_MULTIPLY,
    STEP_DIVISION,     // /, %, // and ** through the arithmetic's integer operation
    STEP_COMPARE,      // = \= < <= > >=
};

// Where an operand of a step comes from: the result of an earlier step (the
// top of the plan's stack), a simple variable or a literal.
enum : uint8_t { FROM_STACK = 0, FROM_VARIABLE, FROM_LITERAL };

struct PlanOperand {
    const VariableEntry *entry;
    int64_t literal;
    uint8_t from;
};

// One operation with its two operands.
struct PlanStep {
    uint8_t kind;
    uint8_t operation;   // ARITH_* of a division step, the operator code of a comparison
    PlanOperand left, right;
};

struct IntegerPlan {
    const uint8_t *first;   // the expression's first cell; null: an empty entry
    uint8_t stepCount;      // 0: the expression has no plan
    uint8_t deepestSlot;    // highest operator-stack entry the evaluator writes, from its top
    uint8_t comparison;     // the last operation is a comparison
    uint8_t endCell;        // the cell after the expression, from the first
    PlanStep steps[PLAN_STEPS];
};

}  // namespace

constexpr int TESTED_CELLS = 64;

struct IntegerPlanTable {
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
    uint8_t arithmetic[256];
    constexpr PlanOperators() : priority(), step(), arithmetic() {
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
        step[TK_DIVIDE] = step[TK_INTDIV] = step[TK_REMAINDER] = step[TK_POWER] = STEP_DIVISION;
        arithmetic[TK_DIVIDE] = ARITH_DIVIDE;
        arithmetic[TK_INTDIV] = ARITH_INTDIVIDE;
        arithmetic[TK_REMAINDER] = ARITH_REMAINDER;
        arithmetic[TK_POWER] = ARITH_POWER;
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
    IntegerPlan *plan;
};

inline int codeAt(Decoder *d, int i) { return cellCodeAt(d->first + (size_t)i * CELL_BYTES); }

bool pushOperand(Decoder *d, PlanOperand o) {
    if (d->operandTop > PLAN_STEPS) return false;
    d->operands[d->operandTop++] = o;
    return true;
}

bool emitOperator(Decoder *d, int code) {
    if (d->plan->stepCount >= PLAN_STEPS || d->operandTop < 2) return false;
    PlanStep *s = &d->plan->steps[d->plan->stepCount++];
    s->kind = planOperators.step[code];
    s->operation = s->kind == STEP_COMPARE ? (uint8_t)code : planOperators.arithmetic[code];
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

void decodePlan(InvocationContext *ctx, IntegerPlan *plan, const uint8_t *first) {
    plan->first = first;
    plan->stepCount = 0;
    Decoder d{ctx, first, 0, {}, 0, 0, {}, 0, plan};
    if (!decodeExpression(&d) || plan->stepCount < 1) {
        plan->stepCount = 0;
        return;
    }
    plan->deepestSlot = (uint8_t)d.deepest;
    plan->endCell = (uint8_t)d.at;
    plan->comparison = plan->steps[plan->stepCount - 1].kind == STEP_COMPARE;
}

// The program's table, made on first use, for a cell of its own image (which
// lasts as long as the table); null for any other cell or without memory.
IntegerPlanTable *tableFor(InvocationContext *ctx, const uint8_t *first) {
    const uint8_t *tokens = ctx->p.mainImage.tokens;
    if (!tokens || first < cellAt(tokens, 1) || first >= cellAt(tokens, imageCellCount(tokens))) return nullptr;
    IntegerPlanTable *table = ctx->p.integerPlans;
    if (!table) {
        if (!ctx->p.variableSlots) return nullptr;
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

IntegerPlan *planFor(InvocationContext *ctx, const uint8_t *first) {
    IntegerPlanTable *table = ctx->p.integerPlans;
    static_assert(PLAN_ENTRIES == 256);
    if (table) {
        IntegerPlan *plan = &table->entries[cellNumberOf(ctx, first) % PLAN_ENTRIES];
        if (plan->first == first) return plan;
    }
    table = tableFor(ctx, first);
    if (!table) return nullptr;
    IntegerPlan *plan = &table->entries[cellNumberOf(ctx, first) % PLAN_ENTRIES];
    decodePlan(ctx, plan, first);
    return plan;
}

// |v| has at most the digits whose limit is given.
inline bool within(int64_t v, int64_t limit) { return v <= limit && v >= -limit; }

// The value of an operand: a result taken off the stack, a variable with a
// whole-number value here, or a literal.
inline bool leafOperand(const PlanOperand &o, int16_t level, int64_t *out);

inline bool operandOf(const PlanOperand &o, int16_t level, const int64_t *stack, int *top, int64_t *out) {
    if (o.from == FROM_STACK) {
        *out = stack[--*top];
        return true;
    }
    return leafOperand(o, level, out);
}

// A variable or literal operand (a step's own operands when it is the only one).
inline bool leafOperand(const PlanOperand &o, int16_t level, int64_t *out) {
    if (o.from == FROM_LITERAL) {
        *out = o.literal;
        return true;
    }
    const VariableEntry *e = o.entry;
    if (e->setLevel != level) return false;
    const StringRef v = e->value;
    const StringBlock *b = v.block;
    if (v.start && b->numberState == NUMBER_INTEGER && v.start == b->dataStart &&
        b->numberLength == (uint32_t)(b->dataEnd - v.start)) {
        *out = b->numberMantissa;
        return true;
    }
    return integerValue(v, 18, out);
}

}  // namespace

namespace {

// The plan of the expression at first, run; evaluateIntegerPlan has seen
// that it may have one.
// The result of step s on a and b, as the arithmetic's integer path gives
// it; false when that path would not take them.
[[gnu::always_inline]] inline bool stepResult(InvocationContext *ctx, const PlanStep *s, int64_t a, int64_t b,
                                              int32_t digits, int64_t operandLimit, int64_t resultLimit,
                                              int64_t *out) {
    int64_t r;
    if (s->kind == STEP_COMPARE) {
        // Numeric comparison at DIGITS - FUZZ.
        const int32_t precision = digits - ctx->r.numericFuzz;
        const int64_t limit = digitLimit(precision < 18 ? precision : 18);
        if (!within(a, limit) || !within(b, limit)) return false;
        switch (s->operation) {
        case TK_EQ: r = a == b; break;
        case TK_NE: r = a != b; break;
        case TK_LT: r = a < b; break;
        case TK_LE: r = a <= b; break;
        case TK_GT: r = a > b; break;
        default: r = a >= b; break;
        }
        *out = r;
        return true;
    }
    if (!within(a, operandLimit) || !within(b, operandLimit)) return false;
    switch (s->kind) {
    case STEP_ADD: r = a + b; break;
    case STEP_SUBTRACT: r = a - b; break;
    case STEP_MULTIPLY:
        if (__builtin_mul_overflow(a, b, &r)) return false;
        break;
    default:
        return integerOperation(ctx, s->operation, a, b, out);
    }
    if (!within(r, resultLimit)) return false;
    *out = r;
    return true;
}

// The plan of the expression at first, run; evaluateIntegerPlan has seen
// that it may have one.
[[gnu::noinline]] bool runIntegerPlan(InvocationContext *ctx, const uint8_t *first, int64_t *value, bool *comparison) {
    const IntegerPlan *plan = planFor(ctx, first);
    if (!plan || !plan->stepCount) return false;
    // The evaluator would stop with error 39 when its operator stack is full.
    if (!ctx->r.operatorStackTop)
        setEvaluationAreas(ctx, ctx->operandStackArea, ctx->operatorStackArea, ctx->spareArgumentArea);
    if (ctx->r.operatorStackTop + plan->deepestSlot >= (int32_t *)ctx->r.operatorStackLimit) return false;

    const int32_t digits = ctx->r.numericDigits;
    const int16_t level = (int16_t)ctx->r.procedureLevel;
    int64_t stack[PLAN_STEPS];
    int top = 0;
    if (plan->stepCount == 1) {
        // One operation on two variables or literals (the commonest plan).
        const PlanStep *s = plan->steps;
        int64_t a, b;
        if (s->left.from == FROM_STACK || s->right.from == FROM_STACK || !leafOperand(s->right, level, &b) ||
            !leafOperand(s->left, level, &a))
            return false;
        const bool compare = s->kind == STEP_COMPARE;
        const int64_t operandLimit = compare ? 0 : digitLimit(digits < 18 ? digits : 18);
        const int64_t resultLimit = compare ? 0 : digitLimit(digits);
        if (!stepResult(ctx, s, a, b, digits, operandLimit, resultLimit, &stack[0]))
            return false;
    } else {
        const int64_t operandLimit = digitLimit(digits < 18 ? digits : 18);
        const int64_t resultLimit = digitLimit(digits);
        for (const PlanStep *s = plan->steps, *end = s + plan->stepCount; s < end; s++) {
            int64_t a, b;
            if (!operandOf(s->right, level, stack, &top, &b) || !operandOf(s->left, level, stack, &top, &a)) return false;
            if (!stepResult(ctx, s, a, b, digits, operandLimit, resultLimit, &stack[top])) return false;
            top++;
        }
    }
    *value = stack[0];
    *comparison = plan->comparison;
    ctx->r.currentCell = first + (size_t)plan->endCell * CELL_BYTES;
    return true;
}

}  // namespace

bool evaluateIntegerPlan(InvocationContext *ctx, int64_t *value, bool *comparison) {
    const uint8_t *first = ctx->r.currentCell;
    const int code = cellCodeAt(first);
    // Only an operand followed by an operator a plan takes, or a parenthesis.
    if (code == TK_SYMBOL || code == TK_NUMBER) {
        if (!plannedOperator(cellCodeAt(first + CELL_BYTES))) return false;
    } else if (code != TK_LPAREN) {
        return false;
    }
    if (tracingIntermediates(ctx)) return false;
    return runIntegerPlan(ctx, first, value, comparison);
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
