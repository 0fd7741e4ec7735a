// PARSE, ARG and PULL.
#pragma once

struct InvocationContext;

// Parse the source named by sourceKeyword (KW_PULL, KW_ARG, KW_VALUE,
// KW_VERSION, KW_SOURCE, KW_VAR, KW_LINEIN) with the template at
// ctx->r.currentCell; upper-cases the source when upper is set. On return
// currentCell is the cell after the template.
void parseInstruction(InvocationContext *ctx, bool upper, int sourceKeyword);
