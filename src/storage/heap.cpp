// The context heap.
#include "storage/heap.h"
#include <cstring>
#include "platform/memory.h"

namespace {

// Slot sizes by class number. Each includes the block's size word, so a 32-byte slot gives 28
// usable bytes.
constexpr uint32_t classSizes[HEAP_CLASS_COUNT] = {32, 64, 128, 256, 384};
// The masks turn an address into the start of the page or segment around it, which needs both to
// be aligned to their power-of-two size.
constexpr uintptr_t PAGE_MASK = ~(uintptr_t)(PLATFORM_PAGE_SIZE - 1);
constexpr uintptr_t SEGMENT_MASK = ~(uintptr_t)(PLATFORM_SEGMENT_SIZE - 1);
constexpr uint32_t PAGES_PER_SEGMENT = PLATFORM_SEGMENT_SIZE / PLATFORM_PAGE_SIZE;

inline int classFor(uint32_t b) {
    return b <= 32 ? 0 : b <= 64 ? 1 : b <= 128 ? 2 : 3;
}
inline int classOfSize(uint32_t s) {
    return s == 32 ? 0 : s == 64 ? 1 : s == 128 ? 2 : 3;
}

// Answers the address of the list head itself, because the first page's linkBack must point to
// that word.
inline SlotPage **listHead(HeapState &h, int k, bool full) {
    return (SlotPage **)(full ? &h.fullPages[k] : &h.classPages[k]);
}

// linkBack holds the address of whichever pointer leads to the page: the list head, or the next
// field of the page before it.
inline void pageLink(SlotPage **head, SlotPage *page) {
    page->next = *head;
    page->linkBack = head;
    if (page->next) page->next->linkBack = &page->next;
    *head = page;
}

// Needs neither the list nor a walk, so it works alike for pages on a class list and on a full
// list.
inline void pageUnlink(SlotPage *page) {
    *page->linkBack = page->next;
    if (page->next) page->next->linkBack = page->linkBack;
    page->next = nullptr;
    page->linkBack = nullptr;
}

inline uint32_t *slotWord(SlotPage *page, uint32_t off) {
    return (uint32_t *)((char *)page + off);
}

static_assert(SLOT_PAGE_FIRST % 32 == 28 && (SLOT_PAGE_FIRST + 4) % 64 == 0);

// Chains all slots through their size words: with s = 64 the word at 60 holds 124, the one at 124
// holds 188, and so on. The last holds 0, which can't be a slot because the page header lies
// there.
void formatPage(SlotPage *page, uint32_t s) {
    uint32_t count = (PLATFORM_PAGE_SIZE - SLOT_PAGE_FIRST) / s;
    uint32_t off = SLOT_PAGE_FIRST;
    for (uint32_t i = 0; i + 1 < count; i++, off += s) *slotWord(page, off) = off + s;
    *slotWord(page, off) = 0;
    page->freeHead = SLOT_PAGE_FIRST;
    page->usedCount = 0;
    page->slotSize = s;
}

// A page for class k from the pool, or from a new segment.
SlotPage *takePage(HeapState &h, uint32_t s) {
    SlotPage *page = (SlotPage *)h.pagePool;
    if (page) {
        h.pagePool = page->next;
        // A never formatted page stands for itself and the untouched pages after it in its
        // segment. Taking it commits the following page and passes on the count less one, so
        // segments are committed page by page.
        if (page->slotSize == 0) {
            uint32_t remaining = page->usedCount;
            if (remaining > 1) {
                SlotPage *nextPage = (SlotPage *)((char *)page + PLATFORM_PAGE_SIZE);
                // If the commit fails the page in hand is still used; only the rest of the segment
                // stays out of the pool.
                if (platformCommitPages(nextPage, PLATFORM_PAGE_SIZE)) {
                    nextPage->slotSize = 0;
                    nextPage->usedCount = remaining - 1;
                    nextPage->next = (SlotPage *)h.pagePool;
                    h.pagePool = nextPage;
                }
            }
            formatPage(page, s);
        } else if (page->slotSize != s) {
            // No slot of a pooled page is in use, so it can be cut to another size. When the size
            // already matches, its free chain is still whole and is kept.
            formatPage(page, s);
        }
        return page;
    }
    char *seg = (char *)platformReserveSegment();
    if (!seg) return nullptr;
    // The first page is handed out at once; the second must be writable too, since its header
    // carries the count of pages left.
    if (!platformCommitPages(seg, 2 * PLATFORM_PAGE_SIZE)) {
        platformReleaseSegment(seg);
        return nullptr;
    }
    SlotPage *second = (SlotPage *)(seg + PLATFORM_PAGE_SIZE);
    second->slotSize = 0;
    second->usedCount = PAGES_PER_SEGMENT - 1;
    second->next = (SlotPage *)h.pagePool;
    h.pagePool = second;
    page = (SlotPage *)seg;
    formatPage(page, s);
    return page;
}

void *slotAlloc(HeapState &h, int k) {
    SlotPage **head = listHead(h, k, false);
    SlotPage *page = *head;
    if (!page) {
        page = takePage(h, classSizes[k]);
        if (!page) return nullptr;
        pageLink(head, page);
    }
    // Pages on the class list have at least one free slot, so this offset is not 0.
    uint32_t off = page->freeHead;
    uint32_t *word = slotWord(page, off);
    // A slot's first word is the link to the next free slot while free and the slot size while
    // used, so the link must be read before the size is written.
    page->freeHead = *word;
    page->usedCount++;
    *word = page->slotSize;
    // A page that gave its last slot moves to the full list, which keeps slotAlloc from searching
    // past the head of the class list.
    if (!page->freeHead) {
        pageUnlink(page);
        pageLink(listHead(h, k, true), page);
    }
    return word + 1;
}

void slotFree(HeapState &h, void *p) {
    uint32_t *word = (uint32_t *)p - 1;
    SlotPage *page = (SlotPage *)((uintptr_t)word & PAGE_MASK);
    // Must be read before the free head changes, as it tells which list the page is on.
    bool wasFull = page->freeHead == 0;
    *word = page->freeHead;
    page->freeHead = (uint32_t)((char *)word - (char *)page);
    page->usedCount--;
    // An empty page goes to the pool, where any class may take it. Its slotSize stays nonzero,
    // which sets it apart from never formatted pages.
    if (page->usedCount == 0) {
        pageUnlink(page);
        page->next = (SlotPage *)h.pagePool;
        h.pagePool = page;
    } else if (wasFull) {
        pageUnlink(page);
        pageLink(listHead(h, classOfSize(page->slotSize), false), page);
    }
}

// Suballocation heap node, kept inside the heap it describes.
struct SubHeapNode {
    SubHeapNode *next;
    void *base;
};

// A middle block is laid out as [pad 4][size word 4][data]: the suballocator
// hands out 8-aligned blocks, so the data is 8-aligned too.
constexpr size_t SUB_OVERHEAD = 4;

void *subAlloc(HeapState &h, uint32_t b) {
    // b already counts the size word, so only the pad is added. For 300 bytes b is 304 and 308 are
    // asked for: pad, size word and 300 of data.
    size_t want = b + SUB_OVERHEAD;
    // link follows the word that points to node, so that a heap found further down can be cut out
    // of the list.
    SubHeapNode **link = (SubHeapNode **)&h.subHeaps;
    for (SubHeapNode *node = *link; node; link = &node->next, node = node->next) {
        char *q = (char *)platformSubAlloc(node->base, want);
        if (q) {
            if (link != (SubHeapNode **)&h.subHeaps) {
                // Keep the heap that had room at the front of the list.
                *link = node->next;
                node->next = (SubHeapNode *)h.subHeaps;
                h.subHeaps = node;
            }
            ((uint32_t *)q)[1] = b;
            return q + 8;
        }
    }
    void *seg = platformReserveSegment();
    if (!seg) return nullptr;
    if (!platformSubHeapInit(seg)) {
        platformReleaseSegment(seg);
        return nullptr;
    }
    // The node is the first block of its own heap and goes away with the segment.
    SubHeapNode *node = (SubHeapNode *)platformSubAlloc(seg, sizeof(SubHeapNode));
    char *q = node ? (char *)platformSubAlloc(seg, want) : nullptr;
    if (!q) {
        platformSubHeapEnd(seg);
        platformReleaseSegment(seg);
        return nullptr;
    }
    node->base = seg;
    node->next = (SubHeapNode *)h.subHeaps;
    h.subHeaps = node;
    ((uint32_t *)q)[1] = b;
    return q + 8;
}

// b must be the stored size word, so that the length given back equals the one subAlloc asked for.
// The segment is kept even when it becomes empty.
void subFree(void *p, uint32_t b) {
    char *q = (char *)p - 8;
    void *seg = (void *)((uintptr_t)q & SEGMENT_MASK);
    platformSubFree(seg, q, b + SUB_OVERHEAD);
}

// Large blocks: a 32-byte header {next, prev, reserved, size word}.
struct LargeHeader {
    LargeHeader *next;
    LargeHeader *prev;
    uint64_t reserved;
    uint32_t reserved2;
    uint32_t sizeWord;
};
// sizeWord has to be the last field, directly before the data, where heapBlockSizeWord looks for
// it.
static_assert(sizeof(LargeHeader) == 32);

void *largeAlloc(HeapState &h, size_t b) {
    if (b > UINT32_MAX - sizeof(LargeHeader)) return nullptr;
    // The size word counted in b already lies in the header, hence the minus 4: for 5000 bytes b
    // is 5004 and 5032 are allocated.
    LargeHeader *l = (LargeHeader *)platformAllocate(sizeof(LargeHeader) + b - 4);
    if (!l) return nullptr;
    l->prev = nullptr;
    l->next = (LargeHeader *)h.largeBlocks;
    if (l->next) l->next->prev = l;
    h.largeBlocks = l;
    l->sizeWord = (uint32_t)b;
    return l + 1;
}

void largeFree(HeapState &h, void *p) {
    LargeHeader *l = (LargeHeader *)p - 1;
    if (l->prev) l->prev->next = l->next;
    else h.largeBlocks = l->next;
    if (l->next) l->next->prev = l->prev;
    platformFree(l);
}

}  // namespace

void heapInit(InvocationContext *ctx) {
    std::memset(&storageOf(ctx).heap, 0, sizeof storageOf(ctx).heap);
}

void *contextAlloc(InvocationContext *ctx, size_t n) {
    // The bound keeps the rounded size within 32 bits.
    if (n > (size_t)UINT32_MAX - 64 || platformAllocationFails()) return nullptr;
    // For example n = 28 gives 32 and fits the smallest slot, while n = 29 gives 36 and takes a
    // 64-byte one. n = 0 still gets a block.
    uint32_t b = (uint32_t)((n + 7) & ~(size_t)3);
    if (b <= HEAP_SLOT_LIMIT) return slotAlloc(storageOf(ctx).heap, classFor(b));
    if (b <= HEAP_SUBALLOC_LIMIT) return subAlloc(storageOf(ctx).heap, b);
    return largeAlloc(storageOf(ctx).heap, b);
}

void contextFree(InvocationContext *ctx, void *p) {
    if (!p) return;
    // Slots store their slot size, at most 256, and other blocks store b, which is above 256, so
    // the limits used to allocate also pick the right way to free.
    uint32_t s = heapBlockSizeWord(p);
    if (s <= HEAP_SLOT_LIMIT) slotFree(storageOf(ctx).heap, p);
    else if (s <= HEAP_SUBALLOC_LIMIT) subFree(p, s);
    else largeFree(storageOf(ctx).heap, p);
}

// Always moves the data to a new block. Unlike the standard realloc it frees p even when there is
// no memory for the new one, so the caller must not use p after a null answer.
void *contextRealloc(InvocationContext *ctx, void *p, size_t n) {
    if (!p) return contextAlloc(ctx, n);
    if (n == 0) {
        contextFree(ctx, p);
        return nullptr;
    }
    void *q = contextAlloc(ctx, n);
    if (q) {
        // For a slot this is its whole usable size, which may exceed what was first asked for.
        size_t old = heapBlockSizeWord(p) - 4;
        std::memcpy(q, p, old < n ? old : n);
    }
    contextFree(ctx, p);
    return q;
}

void heapReleaseAll(InvocationContext *ctx) {
    HeapState &h = storageOf(ctx).heap;
    for (LargeHeader *l = (LargeHeader *)h.largeBlocks; l;) {
        LargeHeader *next = l->next;
        platformFree(l);
        l = next;
    }
    for (SubHeapNode *node = (SubHeapNode *)h.subHeaps; node;) {
        // The node lies inside the segment about to be released, so both fields are read first.
        SubHeapNode *next = node->next;
        void *base = node->base;
        platformSubHeapEnd(base);
        platformReleaseSegment(base);
        node = next;
    }
    // Every committed page of a slot segment is now either in a class list or
    // in the pool, and page 0 of each segment is always committed: gather the
    // first pages, then release their segments.
    SlotPage *firsts = nullptr;
    // Only collects, because the lists still run through other pages of these segments. linkBack
    // serves as the chain, since next is needed for the walk.
    auto gather = [&firsts](SlotPage *page) {
        while (page) {
            SlotPage *next = page->next;
            if (((uintptr_t)page & (PLATFORM_SEGMENT_SIZE - 1)) == 0) {
                page->linkBack = (SlotPage **)firsts;
                firsts = page;
            }
            page = next;
        }
    };
    for (int k = 0; k < HEAP_CLASS_COUNT; k++) {
        gather((SlotPage *)h.classPages[k]);
        gather((SlotPage *)h.fullPages[k]);
    }
    gather((SlotPage *)h.pagePool);
    while (firsts) {
        SlotPage *next = (SlotPage *)firsts->linkBack;
        platformReleaseSegment(firsts);
        firsts = next;
    }
    std::memset(&h, 0, sizeof h);
    // These pointed into the memory just released.
    storageOf(ctx).freeStringBlocks = nullptr;
    storageOf(ctx).freeStringBlockCount = 0;
    storageOf(ctx).defaultResultBuffer = nullptr;
}
