// String blocks, the small-block free list and the RXSTRING conversions.
#include "storage/strings.h"
#include "storage/heap.h"
#include "platform/memory.h"
#include "errors/raise.h"

// Makes and frees the character blocks behind string values and converts between them and
// RXSTRINGs. Owned blocks come from the context heap; those of exactly the small capacity return
// to a free list, which stringAllocOrNone tries first. A borrowed block is just a header over a
// caller's characters, so refRelease frees the header and leaves the text alone. A handler is
// given the buffer from offerResultBuffer, and stringFromHandlerResult copies the answer before
// takeHandlerResult disposes of it.
static char staticNulByte[1];
StringBlock staticEmptyBlock = staticBlockOver(staticNulByte, 0);
// Both values use the same block; only the null start tells a missing value from an empty one.
const StringRef noValue = {&staticEmptyBlock, nullptr};
const StringRef emptyString = {&staticEmptyBlock, staticNulByte};

// Blocks handed to a caller come from the platform once they are this big.
constexpr size_t API_HEAP_LIMIT = 4092;

StringRef stringAlloc(InvocationContext *ctx, size_t n) {
    StringRef r = stringAllocOrNone(ctx, n);
    if (r.isNoValue()) raiseError(ctx, 5);
    return r;
}

StringRef stringAllocOrNone(InvocationContext *ctx, size_t n) {
    StringBlock *b;
    if (n <= SMALL_BLOCK_CAPACITY && storageOf(ctx).freeStringBlocks) {
        b = storageOf(ctx).freeStringBlocks;
        // While a block is free only dataEnd is reused as the link; dataStart, capacity and the
        // zero share count stay valid.
        storageOf(ctx).freeStringBlocks = (StringBlock *)b->dataEnd;
        storageOf(ctx).freeStringBlockCount--;
    } else {
        // Short requests are raised to the full small capacity, so that the block can later serve
        // any other short text from the free list.
        size_t cap = n > SMALL_BLOCK_CAPACITY ? n : SMALL_BLOCK_CAPACITY;
        if (cap > UINT32_MAX - 64) return noValue;
        b = (StringBlock *)contextAlloc(ctx, cap + sizeof(StringBlock));
        if (!b) return noValue;
        b->dataStart = (char *)(b + 1);
        b->capacity = (uint32_t)cap;
        b->shareCount = 0;
    }
    b->dataEnd = b->dataStart + n;
    // A reused block may still remember the number of its former text.
    b->numberState = NUMBER_UNKNOWN;
    return StringRef{b, b->dataStart};
}

// With 8-byte pointers the header takes 40 bytes; 20 of text and the heap's 4-byte size word make
// exactly 64. One byte more would push the block into a 128-byte slot.
static_assert(sizeof(StringBlock) + TINY_BLOCK_CAPACITY + 4 <= 64);

// n is not checked against the capacity; the caller must keep it to 20 or less.
StringRef stringAllocTiny(InvocationContext *ctx, size_t n) {
    StringBlock *b = (StringBlock *)contextAlloc(ctx, sizeof(StringBlock) + TINY_BLOCK_CAPACITY);
    if (!b) raiseError(ctx, 5);
    b->dataStart = (char *)(b + 1);
    b->dataEnd = b->dataStart + n;
    b->shareCount = 0;
    b->capacity = TINY_BLOCK_CAPACITY;
    b->numberState = NUMBER_UNKNOWN;
    return StringRef{b, b->dataStart};
}

void stringRelease(InvocationContext *ctx, StringBlock *block) {
    if (!block || block->shareCount < 0) return;
    // Only blocks of exactly the small capacity go to the free list (tiny
    // ones are smaller).
    if (block->capacity != SMALL_BLOCK_CAPACITY) {
        contextFree(ctx, block);
        return;
    }
    block->shareCount = 0;
    block->dataEnd = (char *)storageOf(ctx).freeStringBlocks;
    storageOf(ctx).freeStringBlocks = block;
    storageOf(ctx).freeStringBlockCount++;
}

StringRef stringFromBytes(InvocationContext *ctx, const char *p, size_t n) {
    StringRef r = stringAlloc(ctx, n);
    if (n) std::memcpy(r.start, p, n);
    return r;
}

StringRef stringFromText(InvocationContext *ctx, const char *text) {
    return stringFromBytes(ctx, text, std::strlen(text));
}

StringRef stringCopy(InvocationContext *ctx, StringRef ref) {
    // A missing value stays missing, while an empty one gets a block of its own.
    if (ref.isNoValue()) return noValue;
    return stringFromBytes(ctx, ref.data(), ref.length());
}

void trimFreeStringBlocks(InvocationContext *ctx) {
    while (storageOf(ctx).freeStringBlockCount > FREE_LIST_KEEP) {
        StringBlock *b = storageOf(ctx).freeStringBlocks;
        storageOf(ctx).freeStringBlocks = (StringBlock *)b->dataEnd;
        storageOf(ctx).freeStringBlockCount--;
        contextFree(ctx, b);
    }
}

void emptyFreeStringBlocks(InvocationContext *ctx) {
    while (storageOf(ctx).freeStringBlocks) {
        StringBlock *b = storageOf(ctx).freeStringBlocks;
        storageOf(ctx).freeStringBlocks = (StringBlock *)b->dataEnd;
        contextFree(ctx, b);
    }
    storageOf(ctx).freeStringBlockCount = 0;
}

StringRef bytesToRef(InvocationContext *ctx, const char *p, size_t n) {
    StringRef r = bytesToRefOrNone(ctx, p, n);
    // A null p is a legitimate missing value; only a non-null p without a result means that memory
    // ran out.
    if (p && r.isNoValue()) raiseError(ctx, 5);
    return r;
}

StringRef bytesToRefOrNone(InvocationContext *ctx, const char *p, size_t n) {
    if (!p) return noValue;
    if (n == 0) return emptyString;
    // Only the header is allocated, so the caller's characters must outlive the reference.
    StringBlock *b = (StringBlock *)contextAlloc(ctx, sizeof(StringBlock));
    if (!b) return noValue;
    b->dataStart = (char *)p;
    b->dataEnd = (char *)p + n;
    b->capacity = (uint32_t)n;
    b->shareCount = SHARE_BORROWED;
    b->numberState = NUMBER_NEVER;  // the caller's characters may change
    return StringRef{b, (char *)p};
}

StringRef rxToRef(InvocationContext *ctx, const RXSTRING &r) {
    return bytesToRef(ctx, r.strptr, r.strlength);
}

StringRef rxToOwnedRef(InvocationContext *ctx, const RXSTRING &r) {
    if (!r.strptr) return noValue;
    if (r.strlength == 0) return emptyString;
    return stringFromBytes(ctx, r.strptr, r.strlength);
}

// A block that still has holders is left to them, and static blocks are left alone. ref is cleared
// only when its block was let go.
void refRelease(InvocationContext *ctx, StringRef &ref) {
    if (ref.isNoValue()) return;
    StringBlock *b = ref.block;
    if (b->shareCount == SHARE_BORROWED) {
        contextFree(ctx, b);
        ref = noValue;
    } else if (b->shareCount == 0) {
        stringRelease(ctx, b);
        ref = noValue;
    }
}

RXSTRING refToRxView(StringRef ref) {
    RXSTRING r;
    if (ref.isNoValue()) {
        r.strlength = 0;
        r.strptr = nullptr;
    } else if (ref.length() == 0) {
        // Present but empty: a non-null pointer that must not be dereferenced.
        r.strlength = 0;
        r.strptr = (char *)1;
    } else {
        r.strlength = (uint32_t)ref.length();
        r.strptr = ref.start;
    }
    return r;
}

char *apiAlloc(InvocationContext *ctx, size_t n) {
    // The extra byte is for the NUL. 4092 bytes is the most that the heap rounds to its 4096-byte
    // suballocation limit, so longer texts go to the platform.
    if (storageOf(ctx).apiMemoryForCaller || n + 1 > API_HEAP_LIMIT) return (char *)platformAllocate(n + 1);
    return (char *)contextAlloc(ctx, n + 1);
}

void apiFree(InvocationContext *ctx, RXSTRING &r) {
    if (r.strptr) {
        // Repeats the choice made in apiAlloc, so the length and the flag must be as they were
        // then; otherwise the block goes to the wrong allocator.
        if (storageOf(ctx).apiMemoryForCaller || (size_t)r.strlength + 1 > API_HEAP_LIMIT) platformFree(r.strptr);
        else contextFree(ctx, r.strptr);
    }
    r.strlength = 0;
    r.strptr = nullptr;
}

RXSTRING refToRxCopy(InvocationContext *ctx, StringRef ref) {
    RXSTRING r = {0, nullptr};
    if (ref.isNoValue()) return r;
    size_t n = ref.length();
    char *p = apiAlloc(ctx, n);
    // Running out of memory looks the same to the caller as a missing value.
    if (!p) return r;
    if (n) std::memcpy(p, ref.data(), n);
    p[n] = 0;
    r.strlength = (uint32_t)n;
    r.strptr = p;
    return r;
}

// Leaves buffer.strlength as it was, so the caller must take the length from ref.
int copyToCallerBuffer(StringRef ref, RXSTRING &buffer) {
    size_t n = ref.length();
    if (n == 0) return 1;
    if (buffer.strlength == 0) return 0;
    if (n > buffer.strlength) {
        std::memcpy(buffer.strptr, ref.data(), buffer.strlength);
        return 2;
    }
    std::memcpy(buffer.strptr, ref.data(), n);
    // Five characters in a buffer of 8 get a NUL at index 5; an exactly filled buffer gets none.
    if (n < buffer.strlength) buffer.strptr[n] = 0;
    return 1;
}

RXSTRING offerResultBuffer(InvocationContext *ctx) {
    RXSTRING r = {0, nullptr};
    // Allocated at the first offer and then reused until freeResultBuffer or heapReleaseAll.
    if (!storageOf(ctx).defaultResultBuffer) storageOf(ctx).defaultResultBuffer = (char *)contextAlloc(ctx, RESULT_BUFFER_SIZE);
    if (storageOf(ctx).defaultResultBuffer) {
        r.strlength = RESULT_BUFFER_SIZE;
        r.strptr = storageOf(ctx).defaultResultBuffer;
    }
    return r;
}

void takeHandlerResult(InvocationContext *ctx, RXSTRING &r) {
    if (r.strptr && r.strptr != storageOf(ctx).defaultResultBuffer) {
        uint8_t saved = storageOf(ctx).apiMemoryForCaller;
        // A buffer other than our own is freed as platform memory whatever its length; the flag
        // forces that choice in apiFree and is then restored.
        storageOf(ctx).apiMemoryForCaller = 1;
        apiFree(ctx, r);
        storageOf(ctx).apiMemoryForCaller = saved;
    }
    r.strlength = 0;
    r.strptr = nullptr;
}

StringRef stringFromHandlerResult(InvocationContext *ctx, RXSTRING &r) {
    if (!r.strptr) return noValue;
    StringRef v = emptyString;
    if (r.strlength) {
        // Must not raise here: the handler's buffer has to be given back first, and the error
        // follows after that.
        v = stringAllocOrNone(ctx, r.strlength);
        if (!v.isNoValue()) std::memcpy(v.start, r.strptr, r.strlength);
    }
    bool lost = v.isNoValue();
    takeHandlerResult(ctx, r);
    if (lost) raiseError(ctx, 5);
    return v;
}

void freeResultBuffer(InvocationContext *ctx) {
    contextFree(ctx, storageOf(ctx).defaultResultBuffer);
    storageOf(ctx).defaultResultBuffer = nullptr;
}
