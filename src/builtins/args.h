// Argument rules and result helpers shared by the built-in handlers.
//
// Positions are 0-based here: index 0 is the first argument.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include "storage/heap.h"
#include "storage/strings.h"

struct InvocationContext;

// The longest string a built-in builds; longer results are error 5.
constexpr uint64_t MAX_RESULT_LENGTH = 0x7FFFFFFFu;

inline bool argGiven(int32_t argCount, const StringRef *args, int32_t i) {
    return i < argCount && args[i].start != nullptr;
}

// Error 40 (an incorrect call), apart from the inline checks below.
[[noreturn, gnu::cold]] void argumentError(InvocationContext *ctx);
// A whole number through the arithmetic's conversion (error 26).
int32_t wholeNumberSlow(InvocationContext *ctx, StringRef value);

// A required argument: error 40 when omitted.
inline StringRef requiredArg(InvocationContext *ctx, int32_t argCount, StringRef *args, int32_t i) {
    if (!argGiven(argCount, args, i)) argumentError(ctx);
    return args[i];
}

// A string as a whole number of at most 9 digits (error 26 otherwise).
// Plain digits (the usual case) directly; every other form through the
// arithmetic's conversion.
inline int32_t wholeNumberArg(InvocationContext *ctx, StringRef value) {
    const char *p = value.start;
    size_t n = value.length();
    if (n > 0 && n <= 9) {
        int32_t v = 0;
        size_t i = 0;
        while (i < n && (unsigned)(p[i] - '0') <= 9) v = v * 10 + (p[i++] - '0');
        if (i == n) return v;
    }
    return wholeNumberSlow(ctx, value);
}

// A numeric argument that must be at least `least` (error 40 below it).
// requiredCountArg raises 40 when omitted; optionalCountArg answers dflt.
inline int32_t requiredCountArg(InvocationContext *ctx, int32_t argCount, StringRef *args, int32_t i, int32_t least) {
    int32_t n = wholeNumberArg(ctx, requiredArg(ctx, argCount, args, i));
    if (n < least) argumentError(ctx);
    return n;
}
inline int32_t optionalCountArg(InvocationContext *ctx, int32_t argCount, StringRef *args, int32_t i, int32_t least,
                                int32_t dflt) {
    if (!argGiven(argCount, args, i)) return dflt;
    int32_t n = wholeNumberArg(ctx, args[i]);
    if (n < least) argumentError(ctx);
    return n;
}

// A pad argument: exactly one character (error 40), dflt when omitted.
inline unsigned char padArg(InvocationContext *ctx, int32_t argCount, StringRef *args, int32_t i,
                            unsigned char dflt) {
    if (!argGiven(argCount, args, i)) return dflt;
    if (args[i].length() != 1) argumentError(ctx);
    return (unsigned char)args[i].start[0];
}

// An option argument: its first character upper-cased; dflt when omitted,
// error 40 when empty. The caller rejects letters it does not know with
// optionError.
char optionArg(InvocationContext *ctx, int32_t argCount, StringRef *args, int32_t i, char dflt);
[[noreturn]] void optionError(InvocationContext *ctx);

// Fold the 26 ASCII letters to upper case in place.
void upperInPlace(char *p, size_t n);
inline char upperChar(char c) { return (c >= 'a' && c <= 'z') ? (char)(c - 32) : c; }

// A new string of exactly n characters to be filled by the caller; error 5
// when n exceeds MAX_RESULT_LENGTH or storage is exhausted. A short one
// comes straight off the free list of small blocks.
StringRef newResultSlow(InvocationContext *ctx, uint64_t n);
inline StringRef newResult(InvocationContext *ctx, uint64_t n) {
    StorageState &storage = storageOf(ctx);
    StringBlock *b = storage.freeStringBlocks;
    if (n - 1 < SMALL_BLOCK_CAPACITY && b) {
        storage.freeStringBlocks = (StringBlock *)b->dataEnd;
        storage.freeStringBlockCount--;
        b->dataEnd = b->dataStart + n;
        b->numberState = NUMBER_UNKNOWN;
        return StringRef{b, b->dataStart};
    }
    return newResultSlow(ctx, n);
}

// Copy n bytes; short runs without a library call.
inline void copyBytes(char *to, const char *from, size_t n) {
    if (n <= 8) {
        if (n >= 4) {
            uint32_t a, b;
            std::memcpy(&a, from, 4);
            std::memcpy(&b, from + n - 4, 4);
            std::memcpy(to, &a, 4);
            std::memcpy(to + n - 4, &b, 4);
        } else if (n >= 2) {
            uint16_t a, b;
            std::memcpy(&a, from, 2);
            std::memcpy(&b, from + n - 2, 2);
            std::memcpy(to, &a, 2);
            std::memcpy(to + n - 2, &b, 2);
        } else if (n) {
            *to = *from;
        }
        return;
    }
    std::memcpy(to, from, n);
}
inline char *writable(StringRef r) { return r.start; }

// A copy of n bytes (the empty string for n == 0).
StringRef copyResult(InvocationContext *ctx, const char *p, size_t n);

// The tail of an argument from offset n on, as a view into its block.
inline StringRef tailView(StringRef s, size_t n) {
    StringRef r = s;
    r.start = s.start + n;
    return r;
}

// Counts and positions as decimal strings (shared constants for 0 to 9).
StringRef countResult(InvocationContext *ctx, uint64_t n);
StringRef signedResult(InvocationContext *ctx, int64_t n);

// Shared constant strings.
extern const StringRef constZero;
extern const StringRef constOne;
// A static constant for fixed result words (the text must live forever).
#define NREXX_CONST_WORD(var, text)                                                    \
    static char var##Text[] = text;                                                    \
    static StringBlock var##Block = staticBlockOver(var##Text, (uint32_t)(sizeof(text) - 1)); \
    static const StringRef var = {&var##Block, var##Text}
