// Small helpers shared by the variable pool and the evaluator.
#pragma once
#include <cstdint>
#include <cstring>
#include "context/context.h"
#include "storage/strings.h"
#include "translate/image.h"

// Release a temporary value: a block nobody holds (shareCount 0) is freed;
// held, static and borrowed blocks are left alone.
inline void releaseTemp(InvocationContext *ctx, StringRef v) {
    if (v.start && v.block->shareCount == 0) stringRelease(ctx, v.block);
}

// Replace a stored value by v (the store takes a share of v before the old
// value is let go, so storing a variable's own value is safe).
inline void storeValue(InvocationContext *ctx, StringRef *slot, StringRef v) {
    stringShare(v);
    StringRef old = *slot;
    setRef(slot, v);
    stringUnshare(ctx, old);
}

inline void clearValue(InvocationContext *ctx, StringRef *slot) {
    StringRef old = *slot;
    *slot = noValue;
    stringUnshare(ctx, old);
}

inline char upperAscii(char c) { return (c >= 'a' && c <= 'z') ? (char)(c - 32) : c; }
inline char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? (char)(c + 32) : c; }

// Text of entry k of a pool, with its length as size_t.
inline const char *poolEntryText(const uint8_t *pool, int32_t k, size_t *length) {
    uint32_t n;
    const char *t = poolText(pool, k, &n);
    *length = n;
    return t;
}
// Number of entries of a pool, entry 0 included (the size of a per-entry table).
inline int32_t poolEntryCount(const uint8_t *pool) { return poolCount(pool) + 1; }
