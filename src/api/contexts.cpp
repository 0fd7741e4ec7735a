// Contexts, the context list and the library lock.
#include <cstring>
#include "api/invocation.h"
#include "platform/memory.h"
#include "platform/process.h"
#include "streams/streams.h"
#include "host/queue_channel.h"

namespace {

// Hands out one context per program invocation and keeps the live ones on a linked list guarded by
// one library-wide lock. acquireContext pushes a context, releaseContext unlinks it, and the
// lookups in between search the list by process and thread id. One context is static storage and
// the others come from the heap, so release has to tell the two apart.
struct LibraryState {
    PlatformMutex lock;
    InvocationContext *contextList;  // newest first
    bool staticInUse;
    int liveCount;
};

// Recursive: a handler running under RexxVariablePool's hold of the lock may
// reach code that takes it again on the same thread.
LibraryState library = {{PTHREAD_RECURSIVE_MUTEX_INITIALIZER_NP, true}, nullptr, false, 0};
InvocationContext staticContext;

}  // namespace

bool isStaticContext(const InvocationContext *ctx) {
    return ctx == &staticContext;
}

int acquireContext(InvocationContext **out) {
    *out = nullptr;
    if (!platformMutexRequest(&library.lock)) return -5;
    InvocationContext *ctx;
    if (!library.staticInUse) {
        library.staticInUse = true;
        ctx = &staticContext;
    } else {
        ctx = (InvocationContext *)platformAllocate(sizeof(InvocationContext));
        if (!ctx) {
            platformMutexRelease(&library.lock);
            return 5;
        }
    }
    // The static context still holds the values of its last run, so both kinds are cleared. This
    // also leaves contextActive at 0, and halt and trace requests are refused until
    // setContextActive sets it.
    std::memset((void *)ctx, 0, sizeof *ctx);
    ctx->processId = platformProcessId();
    ctx->threadId = platformThreadId();
    ctx->notGraphicalProcess = !platformIsGraphicalSession();
    // Pushing at the head makes lookups find the innermost run: if A starts B on the same thread,
    // the list reads B, A and a search answers B.
    ctx->nextContext = library.contextList;
    library.contextList = ctx;
    library.liveCount++;
    platformMutexRelease(&library.lock);
    *out = ctx;
    return 0;
}

void releaseContext(InvocationContext *ctx) {
    bool locked = platformMutexRequest(&library.lock);
    heapReleaseAll(ctx);
    // link addresses the pointer that leads to each entry, so the head and a middle entry are
    // unlinked by the same assignment.
    for (InvocationContext **link = &library.contextList; *link; link = &(*link)->nextContext) {
        if (*link == ctx) {
            *link = ctx->nextContext;
            library.liveCount--;
            break;
        }
    }
    if (ctx == &staticContext) library.staticInUse = false;
    else platformFree(ctx);
    // Read before the lock is given up, because another thread may change the count straight
    // afterwards.
    const bool last = library.liveCount == 0;
    if (locked) platformMutexRelease(&library.lock);
    // Nothing listens for queue requests while no program runs.
    if (last) closeQueueChannel();
}

// The lock is dropped before the answer is returned, so the pointer is good only while that
// context is not released. To act on another thread's context, hold lockLibrary around
// findContextLocked instead.
InvocationContext *findContext(pid_t processId, pid_t threadId) {
    if (processId == 0 && threadId == 0) {
        processId = platformProcessId();
        threadId = platformThreadId();
    }
    if (!platformMutexRequest(&library.lock)) return nullptr;
    InvocationContext *found = nullptr;
    for (InvocationContext *c = library.contextList; c; c = c->nextContext) {
        if (c->processId == processId && c->threadId == threadId) {
            found = c;
            break;
        }
    }
    platformMutexRelease(&library.lock);
    return found;
}

void setContextActive(InvocationContext *ctx, bool active) {
    bool locked = platformMutexRequest(&library.lock);
    ctx->contextActive = active ? 1 : 0;
    if (locked) platformMutexRelease(&library.lock);
}

bool lockLibrary() { return platformMutexRequest(&library.lock); }
void unlockLibrary() { platformMutexRelease(&library.lock); }

InvocationContext *findContextLocked(pid_t processId, pid_t threadId) {
    if (processId == 0 && threadId == 0) {
        processId = platformProcessId();
        threadId = platformThreadId();
    }
    for (InvocationContext *c = library.contextList; c; c = c->nextContext)
        if (c->processId == processId && c->threadId == threadId) return c;
    return nullptr;
}

// Answers -1 when the lock cannot be had, which keeps that case apart from a count of zero.
int liveContextCount() {
    if (!platformMutexRequest(&library.lock)) return -1;
    int n = library.liveCount;
    platformMutexRelease(&library.lock);
    return n;
}

// Library termination: close the streams of every live context, then retire
// the lock so later calls fail cleanly.
// Library initialisation: the lock is ready from the start.
__attribute__((constructor)) static void libraryInitialise() {
    library.lock.created = true;
}

__attribute__((destructor)) static void libraryTerminate() {
    if (!platformMutexRequest(&library.lock)) return;
    for (InvocationContext *c = library.contextList; c; c = c->nextContext)
        if (c->streamsReady) closeAllStreams(c);
    library.lock.created = false;
    platformMutexRelease(&library.lock);
}
