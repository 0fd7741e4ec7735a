// Control structures: IF, SELECT, DO loops, LEAVE and ITERATE.
#pragma once
#include <cstdint>
#include "storage/strings.h"

struct InvocationContext;
struct VariableEntry;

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
    uint8_t lastInPlace;             // lastAssigned is its whole small block, which may be written over
    int64_t stepInteger;
    int64_t limitInteger;
    uint8_t integerStep;             // stepInteger is valid
    uint8_t integerLimit;            // limitInteger is valid
    uint8_t hasLimit;                // a TO value was given
    // DIGITS and FUZZ side by side as one word (0: none yet) and the bounds
    // of the whole-number paths made for them: DIGITS - FUZZ digits for the
    // TO test, DIGITS digits for the step.
    int64_t limitSettings;
    int64_t testLimit;
    int64_t stepLimit;
    int64_t count;                   // passes left (DO count, FOR); -1 when absent
    // Whether the END of the loop may end a pass in the clause loop
    // (endLoopPass): a loop with no WHILE or UNTIL whose END names no other
    // variable, without a control variable or with one that is simple, with
    // whole-number BY (and TO) and no FOR. A controlled loop's pass is taken
    // when the last integer lies in passLow..passHigh (made for the DIGITS
    // and FUZZ in passSettings), where the step and the TO test are exact on
    // integers; the loop ends when the new integer, xor endMask (all ones
    // for a negative step), exceeds endKey.
    uint8_t passAtEnd;  // LoopPassKind
    const VariableEntry *controlEntry;  // the simple control variable's entry
    int64_t passSettings;
    int64_t passLow;
    int64_t passHigh;
    int64_t endMask;
    int64_t endKey;
    // What the end of a pass restores, and where the next one starts.
    const uint8_t *body;
    const uint8_t *doClause;
    int32_t doLine;
    int32_t outerIndent;
    int32_t entryDepth;
};

enum LoopPassKind : uint8_t {
    PASS_GENERAL = 0,       // executeDoLoop ends every pass
    PASS_CONTROLLED = 1,
    PASS_UNCONTROLLED = 2,  // DO FOREVER, DO count
};

// What endLoopPass did at the END of a loop body.
enum LoopPassEnd : int {
    PASS_NOT_TAKEN = 0,  // nothing: the loop's own code ends the pass
    PASS_NEXT = 1,       // the next pass starts at currentCell
    PASS_DONE = 2,       // the pass was ended and the TO or count test ended the loop
};

// At the END clause of a loop body run as LOOP_BODY: end the pass of the
// innermost loop, step and test for the next when nothing is traced and a
// control variable still holds the whole number the loop last gave it.
int endLoopPass(InvocationContext *ctx);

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
