// String built-ins: functions on the characters of their arguments.
//
// Results are built in one allocation of their final size; an unchanged tail
// of an argument is returned as a view into the argument's block.
#include <cstring>
#include "context/context.h"
#include "builtins/args.h"
#include "builtins/exmode.h"
#include "builtins/handlers.h"
#include "builtins/slices.h"
#include "errors/raise.h"

// Implements the string built-ins on raw bytes, with lengths and positions counted in bytes. A
// typical handler first offers the call to its double-byte variant, then checks its arguments,
// works out the final length, and fills one new block or returns a view of an argument. SUBSTR,
// LEFT and RIGHT first describe their result as a TextSlice, which sliceOfCall also gives to
// outside callers and sliceResult turns into a string. Handlers that serve two functions tell them
// apart by the first letter of fn. Positions are 1-based in arguments and results but 0-based in
// the code between.
static inline size_t minSize(size_t a, size_t b) { return a < b ? a : b; }

// SUBSTR's slice, its arguments checked in the handler's order.
static inline void substrSlice(InvocationContext *ctx, int32_t argCount, StringRef *args, TextSlice *t) {
    StringRef s = requiredArg(ctx, argCount, args, 0);
    size_t start = (size_t)requiredCountArg(ctx, argCount, args, 1, 1) - 1;
    size_t len = s.length();
    size_t avail = start < len ? len - start : 0;
    // Without a length, want equals avail and no padding arises. SUBSTR('abc',2,4) has avail 2 and
    // want 4, so n is 2 and after is 2, giving 'bc' and two pads.
    size_t want = argGiven(argCount, args, 2) ? (size_t)optionalCountArg(ctx, argCount, args, 2, 0, 0) : avail;
    t->pad = padArg(ctx, argCount, args, 3, ' ');
    // A start beyond the end leaves the pointer at the beginning of the string, so it never points
    // outside the argument.
    t->from = s.start + (avail ? start : 0);
    t->n = minSize(avail, want);
    t->before = 0;
    t->after = want - t->n;
}

// LEFT's or RIGHT's slice.
static inline void leftRightSlice(InvocationContext *ctx, int32_t argCount, StringRef *args, bool left,
                                  TextSlice *t) {
    // The pad is checked before the string and the width, so when several arguments are wrong its
    // error is the one raised.
    t->pad = padArg(ctx, argCount, args, 2, ' ');
    StringRef s = requiredArg(ctx, argCount, args, 0);
    size_t width = (size_t)requiredCountArg(ctx, argCount, args, 1, 0);
    size_t size = s.length();
    t->n = minSize(width, size);
    // RIGHT takes its characters from the end: for RIGHT('abcde',3) from is offset 2. In
    // RIGHT('abc',5) all three characters are taken and before is 2.
    t->from = s.start + (left ? 0 : size - t->n);
    t->before = left ? 0 : width - t->n;
    t->after = left ? width - t->n : 0;
}

// Any row other than SUBSTR and LEFT is treated as RIGHT, so callers must test the row with
// isSliceRow first.
void sliceOfCall(InvocationContext *ctx, int32_t row, int32_t argCount, StringRef *args, TextSlice *out) {
    if (row == BIF_SUBSTR) substrSlice(ctx, argCount, args, out);
    else leftRightSlice(ctx, argCount, args, row == BIF_LEFT, out);
}

// The result of a slice of s: the empty string, a view of s when the slice
// is the unpadded tail of s, else a new string.
static inline StringRef sliceResult(InvocationContext *ctx, StringRef s, const TextSlice &t) {
    const size_t total = t.before + t.n + t.after;
    if (total == 0) return emptyString;
    // SUBSTR('abcdef',3) ends where its argument ends, so it becomes a view from offset 2 and no
    // characters are copied. A LEFT whose width equals the length qualifies too.
    if (t.before == 0 && t.after == 0 && t.from + t.n == s.start + s.length())
        return tailView(s, (size_t)(t.from - s.start));
    StringRef r = newResult(ctx, total);
    if (t.before) std::memset(r.start, t.pad, t.before);
    copyBytes(r.start + t.before, t.from, t.n);
    if (t.after) std::memset(r.start + t.before + t.n, t.pad, t.after);
    return r;
}

NREXX_BUILTIN(builtinSubstr) {
    // The macro returns from the handler when the variant has run, and it relies on the names ctx,
    // fn, argCount, args and result being in scope. It stands ahead of the argument checks so that
    // the variant makes its own.
    EXMODE_HANDOFF();
    TextSlice t;
    substrSlice(ctx, argCount, args, &t);
    *result = sliceResult(ctx, args[0], t);
}

NREXX_BUILTIN(builtinAbbrev) {
    EXMODE_HANDOFF();
    StringRef information = requiredArg(ctx, argCount, args, 0);
    StringRef info = requiredArg(ctx, argCount, args, 1);
    bool lengthGiven = argGiven(argCount, args, 2);
    size_t least = (size_t)optionalCountArg(ctx, argCount, args, 2, 0, 0);
    size_t a = information.length(), b = info.length();
    // An empty info matches only when no least length above 0 is asked for.
    // ABBREV('PRINT','PRI',4) fails because 3 is less than 4.
    if (b == 0 && least == 0) *result = constOne;
    else if (a == 0 || (lengthGiven && b < least) || a < b) *result = constZero;
    else *result = std::memcmp(information.start, info.start, b) == 0 ? constOne : constZero;
}

NREXX_BUILTIN(builtinCenter) {
    EXMODE_HANDOFF();
    unsigned char pad = padArg(ctx, argCount, args, 2, ' ');
    StringRef s = requiredArg(ctx, argCount, args, 0);
    size_t width = (size_t)requiredCountArg(ctx, argCount, args, 1, 0);
    size_t size = s.length();
    if (width == size) {
        *result = tailView(s, 0);
        return;
    }
    StringRef r = newResult(ctx, width);
    if (width > size) {
        // An odd pad character goes to the right: CENTER('ABC',8) gets 2 pads before and 3 after.
        size_t before = (width - size) / 2;
        std::memset(r.start, pad, before);
        if (size) std::memcpy(r.start + before, s.start, size);
        std::memset(r.start + before + size, pad, width - size - before);
    } else if (width) {
        // When characters must be cut, the odd one is lost on the right: CENTER('ABCDE',2) starts
        // at offset 1 and gives 'BC'.
        std::memcpy(r.start, s.start + (size - width) / 2, width);
    }
    *result = r;
}

NREXX_BUILTIN(builtinCompare) {
    EXMODE_HANDOFF();
    StringRef s1 = requiredArg(ctx, argCount, args, 0);
    StringRef s2 = requiredArg(ctx, argCount, args, 1);
    char pad = (char)padArg(ctx, argCount, args, 2, ' ');
    size_t l1 = s1.length(), l2 = s2.length();
    size_t common = minSize(l1, l2);
    size_t i = 0;
    while (i < common && s1.start[i] == s2.start[i]) i++;
    // The shorter string has run out without a difference, so the rest of the longer one is
    // compared with the pad. COMPARE('ab','ab x') passes the blank at offset 2, stops at offset 3
    // and returns 4.
    if (i == common) {
        const char *longer = l1 > l2 ? s1.start : s2.start;
        size_t longest = l1 > l2 ? l1 : l2;
        while (i < longest && longer[i] == pad) i++;
        if (i == longest) {
            *result = constZero;
            return;
        }
    }
    *result = countResult(ctx, i + 1);
}

NREXX_BUILTIN(builtinCopies) {
    if (exmodeVariantNeeded(ctx)) {
        // The variant only checks the string; the copies are made below.
        StringRef ignored = noValue;
        // The macro is not used here because it would return at once. The variant's result goes to
        // a throwaway variable, and control goes on to the byte copy below.
        exmodeHandOff(ctx, fn, argCount, args, &ignored);
    }
    StringRef s = requiredArg(ctx, argCount, args, 0);
    uint64_t count = (uint64_t)requiredCountArg(ctx, argCount, args, 1, 0);
    uint64_t size = s.length();
    if (count == 0 || size == 0) {
        *result = emptyString;
        return;
    }
    if (count == 1) {
        *result = tailView(s, 0);
        return;
    }
    uint64_t total = size * count;
    StringRef r = newResult(ctx, total);
    std::memcpy(r.start, s.start, size);
    uint64_t done = size;
    // Each pass doubles the finished part by copying it behind itself. COPIES('ab',5) grows from 2
    // to 4, 8 and 10 bytes; since n never exceeds done, source and target do not overlap.
    while (done < total) {
        uint64_t n = done < total - done ? done : total - done;
        std::memcpy(r.start + done, r.start, n);
        done += n;
    }
    *result = r;
}

NREXX_BUILTIN(builtinDelstr) {
    EXMODE_HANDOFF();
    StringRef s = requiredArg(ctx, argCount, args, 0);
    size_t start = (size_t)requiredCountArg(ctx, argCount, args, 1, 1) - 1;
    size_t len = s.length();
    // An omitted length deletes to the end, while an explicit 0 deletes nothing, so the default of
    // 0 alone could not tell them apart.
    bool toEnd = !argGiven(argCount, args, 2);
    size_t del = (size_t)optionalCountArg(ctx, argCount, args, 2, 0, 0);
    if (start >= len || (!toEnd && del == 0)) {
        *result = tailView(s, 0);
        return;
    }
    // start is below len here, so len - start cannot wrap, and comparing del with it keeps start +
    // del within the string. DELSTR('abcdef',3,2) has start 2 and after 4, leaving 'ab' and 'ef'.
    size_t after = toEnd || del >= len - start ? len : start + del;
    // Deleting from the front leaves a plain tail, which needs no new block.
    if (start == 0) {
        *result = after == len ? emptyString : tailView(s, after);
        return;
    }
    StringRef r = newResult(ctx, start + (len - after));
    std::memcpy(r.start, s.start, start);
    if (len > after) std::memcpy(r.start + start, s.start + after, len - after);
    *result = r;
}

NREXX_BUILTIN(builtinInsert) {
    EXMODE_HANDOFF();
    StringRef ins = requiredArg(ctx, argCount, args, 0);
    StringRef target = requiredArg(ctx, argCount, args, 1);
    uint64_t n = (uint64_t)optionalCountArg(ctx, argCount, args, 2, 0, 0);
    uint64_t isize = ins.length(), tsize = target.length();
    uint64_t width = argGiven(argCount, args, 3) ? (uint64_t)optionalCountArg(ctx, argCount, args, 3, 0, 0) : isize;
    unsigned char pad = padArg(ctx, argCount, args, 4, ' ');
    // Characters of target behind the insertion point; there are none when n reaches or passes its
    // end. INSERT('X','abc',5) has rest 0 and total 6: 'abc', two pads, 'X'.
    uint64_t rest = tsize > n ? tsize - n : 0;
    uint64_t total = n + width + rest;
    if (total == 0) {
        *result = emptyString;
        return;
    }
    StringRef r = newResult(ctx, total);
    char *w = r.start;
    uint64_t head = tsize < n ? tsize : n;
    std::memcpy(w, target.start, head);
    std::memset(w + head, pad, n - head);
    w += n;
    // A width below the length of ins cuts it, and a larger one is filled with pads.
    uint64_t k = isize < width ? isize : width;
    if (k) std::memcpy(w, ins.start, k);
    std::memset(w + k, pad, width - k);
    w += width;
    if (rest) std::memcpy(w, target.start + n, rest);
    *result = r;
}

NREXX_BUILTIN(builtinLeftRight) {
    EXMODE_HANDOFF();
    TextSlice t;
    leftRightSlice(ctx, argCount, args, fn[0] == 'L', &t);
    *result = sliceResult(ctx, args[0], t);
}

NREXX_BUILTIN(builtinLength) {
    EXMODE_HANDOFF();
    StringRef s = requiredArg(ctx, argCount, args, 0);
    *result = countResult(ctx, s.length());
}

NREXX_BUILTIN(builtinOverlay) {
    EXMODE_HANDOFF();
    StringRef ins = requiredArg(ctx, argCount, args, 0);
    StringRef target = requiredArg(ctx, argCount, args, 1);
    uint64_t start = (uint64_t)optionalCountArg(ctx, argCount, args, 2, 1, 1) - 1;
    uint64_t isize = ins.length(), tsize = target.length();
    uint64_t width = argGiven(argCount, args, 3) ? (uint64_t)optionalCountArg(ctx, argCount, args, 3, 0, 0) : isize;
    unsigned char pad = padArg(ctx, argCount, args, 4, ' ');
    uint64_t end = start + width;
    // The result reaches to the end of the overlay or of target, whichever is later.
    // OVERLAY('X','abc',5) has start 4 and end 5, giving 'abc', one pad and 'X'.
    uint64_t total = end > tsize ? end : tsize;
    if (total == 0) {
        *result = emptyString;
        return;
    }
    StringRef r = newResult(ctx, total);
    char *w = r.start;
    uint64_t head = tsize < start ? tsize : start;
    std::memcpy(w, target.start, head);
    std::memset(w + head, pad, start - head);
    uint64_t k = isize < width ? isize : width;
    if (k) std::memcpy(w + start, ins.start, k);
    std::memset(w + start + k, pad, width - k);
    // What target holds beyond the overlay is kept: OVERLAY('XY','abcdef',3) ends at 4 and keeps
    // 'ef'.
    if (tsize > end) std::memcpy(w + end, target.start + end, tsize - end);
    *result = r;
}

// The first occurrence of a needle of nlen >= 1 bytes in n bytes, or null.
// A short needle is found by its first byte and a comparison of the rest;
// after a few candidates that do not match, memmem takes the rest, so that a
// haystack full of the first byte costs no more than a bounded factor.
static const char *findText(const char *hay, size_t n, const char *needle, size_t nlen) {
    if (nlen <= 16) {
        // last is the final place where the needle still fits. The subtraction needs n >= nlen,
        // which the caller must ensure.
        const char *p = hay, *last = hay + (n - nlen);
        for (int misses = 0; misses < 8; misses++) {
            p = (const char *)std::memchr(p, needle[0], (size_t)(last - p) + 1);
            if (!p) return nullptr;
            size_t k = 1;
            while (k < nlen && p[k] == needle[k]) k++;
            if (k == nlen) return p;
            // Tested before the step forward, so that p never passes last and the lengths computed
            // from last - p do not wrap.
            if (p == last) return nullptr;
            p++;
        }
        // The length covers everything from p to the end of the haystack: with n 10, nlen 3 and p
        // at offset 4, it is 3 + 3 = 6 bytes.
        return (const char *)memmem(p, (size_t)(last - p) + nlen, needle, nlen);
    }
    return (const char *)memmem(hay, n, needle, nlen);
}

NREXX_BUILTIN(builtinPos) {
    EXMODE_HANDOFF();
    StringRef needle = requiredArg(ctx, argCount, args, 0);
    StringRef hay = requiredArg(ctx, argCount, args, 1);
    size_t nlen = needle.length(), hlen = hay.length();
    if (fn[0] == 'P') {
        size_t start = (size_t)optionalCountArg(ctx, argCount, args, 2, 1, 1) - 1;
        // These tests give findText its preconditions, and start >= hlen must come before hlen -
        // start to keep that from wrapping.
        if (nlen == 0 || hlen == 0 || start >= hlen || nlen > hlen - start) {
            *result = constZero;
            return;
        }
        // The search begins at start, but the position is counted from the beginning of the
        // haystack: POS('b','abcb',3) returns 4.
        const char *q = findText(hay.start + start, hlen - start, needle.start, nlen);
        *result = q ? countResult(ctx, (size_t)(q - hay.start) + 1) : constZero;
        return;
    }
    // LASTPOS searches backwards from the end by default. The default is 1 for an empty haystack,
    // because 1 is the least value accepted.
    size_t start = (size_t)optionalCountArg(ctx, argCount, args, 2, 1, (int32_t)(hlen ? hlen : 1));
    if (start > hlen) start = hlen;
    if (nlen == 0 || hlen == 0 || nlen > hlen) {
        *result = constZero;
        return;
    }
    // The last occurrence that begins at or before position start.
    size_t i = start - 1;
    // A needle cannot begin later than hlen - nlen. LASTPOS('ab','abab',4) starts with i at 3, is
    // moved back to 2 and returns 3.
    if (i > hlen - nlen) i = hlen - nlen;
    const char first = needle.start[0];
    for (;;) {
        if (hay.start[i] == first && std::memcmp(hay.start + i, needle.start, nlen) == 0) {
            *result = countResult(ctx, i + 1);
            return;
        }
        // i is unsigned, so 0 must end the loop before the decrement.
        if (i == 0) break;
        i--;
    }
    *result = constZero;
}

NREXX_BUILTIN(builtinReverse) {
    EXMODE_HANDOFF();
    StringRef s = requiredArg(ctx, argCount, args, 0);
    size_t n = s.length();
    if (n <= 1) {
        *result = tailView(s, 0);
        return;
    }
    StringRef r = newResult(ctx, n);
    for (size_t i = 0; i < n; i++) r.start[i] = s.start[n - 1 - i];
    *result = r;
}

NREXX_BUILTIN(builtinStrip) {
    EXMODE_HANDOFF();
    StringRef s = requiredArg(ctx, argCount, args, 0);
    char option = optionArg(ctx, argCount, args, 1, 'B');
    if (option != 'B' && option != 'L' && option != 'T') optionError(ctx);
    char c = (char)padArg(ctx, argCount, args, 2, ' ');
    const char *p = s.start, *e = s.start + s.length();
    if (option != 'T')
        while (p < e && *p == c) p++;
    // The trailing scan stops at p, so a string made up entirely of the stripped character ends
    // with e == p and gives the empty string.
    if (option != 'L')
        while (e > p && e[-1] == c) e--;
    // Only a string that kept its last character can be a view: STRIP('  ab') is the tail from
    // offset 2. Otherwise the kept part is copied.
    if (e == p) *result = emptyString;
    else if (e == s.start + s.length()) *result = tailView(s, (size_t)(p - s.start));
    else *result = copyResult(ctx, p, (size_t)(e - p));
}

NREXX_BUILTIN(builtinTranslate) {
    EXMODE_HANDOFF();
    StringRef s = requiredArg(ctx, argCount, args, 0);
    size_t n = s.length();
    const unsigned char *src = (const unsigned char *)s.start;
    // With the string alone, TRANSLATE upper-cases a to z, and a string without such letters is
    // returned as a view.
    if (!argGiven(argCount, args, 1) && !argGiven(argCount, args, 2) && !argGiven(argCount, args, 3)) {
        size_t i = 0;
        while (i < n && !(src[i] >= 'a' && src[i] <= 'z')) i++;
        if (i == n) {
            *result = tailView(s, 0);
            return;
        }
        StringRef r = newResult(ctx, n);
        std::memcpy(r.start, s.start, n);
        // The scan has shown that nothing before i needs changing, so folding starts there.
        upperInPlace(r.start + i, n - i);
        *result = r;
        return;
    }
    StringRef out = argGiven(argCount, args, 1) ? args[1] : emptyString;
    unsigned char pad = padArg(ctx, argCount, args, 3, ' ');
    size_t olen = out.length();
    const unsigned char *o = (const unsigned char *)out.start;
    unsigned char map[256];
    if (argGiven(argCount, args, 2)) {
        const unsigned char *in = (const unsigned char *)args[2].start;
        size_t ilen = args[2].length();
        // Bytes not listed in tablei stay as they are. TRANSLATE('abc','XY','aba') sets 'a' to the
        // pad, then 'b' to 'Y', then 'a' to 'X', and gives 'XYc'.
        for (int c = 0; c < 256; c++) map[c] = (unsigned char)c;
        // From the end, so that the first occurrence in tablei decides.
        for (size_t i = ilen; i-- > 0;) map[in[i]] = i < olen ? o[i] : pad;
    } else {
        // Without tablei, the value of a byte is itself its offset in tableo, and bytes past the
        // end of tableo become the pad.
        for (int c = 0; c < 256; c++) map[c] = (size_t)c < olen ? o[c] : pad;
    }
    // An empty string is answered only here, after the pad has been checked, so a bad pad raises
    // its error even then.
    if (n == 0) {
        *result = emptyString;
        return;
    }
    StringRef r = newResult(ctx, n);
    unsigned char *w = (unsigned char *)r.start;
    size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const unsigned char a = map[src[i]], b = map[src[i + 1]], c = map[src[i + 2]], d = map[src[i + 3]];
        w[i] = a;
        w[i + 1] = b;
        w[i + 2] = c;
        w[i + 3] = d;
    }
    // Takes the up to three bytes left by the loop in steps of four; for n 10 these are offsets 8
    // and 9.
    for (; i < n; i++) w[i] = map[src[i]];
    *result = r;
}

NREXX_BUILTIN(builtinVerify) {
    EXMODE_HANDOFF();
    StringRef s = requiredArg(ctx, argCount, args, 0);
    StringRef ref = requiredArg(ctx, argCount, args, 1);
    char option = optionArg(ctx, argCount, args, 2, 'N');
    if (option != 'M' && option != 'N') optionError(ctx);
    size_t start = (size_t)optionalCountArg(ctx, argCount, args, 3, 1, 1);
    size_t n = s.length();
    // This also covers an empty string, since start is at least 1.
    if (start > n) {
        *result = constZero;
        return;
    }
    bool match = option == 'M';
    size_t rlen = ref.length();
    // No character belongs to an empty reference, so N succeeds at once at start and M cannot
    // succeed.
    if (rlen == 0) {
        *result = match ? constZero : countResult(ctx, start);
        return;
    }
    // A set of 256 bits, one for each byte value: 'A' is 65 and sits in word 1, bit 1. Each
    // character of s then costs one test, however long the reference is.
    uint64_t set[4] = {0, 0, 0, 0};
    const unsigned char *r = (const unsigned char *)ref.start;
    for (size_t i = 0; i < rlen; i++) set[r[i] >> 6] |= (uint64_t)1 << (r[i] & 63);
    const unsigned char *p = (const unsigned char *)s.start;
    for (size_t i = start - 1; i < n; i++) {
        bool in = (set[p[i] >> 6] >> (p[i] & 63)) & 1;
        // M stops at the first character inside the set and N at the first one outside it:
        // VERIFY('123a','123') returns 4.
        if (in == match) {
            *result = countResult(ctx, i + 1);
            return;
        }
    }
    *result = constZero;
}

NREXX_BUILTIN(builtinXrange) {
    unsigned char first = 0x00, last = 0xFF;
    if (argGiven(argCount, args, 0)) {
        if (args[0].length() != 1) raiseError(ctx, 40);
        first = (unsigned char)args[0].start[0];
    }
    if (argGiven(argCount, args, 1)) {
        if (args[1].length() != 1) raiseError(ctx, 40);
        last = (unsigned char)args[1].start[0];
    }
    // The difference is taken modulo 256, so a range may wrap: from FE to 01 it is 3, giving the
    // four bytes FE, FF, 00 and 01. The 1 is added after the cast, so a full range counts 256 and
    // not 0.
    size_t n = (size_t)(unsigned char)(last - first) + 1;
    StringRef r = newResult(ctx, n);
    unsigned char c = first;
    for (size_t i = 0; i < n; i++) r.start[i] = (char)c++;
    *result = r;
}
