// The clause executor: walks a TokensImage clause by clause.
#pragma once
#include <cstdint>

struct InvocationContext;

// What a nested run of the clause loop is executing.
enum BodyKind : int {
    ROUTINE_BODY = 1,
    GROUP_BODY = 2,
    SELECT_BODY = 3,
    OTHERWISE_BODY = 4,
    INTERPRET_BODY = 5,
    LOOP_BODY = 6,  // a repetitive loop's body: its END may start the next pass
};

// Exit codes of executeClauses. RETURN comes back through every nested clause
// loop of its routine as EXIT_RETURN, and SIGNAL as EXIT_SIGNAL when the
// routine is internal and no INTERPRET or pause runs inside it; EXIT, other
// SIGNALs and errors never return through it: they unwind to a recovery point.
enum ClauseExit : int {
    EXIT_LEAVE = 2,
    EXIT_END = 3,
    EXIT_LOOP_DONE = 4,  // LOOP_BODY only: the tests made at the END ended the loop
    EXIT_ITERATE = 17,
    EXIT_RETURN = 40,
    EXIT_SIGNAL = 41,
    EXIT_INTERPRET_EOF = 173,
};

// Deepest nesting of DO groups, loops, SELECTs, INTERPRETs and calls.
constexpr int32_t MAX_NESTING = 101;

// Run clauses from ctx->r.currentCell until the body ends; returns the exit code.
int executeClauses(InvocationContext *ctx, int bodyKind);

// Whether the nesting depth refuses one more level: MAX_NESTING, which the
// extended dialect lifts (the C stack is its limit).
bool nestingLimitReached(const InvocationContext *ctx);
// Whether one more level of nesting is refused (error 11): the limit above
// or a C stack that runs short.
bool nestingExhausted(const InvocationContext *ctx);

// Raise nestingDepth by one; error 11 beyond MAX_NESTING.
void enterNesting(InvocationContext *ctx);
