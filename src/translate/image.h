// The program image: a TokensImage of 6-byte cells, a LiteralPool, a
// VariableBuffer and, in stored form, a 68-byte MetaControl record.
//
// Every piece is position independent (indexes and self-relative offsets,
// never addresses), little-endian and unaligned, so an image read from a
// file's extended attributes or from a caller's buffer is used in place.
//
// Cell i (i >= 1) lies at byte 18 + 6*i of the TokensImage; the 24-byte header
// is the link cell, the cell count N, the number of source lines and the index
// of the first label clause. Cell N is always CL_EOF and cell N+1 is the
// terminating CELL_LINK cell.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include "nrexx.h"

struct InvocationContext;

// ---------------------------------------------------------------------------
// Cell codes
// ---------------------------------------------------------------------------

// Keyword numbers 1..55 (also cell codes: instruction heads and sub-keywords).
constexpr uint16_t KW_DO = 1;
constexpr uint16_t KW_LEAVE = 2;
constexpr uint16_t KW_END = 3;
constexpr uint16_t KW_CALL = 4;
constexpr uint16_t KW_RETURN = 5;
constexpr uint16_t KW_PROCEDURE = 6;
constexpr uint16_t KW_IF = 7;
constexpr uint16_t KW_ELSE = 8;
constexpr uint16_t KW_PARSE = 9;
constexpr uint16_t KW_SAY = 10;
constexpr uint16_t KW_TRACE = 11;
constexpr uint16_t KW_EXIT = 12;
constexpr uint16_t KW_DROP = 13;
constexpr uint16_t KW_PUSH = 14;
constexpr uint16_t KW_PULL = 15;
constexpr uint16_t KW_QUEUE = 16;
constexpr uint16_t KW_ITERATE = 17;
constexpr uint16_t KW_ARG = 18;
constexpr uint16_t KW_NOP = 19;
constexpr uint16_t KW_SELECT = 20;
constexpr uint16_t KW_WHEN = 21;
constexpr uint16_t KW_OTHERWISE = 22;
constexpr uint16_t KW_SIGNAL = 23;
constexpr uint16_t KW_INTERPRET = 24;
constexpr uint16_t KW_OPTIONS = 25;
constexpr uint16_t KW_NUMERIC = 26;
constexpr uint16_t KW_ADDRESS = 27;
constexpr uint16_t KW_VALUE = 28;
constexpr uint16_t KW_VERSION = 29;
constexpr uint16_t KW_SOURCE = 30;
constexpr uint16_t KW_WITH = 31;
constexpr uint16_t KW_THEN = 32;
constexpr uint16_t KW_FOREVER = 33;
constexpr uint16_t KW_EXPOSE = 34;
constexpr uint16_t KW_TO = 35;
constexpr uint16_t KW_BY = 36;
constexpr uint16_t KW_VAR = 37;
constexpr uint16_t KW_UPPER = 38;
constexpr uint16_t KW_WHILE = 39;
constexpr uint16_t KW_UNTIL = 40;
constexpr uint16_t KW_FOR = 41;
constexpr uint16_t KW_LINEIN = 42;
constexpr uint16_t KW_ON = 43;
constexpr uint16_t KW_OFF = 44;
constexpr uint16_t KW_SYNTAX = 45;
constexpr uint16_t KW_HALT = 46;
constexpr uint16_t KW_NOVALUE = 47;
constexpr uint16_t KW_FAILURE = 48;
constexpr uint16_t KW_ERROR = 49;
constexpr uint16_t KW_DIGITS = 50;
constexpr uint16_t KW_FUZZ = 51;
constexpr uint16_t KW_FORM = 52;
constexpr uint16_t KW_SCIENTIFIC = 53;
constexpr uint16_t KW_ENGINEERING = 54;
constexpr uint16_t KW_NAME = 55;
constexpr uint16_t KW_LAST = 55;

// Operand cells. Operator, parenthesis and comma cells carry the clause line.
constexpr uint16_t TK_FENCE = 61;          // evaluator only; never in an image
constexpr uint16_t TK_CONCAT = 62;         // ||
constexpr uint16_t TK_BLANK_CONCAT = 63;   // implied concatenation with a blank
constexpr uint16_t TK_ABUT = 64;           // implied concatenation without a blank
constexpr uint16_t TK_PLUS = 65;
constexpr uint16_t TK_MINUS = 66;
constexpr uint16_t TK_MULTIPLY = 67;
constexpr uint16_t TK_INTDIV = 68;         // %
constexpr uint16_t TK_REMAINDER = 69;      // //
constexpr uint16_t TK_STRICT_EQ = 70;
constexpr uint16_t TK_STRICT_NE = 71;
constexpr uint16_t TK_EQ = 72;
constexpr uint16_t TK_NE = 73;
constexpr uint16_t TK_LT = 74;
constexpr uint16_t TK_LE = 75;
constexpr uint16_t TK_GT = 76;
constexpr uint16_t TK_GE = 77;
constexpr uint16_t TK_OR = 78;
constexpr uint16_t TK_AND = 79;
constexpr uint16_t TK_NOT = 80;
constexpr uint16_t TK_STRICT_GT = 81;
constexpr uint16_t TK_STRICT_LT = 82;
constexpr uint16_t TK_STRICT_GE = 83;
constexpr uint16_t TK_STRICT_LE = 84;
constexpr uint16_t TK_XOR = 85;
constexpr uint16_t TK_DIVIDE = 86;
constexpr uint16_t TK_POWER = 87;
constexpr uint16_t TK_LPAREN = 88;
constexpr uint16_t TK_STEM = 90;              // VariableBuffer index of the stem name
constexpr uint16_t TK_STEM_BYNAME = 91;       // literal index
constexpr uint16_t TK_SYMBOL = 92;            // VariableBuffer index (label name cell: literal index)
constexpr uint16_t TK_SYMBOL_BYNAME = 93;     // literal index
constexpr uint16_t TK_COMPOUND = 94;          // value = cells of the whole symbol (head+stem+tails)
constexpr uint16_t TK_COMPOUND_BYNAME = 95;
constexpr uint16_t TK_NUMBER = 96;
constexpr uint16_t TK_NUMBER_BYNAME = 97;
constexpr uint16_t TK_CONSTANT = 98;
constexpr uint16_t TK_CONSTANT_BYNAME = 99;
constexpr uint16_t TK_PERIOD = 100;
constexpr uint16_t TK_INVALID = 101;
constexpr uint16_t TK_INVALID_BYNAME = 102;
constexpr uint16_t TK_STRING = 103;
constexpr uint16_t TK_STRING_BYNAME = 104;
constexpr uint16_t TK_HEXSTRING = 105;        // two cells: text as written, packed value
constexpr uint16_t TK_HEXSTRING_BYNAME = 106;
constexpr uint16_t TK_BINSTRING = 107;        // two cells, as for hexadecimal
constexpr uint16_t TK_BINSTRING_BYNAME = 108;
constexpr uint16_t TK_CALL_SYMBOL = 111;
constexpr uint16_t TK_CALL_STRING = 112;
constexpr uint16_t TK_TAIL_CONST = 114;       // literal index
constexpr uint16_t TK_TAIL_CONST_BYNAME = 115;
constexpr uint16_t TK_TAIL_VAR = 116;         // VariableBuffer index
constexpr uint16_t TK_TAIL_VAR_BYNAME = 117;  // literal index (secondary translation)
constexpr uint16_t TK_RPAREN = 140;
constexpr uint16_t TK_COLON = 141;
constexpr uint16_t TK_EOC = 142;              // scanner only; never stored
constexpr uint16_t TK_COMMA = 143;
constexpr uint16_t TK_EOF = 173;              // scanner token; same number as CL_EOF

// Clause heads and structural cells.
constexpr uint16_t CL_ASSIGN = 150;
constexpr uint16_t CL_COMMAND = 151;
constexpr uint16_t CL_LABEL = 152;            // then TK_LABEL_LINK, then TK_SYMBOL (literal index)
constexpr uint16_t CL_JUMP = 155;             // value = forward distance in cells
constexpr uint16_t CL_DO_FOREVER = 156;
constexpr uint16_t CL_DO_WHILE = 157;
constexpr uint16_t CL_DO_UNTIL = 158;
constexpr uint16_t CL_DO_CONTROLLED = 159;
constexpr uint16_t CL_DO_COUNT = 160;
constexpr uint16_t CL_DO_SIMPLE = 161;
constexpr uint16_t TK_ERROR = 162;            // pair: line, error number
constexpr uint16_t CL_PARSE_UPPER = 164;
constexpr uint16_t CL_SIGNAL_ON = 165;
constexpr uint16_t CL_SIGNAL_OFF = 166;
constexpr uint16_t CL_SIGNAL_VALUE = 167;
constexpr uint16_t CL_SIGNAL_EXPR = 168;
constexpr uint16_t CL_SIGNAL = 169;
constexpr uint16_t CL_TRACE_SETTING = 170;
constexpr uint16_t CL_TRACE_EXPR = 171;
constexpr uint16_t CL_TRACE_VALUE = 172;
constexpr uint16_t CL_EOF = 173;
constexpr uint16_t TK_COND_END = 174;         // value = forward distance in cells
constexpr uint16_t CL_DIGITS_DEFAULT = 175;
constexpr uint16_t CL_DIGITS = 176;
constexpr uint16_t CL_FUZZ_DEFAULT = 177;
constexpr uint16_t CL_FUZZ = 178;
constexpr uint16_t CL_FORM_DEFAULT = 179;
constexpr uint16_t CL_FORM_SCIENTIFIC = 180;
constexpr uint16_t CL_FORM_ENGINEERING = 181;
constexpr uint16_t CL_FORM_VALUE = 182;
constexpr uint16_t CL_FORM_EXPR = 183;
constexpr uint16_t CL_ADDRESS_SWAP = 184;
constexpr uint16_t CL_ADDRESS_VALUE = 185;
constexpr uint16_t CL_ADDRESS_COMMAND = 186;
constexpr uint16_t CL_ADDRESS_SET = 187;
constexpr uint16_t CL_ADDRESS_EXPR = 188;
constexpr uint16_t CL_END_NAMED = 189;
constexpr uint16_t CL_CALL = 190;
constexpr uint16_t CL_CALL_ON = 191;
constexpr uint16_t CL_CALL_OFF = 192;
constexpr uint16_t CELL_LINK = 193;
constexpr uint16_t TK_LABEL_LINK = 194;       // distance from this label's CL_LABEL to the next; 0 last
constexpr uint16_t REF_CALL_SYMBOL = 195;     // unresolved references (only while translating)
constexpr uint16_t REF_CALL_STRING = 196;
constexpr uint16_t REF_SIGNAL_SYMBOL = 197;
constexpr uint16_t REF_SIGNAL_STRING = 198;
constexpr uint16_t REF_NOT_FOUND = 199;       // SIGNAL target with no label: error 16 when run
constexpr uint16_t REF_LABEL = 200;           // value = cell index of the target CL_LABEL
constexpr uint16_t REF_BUILTIN = 201;         // value = built-in table row
constexpr uint16_t REF_SYSTEM_BUILTIN = 202;  // value = system function table row
constexpr uint16_t REF_EXTERNAL = 203;        // value 0
constexpr uint16_t CL_ERROR = 204;            // pair: line, error number
constexpr uint16_t CL_THEN_END = 205;
constexpr uint16_t CL_ELSE_END = 206;
// PARSE heads of the extended dialect: LOWER, and CASELESS matching.
constexpr uint16_t CL_PARSE_LOWER = 207;
constexpr uint16_t CL_PARSE_CASELESS = 208;
constexpr uint16_t CL_PARSE_UPPER_CASELESS = 209;
constexpr uint16_t CL_PARSE_LOWER_CASELESS = 210;
constexpr uint16_t CELL_CODE_LIMIT = 211;     // every code is below this

// The case rule of a PARSE head: 1 upper, 2 lower, 0 neither; and whether
// its patterns match without regard to case.
inline int parseHeadCase(int code) {
    return code == CL_PARSE_UPPER || code == CL_PARSE_UPPER_CASELESS ? 1
           : code == CL_PARSE_LOWER || code == CL_PARSE_LOWER_CASELESS ? 2 : 0;
}
inline bool parseHeadCaseless(int code) {
    return code == CL_PARSE_CASELESS || code == CL_PARSE_UPPER_CASELESS || code == CL_PARSE_LOWER_CASELESS;
}
inline bool isParseHead(int code) { return code == KW_PARSE || code == CL_PARSE_UPPER || (code >= CL_PARSE_LOWER && code <= CL_PARSE_LOWER_CASELESS); }

// Rows of the two function tables that resolved references may name.
constexpr int32_t IMAGE_BUILTIN_ROWS = 79;
constexpr int32_t IMAGE_SYSTEM_ROWS = 10;
// Rows after the built-ins that only the extended dialect resolves to.
constexpr int32_t IMAGE_EXTENDED_ROWS = 8;

// ---------------------------------------------------------------------------
// Little-endian unaligned access
// ---------------------------------------------------------------------------

inline int32_t readI32(const uint8_t *p) { int32_t v; std::memcpy(&v, p, 4); return v; }
inline uint32_t readU32(const uint8_t *p) { uint32_t v; std::memcpy(&v, p, 4); return v; }
inline uint16_t readU16(const uint8_t *p) { uint16_t v; std::memcpy(&v, p, 2); return v; }
inline void writeI32(uint8_t *p, int32_t v) { std::memcpy(p, &v, 4); }
inline void writeU32(uint8_t *p, uint32_t v) { std::memcpy(p, &v, 4); }
inline void writeU16(uint8_t *p, uint16_t v) { std::memcpy(p, &v, 2); }

// ---------------------------------------------------------------------------
// Cells and the TokensImage
// ---------------------------------------------------------------------------

// One cell as laid in memory (use through a pointer into an image).
struct __attribute__((packed)) ImageCell {
    int32_t value;
    uint16_t code;
};
static_assert(sizeof(ImageCell) == 6, "cells are 6 bytes");

constexpr uint32_t CELL_BYTES = 6;
constexpr uint32_t TOKENS_HEADER_BYTES = 24;
constexpr uint32_t TOKENS_EMPTY_BYTES = 30;       // header + terminating cell
constexpr uint32_t TOKENS_BLOCK_BYTES = 0xC000;   // unit of growth while translating (blocks double)
constexpr uint32_t TOKENS_MAX_BLOCKS = 256;       // beyond 256 blocks: error 5

// Address of cell i (1-based; 0 names the first-label word of the header).
inline const uint8_t *cellAt(const uint8_t *tokens, int32_t i) { return tokens + 18 + 6 * (ptrdiff_t)i; }
inline uint8_t *cellAt(uint8_t *tokens, int32_t i) { return tokens + 18 + 6 * (ptrdiff_t)i; }
inline int32_t cellValue(const uint8_t *tokens, int32_t i) { return readI32(cellAt(tokens, i)); }
inline uint16_t cellCode(const uint8_t *tokens, int32_t i) { return readU16(cellAt(tokens, i) + 4); }
// Pointer-based forms for walking: cell + 6 is the next cell.
inline int32_t cellValueAt(const uint8_t *cell) { return readI32(cell); }
inline uint16_t cellCodeAt(const uint8_t *cell) { return readU16(cell + 4); }
inline int32_t cellIndexOf(const uint8_t *tokens, const uint8_t *cell) { return (int32_t)((cell - tokens - 18) / 6); }

inline int32_t imageCellCount(const uint8_t *tokens) { return readI32(tokens + 6); }
inline int32_t imageLineCount(const uint8_t *tokens) { return readI32(tokens + 12); }
inline int32_t imageFirstLabel(const uint8_t *tokens) { return readI32(tokens + 18); }
// Dialect word of the header (the code half of the cell-count word): 0 for
// the standard language, else these bits.
constexpr uint16_t IMAGE_DIALECT_EXTENDED = 1;   // translated in the extended dialect
constexpr uint16_t IMAGE_DIALECT_REQUESTED = 2;  // the invocation asked for it (NREXX_OPTIONS)
inline uint16_t imageDialect(const uint8_t *tokens) { return readU16(tokens + 10); }
inline uint32_t tokensImageSize(int32_t cellCount) { return 6u * (uint32_t)cellCount + TOKENS_EMPTY_BYTES; }

// ---------------------------------------------------------------------------
// Pools (LiteralPool and VariableBuffer share one format)
// ---------------------------------------------------------------------------
// Entry 0: entry count n+1, total size in bytes. Entry k (1..n): text length,
// offset of the text from the first byte of entry k.

constexpr int32_t LITERAL_EMPTY = 1;     // ""
constexpr int32_t LITERAL_PERIOD = 2;    // "."
constexpr int32_t VARIABLE_RC = 1;       // "rc"
constexpr int32_t VARIABLE_SIGL = 2;     // "sigl"
constexpr int32_t VARIABLE_RESULT = 3;   // "result"
constexpr int32_t VARIABLE_NAME_MAX = 250;

// Highest valid index n (the number of texts); index 0 is never a text.
inline int32_t poolCount(const uint8_t *pool) { return readI32(pool) - 1; }
inline int32_t poolSize(const uint8_t *pool) { return readI32(pool + 4); }
inline const char *poolText(const uint8_t *pool, int32_t k, uint32_t *len) {
    const uint8_t *e = pool + 8 * (ptrdiff_t)k;
    *len = readU32(e);
    return (const char *)e + readI32(e + 4);
}
inline uint32_t poolTextLength(const uint8_t *pool, int32_t k) { return readU32(pool + 8 * (ptrdiff_t)k); }

// ---------------------------------------------------------------------------
// MetaControl (68 bytes, first in the stored and the in-store forms)
// ---------------------------------------------------------------------------

constexpr uint16_t IMAGE_TAG = 60000;
constexpr uint16_t IMAGE_LEVEL = 12;
constexpr uint32_t META_CONTROL_BYTES = 68;
constexpr char IMAGE_SYSTEM_FIELD[] = "NURV     ";                 // 9 bytes
constexpr char IMAGE_VERSION_TEXT[] = "REXXTEV 4.00 24 Oct 1997";  // 24 bytes

// Offsets inside MetaControl.
constexpr uint32_t META_TAG = 0;
constexpr uint32_t META_LEVEL = 2;
constexpr uint32_t META_SYSTEM = 4;
constexpr uint32_t META_VERSION = 13;
// The 7 reserved bytes after the version text: the full-precision modification
// time (nanoseconds in bits 0..29, the odd-second bit in bit 30) and a 24-bit
// check sum over the rest of the record and the three pieces.
constexpr uint32_t META_MTIME_FINE = 37;
constexpr uint32_t META_CHECKSUM = 41;
constexpr uint32_t META_FILE_INFO = 44;
constexpr uint32_t META_LAST_WRITE_DATE = 52;
constexpr uint32_t META_LAST_WRITE_TIME = 54;
constexpr uint32_t META_FILE_SIZE = 56;

struct __attribute__((packed)) MetaControl {
    uint16_t tag;                  // IMAGE_TAG
    uint16_t level;                // IMAGE_LEVEL
    char system[9];                // IMAGE_SYSTEM_FIELD
    char version[24];              // IMAGE_VERSION_TEXT
    uint8_t reserved[7];           // fine mtime, check sum
    uint16_t creationDate, creationTime;
    uint16_t lastAccessDate, lastAccessTime;
    uint16_t lastWriteDate, lastWriteTime;
    uint32_t fileSize;
    uint32_t allocatedSize;
    uint32_t attributes;
};
static_assert(sizeof(MetaControl) == META_CONTROL_BYTES, "MetaControl is 68 bytes");

// ---------------------------------------------------------------------------
// A finished image
// ---------------------------------------------------------------------------

struct ProgramImage {
    const uint8_t *tokens;        // TokensImage
    const uint8_t *literals;      // LiteralPool
    const uint8_t *variables;     // VariableBuffer (a secondary image has none: null)
    uint32_t tokensSize, literalsSize, variablesSize;
    void *storage[3];             // context-heap blocks owned by the image; null when borrowed
};

// Free the blocks an image owns (none for an image borrowed from a caller).
void releaseProgramImage(InvocationContext *ctx, ProgramImage *image);

// Label search: cell index of the first CL_LABEL whose name, upper-cased
// (A-Z only), equals name exactly; 0 when there is none.
int32_t findLabel(const ProgramImage *image, const char *name, size_t length);

// ---------------------------------------------------------------------------
// Validation
// ---------------------------------------------------------------------------

// Check every index, offset, length and jump target of an image read from
// outside (file attributes, a caller, the macro space). True means the
// executor may walk it without further bounds checks: every pool index in a
// cell is in range, every text lies inside its pool, every distance lands on
// a cell in 1..N, the label chain visits exactly the label clauses in order,
// compound symbols, label triples, string pairs and error pairs are whole,
// every reference is resolved and follows a name cell, every loop head but
// CL_DO_SIMPLE and every KW_WHILE / KW_UNTIL is followed by TK_COND_END,
// cell N is CL_EOF and the header and terminating cells are right.
// The clause grammar beyond that is not checked: code that reads a cell by
// its position (the CL_JUMP after an IF condition, the reference cell after
// a call's name) checks that cell's code before using its value.
// *noMemory (when given) is set if the check could not get its work memory.
bool validateImage(const uint8_t *tokens, size_t tokensSize, const uint8_t *literals, size_t literalsSize,
                   const uint8_t *variables, size_t variablesSize, bool *noMemory = nullptr);
// One pool on its own; fold = variable buffer rules (names of 1..250 bytes).
bool validatePool(const uint8_t *pool, size_t size, bool variableBuffer);

// ---------------------------------------------------------------------------
// Building an image while translating
// ---------------------------------------------------------------------------

struct PoolBuildEntry {
    uint32_t offset;              // in the builder's text area
    uint32_t length;
    uint32_t hash;
};

// A pool under construction: texts in order of first appearance, with a hash
// index for de-duplication (exact, or ASCII case-insensitive keeping the
// first spelling).
struct PoolBuildSlot {
    int32_t index;                // entry index, 0 = empty
    uint32_t hash;
};

struct PoolBuilder {
    PoolBuildEntry *entries;      // index 1..count (entry 0 unused)
    int32_t count;
    int32_t capacity;
    PoolBuildSlot *slots;         // open addressing
    uint32_t slotMask;
    char *text;
    uint32_t textUsed, textCapacity;
    uint8_t foldCase;
};

// Everything a translation builds. Mode 1 builds all three pieces; mode 2
// (secondary translation) builds only cells and a literal pool.
struct ImageBuilder {
    uint8_t *tokens;              // growing TokensImage (header included)
    int32_t cellCount;            // N so far
    int32_t cellLimit;            // index of the link cell closing the current blocks
    int32_t blockCount;
    PoolBuilder literals;
    PoolBuilder variables;
    uint8_t secondary;
    int32_t lastLabel;            // cell index of the last CL_LABEL, 0 none yet
    int32_t firstReference;       // chain of unresolved reference cells, 0 none
    int32_t lastReference;
    // Labels searched by references of a secondary translation: the running
    // program's image.
    const ProgramImage *labelImage;
    uint16_t dialect;             // IMAGE_DIALECT_ bits written to the header
    // Error routine for storage failures (error 5), expected not to return;
    // null raises the error directly.
    void (*fail)(InvocationContext *ctx, int errorNumber);
};

// Start a build: first block of cells, literal pool with "" and ".", and in
// mode 1 the variable buffer with "rc", "sigl" and "result".
void imageBuildStart(InvocationContext *ctx, ImageBuilder *b, bool secondary);
// Free everything a build holds (after a translate-time error).
void imageBuildDiscard(InvocationContext *ctx, ImageBuilder *b);

void growTokensImage(InvocationContext *ctx, ImageBuilder *b);   // error 5 beyond 256 blocks

// Write the next cell; returns its index.
inline int32_t appendCell(InvocationContext *ctx, ImageBuilder *b, uint16_t code, int32_t value) {
    if (b->cellCount + 1 >= b->cellLimit) growTokensImage(ctx, b);
    int32_t i = ++b->cellCount;
    uint8_t *c = cellAt(b->tokens, i);
    writeI32(c, value);
    writeU16(c + 4, code);
    return i;
}

struct CellContent {
    int32_t value;
    uint16_t code;
};

// Remove the last written cell and return it.
inline CellContent takeBackCell(ImageBuilder *b) {
    const uint8_t *c = cellAt(b->tokens, b->cellCount);
    CellContent r{readI32(c), readU16(c + 4)};
    writeI32(cellAt(b->tokens, b->cellCount), 0);
    writeU16(cellAt(b->tokens, b->cellCount) + 4, 0);
    b->cellCount--;
    return r;
}

// Index of the last written cell (0 before the first); the next is +1.
inline int32_t currentCellIndex(const ImageBuilder *b) { return b->cellCount; }
inline int32_t builtCellValue(const ImageBuilder *b, int32_t i) { return cellValue(b->tokens, i); }
inline uint16_t builtCellCode(const ImageBuilder *b, int32_t i) { return cellCode(b->tokens, i); }
inline void patchCellValue(ImageBuilder *b, int32_t i, int32_t value) { writeI32(cellAt(b->tokens, i), value); }
inline void patchCellCode(ImageBuilder *b, int32_t i, uint16_t code) { writeU16(cellAt(b->tokens, i) + 4, code); }

// Pool entries: the index of an equal text already present, else a new one.
int32_t addLiteral(InvocationContext *ctx, ImageBuilder *b, const char *text, size_t length);
int32_t addVariable(InvocationContext *ctx, ImageBuilder *b, const char *name, size_t length);
// Text of an entry of a pool under construction (valid until the next add).
const char *builtPoolText(const PoolBuilder *p, int32_t k, uint32_t *length);

// Label clause: CL_LABEL (value line), TK_LABEL_LINK, and the name cell
// (TK_SYMBOL with the literal index of the name as written), linked into the
// label chain. Returns the index of the CL_LABEL cell.
int32_t appendLabel(InvocationContext *ctx, ImageBuilder *b, int32_t line, const char *name, size_t length);

// Reference cell (REF_CALL_SYMBOL, REF_CALL_STRING, REF_SIGNAL_SYMBOL or
// REF_SIGNAL_STRING) chained for resolution. It must directly follow the name
// cell whose literal it resolves. Returns its index.
int32_t appendReference(InvocationContext *ctx, ImageBuilder *b, uint16_t code);

// Resolve the references (labels, built-in table, system function table,
// external; SIGNAL to labels only), compact the cells into a block of exactly
// 6*N + 30 bytes with the terminating cell, record the line count and turn
// the pools into their finished blocks. The caller has appended CL_EOF.
void finishImage(InvocationContext *ctx, ImageBuilder *b, int32_t lineCount, ProgramImage *image);

// The individual finishing steps (finishImage runs them in this order).
void resolveReferences(InvocationContext *ctx, ImageBuilder *b);
void compactImage(InvocationContext *ctx, ImageBuilder *b, int32_t lineCount, ProgramImage *image);
void finishPools(InvocationContext *ctx, ImageBuilder *b, ProgramImage *image);

// ---------------------------------------------------------------------------
// Lookups in a finished pool (secondary translation against a running
// program's pools). The index is built once per pool and kept by the caller.
// ---------------------------------------------------------------------------

struct PoolIndex {
    const uint8_t *pool;
    int32_t *slots;               // entry index, 0 = empty
    uint32_t slotMask;
    uint8_t foldCase;
};

PoolIndex *buildPoolIndex(InvocationContext *ctx, const uint8_t *pool, bool foldCase);
// Index of the equal text (exact, or ASCII case-insensitive), 0 when absent.
int32_t poolIndexFind(const PoolIndex *index, const char *text, size_t length);

// ---------------------------------------------------------------------------
// Stored and in-store images
// ---------------------------------------------------------------------------

// What makes a stored image current: the file's last-write stamp in the
// platform's packed form, its size and its full-precision modification time.
struct SourceStamp {
    uint8_t fileInfo[24];         // the standard file information (MetaControl 44..67)
    uint32_t mtimeFine;           // nanoseconds | odd-second bit << 30
    uint8_t valid;
};

// Stamp of an open file (false when it cannot be read or is not a regular file).
bool readSourceStamp(int fd, SourceStamp *stamp);

// Write the four user.REXX.* attributes. All or nothing; the modification
// time is not changed. atRead, when given, is the stamp taken when the source
// was read: if the file has changed since, nothing is saved.
bool saveToAttributes(InvocationContext *ctx, const char *fileName, const ProgramImage *image,
                      const SourceStamp *atRead);
// Read, check for currency and validate the stored image; true fills image
// (one context-heap block holds all three pieces).
bool loadFromAttributes(InvocationContext *ctx, const char *fileName, ProgramImage *image);
// Is a current, valid stored image present (without keeping it)?
bool hasCurrentStoredImage(InvocationContext *ctx, const char *fileName);

// One-block form handed to a caller: MetaControl (file information zero),
// LiteralPool, VariableBuffer, TokensImage. Allocated for the caller (freed
// by the caller); returns null on failure.
char *buildInStoreImage(InvocationContext *ctx, const ProgramImage *image, size_t *length);
// Check a caller's or the macro space's block; when use is set and it is
// valid, point *image into it (borrowed, not freed).
bool checkInStoreImage(InvocationContext *ctx, const char *block, size_t length, bool use, ProgramImage *image);

// ---------------------------------------------------------------------------
// Readable dump: one line per cell (index, code name, value, pool text).
// ---------------------------------------------------------------------------

#include <cstdio>
// For a secondary image, program is the running program whose pools the
// primary codes index; null otherwise.
void dumpProgramImage(FILE *out, const ProgramImage *image, const ProgramImage *program = nullptr);
const char *cellCodeName(uint16_t code);   // "KW_SAY", "TK_STRING", ... ; "?" when unknown
