// Errors and conditions.
#pragma once
#include "storage/strings.h"
#include "errors/raise.h"

struct InvocationContext;

enum ConditionNumber : int {
    COND_ERROR = 1,
    COND_FAILURE = 2,
    COND_HALT = 3,
    COND_NOVALUE = 4,
    COND_NOTREADY = 5,
    COND_SYNTAX = 6,
};


// Raise a condition; when untrapped, does nothing (fallback 0) or raises the
// fallback error. Returns only when the condition was queued or ignored.
void raiseCondition(InvocationContext *ctx, int condition, StringRef description, int fallbackError);

// Run delayed CALL ON handlers; called by the clause loop between clauses.
void runPendingConditions(InvocationContext *ctx);

// A condition waiting for its CALL ON handler (list oldest first).
struct PendingCondition {
    PendingCondition *next;
    StringRef description;
    int32_t condition;
    int32_t readiness;  // 1 ready to run, 2 waiting
};

// SIGNAL ON / CALL ON (CL_SIGNAL_ON, CL_CALL_ON) and SIGNAL OFF / CALL OFF
// (CL_SIGNAL_OFF, CL_CALL_OFF), with currentCell after the head.
void executeTrapOn(InvocationContext *ctx, int code);
void executeTrapOff(InvocationContext *ctx, int code);
