// Expression evaluation over the cells of the image.
//
// Expressions are laid in source order; precedence is resolved here with two
// fixed stacks per activation (ctx->r.operandStackBase/Limit: StringRefs,
// ctx->r.operatorStackBase/Limit: 32-bit operator codes).
//
// Results: an evaluated value is a StringRef the caller owns as a temporary.
// Its block may be a new one (shareCount 0: the caller releases it with
// stringRelease when done, or keeps it by stringShare), a literal's permanent
// block, or a variable's stored block (shareCount > 0; stringRelease leaves
// it alone). Never hold such a value across a pool change without a share.
#pragma once
#include <cstdint>
#include "storage/strings.h"

struct InvocationContext;

constexpr int MAX_ARGUMENTS = 20;
constexpr int OPERAND_STACK_ENTRIES = 27;
constexpr int OPERATOR_STACK_ENTRIES = 27;   // 26 usable below the limit

// The arguments of one call. An omitted argument is noValue; count is the
// position of the last argument given.
struct ArgumentBlock {
    ArgumentBlock *link;     // next older call in progress
    int32_t count;
    int32_t callState;       // evaluator's bookkeeping (operand depth, origin)
    StringRef args[MAX_ARGUMENTS];
};

// Call types.
constexpr int32_t CALLTYPE_COMMAND = 0;
constexpr int32_t CALLTYPE_SUBROUTINE = 1;
constexpr int32_t CALLTYPE_FUNCTION = 2;

// Point the evaluation stacks and the spare argument block of the running
// activation at the given work areas (the top-level program uses the areas
// in the context; each internal routine call its own).
void setEvaluationAreas(InvocationContext *ctx, void *operandArea, void *operatorArea, void *spareArgumentArea);

// Evaluate from ctx->r.currentCell to the first cell that is neither a term
// nor a binary operator, leaving currentCell there. With argumentList a
// TK_COMMA ends the expression; otherwise it raises error 37. An empty
// expression gives the empty string.
StringRef evaluateExpression(InvocationContext *ctx, bool argumentList);
// evaluateExpression without commas; a following ")" or "," raises 37, a
// TK_ERROR pair its error; the result is traced with ">>>".
StringRef evaluateClauseExpression(InvocationContext *ctx);
// An assignment of the form x = x || term, x = x term or x = xterm (x a
// simple variable whose value only x holds, term a literal or a simple
// variable with a value, no tracing): appends the term to x's value in
// place, growing its block geometrically, so that building a string by
// repeated appends costs time linear in its length. currentCell is the
// assignment's target; on true it is left after the expression. On false
// nothing was done.
bool appendAssignment(InvocationContext *ctx);
// One term; noValue when absent.
StringRef evaluateTerm(InvocationContext *ctx);
// One binary operation; releases both operands.
StringRef applyOperator(InvocationContext *ctx, int op, StringRef left, StringRef right);
bool isBoolean(StringRef value, int *bit);

// Evaluate the argument list at currentCell (after the resolution cell) and
// run the function named by nameCell / refCell. parenthesised: the list is
// in parentheses (function calls); symbolName: the name was a symbol. The
// result is noValue when the routine returned nothing.
StringRef callFunction(InvocationContext *ctx, const uint8_t *nameCell, const uint8_t *refCell,
                       bool parenthesised, bool symbolName, int32_t callType);

// Release what an abandoned evaluation still holds: the shares taken on the
// operand stack entries in use, those entries, and the argument blocks of
// calls in progress (the spare block goes back to its place). Called when a
// routine is left by unwinding and when a SIGNAL lands in a routine (a
// condition raised inside an expression leaves it half done).
void releaseEvaluationState(InvocationContext *ctx);

// The value of entry index of the program's LiteralPool: a permanent block
// over the pool text, built on first use.
StringRef literalValue(InvocationContext *ctx, int32_t index);
// A new string of entry index of the running image's own literal pool
// (code translated at run time).
StringRef runningLiteralCopy(InvocationContext *ctx, int32_t index);

// The shared constant strings "0" and "1".
extern const StringRef stringZero;
extern const StringRef stringOne;
