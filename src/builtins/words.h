// The blank-delimited word scanner shared by the word functions. Only 0x20
// separates words.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

inline const char *skipBlanks(const char *p, const char *e) {
    while (p < e && *p == ' ') p++;
    return p;
}

// The first blank from p on, or e; eight characters at a time (a blank is
// a zero byte of the word XOR blanks; the lowest zero byte found this way is
// always a true one).
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the lowest byte of a loaded word comes first");
inline const char *skipWord(const char *p, const char *e) {
    constexpr uint64_t blanks = 0x2020202020202020ULL, ones = 0x0101010101010101ULL,
                       highs = 0x8080808080808080ULL;
    while (e - p >= 8) {
        uint64_t w;
        std::memcpy(&w, p, 8);
        const uint64_t x = w ^ blanks;
        const uint64_t zero = (x - ones) & ~x & highs;
        if (zero) return p + (__builtin_ctzll(zero) >> 3);
        p += 8;
    }
    while (p < e && *p != ' ') p++;
    return p;
}

// Skip blanks, then take the word that follows. False at the end.
inline bool nextWord(const char *&p, const char *e, const char *&word, size_t &length) {
    p = skipBlanks(p, e);
    if (p == e) return false;
    word = p;
    p = skipWord(p, e);
    length = (size_t)(p - word);
    return true;
}

// Words start where a non-blank follows a blank or the start; one pass
// without a library call per word, as words are mostly short.
inline size_t countWords(const char *p, const char *e) {
    size_t n = 0;
    bool blank = true;
    for (; p < e; ++p) {
        bool b = *p == ' ';
        n += blank & !b;
        blank = b;
    }
    return n;
}

// The start of word n (1-based), or null when there are fewer words.
inline const char *findWord(const char *p, const char *e, size_t n) {
    for (;;) {
        p = skipBlanks(p, e);
        if (p == e) return nullptr;
        if (--n == 0) return p;
        p = skipWord(p, e);
    }
}

// First position of c (or of any other character) in p[0..n); n when none.
inline size_t indexOfChar(const char *p, size_t n, char c) {
    const void *q = std::memchr(p, c, n);
    return q ? (size_t)((const char *)q - p) : n;
}
inline size_t indexOfOtherChar(const char *p, size_t n, char c) {
    size_t i = 0;
    while (i < n && p[i] == c) i++;
    return i;
}

// 0 when all are blanks; else +1 or -1 as the first non-blank is above or
// below a blank.
inline int compareWithBlanks(const char *p, size_t n) {
    for (size_t i = 0; i < n; i++)
        if (p[i] != ' ') return (unsigned char)p[i] > 0x20 ? 1 : -1;
    return 0;
}
