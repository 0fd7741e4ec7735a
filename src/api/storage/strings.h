// String values: share-counted blocks, references into them, and the
// conversions between them and the API's RXSTRING records.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include "nrexx.h"

struct InvocationContext;

// Header of a block of characters. For an owned block the characters follow
// the header. Characters are not NUL-terminated.
struct StringBlock {
    char *dataStart;
    char *dataEnd;       // links the free list while the block is free
    int32_t shareCount;  // >= 0 holders; -1 static; -2 borrowed caller memory
    uint32_t capacity;
};

constexpr int32_t SHARE_STATIC = -1;
constexpr int32_t SHARE_BORROWED = -2;
constexpr uint32_t SMALL_BLOCK_CAPACITY = 44;
constexpr int FREE_LIST_KEEP = 32;
constexpr uint32_t RESULT_BUFFER_SIZE = 256;

// A value: the text from start to block->dataEnd. start == nullptr is noValue
// (a zero-filled StringRef is noValue too).
struct StringRef {
    StringBlock *block;
    char *start;

    bool isNoValue() const { return start == nullptr; }
    size_t length() const { return start ? (size_t)(block->dataEnd - start) : 0; }
    const char *data() const { return start; }
    const char *end() const { return start ? block->dataEnd : nullptr; }
};

extern StringBlock staticEmptyBlock;
extern const StringRef noValue;
extern const StringRef emptyString;

StringRef stringAlloc(InvocationContext *ctx, size_t n);  // raises error 5 on exhaustion
// The same, answering noValue when there is no memory.
StringRef stringAllocOrNone(InvocationContext *ctx, size_t n);
void stringRelease(InvocationContext *ctx, StringBlock *block);
StringRef stringFromText(InvocationContext *ctx, const char *text);
StringRef stringFromBytes(InvocationContext *ctx, const char *p, size_t n);
StringRef stringCopy(InvocationContext *ctx, StringRef ref);
void trimFreeStringBlocks(InvocationContext *ctx);  // keep at most 32 on the free list
void emptyFreeStringBlocks(InvocationContext *ctx); // at the end of the top-level program

// A long-lived holder takes a share; giving it back releases the block when
// no holder is left. Static and borrowed blocks are never counted.
inline void stringShare(StringRef ref) {
    if (ref.start && ref.block->shareCount >= 0) ref.block->shareCount++;
}
inline void stringUnshare(InvocationContext *ctx, StringRef ref) {
    if (!ref.start) return;
    StringBlock *b = ref.block;
    if (b->shareCount < 0) return;
    if (b->shareCount > 0) b->shareCount--;
    if (b->shareCount == 0) stringRelease(ctx, b);
}

// API conversions.
// Borrow caller memory as a StringRef (null pointer: noValue). No memory for
// the header is error 5.
StringRef rxToRef(InvocationContext *ctx, const RXSTRING &r);
StringRef bytesToRef(InvocationContext *ctx, const char *p, size_t n);
// The same, answering noValue instead when there is no memory (for error
// reporting, which must not raise).
StringRef bytesToRefOrNone(InvocationContext *ctx, const char *p, size_t n);
StringRef rxToOwnedRef(InvocationContext *ctx, const RXSTRING &r);
void refRelease(InvocationContext *ctx, StringRef &ref);
RXSTRING refToRxView(StringRef ref);
RXSTRING refToRxCopy(InvocationContext *ctx, StringRef ref);
char *apiAlloc(InvocationContext *ctx, size_t n);
void apiFree(InvocationContext *ctx, RXSTRING &r);
// 0: zero-length buffer; 1: copied (or nothing to copy); 2: truncated.
int copyToCallerBuffer(StringRef ref, RXSTRING &buffer);
// The buffer offered to handlers for their result: {256, buffer} or {0, null}.
RXSTRING offerResultBuffer(InvocationContext *ctx);
void takeHandlerResult(InvocationContext *ctx, RXSTRING &r);
// A copy of a handler's result (noValue for a null pointer), the result
// itself taken back; error 5 (after taking it back) when there is no memory.
StringRef stringFromHandlerResult(InvocationContext *ctx, RXSTRING &r);
void freeResultBuffer(InvocationContext *ctx);
