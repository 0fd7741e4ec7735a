// Per-context heap: slot pages, suballocation heaps and large blocks.
//
// Every block has a 4-byte size word just before the address handed out, and
// every address handed out is 8-byte aligned. A request of n bytes is rounded
// to b = (n + 7) & ~3 (the request plus the size word, to a multiple of 4):
// b <= 256 takes a slot of the first class of 32, 64, 128 or 256 bytes that
// holds b; 256 < b <= 4096 is suballocated from a 64 KiB heap; larger blocks
// come straight from the platform.
#pragma once
#include <cstddef>
#include <cstdint>

struct InvocationContext;

constexpr int HEAP_CLASS_COUNT = 5;
constexpr uint32_t HEAP_SLOT_LIMIT = 256;
constexpr uint32_t HEAP_SUBALLOC_LIMIT = 4096;

// Heap list heads kept in the invocation context.
struct HeapState {
    void *classPages[HEAP_CLASS_COUNT];  // slot pages of the 32, 64, 128, 256 and 384 byte
                                         // classes with used and free slots
    void *fullPages[HEAP_CLASS_COUNT];   // slot pages of each class with no free slot
    void *pagePool;        // free pages (formatted and never formatted)
    void *subHeaps;        // suballocation heap nodes, most recently successful first
    void *largeBlocks;     // blocks above 4096 bytes, newest first
};

// Header of a page of slots: 32 bytes, slots from offset 60 so that the
// address after each slot's size word is 64-byte aligned in slots of 64
// bytes and more (a string block's header and its first characters share a
// cache line) and 32-byte aligned in the smallest.
struct SlotPage {
    SlotPage *next;        // next page in the same list (class list or pool)
    SlotPage **linkBack;   // the word that points to this page
    uint32_t freeHead;     // offset of the first free slot in the page, 0 = none
    uint32_t usedCount;    // used slots; for a never formatted page the pages of
                           // its segment, itself included, not yet handed out
    uint32_t slotSize;     // 0 = never formatted
    uint32_t reserved;
};
constexpr uint32_t SLOT_PAGE_FIRST = 60;

inline uint32_t heapBlockSizeWord(const void *p) {
    return ((const uint32_t *)p)[-1];
}

struct StringBlock;

// The storage group of an invocation context: its heap, the free list of
// small string blocks and the result buffer offered to handlers. It is the
// first member of the context (checked where the context is defined), so
// storage reaches it from the context pointer without knowing the rest.
struct StorageState {
    HeapState heap;
    StringBlock *freeStringBlocks;  // linked through dataEnd
    int32_t freeStringBlockCount;
    uint8_t apiMemoryForCaller;     // API blocks go to the caller, not the heap
    char *defaultResultBuffer;
};

inline StorageState &storageOf(InvocationContext *ctx) {
    return *reinterpret_cast<StorageState *>(ctx);
}

void heapInit(InvocationContext *ctx);
void *contextAlloc(InvocationContext *ctx, size_t n);
void contextFree(InvocationContext *ctx, void *p);
void *contextRealloc(InvocationContext *ctx, void *p, size_t n);
void heapReleaseAll(InvocationContext *ctx);
