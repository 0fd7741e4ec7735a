// Raising REXX errors, and the recovery points that errors, RETURN, EXIT
// and SIGNAL transfer to. The bottom service every layer may use: storage,
// arithmetic, the translator and the built-ins raise errors through it.
//
// Frames that a transfer may abandon must not own objects with destructors:
// everything lives in the context heap, which is reclaimed in one sweep.
#pragma once
#include <setjmp.h>

struct InvocationContext;

// Values a recovery point's owner sees.
enum RecoveryValue : int {
    RECOVER_NONE = 0,
    RECOVER_RETURN = 2,
    RECOVER_EXIT = -1,
    RECOVER_EXIT_PASSED = 1,
    RECOVER_SIGNAL = 4,
    RECOVER_ERROR_REPORTED = -3,
    RECOVER_ERROR_PASSED = 3,
};

struct RecoveryPoint {
    jmp_buf env;
};

// Set with:  RecoveryPoint rp; int v = setRecovery(rp);
// _setjmp does not save the signal mask, which keeps it cheap.
#define setRecovery(rp) _setjmp((rp).env)

// Transfer to the context's innermost recovery point with a non-zero value.
[[noreturn]] void transferToRecovery(InvocationContext *ctx, int value);

// Raise REXX error n (the number of its message) at the current clause: a
// SIGNAL ON SYNTAX trap takes it, else it is reported and the program ends.
// Never returns. Implemented with the condition machinery in exec/.
[[noreturn]] void raiseError(InvocationContext *ctx, int errorNumber);
