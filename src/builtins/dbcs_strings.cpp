// The EXMODE forms of the string and word functions: positions and lengths
// count characters (a double-byte character counts as one), every string
// argument must be a valid mixed string, and a pad may be a double-byte
// character. Words are separated by single-byte blanks and the double-byte
// blank.
#include <cstring>
#include "context/context.h"
#include "storage/heap.h"
#include "builtins/args.h"
#include "builtins/dbcs.h"
#include "builtins/table.h"
#include "errors/raise.h"

namespace {

using Leads = DbcsLeads;

// One past the last byte. The scans below use it as their exclusive limit and as the sign that the
// text is used up.
inline const char *endOf(StringRef s) { return s.start + s.length(); }

// Bytes of the separator at p (a single-byte or the double-byte blank), or 0.
inline size_t separatorAt(const Leads *t, const char *p, const char *e) {
    // p must be below e here, since the first byte is read without a check.
    if (*p == ' ') return 1;
    // The second byte is read only when it lies before e. The lead table is asked too: in a code
    // page where this byte is not a lead, the same two bytes are two single-byte characters and no
    // blank.
    if ((unsigned char)p[0] == DBCS_BLANK_LEAD && p + 1 < e && (unsigned char)p[1] == DBCS_BLANK_TRAIL &&
        t->lead[DBCS_BLANK_LEAD])
        return 2;
    return 0;
}

// Returns e when nothing but separators is left, which the callers take as "no more words".
inline const char *skipSeparators(const Leads *t, const char *p, const char *e) {
    while (p < e) {
        size_t n = separatorAt(t, p, e);
        if (!n) break;
        p += n;
    }
    return p;
}

// Moves by whole characters, so a second byte that happens to equal a blank never ends a word. p
// must stand at the start of a character.
inline const char *skipWordChars(const Leads *t, const char *p, const char *e) {
    while (p < e && !separatorAt(t, p, e)) p += dbcsCharBytes(t, p, e);
    return p;
}

// The start of word n (1-based), or null.
const char *findMixedWord(const Leads *t, const char *p, const char *e, uint64_t n) {
    // Each round drops the separators before a word, then either stops on that word or steps over
    // it. The separators go first, so leading blanks do not count as a word.
    for (;;) {
        p = skipSeparators(t, p, e);
        if (p == e) return nullptr;
        // n must be at least 1; a 0 would wrap round to a huge count and the search would run off
        // the end and give null.
        if (--n == 0) return p;
        p = skipWordChars(t, p, e);
    }
}

// p is a cursor kept between calls: it is left at the end of the word found, and the next call
// skips the separators there. When there is no further word the result is false, and word and
// length keep whatever they held.
bool nextMixedWord(const Leads *t, const char *&p, const char *e, const char *&word, size_t &length) {
    p = skipSeparators(t, p, e);
    if (p == e) return false;
    word = p;
    p = skipWordChars(t, p, e);
    length = (size_t)(p - word);
    return true;
}

// The end of the last word before e (trailing separators dropped).
const char *trimSeparators(const Leads *t, const char *p, const char *e) {
    // Mixed text cannot be read backwards, because a byte seen from the right may be a single
    // character or half of a double one. So the scan goes forward and remembers the end of the
    // latest non-separator. For "A  B  " the mark moves to 1, then to 4, and the last two blanks
    // are left out.
    const char *end = p;
    while (p < e) {
        size_t n = separatorAt(t, p, e);
        if (n) {
            p += n;
        } else {
            p += dbcsCharBytes(t, p, e);
            end = p;
        }
    }
    return end;
}

// taken receives the number of characters really passed, which is below k when e comes first. The
// callers take the difference as the number of pads to add.
inline const char *skipChars(const Leads *t, const char *p, const char *e, uint64_t k, uint64_t *taken = nullptr) {
    return dbcsSkipChars(t, p, e, k, taken);
}

// A result made of pads, bytes, pads, bytes, pads (any part may be empty).
struct Part {
    // May be null when n is 0, as in the {} parts passed to assemble.
    const char *p;
    size_t n;
};
// The three pad counts are in characters, the parts in bytes. With a two-byte pad, 3 pads and a
// part of 4 bytes make 3 * 2 + 4 = 10 bytes.
StringRef assemble(InvocationContext *ctx, const DbcsChar &pad, uint64_t pads0, Part a, uint64_t pads1, Part b,
                   uint64_t pads2) {
    uint64_t total = (pads0 + pads1 + pads2) * pad.size + a.n + b.n;
    if (total == 0) return emptyString;
    StringRef r = newResult(ctx, total);
    char *w = dbcsFill(r.start, pad, pads0);
    // The test keeps a null pointer away from memcpy, which must not be given one even for a
    // length of 0.
    if (a.n) std::memcpy(w, a.p, a.n);
    w = dbcsFill(w + a.n, pad, pads1);
    if (b.n) std::memcpy(w, b.p, b.n);
    dbcsFill(w + b.n, pad, pads2);
    return r;
}

// p and q must both lie in s, at character boundaries. tailView takes only an offset, so it can
// describe only a piece that runs to the end of s; a piece that stops earlier is copied.
inline StringRef viewOrCopy(InvocationContext *ctx, StringRef s, const char *p, const char *q) {
    if (p == q) return emptyString;
    if (q == endOf(s)) return tailView(s, (size_t)(p - s.start));
    return copyResult(ctx, p, (size_t)(q - p));
}

// Fills the pad parameter of assemble where the pad counts are all 0, so it is never written to a
// result.
const DbcsChar blankChar = {{' ', 0}, 1};

// ---- Strings -------------------------------------------------------------------

void dbLength(InvocationContext *ctx, const Leads *t, int32_t argCount, StringRef *args, StringRef *result) {
    StringRef s = mixedArg(ctx, t, argCount, args, 0);
    *result = countResult(ctx, dbcsCountChars(t, s.start, endOf(s)));
}

void dbSubstr(InvocationContext *ctx, const Leads *t, int32_t argCount, StringRef *args, StringRef *result) {
    StringRef s = requiredArg(ctx, argCount, args, 0);
    // From here on start is the number of characters to skip, one less than the REXX position.
    uint64_t start = (uint64_t)requiredCountArg(ctx, argCount, args, 1, 1) - 1;
    bool given = argGiven(argCount, args, 2);
    uint64_t want = (uint64_t)optionalCountArg(ctx, argCount, args, 2, 0, 0);
    // The order of the checks decides which error is raised when more than one argument is bad, so
    // keep it when changing this code.
    requireMixed(ctx, t, s);
    DbcsChar pad = mixedCharArg(ctx, t, argCount, args, 3, ' ');
    const char *e = endOf(s);
    uint64_t skipped;
    const char *p = skipChars(t, s.start, e, start, &skipped);
    // The start lies beyond the position just after the last character, so a given length yields
    // pads only. A start exactly there is not caught here: for 'AB' from 3, skipped and start are
    // both 2, and the code below finds 0 characters and pads the rest.
    if (skipped < start) {
        *result = given ? assemble(ctx, pad, want, {}, 0, {}, 0) : emptyString;
        return;
    }
    if (!given) {
        *result = p == e ? emptyString : tailView(s, (size_t)(p - s.start));
        return;
    }
    uint64_t got;
    // For 'ABC' from 2 with length 4, got is 2, so 'BC' is followed by 2 pads.
    const char *q = skipChars(t, p, e, want, &got);
    if (got == want) *result = viewOrCopy(ctx, s, p, q);
    else *result = assemble(ctx, pad, 0, {p, (size_t)(q - p)}, want - got, {}, 0);
}

// LEFT, RIGHT and CENTER check the pad first, as their single-byte forms do.
void dbLeftRight(InvocationContext *ctx, const Leads *t, bool left, int32_t argCount, StringRef *args,
                 StringRef *result) {
    DbcsChar pad = mixedCharArg(ctx, t, argCount, args, 2, ' ');
    StringRef s = requiredArg(ctx, argCount, args, 0);
    uint64_t want = (uint64_t)requiredCountArg(ctx, argCount, args, 1, 0);
    requireMixed(ctx, t, s);
    const char *b = s.start, *e = endOf(s);
    if (left) {
        uint64_t got;
        const char *q = skipChars(t, b, e, want, &got);
        *result = got == want ? viewOrCopy(ctx, s, b, q) : assemble(ctx, pad, 0, {b, (size_t)(q - b)}, want - got, {}, 0);
        return;
    }
    // Where the last characters begin is known only by counting from the front. With 5 characters
    // and 2 wanted, 3 are skipped, and what is left reaches the end of s, so no copy is needed.
    uint64_t count = dbcsCountChars(t, b, e);
    if (count >= want) *result = viewOrCopy(ctx, s, skipChars(t, b, e, count - want), e);
    else *result = assemble(ctx, pad, want - count, {b, (size_t)(e - b)}, 0, {}, 0);
}

void dbCenter(InvocationContext *ctx, const Leads *t, int32_t argCount, StringRef *args, StringRef *result) {
    DbcsChar pad = mixedCharArg(ctx, t, argCount, args, 2, ' ');
    StringRef s = requiredArg(ctx, argCount, args, 0);
    uint64_t want = (uint64_t)requiredCountArg(ctx, argCount, args, 1, 0);
    requireMixed(ctx, t, s);
    const char *b = s.start, *e = endOf(s);
    uint64_t count = dbcsCountChars(t, b, e);
    if (want > count) {
        // An odd pad goes to the right: 5 characters in a width of 8 get 1 pad before and 2 after.
        uint64_t before = (want - count) / 2;
        *result = assemble(ctx, pad, before, {b, (size_t)(e - b)}, want - count - before, {}, 0);
        return;
    }
    // When the string is too long, the odd character is also lost on the right: cutting 5
    // characters to 2 drops 1 in front and 2 behind.
    const char *p = skipChars(t, b, e, (count - want) / 2);
    *result = viewOrCopy(ctx, s, p, skipChars(t, p, e, want));
}

// Only the validity of the string is checked, as repeating whole characters needs no character
// positions. No result is set, so the caller of dbcsStringFunction must still build the copies
// after this returns.
void dbCopiesCheck(InvocationContext *ctx, const Leads *t, int32_t argCount, StringRef *args) {
    mixedArg(ctx, t, argCount, args, 0);
}

void dbReverse(InvocationContext *ctx, const Leads *t, int32_t argCount, StringRef *args, StringRef *result) {
    StringRef s = mixedArg(ctx, t, argCount, args, 0);
    size_t n = s.length();
    // One byte or none reads the same both ways, so the string itself is returned and nothing is
    // allocated.
    if (n <= 1) {
        *result = tailView(s, 0);
        return;
    }
    StringRef r = newResult(ctx, n);
    // The result is filled from its end while s is read from its start, and the two bytes of a
    // double-byte character stay in order. The bytes A, D1, D2 become D1, D2, A.
    char *w = r.start + n;
    for (const char *p = s.start, *e = p + n; p < e;) {
        size_t k = dbcsCharBytes(t, p, e);
        w -= k;
        std::memcpy(w, p, k);
        p += k;
    }
    *result = r;
}

void dbStrip(InvocationContext *ctx, const Leads *t, int32_t argCount, StringRef *args, StringRef *result) {
    StringRef s = mixedArg(ctx, t, argCount, args, 0);
    char option = optionArg(ctx, argCount, args, 1, 'B');
    if (option != 'B' && option != 'L' && option != 'T') optionError(ctx);
    DbcsChar c = mixedCharArg(ctx, t, argCount, args, 2, ' ');
    // Characters are compared by code, so a single-byte blank does not strip a double-byte blank,
    // nor the reverse.
    uint32_t code = dbcsCode(c);
    const char *p = s.start, *e = endOf(s);
    if (option != 'T') {
        while (p < e) {
            size_t n = dbcsCharBytes(t, p, e);
            if (dbcsCharCode(p, n) != code) break;
            p += n;
        }
    }
    const char *end = e;
    if (option != 'L') {
        // The trailing side is also found by going forward, with end kept after the latest
        // character that stays. Stripping '-' from '--A-B--' starts at offset 2, moves end to 3
        // and then 5, and gives 'A-B'. If every character is stripped, end stays at p and the
        // result is empty.
        end = p;
        for (const char *q = p; q < e;) {
            size_t n = dbcsCharBytes(t, q, e);
            bool strip = dbcsCharCode(q, n) == code;
            q += n;
            if (!strip) end = q;
        }
    }
    *result = viewOrCopy(ctx, s, p, end);
}

// POS and LASTPOS: matches only where a character starts.
void dbPos(InvocationContext *ctx, const Leads *t, bool last, int32_t argCount, StringRef *args, StringRef *result) {
    StringRef needle = requiredArg(ctx, argCount, args, 0);
    StringRef hay = requiredArg(ctx, argCount, args, 1);
    bool startGiven = argGiven(argCount, args, 2);
    uint64_t start = (uint64_t)optionalCountArg(ctx, argCount, args, 2, 1, 1);
    requireMixed(ctx, t, needle);
    requireMixed(ctx, t, hay);
    size_t nlen = needle.length();
    const char *p = hay.start, *e = endOf(hay);
    *result = constZero;
    // An empty needle is never found, and a needle with more bytes than the haystack cannot be.
    if (nlen == 0 || (size_t)(e - p) < nlen) return;
    uint64_t position = 1, found = 0;
    if (!last) {
        // If start is past the end, p becomes e and the loop does not run, so the position set
        // here is not used.
        p = skipChars(t, p, e, start - 1);
        position = start;
    }
    // The test on the bytes left keeps memcmp inside the haystack.
    while (p < e && (size_t)(e - p) >= nlen) {
        // For LASTPOS the start limits where a match may begin, not where it may end. The scan
        // goes from the front and keeps the latest match: 'ab' in 'ababab' with start 4 is found
        // at 1 and 3, and the scan stops at 5, giving 3.
        if (last && startGiven && position > start) break;
        if (std::memcmp(p, needle.start, nlen) == 0) {
            found = position;
            if (!last) break;
        }
        // Stepping by characters keeps a needle from matching at the second byte of a double-byte
        // character.
        p += dbcsCharBytes(t, p, e);
        position++;
    }
    if (found) *result = countResult(ctx, found);
}

// Whether the character code c is one of the characters of set.
bool inCharSet(const Leads *t, uint32_t c, const char *p, const char *e, const uint8_t *singles) {
    // Codes below 256 are single-byte characters and are looked up in singles, which the caller
    // must have filled from the same set. Double-byte codes are searched for in the set itself.
    if (c < 256) return singles[c];
    while (p < e) {
        size_t n = dbcsCharBytes(t, p, e);
        if (n == 2 && dbcsCharCode(p, 2) == c) return true;
        p += n;
    }
    return false;
}

void dbVerify(InvocationContext *ctx, const Leads *t, int32_t argCount, StringRef *args, StringRef *result) {
    StringRef s = requiredArg(ctx, argCount, args, 0);
    StringRef ref = requiredArg(ctx, argCount, args, 1);
    char option = optionArg(ctx, argCount, args, 2, 'N');
    if (option != 'M' && option != 'N') optionError(ctx);
    uint64_t start = (uint64_t)optionalCountArg(ctx, argCount, args, 3, 1, 1);
    requireMixed(ctx, t, s);
    requireMixed(ctx, t, ref);
    bool match = option == 'M';
    const char *e = endOf(s);
    uint64_t skipped;
    const char *p = skipChars(t, s.start, e, start - 1, &skipped);
    // The string is empty or the start is past its end, so there is nothing to test and the answer
    // is 0 for both options.
    if (p == e) {
        *result = constZero;
        return;
    }
    uint8_t singles[256];
    std::memset(singles, 0, sizeof singles);
    const char *rb = ref.start, *re = endOf(ref);
    // Only whole single-byte characters are marked. Marking raw bytes would make the halves of
    // double-byte characters count as members of the set.
    for (const char *q = rb; q < re;) {
        size_t n = dbcsCharBytes(t, q, re);
        if (n == 1) singles[(unsigned char)*q] = 1;
        q += n;
    }
    uint64_t position = start;
    while (p < e) {
        size_t n = dbcsCharBytes(t, p, e);
        // With 'M' the scan stops at the first character in the set, with 'N' at the first one
        // outside it. For 'AB1' against 'AB' with 'N', the first two are members and the answer is
        // 3.
        if (inCharSet(t, dbcsCharCode(p, n), rb, re, singles) == match) {
            *result = countResult(ctx, position);
            return;
        }
        p += n;
        position++;
    }
    *result = constZero;
}

// OVERLAY and INSERT: new, target, n, length, pad.
void dbOverlayInsert(InvocationContext *ctx, const Leads *t, bool insert, int32_t argCount, StringRef *args,
                     StringRef *result) {
    StringRef ins = requiredArg(ctx, argCount, args, 0);
    StringRef target = requiredArg(ctx, argCount, args, 1);
    // Both forms end up with n as the number of target characters in front of the new text: INSERT
    // is given that count, OVERLAY a position that is one higher.
    uint64_t n = insert ? (uint64_t)optionalCountArg(ctx, argCount, args, 2, 0, 0)
                        : (uint64_t)optionalCountArg(ctx, argCount, args, 2, 1, 1) - 1;
    bool widthGiven = argGiven(argCount, args, 3);
    uint64_t width = (uint64_t)optionalCountArg(ctx, argCount, args, 3, 0, 0);
    requireMixed(ctx, t, ins);
    requireMixed(ctx, t, target);
    DbcsChar pad = mixedCharArg(ctx, t, argCount, args, 4, ' ');
    const char *ib = ins.start, *ie = endOf(ins), *tb = target.start, *te = endOf(target);
    // Without a length the new string is used whole, with neither cut nor pads.
    if (!widthGiven) width = dbcsCountChars(t, ib, ie);
    uint64_t headChars;
    const char *head = skipChars(t, tb, te, n, &headChars);
    uint64_t insChars;
    const char *insEnd = skipChars(t, ib, ie, width, &insChars);
    // INSERT goes on with the target where it was split. OVERLAY first drops width characters,
    // pads included in that count: 'XY' over 'abcdef' at 3 with length 3 gives 'ab', 'XY', one pad
    // and 'f'. Characters are replaced and not bytes, so the byte length may change.
    const char *rest = insert ? head : skipChars(t, head, te, width);
    // target head, pads, new, pads, target rest
    uint64_t headPads = n - headChars, insPads = width - insChars;
    // This sum must cover exactly the five pieces written below, as none of the writes checks for
    // room.
    uint64_t total = (uint64_t)(head - tb) + (headPads + insPads) * pad.size + (uint64_t)(insEnd - ib) +
                     (uint64_t)(te - rest);
    if (total == 0) {
        *result = emptyString;
        return;
    }
    StringRef r = newResult(ctx, total);
    char *w = r.start;
    std::memcpy(w, tb, (size_t)(head - tb));
    w = dbcsFill(w + (head - tb), pad, headPads);
    std::memcpy(w, ib, (size_t)(insEnd - ib));
    w = dbcsFill(w + (insEnd - ib), pad, insPads);
    std::memcpy(w, rest, (size_t)(te - rest));
    *result = r;
}

void dbDelstr(InvocationContext *ctx, const Leads *t, int32_t argCount, StringRef *args, StringRef *result) {
    StringRef s = requiredArg(ctx, argCount, args, 0);
    uint64_t start = (uint64_t)requiredCountArg(ctx, argCount, args, 1, 1) - 1;
    bool toEnd = !argGiven(argCount, args, 2);
    uint64_t del = (uint64_t)optionalCountArg(ctx, argCount, args, 2, 0, 0);
    requireMixed(ctx, t, s);
    const char *b = s.start, *e = endOf(s);
    const char *p = skipChars(t, b, e, start);
    // A start past the end, or a length of 0, deletes nothing.
    if (p == e || (!toEnd && del == 0)) {
        *result = tailView(s, 0);
        return;
    }
    // Deleting 2 characters from 'abcdef' at 3 leaves p before 'c' and q before 'e', so 'ab' and
    // 'ef' are joined. If fewer than del characters remain, q is e and the tail is empty.
    const char *q = toEnd ? e : skipChars(t, p, e, del);
    *result = assemble(ctx, blankChar, 0, {b, (size_t)(p - b)}, 0, {q, (size_t)(e - q)}, 0);
}

void dbAbbrev(InvocationContext *ctx, const Leads *t, int32_t argCount, StringRef *args, StringRef *result) {
    StringRef information = requiredArg(ctx, argCount, args, 0);
    StringRef info = requiredArg(ctx, argCount, args, 1);
    bool lengthGiven = argGiven(argCount, args, 2);
    uint64_t least = (uint64_t)optionalCountArg(ctx, argCount, args, 2, 0, 0);
    requireMixed(ctx, t, information);
    requireMixed(ctx, t, info);
    uint64_t a = dbcsCountChars(t, information.start, endOf(information));
    uint64_t b = dbcsCountChars(t, info.start, endOf(info));
    // An empty info is accepted when no minimum above 0 is asked for, even if information is
    // empty, so this must come before the test for a == 0. The byte lengths are compared as well
    // as the counts: one double-byte character against one single-byte character has equal counts,
    // yet memcmp would read past the shorter string.
    if (b == 0 && least == 0) *result = constOne;
    else if (a == 0 || (lengthGiven && b < least) || a < b || info.length() > information.length())
        *result = constZero;
    else *result = std::memcmp(information.start, info.start, info.length()) == 0 ? constOne : constZero;
}

void dbCompare(InvocationContext *ctx, const Leads *t, int32_t argCount, StringRef *args, StringRef *result) {
    StringRef s1 = requiredArg(ctx, argCount, args, 0);
    StringRef s2 = requiredArg(ctx, argCount, args, 1);
    requireMixed(ctx, t, s1);
    requireMixed(ctx, t, s2);
    DbcsChar pad = mixedCharArg(ctx, t, argCount, args, 2, ' ');
    uint32_t padCode = dbcsCode(pad);
    const char *a = s1.start, *ae = endOf(s1), *b = s2.start, *be = endOf(s2);
    uint64_t position = 1;
    while (a < ae || b < be) {
        // The string that ends first goes on as pad characters, so 'ab' and 'ab ' are equal with a
        // blank pad. dbcsNextChar also moves the pointer on, which is what ends the loop.
        uint32_t ca = a < ae ? dbcsNextChar(t, a, ae) : padCode;
        uint32_t cb = b < be ? dbcsNextChar(t, b, be) : padCode;
        if (ca != cb) {
            *result = countResult(ctx, position);
            return;
        }
        position++;
    }
    *result = constZero;
}

void dbTranslate(InvocationContext *ctx, const Leads *t, int32_t argCount, StringRef *args, StringRef *result) {
    StringRef s = requiredArg(ctx, argCount, args, 0);
    requireMixed(ctx, t, s);
    const char *b = s.start, *e = endOf(s);
    size_t n = s.length();
    if (!argGiven(argCount, args, 1) && !argGiven(argCount, args, 2) && !argGiven(argCount, args, 3)) {
        // Upper case of the single-byte letters; double-byte characters stay.
        StringRef r = noValue;
        for (const char *p = b; p < e;) {
            size_t k = dbcsCharBytes(t, p, e);
            if (k == 1 && *p >= 'a' && *p <= 'z') {
                // The copy is made at the first lower-case letter. A string without one is
                // returned as it is.
                if (!r.start) {
                    r = newResult(ctx, n);
                    std::memcpy(r.start, b, n);
                }
                r.start[p - b] = (char)(*p - 32);
            }
            p += k;
        }
        *result = r.start ? r : tailView(s, 0);
        return;
    }
    StringRef out = argGiven(argCount, args, 1) ? args[1] : emptyString;
    requireMixed(ctx, t, out);
    bool inGiven = argGiven(argCount, args, 2);
    StringRef in = inGiven ? args[2] : emptyString;
    requireMixed(ctx, t, in);
    // All the tables and the pad are checked before the test for an empty string, so a bad
    // argument raises its error even when there is nothing to translate.
    DbcsChar pad = mixedCharArg(ctx, t, argCount, args, 3, ' ');
    if (n == 0) {
        *result = emptyString;
        return;
    }
    // The output table's characters by index.
    const char *ob = out.start, *oe = endOf(out);
    uint64_t outCount = dbcsCountChars(t, ob, oe);
    // Holds the byte offset of each output character, so that an index leads straight to its
    // character without a new scan. It is allocated only for a non-empty table and freed after the
    // last lookup.
    uint32_t *outAt = outCount ? (uint32_t *)contextAlloc(ctx, (size_t)outCount * sizeof(uint32_t)) : nullptr;
    if (outCount && !outAt) raiseError(ctx, 5);
    {
        uint64_t i = 0;
        for (const char *p = ob; p < oe; p += dbcsCharBytes(t, p, oe)) outAt[i++] = (uint32_t)(p - ob);
    }
    // The input table: the index of the first occurrence of each
    // single-byte character; double-byte characters are searched.
    int64_t single[256];
    const char *ib = in.start, *ie = endOf(in);
    // Without an input table each single byte is its own index, as if the table held the 256 bytes
    // in order. With one, -1 means "not in the table".
    for (int c = 0; c < 256; c++) single[c] = inGiven ? -1 : c;
    if (inGiven) {
        int64_t i = 0;
        for (const char *p = ib; p < ie; i++) {
            size_t k = dbcsCharBytes(t, p, ie);
            // The test for < 0 lets the first occurrence win. i counts characters of both sizes,
            // so it matches the indexes of outAt.
            if (k == 1 && single[(unsigned char)*p] < 0) single[(unsigned char)*p] = i;
            p += k;
        }
    }
    // Each character maps to at most two bytes.
    StringRef r = newResult(ctx, (uint64_t)n * 2);
    char *w = r.start;
    for (const char *p = b; p < e;) {
        size_t k = dbcsCharBytes(t, p, e);
        int64_t index = -1;
        if (k == 1) {
            index = single[(unsigned char)*p];
        } else if (inGiven) {
            uint32_t code = dbcsCharCode(p, 2);
            int64_t i = 0;
            for (const char *q = ib; q < ie; i++) {
                size_t kq = dbcsCharBytes(t, q, ie);
                if (kq == 2 && dbcsCharCode(q, 2) == code) {
                    index = i;
                    break;
                }
                q += kq;
            }
        }
        // Three cases: with input 'abc' and output 'XY', 'd' has no index and stays, 'a' and 'b'
        // become 'X' and 'Y', and 'c' has index 2, past the end of the output table, and becomes
        // the pad.
        if (index < 0) {
            std::memcpy(w, p, k);
            w += k;
        } else if ((uint64_t)index < outCount) {
            const char *o = ob + outAt[index];
            size_t ko = dbcsCharBytes(t, o, oe);
            std::memcpy(w, o, ko);
            w += ko;
        } else {
            w = dbcsFill(w, pad, 1);
        }
        p += k;
    }
    if (outAt) contextFree(ctx, outAt);
    // The block was sized for the worst case, so its end is set back to the last byte written.
    // Without this the result would include bytes that were never filled.
    r.block->dataEnd = w;
    *result = r;
}

// ---- Words ---------------------------------------------------------------------

void dbWords(InvocationContext *ctx, const Leads *t, int32_t argCount, StringRef *args, StringRef *result) {
    StringRef s = mixedArg(ctx, t, argCount, args, 0);
    const char *p = s.start, *e = endOf(s);
    uint64_t n = 0;
    // A word is counted where it starts, so leading, trailing and repeated separators do not
    // change the number.
    for (;;) {
        p = skipSeparators(t, p, e);
        if (p == e) break;
        n++;
        p = skipWordChars(t, p, e);
    }
    *result = countResult(ctx, n);
}

void dbWord(InvocationContext *ctx, const Leads *t, bool subword, int32_t argCount, StringRef *args,
            StringRef *result) {
    StringRef s = requiredArg(ctx, argCount, args, 0);
    uint64_t n = (uint64_t)requiredCountArg(ctx, argCount, args, 1, 1);
    bool toEnd = subword && !argGiven(argCount, args, 2);
    // WORD is handled as SUBWORD with a count of 1.
    uint64_t count = subword ? (uint64_t)optionalCountArg(ctx, argCount, args, 2, 0, 0) : 1;
    requireMixed(ctx, t, s);
    const char *e = endOf(s);
    const char *p = findMixedWord(t, s.start, e, n);
    if (!p || (!toEnd && count == 0)) {
        *result = emptyString;
        return;
    }
    const char *q = skipWordChars(t, p, e);
    if (toEnd) {
        // Separators after the last word do not belong to the result; those between the words are
        // kept as they are.
        q = trimSeparators(t, q, e);
    } else {
        for (uint64_t i = 1; i < count; i++) {
            // q moves only once another word is known to follow, so a count larger than the words
            // left ends at the last word and not in the blanks after it. Two words from the second
            // of 'a b  c  ' are 'b  c'.
            const char *r = skipSeparators(t, q, e);
            if (r == e) break;
            q = skipWordChars(t, r, e);
        }
    }
    *result = viewOrCopy(ctx, s, p, q);
}

void dbDelword(InvocationContext *ctx, const Leads *t, int32_t argCount, StringRef *args, StringRef *result) {
    StringRef s = requiredArg(ctx, argCount, args, 0);
    uint64_t n = (uint64_t)requiredCountArg(ctx, argCount, args, 1, 1);
    bool toEnd = !argGiven(argCount, args, 2);
    uint64_t count = (uint64_t)optionalCountArg(ctx, argCount, args, 2, 0, 0);
    requireMixed(ctx, t, s);
    const char *b = s.start, *e = endOf(s);
    const char *p = findMixedWord(t, b, e, n);
    if (!p || (!toEnd && count == 0)) {
        *result = tailView(s, 0);
        return;
    }
    // Deleting from the first word to the end also drops the separators in front of it. For a
    // later word the text before it stays, blanks included: 'a b c' from word 2 leaves 'a '.
    if (toEnd && n == 1) {
        *result = emptyString;
        return;
    }
    const char *q = e;
    if (!toEnd) {
        // Each deleted word takes the separators that follow it.
        q = p;
        // The test on q ends the loop when the words run out, however large count is.
        for (uint64_t i = 0; i < count && q < e; i++) q = skipSeparators(t, skipWordChars(t, q, e), e);
    }
    *result = assemble(ctx, blankChar, 0, {b, (size_t)(p - b)}, 0, {q, (size_t)(e - q)}, 0);
}

void dbSpace(InvocationContext *ctx, const Leads *t, int32_t argCount, StringRef *args, StringRef *result) {
    StringRef s = requiredArg(ctx, argCount, args, 0);
    // A count that is given but empty is an error, while one left out takes the default of 1.
    if (argGiven(argCount, args, 1) && args[1].length() == 0) raiseError(ctx, 40);
    uint64_t gap = (uint64_t)optionalCountArg(ctx, argCount, args, 1, 0, 1);
    requireMixed(ctx, t, s);
    DbcsChar pad = mixedCharArg(ctx, t, argCount, args, 2, ' ');
    const char *b = s.start, *e = endOf(s);
    uint64_t words = 0, bytes = 0;
    const char *p = b, *word;
    size_t len;
    // This first pass only measures. The second must walk the same words from b again, or the size
    // reserved would not fit what is written.
    while (nextMixedWord(t, p, e, word, len)) {
        words++;
        bytes += len;
    }
    if (words == 0) {
        *result = emptyString;
        return;
    }
    // There is one gap fewer than words, so words must not be 0 here or the subtraction would
    // wrap. For ' a  b ' with a gap of 2 single-byte pads, the size is 2 + 1 * 2 = 4.
    StringRef r = newResult(ctx, bytes + (words - 1) * gap * pad.size);
    char *w = r.start;
    p = b;
    bool first = true;
    while (nextMixedWord(t, p, e, word, len)) {
        if (!first) w = dbcsFill(w, pad, gap);
        first = false;
        std::memcpy(w, word, len);
        w += len;
    }
    *result = r;
}

// WORDINDEX and WORDLENGTH, in characters.
void dbWordindex(InvocationContext *ctx, const Leads *t, bool index, int32_t argCount, StringRef *args,
                 StringRef *result) {
    StringRef s = requiredArg(ctx, argCount, args, 0);
    uint64_t n = (uint64_t)requiredCountArg(ctx, argCount, args, 1, 1);
    requireMixed(ctx, t, s);
    const char *e = endOf(s);
    const char *p = findMixedWord(t, s.start, e, n);
    // The index is the number of characters in front of the word plus 1: for word 2 of 'ab cd'
    // that is 3 + 1 = 4.
    if (!p) *result = constZero;
    else if (index) *result = countResult(ctx, dbcsCountChars(t, s.start, p) + 1);
    else *result = countResult(ctx, dbcsCountChars(t, p, skipWordChars(t, p, e)));
}

void dbWordpos(InvocationContext *ctx, const Leads *t, int32_t argCount, StringRef *args, StringRef *result) {
    StringRef phrase = requiredArg(ctx, argCount, args, 0);
    StringRef s = requiredArg(ctx, argCount, args, 1);
    uint64_t start = (uint64_t)optionalCountArg(ctx, argCount, args, 2, 1, 1);
    requireMixed(ctx, t, phrase);
    requireMixed(ctx, t, s);
    const char *pe = endOf(phrase), *pp = phrase.start, *first;
    size_t firstLen;
    *result = constZero;
    // A phrase without words is never found. Otherwise pp now stands after its first word, and the
    // comparison below goes on from there.
    if (!nextMixedWord(t, pp, pe, first, firstLen)) return;
    const char *e = endOf(s);
    // Null when s has fewer than start words; the loop is then skipped and the 0 set above stands.
    const char *p = findMixedWord(t, s.start, e, start);
    uint64_t number = start;
    while (p) {
        const char *q = skipWordChars(t, p, e);
        if ((size_t)(q - p) == firstLen && std::memcmp(p, first, firstLen) == 0) {
            const char *a = pp, *b = q, *wa, *wb;
            size_t la, lb;
            bool ok = true;
            // The remaining words are compared one by one, so the number and kind of the
            // separators do not matter: 'b c' is found in 'a b   c' at word 2. If s runs out of
            // words first, the match fails.
            while (nextMixedWord(t, a, pe, wa, la)) {
                if (!nextMixedWord(t, b, e, wb, lb) || la != lb || std::memcmp(wa, wb, la) != 0) {
                    ok = false;
                    break;
                }
            }
            if (ok) {
                *result = countResult(ctx, number);
                return;
            }
        }
        // After a failed match the search goes on with the very next word, not after the words
        // compared, so 'a b' is found in 'a a b' at word 2.
        p = skipSeparators(t, q, e);
        if (p == e) break;
        number++;
    }
}

}  // namespace

// Runs the mixed-string form of the function named by row. The lead-byte table is loaded anew for
// each call and lives on this stack frame, so the handlers may use t only until they return. For
// BIF_COPIES only the argument is checked and *result is left untouched.
void dbcsStringFunction(InvocationContext *ctx, int32_t row, int32_t argCount, StringRef *args, StringRef *result) {
    DbcsLeads leads;
    dbcsLoadLeads(ctx, &leads);
    const DbcsLeads *t = &leads;
    switch (row) {
    case BIF_LENGTH: return dbLength(ctx, t, argCount, args, result);
    case BIF_SUBSTR: return dbSubstr(ctx, t, argCount, args, result);
    case BIF_LEFT: return dbLeftRight(ctx, t, true, argCount, args, result);
    case BIF_RIGHT: return dbLeftRight(ctx, t, false, argCount, args, result);
    case BIF_CENTER:
    case BIF_CENTRE: return dbCenter(ctx, t, argCount, args, result);
    case BIF_COPIES: return dbCopiesCheck(ctx, t, argCount, args);
    case BIF_REVERSE: return dbReverse(ctx, t, argCount, args, result);
    case BIF_STRIP: return dbStrip(ctx, t, argCount, args, result);
    case BIF_POS: return dbPos(ctx, t, false, argCount, args, result);
    case BIF_LASTPOS: return dbPos(ctx, t, true, argCount, args, result);
    case BIF_VERIFY: return dbVerify(ctx, t, argCount, args, result);
    case BIF_OVERLAY: return dbOverlayInsert(ctx, t, false, argCount, args, result);
    case BIF_INSERT: return dbOverlayInsert(ctx, t, true, argCount, args, result);
    case BIF_DELSTR: return dbDelstr(ctx, t, argCount, args, result);
    case BIF_ABBREV: return dbAbbrev(ctx, t, argCount, args, result);
    case BIF_COMPARE: return dbCompare(ctx, t, argCount, args, result);
    case BIF_TRANSLATE: return dbTranslate(ctx, t, argCount, args, result);
    case BIF_WORDS: return dbWords(ctx, t, argCount, args, result);
    case BIF_WORD: return dbWord(ctx, t, false, argCount, args, result);
    case BIF_SUBWORD: return dbWord(ctx, t, true, argCount, args, result);
    case BIF_DELWORD: return dbDelword(ctx, t, argCount, args, result);
    case BIF_SPACE: return dbSpace(ctx, t, argCount, args, result);
    case BIF_WORDINDEX: return dbWordindex(ctx, t, true, argCount, args, result);
    case BIF_WORDLENGTH: return dbWordindex(ctx, t, false, argCount, args, result);
    case BIF_WORDPOS: return dbWordpos(ctx, t, argCount, args, result);
    // A row without a mixed-string form here ends in error 49, so a new one needs its own case
    // above.
    default: raiseError(ctx, 49);
    }
}
