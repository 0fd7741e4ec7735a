// Memory services: 64 KiB segments with 4 KiB pages committed on demand,
// committed blocks for large requests, and a sparse sub-allocator that
// manages blocks inside one 64 KiB segment.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

constexpr size_t PLATFORM_PAGE_SIZE = 4096;
constexpr size_t PLATFORM_SEGMENT_SIZE = 65536;

// Reserve a 64 KiB segment aligned on 64 KiB with no access. Null on failure.
void *platformReserveSegment();
// Make [p, p + n) readable and writable; p and n are page multiples.
bool platformCommitPages(void *p, size_t n);
// Give a reserved segment back.
void platformReleaseSegment(void *segment);
// Committed read/write memory of n bytes (freed with platformFree).
void *platformAllocate(size_t n);
void platformFree(void *p);
// Plain malloc-compatible blocks (freed with free), for memory that other
// code frees or that must not count as the platform's blocks.
void *platformMalloc(size_t n);
void *platformRealloc(void *p, size_t n);
// True when the allocation being made is to fail (allocation-failure
// injection for tests; always false in ordinary builds).
bool platformAllocationFails();
// Usable size of a block from platformAllocate.
size_t platformBlockSize(void *p);
// Make whole pages of [p, p + n) read-only (p page aligned).
bool platformMakeReadOnly(void *p, size_t n);

// Sub-allocation inside one reserved segment. The segment's pages are
// committed as the allocator needs them. Blocks are 8-byte aligned; sizes are
// rounded up to a multiple of 8. The caller supplies the size when freeing.
bool platformSubHeapInit(void *segment);
void *platformSubAlloc(void *segment, size_t n);
void platformSubFree(void *segment, void *p, size_t n);
void platformSubHeapEnd(void *segment);

// Counts of the calls above, so tests can check that every segment and
// block obtained is given back exactly once.
struct PlatformMemoryCounts {
    std::atomic<int64_t> segmentsReserved{0};
    std::atomic<int64_t> segmentsReleased{0};
    std::atomic<int64_t> pageCommits{0};
    std::atomic<int64_t> blocksAllocated{0};
    std::atomic<int64_t> blocksFreed{0};
    std::atomic<int64_t> subHeapsStarted{0};
    std::atomic<int64_t> subHeapsEnded{0};
};
extern PlatformMemoryCounts platformMemoryCounts;

// Test hook: when positive, the n-th following segment reservation (1 =
// the next one) fails. Used to exercise exhaustion paths.
extern std::atomic<int> platformFailSegmentAfter;
