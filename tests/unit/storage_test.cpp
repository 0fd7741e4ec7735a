// Context heap, string blocks and RXSTRING conversions.
#include <gtest/gtest.h>
#include <cstring>
#include <random>
#include <vector>
#include "platform/memory.h"
#include "test_context.h"

namespace {

// Checks the heap of a context, the string blocks and the passing of RXSTRING values in and out.
// The heap tests read page, sub-heap and large-block lists straight from ctx->storage. For traffic
// with the platform they take a snapshot before and after and compare the differences, since the
// counters belong to the whole process and earlier tests have moved them. The string and
// conversion tests follow who owns a block or buffer and when it is given back.
struct Counts {
    int64_t reserved, released, allocated, freed, subStarted, subEnded;
};
Counts snapshot() {
    auto &c = platformMemoryCounts;
    return {c.segmentsReserved.load(), c.segmentsReleased.load(), c.blocksAllocated.load(),
            c.blocksFreed.load(), c.subHeapsStarted.load(), c.subHeapsEnded.load()};
}

// A block needs 4 bytes more than was asked for. Up to 256 the sum goes to the next slot size: 28
// + 4 fits 32, but 29 + 4 = 33 takes 64. Above that it is rounded up to a multiple of 4, so 253 +
// 4 = 257 gives 260.
TEST(Heap, RequestSizesChooseTheirKind) {
    InvocationContext *ctx = makeTestContext();
    struct Case { size_t n; uint32_t sizeWord; };
    const Case cases[] = {
        {0, 32}, {1, 32}, {28, 32}, {29, 64}, {60, 64}, {61, 128}, {124, 128}, {125, 256},
        {252, 256},     // b = 256: the largest slot request
        {253, 260},     // suballocated, size word holds b
        {4092, 4096},   // b = 4096 is still suballocated
        {4093, 4100},   // a large block
        {100000, 100004},
    };
    for (const Case &c : cases) {
        void *p = contextAlloc(ctx, c.n);
        ASSERT_NE(p, nullptr) << c.n;
        EXPECT_EQ(heapBlockSizeWord(p), c.sizeWord) << c.n;
        EXPECT_EQ((uintptr_t)p % 8, 0u) << c.n;
        std::memset(p, 0xab, c.n);
        if (c.sizeWord > 256 && c.sizeWord <= 4096) { EXPECT_NE(ctx->storage.heap.subHeaps, nullptr); }
        if (c.sizeWord > 4096) { EXPECT_NE(ctx->storage.heap.largeBlocks, nullptr); }
        contextFree(ctx, p);
    }
    // Every block was freed in the loop, so a large block must leave the list when it is freed.
    EXPECT_EQ(ctx->storage.heap.largeBlocks, nullptr);
    destroyTestContext(ctx);
}

TEST(Heap, EmptiedPageReturnsToPoolAndIsReformatted) {
    InvocationContext *ctx = makeTestContext();
    Counts before = snapshot();
    void *a = contextAlloc(ctx, 20);
    // Pages are 4096 bytes long and aligned to that, so clearing the low 12 bits of a block's
    // address gives its page.
    uintptr_t page = (uintptr_t)a & ~(uintptr_t)4095;
    EXPECT_EQ((uintptr_t)ctx->storage.heap.classPages[0], page);
    contextFree(ctx, a);
    EXPECT_EQ(ctx->storage.heap.classPages[0], nullptr);
    EXPECT_EQ((uintptr_t)ctx->storage.heap.pagePool, page);
    // Another class takes the same page, formatted afresh.
    void *b = contextAlloc(ctx, 100);
    EXPECT_EQ((uintptr_t)b & ~(uintptr_t)4095, page);
    EXPECT_EQ(((SlotPage *)page)->slotSize, 128u);
    // One segment for both requests: the second came from the page pool and reserved nothing new.
    EXPECT_EQ(snapshot().reserved - before.reserved, 1);
    destroyTestContext(ctx);
}

TEST(Heap, FullPagesAndSegmentsAreUsedInOrder) {
    InvocationContext *ctx = makeTestContext();
    Counts before = snapshot();
    // 15 slots of 256 fill one page; 16 pages of a segment hold 240.
    std::vector<void *> blocks;
    // 200 + 4 bytes take a slot of 256, the class of classPages[3].
    for (int i = 0; i < 240; i++) blocks.push_back(contextAlloc(ctx, 200));
    EXPECT_EQ(snapshot().reserved - before.reserved, 1);
    EXPECT_EQ(ctx->storage.heap.classPages[3], nullptr);  // every page is full
    // Block 241 finds no free slot in the 16 pages and needs a second segment.
    blocks.push_back(contextAlloc(ctx, 200));
    EXPECT_EQ(snapshot().reserved - before.reserved, 2);
    // Freeing one slot of a full page makes it the first choice again.
    void *victim = blocks[17];
    contextFree(ctx, victim);
    EXPECT_EQ(contextAlloc(ctx, 200), victim);
    destroyTestContext(ctx);
    // The blocks were not freed singly; destroying the context alone must give back both segments.
    EXPECT_EQ(snapshot().released - before.released, 2);
}

TEST(Heap, ReleaseAllGivesBackEverythingExactlyOnce) {
    InvocationContext *ctx = makeTestContext();
    Counts before = snapshot();
    std::mt19937 rng(12345);
    struct Live { unsigned char *p; size_t n; unsigned char tag; };
    std::vector<Live> live;
    // The sizes sit on both sides of each limit (28 and 29, 252 and 253, 4092 and 4093), so slots,
    // sub-heaps and large blocks mix.
    const size_t sizes[] = {1, 20, 28, 29, 64, 120, 200, 252, 253, 600, 1500, 4092, 4093, 9000, 70000};
    for (int i = 0; i < 6000; i++) {
        // Frees in about one step of three, so the number of live blocks grows while freed space
        // is reused in between.
        if (!live.empty() && rng() % 3 == 0) {
            size_t k = rng() % live.size();
            Live l = live[k];
            // Each block is filled with its own tag; a changed byte means that another block was
            // laid over it.
            for (size_t j = 0; j < l.n; j++) ASSERT_EQ(l.p[j], l.tag) << "overlap at size " << l.n;
            contextFree(ctx, l.p);
            // The last entry fills the gap; the order of live does not matter.
            live[k] = live.back();
            live.pop_back();
        } else {
            size_t n = sizes[rng() % (sizeof sizes / sizeof sizes[0])];
            unsigned char *p = (unsigned char *)contextAlloc(ctx, n);
            ASSERT_NE(p, nullptr);
            unsigned char tag = (unsigned char)(i & 0xff);
            std::memset(p, tag, n);
            live.push_back({p, n, tag});
        }
    }
    for (const Live &l : live)
        for (size_t j = 0; j < l.n; j++) ASSERT_EQ(l.p[j], l.tag);
    // Called while many blocks are still live, so the counts below can only balance if the release
    // finds them all itself.
    heapReleaseAll(ctx);
    Counts after = snapshot();
    EXPECT_GT(after.reserved - before.reserved, 2);
    EXPECT_EQ(after.reserved - before.reserved, after.released - before.released);
    EXPECT_EQ(after.allocated - before.allocated, after.freed - before.freed);
    EXPECT_GT(after.subStarted - before.subStarted, 0);
    EXPECT_EQ(after.subStarted - before.subStarted, after.subEnded - before.subEnded);
    // destroyTestContext would release the heap as well, which has just been done, so only the
    // context's own memory is freed.
    std::free(ctx);
}

TEST(Heap, ReallocKeepsContents) {
    InvocationContext *ctx = makeTestContext();
    // A null pointer makes this a plain allocation.
    char *p = (char *)contextRealloc(ctx, nullptr, 10);
    std::memcpy(p, "0123456789", 10);
    // 10 bytes sit in a slot of 32, so growing to 5000 means a new block and a copy of the old
    // bytes.
    p = (char *)contextRealloc(ctx, p, 5000);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(std::memcmp(p, "0123456789", 10), 0);
    p = (char *)contextRealloc(ctx, p, 3);
    EXPECT_EQ(std::memcmp(p, "012", 3), 0);
    // Size 0 answers null, so the old pointer must not be used afterwards.
    EXPECT_EQ(contextRealloc(ctx, p, 0), nullptr);
    destroyTestContext(ctx);
}

TEST(Heap, ExhaustionAnswersNull) {
    InvocationContext *ctx = makeTestContext();
    // A new context holds no segment yet, so even 10 bytes need a reservation, which is made to
    // fail here. The second request tests the same for the sub-heap path.
    platformFailSegmentAfter = 1;
    EXPECT_EQ(contextAlloc(ctx, 10), nullptr);
    platformFailSegmentAfter = 1;
    EXPECT_EQ(contextAlloc(ctx, 1000), nullptr);
    platformFailSegmentAfter = 0;
    EXPECT_EQ(contextAlloc(ctx, (size_t)1 << 40), nullptr);
    // The refusals before must leave the heap usable.
    EXPECT_NE(contextAlloc(ctx, 10), nullptr);
    destroyTestContext(ctx);
}

TEST(SubAllocator, CoalescesFreedBlocks) {
    void *seg = platformReserveSegment();
    ASSERT_NE(seg, nullptr);
    ASSERT_EQ((uintptr_t)seg % 65536, 0u);
    ASSERT_TRUE(platformSubHeapInit(seg));
    std::vector<char *> blocks;
    while (char *p = (char *)platformSubAlloc(seg, 1000)) {
        std::memset(p, 1, 1000);
        blocks.push_back(p);
    }
    // 65 blocks use 65000 of the 65536 bytes, which leaves 536 at most for the sub-heap's own
    // data.
    EXPECT_EQ(blocks.size(), 65u);
    EXPECT_EQ(platformSubAlloc(seg, 60000), nullptr);
    // Free in an order that needs merging on both sides.
    for (size_t i = 0; i < blocks.size(); i += 2) platformSubFree(seg, blocks[i], 1000);
    for (size_t i = 1; i < blocks.size(); i += 2) platformSubFree(seg, blocks[i], 1000);
    // 65000 bytes fit only if the 65 freed pieces have become one run again. The odd blocks, freed
    // last, each had free neighbours on both sides to join.
    char *big = (char *)platformSubAlloc(seg, 65000);
    ASSERT_NE(big, nullptr);
    std::memset(big, 2, 65000);
    platformSubHeapEnd(seg);
    platformReleaseSegment(seg);
}

TEST(Strings, BlocksAndTheFreeList) {
    InvocationContext *ctx = makeTestContext();
    StringRef e = stringAlloc(ctx, 0);
    EXPECT_FALSE(e.isNoValue());
    EXPECT_EQ(e.length(), 0u);
    // Even an empty string gets room for 44 bytes, so its block can later serve any request up to
    // that size.
    EXPECT_EQ(e.block->capacity, 44u);
    stringRelease(ctx, e.block);
    EXPECT_EQ(ctx->storage.freeStringBlockCount, 1);

    StringRef a = stringAlloc(ctx, 44);
    EXPECT_EQ(a.block, e.block);  // reused
    EXPECT_EQ(ctx->storage.freeStringBlockCount, 0);
    stringRelease(ctx, a.block);
    // One byte too many for the waiting block, which stays on the list while a new block of
    // exactly 45 is made.
    StringRef b = stringAlloc(ctx, 45);
    EXPECT_NE(b.block, a.block);
    EXPECT_EQ(b.block->capacity, 45u);
    EXPECT_EQ(ctx->storage.freeStringBlockCount, 1);

    std::vector<StringBlock *> blocks;
    for (int i = 0; i < 40; i++) blocks.push_back(stringFromText(ctx, "abc").block);
    for (StringBlock *blk : blocks) stringRelease(ctx, blk);
    // 40 and not 41, because the block already on the list served the first of the 40 strings.
    EXPECT_EQ(ctx->storage.freeStringBlockCount, 40);
    // Trimming keeps up to 32 blocks for reuse; only emptying gives up the rest.
    trimFreeStringBlocks(ctx);
    EXPECT_EQ(ctx->storage.freeStringBlockCount, 32);
    emptyFreeStringBlocks(ctx);
    EXPECT_EQ(ctx->storage.freeStringBlockCount, 0);
    EXPECT_EQ(ctx->storage.freeStringBlocks, nullptr);
    destroyTestContext(ctx);
}

TEST(Strings, SharingCountsHolders) {
    InvocationContext *ctx = makeTestContext();
    StringRef s = stringFromText(ctx, "shared");
    // A new string starts with no holder, so two shares make a count of 2.
    stringShare(s);
    stringShare(s);
    EXPECT_EQ(s.block->shareCount, 2);
    stringUnshare(ctx, s);
    EXPECT_EQ(ctx->storage.freeStringBlockCount, 0);
    stringUnshare(ctx, s);
    EXPECT_EQ(ctx->storage.freeStringBlockCount, 1);  // released with the last holder
    // Static and borrowed blocks are never counted or released.
    stringShare(emptyString);
    stringUnshare(ctx, emptyString);
    stringUnshare(ctx, noValue);
    EXPECT_EQ(staticEmptyBlock.shareCount, SHARE_STATIC);
    char text[] = "caller";
    StringRef borrowed = bytesToRef(ctx, text, 6);
    stringShare(borrowed);
    stringUnshare(ctx, borrowed);
    // For a borrowed block the count is a marker, not a number of holders, and it must come
    // through share and unshare unchanged.
    EXPECT_EQ(borrowed.block->shareCount, SHARE_BORROWED);
    destroyTestContext(ctx);
}

TEST(Strings, ExhaustionRaisesError5) {
    InvocationContext *ctx = makeTestContext();
    // Unlike contextAlloc, which answers null, stringAlloc raises the error itself and does not
    // return, so the call needs runRecovering.
    int v = runRecovering(ctx, [&] { stringAlloc(ctx, (size_t)1 << 33); });
    EXPECT_EQ(v, RECOVER_ERROR_REPORTED);
    EXPECT_EQ(ctx->errorNumber, 5);
    destroyTestContext(ctx);
}

TEST(RxConversions, Forms) {
    InvocationContext *ctx = makeTestContext();
    RXSTRING nul = {5, nullptr};
    // A null pointer means no value, whatever the length says, here 5.
    EXPECT_TRUE(rxToRef(ctx, nul).isNoValue());
    char text[] = "hello";
    RXSTRING zero = {0, text};
    StringRef z = rxToRef(ctx, zero);
    EXPECT_FALSE(z.isNoValue());
    EXPECT_EQ(z.length(), 0u);
    RXSTRING back = refToRxView(z);
    EXPECT_EQ(back.strlength, 0u);
    // An empty string goes out with the address 1, since null would mean no value. The address is
    // only a mark and must not be read.
    EXPECT_EQ(back.strptr, (char *)1);
    back = refToRxView(noValue);
    EXPECT_EQ(back.strptr, nullptr);

    RXSTRING five = {5, text};
    StringRef r = rxToRef(ctx, five);
    EXPECT_EQ(r.data(), text);  // borrowed in place
    EXPECT_EQ(r.block->shareCount, SHARE_BORROWED);
    back = refToRxView(r);
    EXPECT_EQ(back.strptr, text);
    EXPECT_EQ(back.strlength, 5u);
    refRelease(ctx, r);
    EXPECT_TRUE(r.isNoValue());

    StringRef o = rxToOwnedRef(ctx, five);
    EXPECT_NE(o.data(), text);
    EXPECT_EQ(std::string(o.data(), o.length()), "hello");
    EXPECT_TRUE(rxToOwnedRef(ctx, nul).isNoValue());
    // An empty value needs no memory of its own and refers to the static empty string.
    EXPECT_EQ(rxToOwnedRef(ctx, zero).start, emptyString.start);

    RXSTRING copy = refToRxCopy(ctx, o);
    EXPECT_EQ(copy.strlength, 5u);
    // The copy has a closing null that strlength does not count.
    EXPECT_STREQ(copy.strptr, "hello");
    apiFree(ctx, copy);
    EXPECT_EQ(copy.strptr, nullptr);
    // Memory for a caller comes from the platform and outlives the heap.
    ctx->storage.apiMemoryForCaller = 1;
    copy = refToRxCopy(ctx, o);
    ctx->storage.apiMemoryForCaller = 0;
    destroyTestContext(ctx);
    // Read after the context and its heap are gone; RexxFreeMemory then frees it without a
    // context.
    EXPECT_STREQ(copy.strptr, "hello");
    RexxFreeMemory(copy.strptr);
}

TEST(RxConversions, CopyToCallerBuffer) {
    InvocationContext *ctx = makeTestContext();
    StringRef s = stringFromText(ctx, "abcd");
    char buf[8];
    struct Case { uint32_t len; int rc; const char *expect; bool nul; };
    // The code is 0 for no room, 2 for a cut copy and 1 for a whole one. A closing null is written
    // only if there is room after the text: 4 bytes hold abcd without it, 6 with it.
    const Case cases[] = {{0, 0, "", false}, {2, 2, "ab", false}, {4, 1, "abcd", false}, {6, 1, "abcd", true}};
    for (const Case &c : cases) {
        // Filling with x makes it visible at the end of the loop whether the byte after the text
        // was written.
        std::memset(buf, 'x', sizeof buf);
        RXSTRING b = {c.len, buf};
        EXPECT_EQ(copyToCallerBuffer(s, b), c.rc) << c.len;
        EXPECT_EQ(std::memcmp(buf, c.expect, std::strlen(c.expect)), 0) << c.len;
        EXPECT_EQ(buf[std::strlen(c.expect)], c.nul ? 0 : 'x') << c.len;
    }
    RXSTRING b = {8, buf};
    // No value counts as a whole copy, just like the empty string.
    EXPECT_EQ(copyToCallerBuffer(noValue, b), 1);
    EXPECT_EQ(copyToCallerBuffer(emptyString, b), 1);
    destroyTestContext(ctx);
}

TEST(RxConversions, HandlerResultBuffer) {
    InvocationContext *ctx = makeTestContext();
    RXSTRING r = offerResultBuffer(ctx);
    EXPECT_EQ(r.strlength, 256u);
    ASSERT_NE(r.strptr, nullptr);
    EXPECT_EQ(offerResultBuffer(ctx).strptr, r.strptr);  // one buffer per context
    // The result still lies in the context's own buffer, so only the pointer in r is cleared and
    // the buffer is kept for the next handler.
    takeHandlerResult(ctx, r);
    EXPECT_EQ(r.strptr, nullptr);
    EXPECT_NE(ctx->storage.defaultResultBuffer, nullptr);
    // A handler that returned its own memory has it freed.
    r.strptr = (char *)RexxAllocateMemory(1000);
    r.strlength = 10;
    takeHandlerResult(ctx, r);
    EXPECT_EQ(r.strptr, nullptr);
    // The flag must be 0 again, or later copies would be taken from the platform instead of the
    // context heap.
    EXPECT_EQ(ctx->storage.apiMemoryForCaller, 0);
    freeResultBuffer(ctx);
    EXPECT_EQ(ctx->storage.defaultResultBuffer, nullptr);
    destroyTestContext(ctx);
}

}  // namespace
