// Control structures: IF, SELECT, DO loops, LEAVE and ITERATE.
#pragma once
#include <cstdint>
#include "storage/strings.h"

struct InvocationContext;

// One active repetitive loop. Lives in the frame of the operation running the
// loop and is linked innermost first through ctx->r.loopStack.
struct LoopRecord {
    LoopRecord *outerLoop;
    const uint8_t *controlVariable;  // cell of the control variable; null if none
    StringRef stepValue;             // BY value (number form), noValue if none
    StringRef limitValue;            // TO value (number form), noValue if none
    // Fast path for whole-number control variables: the value last assigned
    // and its integer form, valid while the variable still holds that block.
    StringRef lastAssigned;
    int64_t lastInteger;
    int64_t stepInteger;
    int64_t limitInteger;
    uint8_t integerStep;             // stepInteger is valid
    uint8_t integerLimit;            // limitInteger is valid
};

// Drop every loop record, releasing their values; leaves loopStack empty.
void discardLoops(InvocationContext *ctx);

// Walk from the innermost loop to the one whose control variable is named by
// nameCell, dropping the records passed over. False (all dropped) if none.
bool findNamedLoop(InvocationContext *ctx, const uint8_t *nameCell);

// Handlers called by the clause loop with currentCell after the head cell.
// Each returns 0 to go on with the next clause, or an exit code (2, 3, 17, 40)
// that executeClauses returns to its caller.
int executeIf(InvocationContext *ctx);                 // IF and WHEN
int executeSelect(InvocationContext *ctx);
int executeOtherwise(InvocationContext *ctx);
int executeDoSimple(InvocationContext *ctx);
int executeDoLoop(InvocationContext *ctx, int code);   // codes 156..160
int executeLeaveIterate(InvocationContext *ctx, int code);
