// Break handling. The first break sets haltPending in the context that has
// the focus (the newest running one); the executor reacts before the next
// clause. A second break while that context runs a subcommand handler or
// an external function abandons the call through its recovery point. A break
// delivered to another thread is passed on to the focus program's thread, so
// the handler only touches contexts of the thread it runs on. The signal
// handler uses only async-signal-safe operations and keeps errno.
#include "api/breaks.h"

#include <atomic>
#include <cerrno>
#include <csetjmp>
#include <csignal>
#include <sys/syscall.h>
#include <unistd.h>

#include "context/context.h"
#include "api/invocation.h"

namespace {

// Newest context with break handling; older ones chain through breakPrevious.
// Changed under the library lock. breakFocusThread is the thread that runs it
// (0: none), the only focus information the handler reads on other threads.
std::atomic<InvocationContext *> breakFocus{nullptr};
std::atomic<pid_t> breakFocusThread{0};
int installedCount;
struct sigaction previousAction;

// The newest context with break handling on this thread: the handler reads
// only contexts of the thread it runs on, which cannot end while it runs.
__attribute__((tls_model("initial-exec"))) thread_local InvocationContext *threadBreakContext;

void onBreak(int) {
    int savedErrno = errno;
    pid_t owner = breakFocusThread.load(std::memory_order_acquire);
    pid_t self = (pid_t)syscall(SYS_gettid);
    InvocationContext *ctx = threadBreakContext;
    if (owner && owner != self) {
        // The break is for the focus program: its own thread acts on it.
        syscall(SYS_tgkill, getpid(), owner, SIGINT);
    } else if (owner && ctx) {
        // A call is not left while it holds the library lock in RexxVariablePool.
        if (ctx->haltPending && ctx->externalCallActive && ctx->externalCallRecovery && !ctx->poolCallActive) {
            ctx->externalCallActive = 0;
            errno = savedErrno;
            siglongjmp(ctx->externalCallRecovery->env, 1);
        }
        ctx->haltPending = 1;
    }
    errno = savedErrno;
}

void setFocus(InvocationContext *ctx) {
    breakFocusThread.store(ctx ? ctx->threadId : 0, std::memory_order_release);
    breakFocus.store(ctx, std::memory_order_release);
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
    ctx->threadBreakPrevious = threadBreakContext;
    threadBreakContext = ctx;
    setFocus(ctx);
    ctx->signalFocusCount++;
    unlockLibrary();
}

void removeBreakHandling(InvocationContext *ctx) {
    if (!ctx->notGraphicalProcess || ctx->signalFocusCount == 0) return;
    if (!lockLibrary()) return;
    ctx->signalFocusCount--;
    InvocationContext *head = breakFocus.load(std::memory_order_relaxed);
    if (threadBreakContext == ctx) threadBreakContext = ctx->threadBreakPrevious;
    ctx->threadBreakPrevious = nullptr;
    if (head == ctx) {
        setFocus(ctx->breakPrevious);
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
