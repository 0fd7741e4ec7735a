// Break handling. The first break sets haltPending in the context that has
// the focus (the newest running one); the executor reacts before the next
// clause. A second break while that context runs a subcommand handler or
// an external function abandons the call through its recovery point. The
// signal handler uses only async-signal-safe operations.
//
// Termination signals (SIGTERM, SIGHUP, SIGPIPE), where the process would
// otherwise end at once by their default action: the handler records the
// signal and sets haltPending in every running context, so that a wait in
// poll ends and each program ends before its next clause, as by EXIT. When
// the last program has closed its streams and written out standard output,
// the signal is raised again with its default action, so the process ends
// with the status the signal gives.
#include "api/breaks.h"

#include <atomic>
#include <csetjmp>
#include <csignal>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "api/context.h"
#include "api/invocation.h"
#include "api/platform/interrupts.h"

namespace {

// Newest context with break handling; older ones chain through breakPrevious.
// Changed under the library lock, read by the signal handler.
std::atomic<InvocationContext *> breakFocus{nullptr};
int installedCount;
struct sigaction previousAction;

constexpr int terminationSignals[] = {SIGTERM, SIGHUP, SIGPIPE};
constexpr int TERMINATION_SIGNALS = (int)(sizeof terminationSignals / sizeof terminationSignals[0]);
bool terminationHandled[TERMINATION_SIGNALS];

void onTermination(int sig) {
    platformNoteTermination(sig);
    for (InvocationContext *c = breakFocus.load(std::memory_order_acquire); c; c = c->breakPrevious)
        c->haltPending = 1;
}

void onBreak(int) {
    platformNoteInterrupt();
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
        // Only where the default action would end the process: a host that
        // handles or ignores a signal keeps it.
        struct sigaction ending = action;
        ending.sa_handler = onTermination;
        for (int i = 0; i < TERMINATION_SIGNALS; i++) {
            struct sigaction now;
            terminationHandled[i] = sigaction(terminationSignals[i], nullptr, &now) == 0 && now.sa_handler == SIG_DFL &&
                                    !(now.sa_flags & SA_SIGINFO) &&
                                    sigaction(terminationSignals[i], &ending, nullptr) == 0;
        }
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
    if (--installedCount == 0) {
        sigaction(SIGINT, &previousAction, nullptr);
        for (int i = 0; i < TERMINATION_SIGNALS; i++)
            if (terminationHandled[i]) signal(terminationSignals[i], SIG_DFL);
        int sig = platformTerminationSignal();
        if (sig) endByTermination(sig);
    }
    unlockLibrary();
}

void endByTermination(int sig) {
    // The streams are closed and standard output written: end as the signal would have.
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, sig);
    signal(sig, SIG_DFL);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    raise(sig);
}
