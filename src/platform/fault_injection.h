// Allocation-failure injection for tests (builds configured with
// NREXX_FAULT_INJECTION). An environment variable names the allocation that
// fails: "N" fails the N-th allocation only, "N+" the N-th and every later
// one. Each library counts its own allocations under its own variable:
// NREXX_FAIL_ALLOCATION for the interpreter library (the context heap, the
// platform's allocations and every other block it takes), and
// NREXX_FAIL_API_ALLOCATION for the API support module. The first failure
// made is reported on standard error ("nrexx-fault: ..."), so that a test
// driver knows when N has passed the last allocation of a run;
// NREXX_FAULT_BACKTRACE=1 adds the call stack.
#pragma once
#include <atomic>
#include <cstdint>

struct FaultPlan {
    const char *variable;
    std::atomic<int64_t> count{0};
    int64_t failAt = 0;        // 0: never
    bool persistent = false;   // every allocation from failAt on fails
    std::atomic<bool> reported{false};
    std::atomic<bool> loaded{false};
};

#ifdef NREXX_FAULT_INJECTION
#include <cstdio>
#include <cstdlib>
#include <execinfo.h>
#include <unistd.h>

// Read the plan from the environment once; then true when this allocation
// is to fail.
inline bool faultInjected(FaultPlan &plan) {
    if (!plan.loaded.load(std::memory_order_acquire)) {
        const char *v = std::getenv(plan.variable);
        if (v && *v) {
            char *end = nullptr;
            long long n = std::strtoll(v, &end, 10);
            if (n > 0) {
                plan.failAt = n;
                plan.persistent = end && *end == '+';
            }
        }
        plan.loaded.store(true, std::memory_order_release);
    }
    if (plan.failAt == 0) return false;
    int64_t k = plan.count.fetch_add(1, std::memory_order_relaxed) + 1;
    if (k < plan.failAt || (k > plan.failAt && !plan.persistent)) return false;
    if (!plan.reported.exchange(true)) {
        char note[96];
        int n = std::snprintf(note, sizeof note, "nrexx-fault: allocation %lld failed (%s)\n", (long long)k,
                              plan.variable);
        if (n > 0 && write(2, note, (size_t)n) < 0) {}
        // NREXX_FAULT_BACKTRACE=1 shows where the failure was made.
        if (std::getenv("NREXX_FAULT_BACKTRACE")) {
            void *frames[24];
            backtrace_symbols_fd(frames, backtrace(frames, 24), 2);
        }
    }
    return true;
}
#else
inline bool faultInjected(FaultPlan &) { return false; }
#endif
