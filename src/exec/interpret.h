// INTERPRET: translate a string at run time and execute it in place.
#pragma once

struct InvocationContext;

// KW_INTERPRET, with currentCell after the head. traced: the clause was
// traced, so an interactive pause follows the evaluation of its expression.
// Returns 1 when the pause asked for the clause to run again (currentCell is
// back on it), EXIT_RETURN when a RETURN ran inside, else 0.
int executeInterpret(InvocationContext *ctx, bool traced);
