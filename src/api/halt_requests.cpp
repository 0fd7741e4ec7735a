// RexxSetHalt, RexxSetTrace and RexxResetTrace: requests from any thread
// that the executor acts on before the next clause.
#include "context/context.h"
#include "api/invocation.h"
#include "nrexx.h"

namespace {

// Leaves a halt or trace request in the context of a running program, found by process and thread
// id. The lock is held from the lookup to the last store, so that releaseContext on another thread
// does not free the context in between.
enum Request { REQUEST_HALT, REQUEST_TRACE_ON, REQUEST_TRACE_OFF };

uint32_t request(int32_t pid, int32_t tid, Request what) {
    if (!lockLibrary()) return 2;
    InvocationContext *ctx = findContextLocked((pid_t)pid, (pid_t)tid);
    if (!ctx || !ctx->contextActive) {
        unlockLibrary();
        return 1;
    }
    switch (what) {
    case REQUEST_HALT:
        ctx->haltPending = 1;
        break;
    case REQUEST_TRACE_ON:
        // On and off share one field, so a later trace request replaces one still pending.
        ctx->pendingTraceChange = 1;
        break;
    case REQUEST_TRACE_OFF:
        ctx->pendingTraceChange = 2;
        break;
    }
    // Set for each kind of request, after its own field.
    ctx->clauseAttention = 1;
    unlockLibrary();
    return 0;
}

}  // namespace

extern "C" NREXX_API uint32_t RexxSetHalt(int32_t pid, int32_t tid) { return request(pid, tid, REQUEST_HALT); }
extern "C" NREXX_API uint32_t RexxSetTrace(int32_t pid, int32_t tid) { return request(pid, tid, REQUEST_TRACE_ON); }
extern "C" NREXX_API uint32_t RexxResetTrace(int32_t pid, int32_t tid) { return request(pid, tid, REQUEST_TRACE_OFF); }
