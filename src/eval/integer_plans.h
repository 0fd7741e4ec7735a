// Integer plans: expressions of simple variables, numeric literals,
// parentheses and arithmetic or numeric comparison operators, evaluated on
// 64-bit integers without making any intermediate value.
//
// The first evaluation of such an expression in the program's own image
// decodes its cells into a plan (the operands and operators in the order the
// evaluator applies them), kept in a small table of the program keyed by the
// expression's first cell; the image does not change while the program runs,
// and the table goes with the program. Running a plan has no effect at all:
// it succeeds only when every operand is a whole number the integer path of
// the arithmetic takes and every operation gives what that path gives;
// otherwise the caller evaluates the expression the ordinary way, which then
// reports any error or condition.
#pragma once
#include <cstdint>

struct InvocationContext;

// The value of the expression at ctx->r.currentCell when a plan serves it
// (not while intermediates are traced). On true ctx->r.currentCell is left
// at the cell after the expression and *comparison tells that the value is
// the outcome of a comparison (0 or 1); on false nothing changed.
bool evaluateIntegerPlan(InvocationContext *ctx, int64_t *value, bool *comparison);

// The same for an expression that ends the clause (the cell after it is not
// a closing parenthesis, a comma or a deferred error), and with
// comparisonOnly one whose last operation is a comparison (0 or 1).
bool evaluateClausePlan(InvocationContext *ctx, int64_t *value, bool comparisonOnly);

// The same for a clause's expression that starts with a compound
// (ctx->r.currentCell is a TK_COMPOUND cell), which evaluateClausePlan leaves
// alone: testing for it there would cost every lone compound and every other
// clause more than the plan saves, so callers try it on their slower path.
bool evaluateCompoundClausePlan(InvocationContext *ctx, int64_t *value, bool comparisonOnly);

// test(cell), a property of the cells from cell on that depends on nothing
// else, for a cell of the program's own image remembered in the same table
// (the image does not change while the program runs); any other cell is
// tested each time.
uint8_t rememberedCellTest(InvocationContext *ctx, const uint8_t *cell, uint8_t (*test)(const uint8_t *));

// Free the running program's table (at its end).
void releaseIntegerPlans(InvocationContext *ctx);
