// Per-context heap: slot pages, suballocation heaps and large blocks.
#pragma once
#include <cstddef>
#include <cstdint>

struct InvocationContext;

// Heap list heads kept in the invocation context.
struct HeapState {
    void *classPages[5];   // slot-page lists for the 32, 64, 128, 256 and 384 byte classes
    void *pagePool;        // free pages (formatted and never formatted)
    void *subHeaps;        // suballocation heap nodes, newest first
    void *largeBlocks;     // blocks above 4096 bytes, newest first
};

void heapInit(InvocationContext *ctx);
void *contextAlloc(InvocationContext *ctx, size_t n);
void contextFree(InvocationContext *ctx, void *p);
void *contextRealloc(InvocationContext *ctx, void *p, size_t n);
void heapReleaseAll(InvocationContext *ctx);
