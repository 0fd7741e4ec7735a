// Signals that end waits, and waiting in slices of poll.
#include "platform/interrupts.h"
#include <atomic>
#include <cerrno>
#include <poll.h>
#include <sys/ioctl.h>
#include <time.h>

namespace {

std::atomic<uint32_t> interrupts{0};
std::atomic<int> termination{0};

// A signal that arrives between the checks and poll is seen at the end of
// the slice at the latest.
constexpr int WAIT_SLICE_MS = 200;

}  // namespace

void platformNoteInterrupt() { interrupts.fetch_add(1, std::memory_order_relaxed); }

void platformNoteTermination(int sig) {
    int none = 0;
    termination.compare_exchange_strong(none, sig);
    platformNoteInterrupt();
}

int platformTerminationSignal() { return termination.load(std::memory_order_relaxed); }

uint32_t platformInterruptCount() { return interrupts.load(std::memory_order_relaxed); }

bool platformWaitHandle(int handle, bool forWrite, const std::atomic<uint8_t> *stop, uint32_t since) {
    uint32_t seen = since;
    for (;;) {
        bool stopping = (stop && *stop) || platformTerminationSignal() || platformInterruptCount() != seen;
        struct pollfd p = {handle, (short)(forWrite ? POLLOUT : POLLIN), 0};
        int r = poll(&p, 1, stopping ? 0 : WAIT_SLICE_MS);
        // Ready, at the end, failed or not pollable: the read or write itself reports it.
        if (r > 0 || (r < 0 && errno != EINTR)) return true;
        if (stopping) {
            errno = EINTR;
            return false;
        }
    }
}

bool platformWaitForWriter(int handle, const std::atomic<uint8_t> *stop) {
    uint32_t seen = platformInterruptCount();
    for (;;) {
        struct pollfd p = {handle, POLLIN, 0};
        int r = poll(&p, 1, 0);
        if (r < 0 && errno != EINTR) return true;
        if (r > 0) {
            // Without POLLHUP a writer is there; with it, data shows that one was.
            if (!(p.revents & POLLHUP)) return true;
            int waiting = 0;
            if (ioctl(handle, FIONREAD, &waiting) == 0 && waiting > 0) return true;
        }
        if ((stop && *stop) || platformTerminationSignal() || platformInterruptCount() != seen) {
            errno = EINTR;
            return false;
        }
        struct timespec pause = {0, 20 * 1000 * 1000};
        nanosleep(&pause, nullptr);
    }
}
