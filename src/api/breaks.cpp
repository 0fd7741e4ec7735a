// Break handling. The first break sets haltPending in the context that has
// the focus (the newest running one); the executor reacts before the next
// clause. A second break while that context runs a subcommand handler or
// an external function abandons the call through its recovery point. The
// signal handler uses only async-signal-safe operations.
#include "api/breaks.h"

#include <atomic>
#include <csetjmp>
#include <csignal>
#include <sys/syscall.h>
#include <unistd.h>

#include "context/context.h"
#include "api/invocation.h"

namespace {

// Newest context with break handling; older ones chain through breakPrevious.
// Changed under the library lock, read by the signal handler.
std::atomic<InvocationContext *> breakFocus{nullptr};
int installedCount;
struct sigaction previousAction;

void onBreak(int) {
    InvocationContext *ctx = breakFocus.load(std::memory_order_acquire);
    if (!ctx) return;
    pid_t self = (pid_t)syscall(SYS_gettid);
    // A call is not left while it holds the library lock in RexxVariablePool.
    if (ctx->haltPending && ctx->externalCallActive && ctx->externalCallRecovery && !ctx->poolCallActive) {
        if (self != ctx->threadId) {
            // Only the program's own thread can leave the call.
            syscall(SYS_tgkill, ctx->processId, ctx->threadId, SIGINT);
            return;
        }
        ctx->externalCallActive = 0;
        siglongjmp(ctx->externalCallRecovery->env, 1);
    }
    ctx->haltPending = 1;
}

}  // namespace

void installBreakHandling(InvocationContext *ctx) {
    if (!ctx->notGraphicalProcess) return;
    if (!lockLibrary()) return;
    if (installedCount++ == 0) {
        struct sigaction action = {};
        action.sa_handler = onBreak;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        sigaction(SIGINT, &action, &previousAction);
    }
    ctx->breakPrevious = breakFocus.load(std::memory_order_relaxed);
    breakFocus.store(ctx, std::memory_order_release);
    ctx->signalFocusCount++;
    unlockLibrary();
}

void removeBreakHandling(InvocationContext *ctx) {
    if (!ctx->notGraphicalProcess || ctx->signalFocusCount == 0) return;
    if (!lockLibrary()) return;
    ctx->signalFocusCount--;
    InvocationContext *head = breakFocus.load(std::memory_order_relaxed);
    if (head == ctx) {
        breakFocus.store(ctx->breakPrevious, std::memory_order_release);
    } else {
        for (InvocationContext *c = head; c; c = c->breakPrevious) {
            if (c->breakPrevious == ctx) {
                c->breakPrevious = ctx->breakPrevious;
                break;
            }
        }
    }
    ctx->breakPrevious = nullptr;
    if (--installedCount == 0) sigaction(SIGINT, &previousAction, nullptr);
    unlockLibrary();
}
