// Waiting that the break key can end. The interpreter's break handler marks
// the program halted; the wait returns at once, and the interpreter raises
// HALT before the next clause.
#include <cerrno>
#include <csignal>
#include <ctime>
#include <poll.h>
#include "util.h"

namespace {

// Signals that end a wait: the break key and the ones that ask the process
// to stop or end. The others (a child ending, a window resize) are held
// back until the wait is over, so that they do not cut it short.
constexpr int WAKING_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGTTIN, SIGTTOU, SIGCONT,
                                  SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};

long long nowNs() {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (long long)t.tv_sec * 1000000000LL + t.tv_nsec;
}

}  // namespace

int interruptibleWait(int fd, long long timeoutNs) {
    sigset_t mask;
    sigfillset(&mask);
    for (int s : WAKING_SIGNALS) sigdelset(&mask, s);
    struct pollfd p = {fd, POLLIN, 0};
    long long deadline = timeoutNs < 0 ? 0 : nowNs() + timeoutNs;
    for (;;) {
        struct timespec limit;
        struct timespec *limitp = nullptr;
        if (timeoutNs >= 0) {
            long long left = deadline - nowNs();
            if (left <= 0) return 0;
            limit.tv_sec = (time_t)(left / 1000000000LL);
            limit.tv_nsec = (long)(left % 1000000000LL);
            limitp = &limit;
        }
        int n = ppoll(fd >= 0 ? &p : nullptr, fd >= 0 ? 1 : 0, limitp, &mask);
        if (n > 0) return 1;
        if (n == 0) continue;  // the deadline is checked above
        if (errno != EAGAIN) return -1;
    }
}
