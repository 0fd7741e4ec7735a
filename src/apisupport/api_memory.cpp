/*
 * Supplies malloc memory behind a fault-injection check; a zero-byte request takes one byte, so
 * null means failure.
 */
#include "apisupport/api_memory.h"
#include <cstdlib>
#include "platform/fault_injection.h"

namespace {
FaultPlan moduleFaults{"NREXX_FAIL_API_ALLOCATION"};
}

void *apiSupportAllocate(size_t n) {
    if (faultInjected(moduleFaults)) return nullptr;
    return malloc(n ? n : 1);
}

void apiSupportFree(void *p) { free(p); }
