// PARSE, ARG and PULL.
#pragma once

#include <cstdint>
#include "storage/strings.h"

struct InvocationContext;

// Parse the source named by sourceKeyword (KW_PULL, KW_ARG, KW_VALUE,
// KW_VERSION, KW_SOURCE, KW_VAR, KW_LINEIN) with the template at
// ctx->r.currentCell; upper-cases the source when upper is set. On return
// currentCell is the cell after the template.
// PARSE with a case rule (0 as is, 1 upper, 2 lower) and, when caseless,
// patterns that match without regard to the case of letters.
void parseInstructionCased(InvocationContext *ctx, int caseRule, bool caseless, int sourceKeyword);
void parseInstruction(InvocationContext *ctx, bool upper, int sourceKeyword);

// PARSE ARG, PARSE UPPER ARG or ARG (the clause head at clause) whose
// template is simple variables separated by commas, each taking its argument
// whole: answers the template's first cell (and whether the clause
// upper-cases) when the clause is of that form, else null.
const uint8_t *directArgumentTemplate(const uint8_t *clause, bool *upper);
// Whether the assignments of such a template can be made as they are now
// for a routine given argCount args (no argument to upper-case, no
// double-byte checks).
bool directArgumentsAllowed(InvocationContext *ctx, const uint8_t *first, bool upper, int32_t argCount,
                            const StringRef *args);
// The assignments of such a template (from its first cell); answers the cell
// after the template.
const uint8_t *assignDirectArguments(InvocationContext *ctx, const uint8_t *first);
