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
//
// A block may also remember the number its text stands for (see
// arith/number_cache.h): the arithmetic fills these fields the first time it
// converts the text, or when it makes the text from a number, and later
// operations read them instead of the characters. The remembered form belongs
// to the whole text (dataStart to dataEnd) and only while its length is
// numberLength; code that changes the characters of a block in place must
// call stringTextChanged (or keep the fields right, as the DO loop does).
// A zero-filled header (static and borrowed blocks) never remembers anything.
struct StringBlock {
    char *dataStart;
    char *dataEnd;       // links the free list while the block is free
    int32_t shareCount;  // >= 0 holders; -1 static; -2 borrowed caller memory
    uint32_t capacity;
    int64_t numberMantissa;  // value as mantissa * 10^numberExponent
    uint32_t numberLength;   // text length the form was made for
    int8_t numberExponent;
    uint8_t numberCount;     // significant digits of the mantissa (1 for 0)
    uint8_t numberState;     // NumberState
    uint8_t numberSpare;
};

// What a block knows about the number its text stands for.
enum NumberState : uint8_t {
    NUMBER_NEVER = 0,    // not remembered for this block (static, borrowed)
    NUMBER_UNKNOWN = 1,  // not yet converted
    NUMBER_OTHER = 2,    // not a plain decimal of at most 18 digits
    NUMBER_DECIMAL = 3,  // plain decimal (digits with one point, or a sign)
    NUMBER_INTEGER = 4,  // plain integer: optional sign and digits, at most 20 characters
};

constexpr int32_t SHARE_STATIC = -1;
constexpr int32_t SHARE_BORROWED = -2;
constexpr uint32_t SMALL_BLOCK_CAPACITY = 44;
constexpr int FREE_LIST_KEEP = 32;
// Blocks for short values that are kept (a stem's counters): header and text
// fill one 64-byte heap slot, half of what a small block takes. They are
// freed when let go, never put on the free list of small blocks.
constexpr uint32_t TINY_BLOCK_CAPACITY = 20;
constexpr uint32_t RESULT_BUFFER_SIZE = 256;

// Header of a static block over n characters (it never remembers a number).
constexpr StringBlock staticBlockOver(char *text, uint32_t n) {
    return StringBlock{text, text + n, SHARE_STATIC, n, 0, 0, 0, 0, NUMBER_NEVER, 0};
}

// The characters of an owned block were changed in place.
inline void stringTextChanged(StringBlock *b) {
    if (b->numberState != NUMBER_NEVER) b->numberState = NUMBER_UNKNOWN;
}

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

// Store v into a slot, one field at a time. A plain copy of a value that
// arrives in two registers is made by GCC's block vectoriser through the
// stack (two 8-byte stores, one 16-byte reload), which stalls on every
// assignment; the empty asm keeps the two stores apart.
inline void setRef(StringRef *slot, StringRef v) {
    slot->block = v.block;
    __asm__("" : "+m"(slot->block));
    slot->start = v.start;
}

extern StringBlock staticEmptyBlock;
extern const StringRef noValue;
extern const StringRef emptyString;

StringRef stringAlloc(InvocationContext *ctx, size_t n);  // raises error 5 on exhaustion
// The same, answering noValue when there is no memory.
StringRef stringAllocOrNone(InvocationContext *ctx, size_t n);
// A tiny block holding n <= TINY_BLOCK_CAPACITY characters (error 5 on exhaustion).
StringRef stringAllocTiny(InvocationContext *ctx, size_t n);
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
