// Expression evaluation (first landing: interface stubs).
#include "eval/expression.h"
#include "api/context.h"
#include "exec/conditions.h"

static StringBlock zeroBlock = {(char *)"0", (char *)"0" + 1, SHARE_STATIC, 1};
static StringBlock oneBlock = {(char *)"1", (char *)"1" + 1, SHARE_STATIC, 1};
const StringRef stringZero = {&zeroBlock, (char *)"0"};
const StringRef stringOne = {&oneBlock, (char *)"1"};

void setEvaluationAreas(InvocationContext *ctx, void *operandArea, void *operatorArea, void *spareArgumentArea) {}
StringRef evaluateExpression(InvocationContext *ctx, bool argumentList) { return emptyString; }
StringRef evaluateClauseExpression(InvocationContext *ctx) { return emptyString; }
StringRef evaluateTerm(InvocationContext *ctx) { return noValue; }
StringRef applyOperator(InvocationContext *ctx, int op, StringRef left, StringRef right) { return emptyString; }
bool isBoolean(StringRef value, int *bit) { return false; }
StringRef callFunction(InvocationContext *ctx, const uint8_t *nameCell, const uint8_t *refCell, bool parenthesised,
                       bool symbolName, int32_t callType) { raiseError(ctx, 43); }
void releaseEvaluationState(InvocationContext *ctx) {}
StringRef literalValue(InvocationContext *ctx, int32_t index) { return emptyString; }
StringRef runningLiteralCopy(InvocationContext *ctx, int32_t index) { return emptyString; }
