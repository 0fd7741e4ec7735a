// Transfer of control to the innermost recovery point.
#include "errors/raise.h"
#include "context/context.h"

#if defined(__SANITIZE_ADDRESS__)
extern "C" void __asan_handle_no_return();
#endif

// Out of line: the compiler's longjmp may not share a function with a setjmp.
[[gnu::noinline]] void transferToRecovery(InvocationContext *ctx, int value) {
    RecoveryPoint *point = ctx->r.recoveryPoint;
    if (isRoutineBody(point)) throw RoutineTransfer{value};
    point->value = value;
#if defined(__SANITIZE_ADDRESS__)
    __asan_handle_no_return();  // the frames jumped over leave no poisoned stack behind
#endif
    __builtin_longjmp(point->jump, 1);
}
