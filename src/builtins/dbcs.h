// Double-byte character support: the code page's lead-byte ranges, mixed
// single-byte/double-byte strings, and the helpers the DB functions and the
// EXMODE forms of the string functions share.
//
// A character is one byte, or two when its first byte is a lead byte of the
// current code page. A mixed string is valid when no lead byte stands in its
// last position.
#pragma once
#include <cstddef>
#include <cstdint>
#include "storage/strings.h"

struct InvocationContext;

// The double-byte blank.
constexpr unsigned char DBCS_BLANK_LEAD = 0x81;
constexpr unsigned char DBCS_BLANK_TRAIL = 0x40;
constexpr uint32_t DBCS_BLANK = 0x8140;

// The national-language information of one code page: status (0 after a
// successful query), code page, lead-byte ranges as low/high pairs ended by a
// pair whose low byte is 0.
struct DbcsInfo {
    uint32_t status;
    uint32_t codePage;
    uint8_t ranges[12];
};

// Reads the current code page and its ranges into ctx->dbcsCodePage and
// ctx->dbcsRanges. Answers 0, or 48 when the platform cannot tell (the
// previous contents then stay).
int32_t queryDbcsEnvironment(InvocationContext *ctx);

// True when low <= b <= high for one of the ranges (pairs ended by a 0 low).
bool isDbcsLeadByte(unsigned char b, const uint8_t *ranges);

// The lead bytes of a code page as a 256-entry lookup, loaded once per call.
struct DbcsLeads {
    uint8_t lead[256];
};
void dbcsLoadLeads(const InvocationContext *ctx, DbcsLeads *t);

// 'I' invalid, 'S' no double-byte character, 'D' only double-byte
// characters, 'C' both kinds.
char classifyMixedString(const DbcsLeads *t, const char *p, size_t n);
char classifyMixedString(InvocationContext *ctx, StringRef s);

// Bytes of the character at p (1 or 2; 1 for a lead byte without a second).
inline size_t dbcsCharBytes(const DbcsLeads *t, const char *p, const char *e) {
    return (t->lead[(unsigned char)*p] && p + 1 < e) ? 2 : 1;
}
// The character at p as a code: the byte, or lead << 8 | second byte.
inline uint32_t dbcsCharCode(const char *p, size_t bytes) {
    return bytes == 2 ? ((uint32_t)(unsigned char)p[0] << 8) | (unsigned char)p[1] : (unsigned char)p[0];
}
// The character at p and the pointer after it.
inline uint32_t dbcsNextChar(const DbcsLeads *t, const char *&p, const char *e) {
    size_t n = dbcsCharBytes(t, p, e);
    uint32_t c = dbcsCharCode(p, n);
    p += n;
    return c;
}
// The pointer after k characters, or e; *taken counts the characters passed.
const char *dbcsSkipChars(const DbcsLeads *t, const char *p, const char *e, uint64_t k, uint64_t *taken);
uint64_t dbcsCountChars(const DbcsLeads *t, const char *p, const char *e);

// One character, single- or double-byte (used as pad and strip character).
struct DbcsChar {
    char bytes[2];
    uint8_t size;
};
inline uint32_t dbcsCode(const DbcsChar &c) { return dbcsCharCode(c.bytes, c.size); }

// Argument checks shared by the double-byte forms. A mixed string argument:
// 40 when omitted, 23 when invalid. A character argument (pad): dflt when
// omitted, 23 when invalid, 40 when it is not exactly one character.
StringRef mixedArg(InvocationContext *ctx, const DbcsLeads *t, int32_t argCount, StringRef *args, int32_t i);
void requireMixed(InvocationContext *ctx, const DbcsLeads *t, StringRef s);
DbcsChar mixedCharArg(InvocationContext *ctx, const DbcsLeads *t, int32_t argCount, StringRef *args, int32_t i,
                      char dflt);

// Writes count copies of c at w; answers the pointer after them.
char *dbcsFill(char *w, const DbcsChar &c, uint64_t count);

// The normal comparison of two non-numeric strings under EXMODE: both must
// be valid mixed strings (23); leading and trailing single-byte and
// double-byte blanks are ignored. Answers -1, 0 or 1.
int compareMixedNormal(InvocationContext *ctx, StringRef left, StringRef right);

// The single-byte to double-byte table of a code page (256 entries, 0 where a
// byte has no double-byte equivalent), or null for a code page without one.
const uint16_t *sbcsToDbcsTable(uint32_t codePage);

// The EXMODE form of the string or word function of builtin table row `row`.
// It produces the result or raises the REXX error.
void dbcsStringFunction(InvocationContext *ctx, int32_t row, int32_t argCount, StringRef *args, StringRef *result);
