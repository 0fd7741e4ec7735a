// Memory services on mmap/mprotect and malloc, and the segment sub-allocator.
#include "platform/memory.h"
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <sys/mman.h>
#include "platform/fault_injection.h"

// Hands out memory at two levels, plain heap blocks and whole segments of address space, and
// carves small blocks out of a segment. A segment is first reserved without access; its pages are
// then opened through platformCommitPages, which the sub-allocator calls as its blocks reach new
// pages. The sub-allocator keeps its state inside the segment, so platformSubHeapInit must succeed
// before blocks are taken or freed there. The counters are atomic and shared by the process, but
// the sub-allocator takes no lock: callers must serialize the use of one segment.
PlatformMemoryCounts platformMemoryCounts;
std::atomic<int> platformFailSegmentAfter{0};

namespace {
FaultPlan libraryFaults{"NREXX_FAIL_ALLOCATION"};
}

bool platformAllocationFails() {
    return faultInjected(libraryFaults);
}

void *platformMalloc(size_t n) {
    // A request for 0 bytes becomes 1, so null means failure and nothing else.
    return platformAllocationFails() ? nullptr : std::malloc(n ? n : 1);
}

void *platformRealloc(void *p, size_t n) {
    // On failure p stays allocated and still belongs to the caller. Size 0 becomes 1 because
    // realloc to 0 may free p.
    return platformAllocationFails() ? nullptr : std::realloc(p, n ? n : 1);
}

void *platformReserveSegment() {
    // Counts down: when set to 3, two reservations pass and the third finds 1 and fails, leaving
    // 0, which turns the hook off.
    if (platformFailSegmentAfter.load(std::memory_order_relaxed) > 0 &&
        platformFailSegmentAfter.fetch_sub(1) == 1)
        return nullptr;
    if (platformAllocationFails()) return nullptr;
    // Map twice the size and trim, so the segment lands on a 64 KiB boundary.
    size_t span = 2 * PLATFORM_SEGMENT_SIZE;
    void *m = mmap(nullptr, span, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (m == MAP_FAILED) return nullptr;
    uintptr_t base = (uintptr_t)m;
    // Round up to the next boundary: base 0x12000 gives 0x20000, so 0xE000 bytes are unmapped in
    // front and, the span ending at 0x32000, 0x2000 behind.
    uintptr_t aligned = (base + PLATFORM_SEGMENT_SIZE - 1) & ~(uintptr_t)(PLATFORM_SEGMENT_SIZE - 1);
    if (aligned > base) munmap(m, aligned - base);
    uintptr_t tail = aligned + PLATFORM_SEGMENT_SIZE;
    if (base + span > tail) munmap((void *)tail, base + span - tail);
    platformMemoryCounts.segmentsReserved.fetch_add(1, std::memory_order_relaxed);
    return (void *)aligned;
}

bool platformCommitPages(void *p, size_t n) {
    // Counts attempts, so a commit that fails is included.
    platformMemoryCounts.pageCommits.fetch_add(1, std::memory_order_relaxed);
    if (platformAllocationFails()) return false;
    return mprotect(p, n, PROT_READ | PROT_WRITE) == 0;
}

void platformReleaseSegment(void *segment) {
    if (!segment) return;
    platformMemoryCounts.segmentsReleased.fetch_add(1, std::memory_order_relaxed);
    munmap(segment, PLATFORM_SEGMENT_SIZE);
}

void *platformAllocate(size_t n) {
    void *p = platformMalloc(n);
    if (p) platformMemoryCounts.blocksAllocated.fetch_add(1, std::memory_order_relaxed);
    return p;
}

void platformFree(void *p) {
    if (!p) return;
    platformMemoryCounts.blocksFreed.fetch_add(1, std::memory_order_relaxed);
    std::free(p);
}

size_t platformBlockSize(void *p) {
    return p ? malloc_usable_size(p) : 0;
}

bool platformMakeReadOnly(void *p, size_t n) {
    return mprotect(p, n, PROT_READ) == 0;
}

// Sub-allocator. The segment starts with a header; the rest is a list of free
// chunks in address order, each beginning with a node {next offset, size}.
// Pages are committed when a block or a free-chunk node first touches them.
namespace {

constexpr uint32_t SUBHEAP_MAGIC = 0x53484550;  // "SHEP"
constexpr uint32_t SUBHEAP_FIRST = 16;
constexpr uint32_t PAGES_PER_SEGMENT = PLATFORM_SEGMENT_SIZE / PLATFORM_PAGE_SIZE;

struct SubHeapHeader {
    uint32_t magic;
    uint32_t committedMask;  // bit i: page i is committed
    uint32_t freeHead;       // offset of the first free chunk, 0 = none
    uint32_t reserved;
};

struct FreeChunk {
    uint32_t next;
    uint32_t size;
};

inline char *segBase(void *segment) { return (char *)segment; }
inline FreeChunk *chunkAt(void *segment, uint32_t off) { return (FreeChunk *)(segBase(segment) + off); }

// Commit every page that [from, to) touches.
bool commitRange(void *segment, SubHeapHeader *h, uint32_t from, uint32_t to) {
    // to is exclusive, hence to - 1: a range that ends exactly on a page boundary does not commit
    // the page after it.
    uint32_t first = from / PLATFORM_PAGE_SIZE, last = (to - 1) / PLATFORM_PAGE_SIZE;
    for (uint32_t i = first; i <= last && i < PAGES_PER_SEGMENT; i++) {
        if (h->committedMask & (1u << i)) continue;
        if (!platformCommitPages(segBase(segment) + (size_t)i * PLATFORM_PAGE_SIZE, PLATFORM_PAGE_SIZE))
            return false;
        // Set page by page, so after a failure midway the pages already opened stay recorded and a
        // later attempt goes on from there.
        h->committedMask |= 1u << i;
    }
    return true;
}

inline uint32_t roundSize(size_t n) { return (uint32_t)((n + 7) & ~(size_t)7); }

}  // namespace

bool platformSubHeapInit(void *segment) {
    if (!platformCommitPages(segment, PLATFORM_PAGE_SIZE)) return false;
    platformMemoryCounts.subHeapsStarted.fetch_add(1, std::memory_order_relaxed);
    SubHeapHeader *h = (SubHeapHeader *)segment;
    h->magic = SUBHEAP_MAGIC;
    h->committedMask = 1;
    h->freeHead = SUBHEAP_FIRST;
    FreeChunk *c = chunkAt(segment, SUBHEAP_FIRST);
    c->next = 0;
    c->size = PLATFORM_SEGMENT_SIZE - SUBHEAP_FIRST;
    return true;
}

void *platformSubAlloc(void *segment, size_t n) {
    SubHeapHeader *h = (SubHeapHeader *)segment;
    if (n == 0 || n > PLATFORM_SEGMENT_SIZE - SUBHEAP_FIRST) return nullptr;
    uint32_t need = roundSize(n);
    // First fit. link points at the field that refers to the current chunk, the header's or the
    // previous node's, so unlinking needs no special case for the head.
    uint32_t *link = &h->freeHead;
    while (*link) {
        uint32_t off = *link;
        FreeChunk *c = chunkAt(segment, off);
        if (c->size >= need) {
            uint32_t rest = c->size - need;
            // The block, and the node of what remains, must be in committed pages.
            if (!commitRange(segment, h, off, off + need + (rest ? sizeof(FreeChunk) : 0))) return nullptr;
            // Sizes are multiples of 8, so a remainder always has room for its 8-byte node. In a
            // fresh segment a request for 100 needs 104: the block is at 16 and a chunk of 65416
            // bytes remains at 120.
            if (rest) {
                FreeChunk *r = chunkAt(segment, off + need);
                r->next = c->next;
                r->size = rest;
                *link = off + need;
            } else {
                *link = c->next;
            }
            return segBase(segment) + off;
        }
        link = &c->next;
    }
    return nullptr;
}

void platformSubFree(void *segment, void *p, size_t n) {
    SubHeapHeader *h = (SubHeapHeader *)segment;
    if (!p || n == 0) return;
    // No size is stored with a block, so n must round to the same size as in the allocation;
    // otherwise neighbouring blocks end up in the free list.
    uint32_t off = (uint32_t)((char *)p - segBase(segment));
    uint32_t size = roundSize(n);
    // Find the free neighbours in address order and merge with them.
    uint32_t prev = 0;
    uint32_t *link = &h->freeHead;
    while (*link && *link < off) {
        prev = *link;
        link = &chunkAt(segment, *link)->next;
    }
    uint32_t next = *link;
    FreeChunk *c = chunkAt(segment, off);
    c->size = size;
    c->next = next;
    // Freeing 104 bytes at 16 with a free chunk at 120 joins them, as 16 + 104 = 120. This comes
    // first, so that a merge with the previous chunk takes over the combined size.
    if (next && off + size == next) {
        FreeChunk *nc = chunkAt(segment, next);
        c->size += nc->size;
        c->next = nc->next;
    }
    // Offset 0 is the header and can never be a chunk, so 0 stands for no previous one.
    if (prev) {
        FreeChunk *pc = chunkAt(segment, prev);
        if (prev + pc->size == off) {
            pc->size += c->size;
            pc->next = c->next;
            return;
        }
    }
    *link = off;
}

void platformSubHeapEnd(void *segment) {
    // The header must still be mapped here, so this comes before platformReleaseSegment, which it
    // does not replace.
    platformMemoryCounts.subHeapsEnded.fetch_add(1, std::memory_order_relaxed);
    ((SubHeapHeader *)segment)->magic = 0;
}
