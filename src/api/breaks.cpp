// Break handling. The first break sets haltPending in the context that has
// the focus (the newest running one); the executor reacts before the next
// clause. A second break while that context runs a subcommand handler or
// an external function abandons the call through its recovery point. A break
// delivered to another thread is passed on to the focus program's thread, so
// the handler only touches contexts of the thread it runs on. The signal
// handler uses only async-signal-safe operations and keeps errno.
//
// Termination signals (SIGTERM, SIGHUP, SIGPIPE), where the process would
// otherwise end at once by their default action: the handler records the
// signal and sets haltPending in the running contexts of the focus thread,
// so that a wait in poll ends and each program ends before its next clause,
// as by EXIT. When the last program has closed its streams and written out
// standard output, the signal is raised again with its default action, so
// the process ends with the status the signal gives.
#include "api/breaks.h"

#include <atomic>
#include <cerrno>
#include <csetjmp>
#include <csignal>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "context/context.h"
#include "api/invocation.h"
#include "platform/interrupts.h"
#include "host/queue_channel.h"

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

constexpr int terminationSignals[] = {SIGTERM, SIGHUP, SIGPIPE};
constexpr int TERMINATION_SIGNALS = (int)(sizeof terminationSignals / sizeof terminationSignals[0]);
bool terminationHandled[TERMINATION_SIGNALS];

void onTermination(int sig) {
    int savedErrno = errno;
    platformNoteTermination(sig);
    pid_t owner = breakFocusThread.load(std::memory_order_acquire);
    if (owner && owner != (pid_t)syscall(SYS_gettid)) {
        // The focus program's thread ends its programs.
        syscall(SYS_tgkill, getpid(), owner, sig);
    } else {
        for (InvocationContext *c = threadBreakContext; c; c = c->threadBreakPrevious) {
            c->haltPending = 1;
            c->clauseAttention = 1;
        }
    }
    errno = savedErrno;
}

void onBreak(int) {
    int savedErrno = errno;
    platformNoteInterrupt();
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
        ctx->clauseAttention = 1;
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
    removeQueueChannelFiles();
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, sig);
    signal(sig, SIG_DFL);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    raise(sig);
}
