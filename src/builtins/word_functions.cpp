// Word built-ins: functions on the blank-delimited words of a string.
#include <cstring>
#include "context/context.h"
#include "builtins/args.h"
#include "builtins/exmode.h"
#include "builtins/handlers.h"
#include "builtins/words.h"
#include "errors/raise.h"

// The range p..e must lie within s. A StringRef names a block and a start, and its end is the end
// of the block's text, so only a range that reaches the end of s can be answered as a view. A
// range that stops earlier is copied.
static inline StringRef viewOrCopy(InvocationContext *ctx, StringRef s, const char *p, const char *e) {
    if (p == e) return emptyString;
    if (e == s.start + s.length()) return tailView(s, (size_t)(p - s.start));
    return copyResult(ctx, p, (size_t)(e - p));
}

// WORD(string, n) and SUBWORD(string, n [, length]).
NREXX_BUILTIN(builtinWord) {
    EXMODE_HANDOFF();
    StringRef s = requiredArg(ctx, argCount, args, 0);
    size_t n = (size_t)requiredCountArg(ctx, argCount, args, 1, 1);
    // Both functions share this handler, and the first letter of the called name tells them apart.
    bool subword = fn[0] == 'S';
    // Kept apart from count, because an omitted length also reads as 0 there, while a length given
    // as 0 asks for no words.
    bool toEnd = subword && !argGiven(argCount, args, 2);
    size_t count = subword ? (size_t)optionalCountArg(ctx, argCount, args, 2, 0, 0) : 1;
    const char *e = s.start + s.length();
    const char *p = findWord(s.start, e, n);
    if (!p || (!toEnd && count == 0)) {
        *result = emptyString;
        return;
    }
    const char *q = skipWord(p, e);
    if (toEnd) {
        // Trailing blanks are dropped, but never past the end of word n: SUBWORD("a b  ", 1) moves
        // last from 5 back to 3 and gives "a b".
        const char *last = e;
        while (last > q && last[-1] == ' ') last--;
        q = last;
    } else {
        // Word n is already taken, so this starts at 1. If the words run out first, q stays at the
        // end of the last one, which leaves trailing blanks out.
        for (size_t i = 1; i < count; i++) {
            const char *r = skipBlanks(q, e);
            if (r == e) break;
            q = skipWord(r, e);
        }
    }
    *result = viewOrCopy(ctx, s, p, q);
}

// Joins the text before word n to the text after the deleted words. For ("Now is the time", 2, 2),
// p is at offset 4 and q ends at 11, so "Now " and "time" give "Now time".
NREXX_BUILTIN(builtinDelword) {
    EXMODE_HANDOFF();
    StringRef s = requiredArg(ctx, argCount, args, 0);
    size_t n = (size_t)requiredCountArg(ctx, argCount, args, 1, 1);
    bool toEnd = !argGiven(argCount, args, 2);
    size_t count = (size_t)optionalCountArg(ctx, argCount, args, 2, 0, 0);
    const char *b = s.start, *e = b + s.length();
    const char *p = findWord(b, e, n);
    if (!p || (!toEnd && count == 0)) {
        *result = tailView(s, 0);
        return;
    }
    // Without this case the blanks before the first word would be left as the result.
    if (toEnd && n == 1) {
        *result = emptyString;
        return;
    }
    const char *q = e;
    if (!toEnd) {
        // Each deleted word takes the blanks that follow it.
        q = p;
        for (size_t i = 0; i < count && q < e; i++) q = skipBlanks(skipWord(q, e), e);
    }
    size_t head = (size_t)(p - b), tail = (size_t)(e - q);
    // Nothing precedes the deleted words, so what remains is a suffix of s and needs no copy.
    if (head == 0) {
        *result = tail ? tailView(s, (size_t)(q - b)) : emptyString;
        return;
    }
    StringRef r = newResult(ctx, head + tail);
    std::memcpy(r.start, b, head);
    if (tail) std::memcpy(r.start + head, q, tail);
    *result = r;
}

// Works in two passes: the first sizes the result, the second fills it. Both split words by the
// same scanner, so the bytes written match the size allocated.
NREXX_BUILTIN(builtinSpace) {
    EXMODE_HANDOFF();
    StringRef s = requiredArg(ctx, argCount, args, 0);
    if (argGiven(argCount, args, 1) && args[1].length() == 0) raiseError(ctx, 40);
    uint64_t gap = (uint64_t)optionalCountArg(ctx, argCount, args, 1, 0, 1);
    unsigned char pad = padArg(ctx, argCount, args, 2, ' ');
    const char *b = s.start, *e = b + s.length();
    // First pass: count words and their characters; note whether the string
    // already has the requested form.
    uint64_t words = 0, chars = 0;
    bool same = gap == 1 && pad == ' ';
    const char *p = b;
    for (;;) {
        const char *w = skipBlanks(p, e);
        if (w == e) {
            if (w != p) same = false;  // trailing blanks
            break;
        }
        // The first word must start at once and each later one after exactly one blank, or the
        // string has to be rebuilt.
        if ((size_t)(w - p) != (words ? 1u : 0u)) same = false;
        p = skipWord(w, e);
        chars += (uint64_t)(p - w);
        words++;
    }
    // Must come before the size is worked out, where words - 1 would wrap around for 0 words.
    if (words == 0) {
        *result = emptyString;
        return;
    }
    if (same) {
        *result = tailView(s, 0);
        return;
    }
    // For ("a  bc", 2, "+") this is 3 + 1 * 2 = 5 characters, "a++bc". A gap of 0 joins the words
    // directly.
    StringRef r = newResult(ctx, chars + (words - 1) * gap);
    char *out = r.start;
    const char *word;
    size_t len;
    p = b;
    bool firstWord = true;
    while (nextWord(p, e, word, len)) {
        if (!firstWord) {
            std::memset(out, pad, gap);
            out += gap;
        }
        firstWord = false;
        std::memcpy(out, word, len);
        out += len;
    }
    *result = r;
}

// WORDINDEX(string, n) and WORDLENGTH(string, n).
NREXX_BUILTIN(builtinWordindex) {
    EXMODE_HANDOFF();
    StringRef s = requiredArg(ctx, argCount, args, 0);
    size_t n = (size_t)requiredCountArg(ctx, argCount, args, 1, 1);
    const char *e = s.start + s.length();
    const char *p = findWord(s.start, e, n);
    // The fifth letter of the name separates WORDINDEX from WORDLENGTH. For (" ab", 1) the index
    // is 1 + 1 = 2 and the length is 2.
    if (!p) *result = constZero;
    else if (fn[4] == 'I') *result = countResult(ctx, (size_t)(p - s.start) + 1);
    else *result = countResult(ctx, (size_t)(skipWord(p, e) - p));
}

// Compares word by word, so the number of blanks between words does not matter: "is  the" is found
// in "now is the time" at word 2.
NREXX_BUILTIN(builtinWordpos) {
    EXMODE_HANDOFF();
    StringRef phrase = requiredArg(ctx, argCount, args, 0);
    StringRef s = requiredArg(ctx, argCount, args, 1);
    size_t start = (size_t)optionalCountArg(ctx, argCount, args, 2, 1, 1);
    const char *pb = phrase.start, *pe = pb + phrase.length();
    const char *first;
    size_t firstLen;
    // After the call below, pp stands behind the phrase's first word, and every candidate match
    // resumes from there.
    const char *pp = pb;
    if (!nextWord(pp, pe, first, firstLen)) {
        *result = constZero;
        return;
    }
    const char *e = s.start + s.length();
    const char *p = findWord(s.start, e, start);
    // Stays the word number of p, counted from the start of the string even when the search begins
    // later.
    size_t number = start;
    while (p) {
        const char *q = skipWord(p, e);
        if ((size_t)(q - p) == firstLen && std::memcmp(p, first, firstLen) == 0) {
            // Compare the rest of the phrase word by word.
            const char *a = pp, *b = q;
            const char *wa, *wb;
            size_t la, lb;
            bool ok = true;
            while (nextWord(a, pe, wa, la)) {
                if (!nextWord(b, e, wb, lb) || la != lb || std::memcmp(wa, wb, la) != 0) {
                    ok = false;
                    break;
                }
            }
            if (ok) {
                *result = countResult(ctx, number);
                return;
            }
        }
        // Moves on by one word only, even after a partial match, so "a b" is found at word 2 of "a
        // a b".
        p = skipBlanks(q, e);
        if (p == e) break;
        number++;
    }
    *result = constZero;
}

NREXX_BUILTIN(builtinWords) {
    EXMODE_HANDOFF();
    StringRef s = requiredArg(ctx, argCount, args, 0);
    *result = countResult(ctx, countWords(s.start, s.start + s.length()));
}
