// Lexical scanner: source lines become tokens for the clause translator.
//
// Every byte is classified through one 256-entry table; the class picks the
// handler. Token texts point either into the source line (when they are used
// as written) or into one of a ring of scratch buffers (when the scanner had to
// change them: upper-casing, doubled quotes). Source lines must stay valid
// until the translation ends.
#pragma once
#include <cstdint>

struct InvocationContext;

// Character class flags (high bits of a class table entry).
constexpr uint8_t CHAR_SYMBOL_START = 0x80;
constexpr uint8_t CHAR_IN_SYMBOL = 0x40;
constexpr uint8_t CHAR_IN_NUMBER = 0x20;
constexpr uint8_t CHAR_CLASS_MASK = 0x0F;

enum CharClass : uint8_t {
    CC_BLANK = 1,
    CC_SYMBOL = 2,
    CC_QUOTE = 3,
    CC_OPERATOR = 4,
    CC_SPECIAL = 5,
    CC_DIGIT = 6,
    CC_PERIOD = 7,
    CC_INVALID = 8,
};

extern const uint8_t charClassTable[256];

// Clause-end states of the scanner.
enum ClauseEndState : uint8_t {
    CLAUSE_OPEN = 0,       // inside a clause
    CLAUSE_SEMICOLON = 1,  // the last token was a semicolon
    CLAUSE_LINE_END = 2,   // the last token was a line end
};

struct Token {
    const char *text;
    int32_t length;
    uint8_t keyword;    // 1..55, 0 when not a keyword
    uint8_t code;       // TK_ code
    uint8_t blank;      // blanks (or a continuation) came before it
    uint8_t clauseEnd;  // scanner clause-end state after it was read
    int32_t line;       // line on which it was read
};

// Delivers the source one line at a time; returns false at the end. The text
// of a line must stay valid until the translation ends.
struct LineReader {
    bool (*nextLine)(void *state, const char **start, int32_t *length);
    void *state;
};

constexpr int TOKEN_QUEUE_SIZE = 3;
constexpr int SCRATCH_SLOTS = 16;
constexpr int32_t MAX_TOKEN_TEXT = 250;

struct ScratchBuffer {
    char *data;
    int32_t capacity;
};

struct ScannerState {
    const char *line;
    int32_t lineLength;
    int32_t position;
    int32_t lineNumber;     // line of the token read last
    int32_t lineCounter;    // lines read so far (plus the start line)
    LineReader reader;
    uint8_t atEnd;          // the reader reported the end of the source
    uint8_t clauseEnd;      // ClauseEndState
    uint8_t carriedBlank;   // blanks already skipped belong to the next token
    uint8_t etmode;
    uint8_t extended;       // the extended dialect: "@#$" in symbols, "--" comments
    const uint8_t *classes; // the character class table in force
    const uint8_t *dbcsRanges;  // low/high pairs ended by a 0 low byte
    int32_t queued;
    Token queue[TOKEN_QUEUE_SIZE];
    int32_t nextScratch;
    ScratchBuffer scratch[SCRATCH_SLOTS];
};

// Prepare a scanner for a translation whose lines are numbered from
// startLine + 1.
void scannerInit(InvocationContext *ctx, ScannerState *s, LineReader reader, int32_t startLine);
// Switch the extended dialect's character classes and "--" comments.
void scannerSetExtended(ScannerState *s, bool on);
// Free the scanner's scratch buffers.
void scannerRelease(InvocationContext *ctx, ScannerState *s);

// The next raw token (the queue first). No continuation handling.
void scanToken(InvocationContext *ctx, ScannerState *s, Token *t);
// The next token with continuation: a comma at the end of a line joins the
// next line and counts as a blank.
void nextToken(InvocationContext *ctx, ScannerState *s, Token *t);

// Queue a token to be read again; error 49 when the queue is full.
void pushBack(InvocationContext *ctx, ScannerState *s, const Token &t);
void pushFront(InvocationContext *ctx, ScannerState *s, const Token &t);

// Keyword number 1..55 of a symbol text, 0 when it is not a keyword.
int keywordNumber(const char *text, int32_t length);
// Display text of keyword n (capitalised), and its length.
const char *keywordText(int n, int32_t *length);

// Hexadecimal (groupSize 2) or binary (groupSize 4) string check. Returns the
// digit count, or the negated error number (15 or 30).
int32_t checkHexOrBinary(const char *text, int32_t length, int groupSize);
// Pack the digits of a checked string into dst (room for length/2 + 1 bytes);
// returns the packed length.
int32_t packHex(const char *text, int32_t length, char *dst);
int32_t packBinary(const char *text, int32_t length, char *dst);

// True when b is a DBCS lead byte of the given ranges.
inline bool isDbcsLead(const uint8_t *ranges, uint8_t b) {
    for (int i = 0; i < 16 && ranges[i] != 0; i += 2)
        if (b >= ranges[i] && b <= ranges[i + 1]) return true;
    return false;
}
