// Recovery points: non-local return to a saved execution state.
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
