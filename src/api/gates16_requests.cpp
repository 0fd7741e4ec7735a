// RXHALTSET, RXTRACESET, RXTRACERESET and RXBREAKCLEANUP: the halt and trace
// requests with 16-bit ids, and the clean-up after a 16-bit caller left a
// program (by a break) without letting it finish.
#include <pthread.h>

#include "api/breaks.h"
#include "context/context.h"
#include "api/invocation.h"
#include "platform/output.h"
#include "errors/raise.h"
#include "streams/streams.h"
#include "nrexx.h"

namespace {

// Whether ctx's run has been abandoned: its innermost recovery point lies in
// this thread's stack deeper than the current frame, so the frames of that
// run are gone. Anything that cannot be told (no recovery point, a point on
// another stack) counts as still running.
__attribute__((noinline)) bool runAbandoned(const InvocationContext *ctx) {
    const char *mark = (const char *)ctx->r.recoveryPoint;
    if (!mark) return false;
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) != 0) return false;
    void *low = nullptr;
    size_t size = 0;
    bool known = pthread_attr_getstack(&attr, &low, &size) == 0;
    pthread_attr_destroy(&attr);
    if (!known) return false;
    const char *bottom = (const char *)low, *top = bottom + size;
    const char *here = (const char *)__builtin_frame_address(0);
    if (mark < bottom || mark >= top || here < bottom || here >= top) return false;
    // The stack grows down and this frame is the deepest live one: a
    // recovery point below it lies in a frame that is gone. One above it may
    // belong to a run still in progress beneath the caller.
    return mark < here;
}

void cleanUp(InvocationContext *ctx) {
    // Its own recovery points lie in the abandoned frames: errors while the
    // streams close come back here.
    RecoveryPoint point;
    ctx->r.recoveryPoint = &point;
    if (setRecovery(point) == 0) {
        if (ctx->streamsReady) closeAllStreams(ctx);
        // An image translated for the caller was never handed over.
        if (ctx->runningInStore && ctx->imageBuilt) {
            RXSTRING image = refToRxView(ctx->inStoreImage);
            ctx->imageBuilt = 0;
            ctx->storage.apiMemoryForCaller = 1;
            if (image.strptr && image.strptr != (char *)1) apiFree(ctx, image);
        }
    }
    ctx->streamsReady = 0;
    platformFlushOutput();
    setContextActive(ctx, false);
    removeBreakHandling(ctx);
    releaseContext(ctx);
}

}  // namespace

extern "C" NREXX_API uint16_t RXHALTSET(uint16_t pid, uint16_t tid) {
    return (uint16_t)RexxSetHalt(pid, tid);
}

extern "C" NREXX_API uint16_t RXTRACESET(uint16_t pid, uint16_t tid) {
    return (uint16_t)RexxSetTrace(pid, tid);
}

extern "C" NREXX_API uint16_t RXTRACERESET(uint16_t pid, uint16_t tid) {
    return (uint16_t)RexxResetTrace(pid, tid);
}

// A context whose run is still in progress beneath the caller (a handler of
// that program calling this) is left alone: releasing it would pull the
// program's storage from under it.
extern "C" NREXX_API uint16_t RXBREAKCLEANUP(void) {
    if (!lockLibrary()) return 0;
    InvocationContext *ctx = findContextLocked(0, 0);
    if (ctx && runAbandoned(ctx)) cleanUp(ctx);
    unlockLibrary();
    return 0;
}
