// Raising REXX errors, and the recovery points that errors, RETURN, EXIT
// and SIGNAL transfer to. The bottom service every layer may use: storage,
// arithmetic, the translator and the built-ins raise errors through it.
//
// Frames that a transfer may abandon must not own objects with destructors:
// everything lives in the context heap, which is reclaimed in one sweep.
// Every frame a transfer passes is compiled with unwind tables (C++).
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
    void *jump[5];  // the compiler's own jump buffer: frame, resume address, stack
    int value;      // the value the transfer hands over
    jmp_buf env;    // for the hosts' points around external calls (sigsetjmp)
};

// A routine's body has a point whose resume address (jump[1]) is null
// (markRoutineBody): a transfer to it unwinds the C stack by throwing a
// RoutineTransfer, which the routine's call catches, so that a call costs
// no jump buffer.
struct RoutineTransfer {
    int value;
};
inline void markRoutineBody(RecoveryPoint &rp) { rp.jump[1] = nullptr; }
inline bool isRoutineBody(const RecoveryPoint *rp) { return rp->jump[1] == nullptr; }

// Set with:  RecoveryPoint rp; int v = setRecovery(rp);
// The compiler's setjmp keeps three words and saves no signal mask, which
// makes a point cheap enough for every routine call; the transfer stores its
// value in the point first.
#define setRecovery(rp) (__builtin_setjmp((rp).jump) ? (rp).value : 0)

// Transfer to the context's innermost recovery point with a non-zero value.
[[noreturn]] void transferToRecovery(InvocationContext *ctx, int value);

// Raise REXX error n (the number of its message) at the current clause: a
// SIGNAL ON SYNTAX trap takes it, else it is reported and the program ends.
// Never returns. Implemented with the condition machinery in exec/.
[[noreturn]] void raiseError(InvocationContext *ctx, int errorNumber);
