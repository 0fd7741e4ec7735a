// PARSE, ARG and PULL.
#pragma once

struct InvocationContext;

// Parse the source named by sourceKeyword (KW_PULL, KW_ARG, KW_VALUE,
// KW_VERSION, KW_SOURCE, KW_VAR, KW_LINEIN) with the template at
// ctx->r.currentCell; upper-cases the source when upper is set. On return
// currentCell is the cell after the template.
// PARSE with a case rule (0 as is, 1 upper, 2 lower) and, when caseless,
// patterns that match without regard to the case of letters.
void parseInstructionCased(InvocationContext *ctx, int caseRule, bool caseless, int sourceKeyword);
void parseInstruction(InvocationContext *ctx, bool upper, int sourceKeyword);
