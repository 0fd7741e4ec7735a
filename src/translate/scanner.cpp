// Lexical scanner.
#include "translate/scanner.h"
#include <cstring>
#include <initializer_list>
#include "context/context.h"
#include "storage/heap.h"
#include "translate/image.h"
#include "translate/translator.h"

namespace {

// Turns source lines into tokens. scanToken deals with blanks, comments and line ends and hands
// other bytes to a handler chosen by character class; nextToken sits on top of it and drops commas
// that continue a clause on the next line. They share ScannerState: the current line and position,
// clauseEnd, which decides whether a line end closes a clause, carriedBlank, and a queue of tokens
// read ahead. scannerInit must come first and scannerRelease last. Token texts point into the
// line, into static strings or into a ring of scratch buffers, so they can be short-lived.
constexpr uint8_t SYM_FLAGS = CHAR_SYMBOL_START | CHAR_IN_SYMBOL;

// Wraps the array so that a constexpr function can return it, which the language does not allow
// for a bare array.
struct ClassTable {
    uint8_t v[256];
};

// A byte gets one class, which picks its handler, plus flags telling whether it may go on inside a
// symbol or a number. Bytes not named below stay CC_INVALID, among them "@", "#" and "$".
constexpr ClassTable buildClassTable() {
    ClassTable t{};
    for (int i = 0; i < 256; i++) t.v[i] = CC_INVALID;
    // "/" shares the blank class so that scanToken can look for a comment first. It is treated as
    // an operator there only when no "*" follows.
    t.v[0x00] = t.v[0x09] = t.v[0x20] = t.v['/'] = CC_BLANK;
    for (int c = 'A'; c <= 'Z'; c++) t.v[c] = CC_SYMBOL | SYM_FLAGS;
    for (int c = 'a'; c <= 'z'; c++) t.v[c] = CC_SYMBOL | SYM_FLAGS;
    t.v['!'] = t.v['?'] = t.v['_'] = CC_SYMBOL | SYM_FLAGS;
    // Added with |= so that E keeps its symbol class and a word such as "End" still goes to
    // scanSymbol. The flag only lets scanNumber walk over an exponent.
    t.v['E'] |= CHAR_IN_NUMBER;
    t.v['e'] |= CHAR_IN_NUMBER;
    t.v['"'] = t.v['\''] = CC_QUOTE;
    for (char c : {'%', '&', '*', '+', '-', '<', '=', '>', '\\', '|'}) t.v[(uint8_t)c] = CC_OPERATOR;
    // scanOperator treats this byte exactly like the backslash.
    t.v[0xAA] = CC_OPERATOR;
    for (char c : {'(', ')', ',', ':', ';'}) t.v[(uint8_t)c] = CC_SPECIAL;
    for (int c = '0'; c <= '9'; c++) t.v[c] = CC_DIGIT | CHAR_IN_SYMBOL | CHAR_IN_NUMBER;
    t.v['.'] = CC_PERIOD | CHAR_IN_SYMBOL | CHAR_IN_NUMBER;
    return t;
}

constexpr ClassTable kClassTable = buildClassTable();

// The extended dialect also takes "@", "#" and "$" as letters of symbols.
constexpr ClassTable buildExtendedTable() {
    ClassTable t = buildClassTable();
    t.v['@'] = t.v['#'] = t.v['$'] = CC_SYMBOL | SYM_FLAGS;
    return t;
}

constexpr ClassTable kExtendedTable = buildExtendedTable();

inline uint8_t cls(const ScannerState *s, uint8_t b) { return s->classes[b]; }
inline bool inSymbol(const ScannerState *s, uint8_t b) { return s->classes[b] & CHAR_IN_SYMBOL; }
inline bool inNumber(const ScannerState *s, uint8_t b) { return s->classes[b] & CHAR_IN_NUMBER; }
// ASCII only and independent of the locale, so bytes from 0x80 up are unchanged.
inline uint8_t toUpper(uint8_t c) { return (c >= 'a' && c <= 'z') ? c - 32 : c; }
inline uint8_t toLower(uint8_t c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }
inline bool isDigit(uint8_t c) { return c >= '0' && c <= '9'; }

struct KeywordRow {
    const char *text;
    int32_t length;
    uint8_t number;
};

// Sorted by the capitalised text; a shorter text sorts before a longer one
// that it begins.
constexpr KeywordRow kKeywords[] = {
    {"Address", 7, 27}, {"Arg", 3, 18}, {"By", 2, 36}, {"Call", 4, 4}, {"Digits", 6, 50},
    {"Do", 2, 1}, {"Drop", 4, 13}, {"Else", 4, 8}, {"End", 3, 3}, {"Engineering", 11, 54},
    {"Error", 5, 49}, {"Exit", 4, 12}, {"Expose", 6, 34}, {"Failure", 7, 48}, {"For", 3, 41},
    {"Forever", 7, 33}, {"Form", 4, 52}, {"Fuzz", 4, 51}, {"Halt", 4, 46}, {"If", 2, 7},
    {"Interpret", 9, 24}, {"Iterate", 7, 17}, {"Leave", 5, 2}, {"Linein", 6, 42}, {"Name", 4, 55},
    {"Nop", 3, 19}, {"Novalue", 7, 47}, {"Numeric", 7, 26}, {"Off", 3, 44}, {"On", 2, 43},
    {"Options", 7, 25}, {"Otherwise", 9, 22}, {"Parse", 5, 9}, {"Procedure", 9, 6}, {"Pull", 4, 15},
    {"Push", 4, 14}, {"Queue", 5, 16}, {"Return", 6, 5}, {"Say", 3, 10}, {"Scientific", 10, 53},
    {"Select", 6, 20}, {"Signal", 6, 23}, {"Source", 6, 30}, {"Syntax", 6, 45}, {"Then", 4, 32},
    {"To", 2, 35}, {"Trace", 5, 11}, {"Until", 5, 40}, {"Upper", 5, 38}, {"Value", 5, 28},
    {"Var", 3, 37}, {"Version", 7, 29}, {"When", 4, 21}, {"While", 5, 39}, {"With", 4, 31},
};
constexpr int KEYWORD_COUNT = sizeof(kKeywords) / sizeof(kKeywords[0]);
// The rows carry the numbers 1 to 55 once each; row[56] and the range check in keywordText depend
// on that.
static_assert(KEYWORD_COUNT == 55);

// The inverse of kKeywords, from keyword number to row. Entry 0 is unused, hence 56 places for 55
// keywords.
struct KeywordIndex {
    uint8_t row[56];
};
constexpr KeywordIndex buildKeywordIndex() {
    KeywordIndex k{};
    for (int i = 0; i < KEYWORD_COUNT; i++) k.row[kKeywords[i].number] = (uint8_t)i;
    return k;
}
constexpr KeywordIndex kKeywordIndex = buildKeywordIndex();

// Keyword rows (1-based, 0 = none) by length and first letter: at most four
// keywords share both, so a lookup compares against few texts.
constexpr int KEYWORD_CANDIDATES = 4;
// The first index is the length, up to 11 for "Engineering", and the second is the letter, 0 for A
// to 25 for Z. keywordNumber has to check both before indexing.
struct KeywordCandidates {
    uint8_t rows[12][26][KEYWORD_CANDIDATES];
};
constexpr KeywordCandidates buildKeywordCandidates() {
    KeywordCandidates k{};
    for (int i = 0; i < KEYWORD_COUNT; i++) {
        uint8_t *slot = k.rows[kKeywords[i].length][kKeywords[i].text[0] - 'A'];
        int c = 0;
        while (slot[c]) c++;
        // Rows are stored plus one because 0 marks a free place. Select, Signal, Source and Syntax
        // fill all four places for length 6 and S; a fifth such keyword would index past the array
        // and fail to compile.
        slot[c] = (uint8_t)(i + 1);
    }
    return k;
}
constexpr KeywordCandidates kKeywordCandidates = buildKeywordCandidates();

// Fixed texts of operator and special tokens, for display.
const char *operatorText(uint8_t code) {
    switch (code) {
    case TK_CONCAT: return "||";
    case TK_PLUS: return "+";
    case TK_MINUS: return "-";
    case TK_MULTIPLY: return "*";
    case TK_INTDIV: return "%";
    case TK_REMAINDER: return "//";
    case TK_STRICT_EQ: return "==";
    case TK_STRICT_NE: return "\\==";
    case TK_EQ: return "=";
    // TK_NE is also produced by "><" and by a negated "=", so the displayed text can differ from
    // the spelling in the source.
    case TK_NE: return "<>";
    case TK_LT: return "<";
    case TK_LE: return "<=";
    case TK_GT: return ">";
    case TK_GE: return ">=";
    case TK_OR: return "|";
    case TK_AND: return "&";
    case TK_NOT: return "\\";
    case TK_STRICT_GT: return ">>";
    case TK_STRICT_LT: return "<<";
    case TK_STRICT_GE: return ">>=";
    case TK_STRICT_LE: return "<<=";
    case TK_XOR: return "&&";
    case TK_DIVIDE: return "/";
    case TK_POWER: return "**";
    case TK_LPAREN: return "(";
    case TK_RPAREN: return ")";
    case TK_COLON: return ":";
    case TK_COMMA: return ",";
    case TK_EOC: return ";";
    default: return "";
    }
}

struct FixedTexts {
    const char *text[256];
    uint8_t length[256];
};
// Filled for all 256 codes, so setFixed can index with whatever uint8_t it is given. A code
// without a fixed text, such as TK_EOF, gets "" and length 0.
FixedTexts buildFixedTexts() {
    FixedTexts f{};
    for (int c = 0; c < 256; c++) {
        f.text[c] = operatorText((uint8_t)c);
        f.length[c] = (uint8_t)strlen(f.text[c]);
    }
    return f;
}
const FixedTexts kFixedTexts = buildFixedTexts();

// The text is a static string, so such a token uses no scratch buffer and does not depend on the
// line. blank, line and clauseEnd are left for the caller to set.
inline void setFixed(Token *t, uint8_t code) {
    t->code = code;
    t->keyword = 0;
    t->text = kFixedTexts.text[code];
    t->length = kFixedTexts.length[code];
}

// The caller gives the line, since the error can belong to an earlier line than the current one:
// an unclosed comment is reported where it began.
[[noreturn]] void scanError(InvocationContext *ctx, ScannerState *s, int n, int32_t line) {
    s->lineNumber = line;
    ctx->r.clauseLine = line;
    translateError(ctx, n);
}

bool readLine(InvocationContext *ctx, ScannerState *s) {
    // Once the reader has reported the end it is not called again; later calls stop here.
    if (s->atEnd) return false;
    const char *p = nullptr;
    int32_t n = 0;
    if (!s->reader.nextLine(s->reader.state, &p, &n)) {
        s->atEnd = 1;
        s->line = nullptr;
        s->lineLength = 0;
        s->position = 0;
        return false;
    }
    s->line = p;
    s->lineLength = n;
    s->position = 0;
    // Counted after a successful read, so the first line gets the number startLine + 1.
    s->lineCounter++;
    return true;
}

// A scratch buffer of at least n bytes, next in the ring.
char *scratch(InvocationContext *ctx, ScannerState *s, int32_t n) {
    // Buffers are handed out in turn: a text survives the next SCRATCH_SLOTS - 1 requests and may
    // be overwritten by the one after. A caller that keeps tokens longer has to copy their text.
    ScratchBuffer &b = s->scratch[s->nextScratch];
    s->nextScratch = (s->nextScratch + 1) % SCRATCH_SLOTS;
    if (b.capacity < n) {
        int32_t cap = n < 256 ? 256 : n;
        void *p = b.data ? contextRealloc(ctx, b.data, (size_t)cap) : contextAlloc(ctx, (size_t)cap);
        if (!p) translateError(ctx, 5);
        // The slot is changed only after the allocation succeeded, so data and capacity stay in
        // step.
        b.data = (char *)p;
        b.capacity = cap;
    }
    return b.data;
}

// Skip a comment starting at "/*"; it may span lines and nest.
void skipComment(InvocationContext *ctx, ScannerState *s) {
    int32_t startLine = s->lineCounter;
    int depth = 1;
    s->position += 2;
    // Counts as an open clause, so a line holding nothing but a comment still gives an
    // end-of-clause token at its end.
    s->clauseEnd = CLAUSE_OPEN;
    for (;;) {
        const uint8_t *p = (const uint8_t *)s->line;
        int32_t n = s->lineLength;
        int32_t i = s->position;
        if (!s->etmode) {
            while (i < n) {
                uint8_t c = p[i];
                if (c == '*') {
                    if (i + 1 < n && p[i + 1] == '/') {
                        i += 2;
                        if (--depth == 0) {
                            s->position = i;
                            return;
                        }
                        continue;
                    }
                } else if (c == '/') {
                    if (i + 1 < n && p[i + 1] == '*') {
                        i += 2;
                        depth++;
                        continue;
                    }
                }
                i++;
            }
        } else {
            while (i < n) {
                uint8_t c = p[i];
                // A lead byte and its partner are skipped as a pair, so a second byte that looks
                // like "*" or "/" is not taken for one. i can end at n + 1; the loop then stops
                // and readLine resets the position.
                if (isDbcsLead(s->dbcsRanges, c)) {
                    i += 2;
                    continue;
                }
                if (c == '*' && i + 1 < n && p[i + 1] == '/') {
                    i += 2;
                    if (--depth == 0) {
                        s->position = i;
                        return;
                    }
                    continue;
                }
                if (c == '/' && i + 1 < n && p[i + 1] == '*') {
                    i += 2;
                    depth++;
                    continue;
                }
                i++;
            }
        }
        if (!readLine(ctx, s)) scanError(ctx, s, 6, startLine);
    }
}

// Skip blanks, comments and continuations inside a compound operator. Returns
// the byte at the position (not consumed), or -1 at the end of the line. A
// comma that does not continue the line is queued as a token of its own and
// ends the operator.
int operatorPeek(InvocationContext *ctx, ScannerState *s, bool *sawBlank) {
    for (;;) {
        // Line, length and position are read through s on each pass, because skipComment and
        // readLine can replace the line.
        while (s->position < s->lineLength) {
            uint8_t c = (uint8_t)s->line[s->position];
            if (c == ' ' || c == '\t' || c == 0) {
                *sawBlank = true;
                s->position++;
            } else if (c == '/' && s->position + 1 < s->lineLength && s->line[s->position + 1] == '*') {
                skipComment(ctx, s);
            } else if (c == ',') {
                // Saved now, since the look-ahead below may move to a later line before the comma
                // token is built.
                int32_t commaLine = s->lineCounter;
                bool commaBlank = *sawBlank;
                s->position++;
                bool after = false;
                for (;;) {
                    if (s->position >= s->lineLength) break;
                    uint8_t d = (uint8_t)s->line[s->position];
                    if (d == ' ' || d == '\t' || d == 0) {
                        after = true;
                        s->position++;
                    } else if (d == '/' && s->position + 1 < s->lineLength &&
                               s->line[s->position + 1] == '*') {
                        skipComment(ctx, s);
                    } else {
                        break;
                    }
                }
                // A comma with nothing but blanks and comments after it joins the next line: "|,"
                // followed by a line starting with "|" gives a single "||".
                if (s->position < s->lineLength || !readLine(ctx, s)) {
                    // Not a continuation (or the source ends): the comma is a token.
                    Token comma;
                    setFixed(&comma, TK_COMMA);
                    comma.blank = commaBlank;
                    comma.clauseEnd = CLAUSE_OPEN;
                    comma.line = commaLine;
                    // The queue is empty here, because scanToken scans only when nothing is
                    // queued, so this comma is the next token delivered.
                    s->queue[s->queued++] = comma;
                    s->carriedBlank = after;
                    *sawBlank = false;
                    // Kept apart from -1 so that operatorNext does not overwrite carriedBlank,
                    // which already describes the blanks after the comma.
                    return -2;
                }
                *sawBlank = true;  // a continuation counts as a blank
                continue;
            } else {
                return c;
            }
        }
        return -1;
    }
}

// Look for the next character of a compound operator: consume it when it is
// one of the wanted ones (returned), else leave it and carry the blanks
// skipped over to the next token (0 returned).
int operatorNext(InvocationContext *ctx, ScannerState *s, const char *wanted) {
    bool sawBlank = false;
    int c = operatorPeek(ctx, s, &sawBlank);
    if (c >= 0 && strchr(wanted, c) && c != 0) {
        s->position++;
        return c;
    }
    // In "a < b" the blank after "<" is skipped while looking for a second character. It is kept
    // here, and scanToken then sets it in the token for b.
    if (c != -2) s->carriedBlank = sawBlank;
    return 0;
}

// Builds the longest operator it can, one character at a time through operatorNext, so blanks,
// comments and continuations may stand between the characters: "> =" is TK_GE.
void scanOperator(InvocationContext *ctx, ScannerState *s, Token *t) {
    uint8_t first = (uint8_t)s->line[s->position++];
    uint8_t code;
    int c;
    switch (first) {
    case '&':
        code = operatorNext(ctx, s, "&") ? TK_XOR : TK_AND;
        break;
    case '*':
        code = operatorNext(ctx, s, "*") ? TK_POWER : TK_MULTIPLY;
        break;
    case '/':
        code = operatorNext(ctx, s, "/") ? TK_REMAINDER : TK_DIVIDE;
        break;
    case '<':
        c = operatorNext(ctx, s, "><=");
        if (c == '>') code = TK_NE;
        else if (c == '=') code = TK_LE;
        else if (c == '<') code = operatorNext(ctx, s, "=") ? TK_STRICT_LE : TK_STRICT_LT;
        else code = TK_LT;
        break;
    case '=':
        code = operatorNext(ctx, s, "=") ? TK_STRICT_EQ : TK_EQ;
        break;
    case '>':
        c = operatorNext(ctx, s, "=<>");
        if (c == '=') code = TK_GE;
        else if (c == '<') code = TK_NE;
        else if (c == '>') code = operatorNext(ctx, s, "=") ? TK_STRICT_GE : TK_STRICT_GT;
        else code = TK_GT;
        break;
    case '\\':
    case 0xAA:
        // A negated comparison becomes its opposite: with "<" it is TK_GE, with "<<" TK_STRICT_GE,
        // with "==" TK_STRICT_NE. Before anything else the sign stands alone as TK_NOT.
        c = operatorNext(ctx, s, "=<>");
        if (c == '=') code = operatorNext(ctx, s, "=") ? TK_STRICT_NE : TK_NE;
        else if (c == '<') code = operatorNext(ctx, s, "<") ? TK_STRICT_GE : TK_GE;
        else if (c == '>') code = operatorNext(ctx, s, ">") ? TK_STRICT_LE : TK_LE;
        else code = TK_NOT;
        break;
    case '|':
        code = operatorNext(ctx, s, "|") ? TK_CONCAT : TK_OR;
        break;
    case '%':
        code = TK_INTDIV;
        break;
    case '+':
        code = TK_PLUS;
        break;
    // Of the bytes dispatched to this handler only "-" is left.
    default:
        code = TK_MINUS;
        break;
    }
    setFixed(t, code);
}

void scanSpecial(InvocationContext *ctx, ScannerState *s, Token *t) {
    uint8_t c = (uint8_t)s->line[s->position++];
    switch (c) {
    case '(': setFixed(t, TK_LPAREN); break;
    case ')': setFixed(t, TK_RPAREN); break;
    case ',': setFixed(t, TK_COMMA); break;
    case ':': setFixed(t, TK_COLON); break;
    // Only ";" is left in this class. Recording it in clauseEnd keeps a line end right after it
    // from giving a second end token.
    default:
        setFixed(t, TK_EOC);
        s->clauseEnd = CLAUSE_SEMICOLON;
        break;
    }
}

// Gathers a run of neighbouring invalid bytes into one token and raises no error itself. What
// counts as invalid depends on the class table in use.
void scanInvalid(InvocationContext *ctx, ScannerState *s, Token *t) {
    const uint8_t *p = (const uint8_t *)s->line;
    int32_t i = s->position;
    while (i < s->lineLength && (cls(s, p[i]) & CHAR_CLASS_MASK) == CC_INVALID) i++;
    t->code = TK_INVALID;
    t->keyword = 0;
    t->text = s->line + s->position;
    t->length = i - s->position;
    s->position = i;
}

void scanSymbol(InvocationContext *ctx, ScannerState *s, Token *t) {
    const uint8_t *p = (const uint8_t *)s->line;
    int32_t start = s->position, i = start, n = s->lineLength;
    int periods = 0;
    while (i < n && inSymbol(s, p[i])) {
        periods += p[i] == '.';
        i++;
    }
    int32_t len = i - start;
    // Checked before the position moves or the token is filled in; a symbol of exactly
    // MAX_TOKEN_TEXT bytes still passes.
    if (len > MAX_TOKEN_TEXT) scanError(ctx, s, 30, s->lineCounter);
    s->position = i;
    t->text = s->line + start;
    t->length = len;
    if (periods == 0) {
        t->code = TK_SYMBOL;
        // Only a symbol without periods can be a keyword. The number is 0 when none matches, and
        // the text keeps its spelling from the source.
        t->keyword = (uint8_t)keywordNumber(t->text, len);
    } else {
        t->keyword = 0;
        // "a." is a stem, while "a.b", "a.b." and "a.." are compound.
        t->code = (periods == 1 && p[i - 1] == '.') ? TK_STEM : TK_COMPOUND;
    }
}

// Upper-case a constant symbol's text (A-Z only) when it has lower-case letters.
void upperConstant(InvocationContext *ctx, ScannerState *s, Token *t) {
    int32_t i = 0;
    while (i < t->length && !(t->text[i] >= 'a' && t->text[i] <= 'z')) i++;
    // Nothing to change, so the text goes on pointing into the line and no scratch buffer is used
    // up.
    if (i == t->length) return;
    char *b = scratch(ctx, s, t->length);
    for (int32_t k = 0; k < t->length; k++) b[k] = (char)toUpper((uint8_t)t->text[k]);
    t->text = b;
}

// After a constant's run of symbol bytes: a sign followed by number bytes that
// are not followed by a symbol byte is part of it.
int32_t takeSignedTail(const ScannerState *s, const uint8_t *p, int32_t i, int32_t n) {
    if (i < n && (p[i] == '+' || p[i] == '-')) {
        int32_t j = i + 1;
        while (j < n && inNumber(s, p[j])) j++;
        // At least one number byte must follow the sign. "12ABE+5" is taken whole, but in
        // "12ABE+5X" the X follows, so i is returned unchanged and the constant ends before the
        // sign.
        if (j > i + 1 && (j >= n || !inSymbol(s, p[j]))) return j;
    }
    return i;
}

// Called with a digit, or a period and a digit, at the position, so at least one byte is taken and
// p[i - 1] exists. It walks over the longest number first and then decides from the stopping point
// between a number and a constant symbol.
void scanNumber(InvocationContext *ctx, ScannerState *s, Token *t) {
    const uint8_t *p = (const uint8_t *)s->line;
    int32_t start = s->position, i = start, n = s->lineLength;
    bool periodOrExp = false, exponent = false, lowerE = false;
    int32_t signPos = -1;
    while (i < n && inNumber(s, p[i])) {
        uint8_t c = p[i];
        if (c == 'E' || c == 'e') {
            // There is no byte after this E to look at. "1E" at the end of a line becomes a
            // constant.
            if (i == n - 1) {
                i++;
                break;
            }
            // A second exponent cannot belong to a number, so "1E5E3" ends up as one constant.
            if (exponent) break;
            uint8_t d = p[i + 1];
            if (d == '+' || d == '-' || isDigit(d)) {
                // Remembered so that the constant case can go back to the sign.
                if (d == '+' || d == '-') signPos = i + 1;
                lowerE = c == 'e';
                i += 2;
                // Setting periodOrExp as well rules out a later period: "1E5.2" is a constant, not
                // a number.
                exponent = periodOrExp = true;
                continue;
            }
            i++;
            break;
        }
        if (c == '.') {
            if (periodOrExp) break;
            periodOrExp = true;
        }
        i++;
    }
    uint8_t last = p[i - 1];
    // A number must not end in a sign or an E, nor run straight into another symbol byte, as
    // "12abc" does.
    bool constant = last == '+' || last == '-' || last == 'E' || last == 'e' || (i < n && inSymbol(s, p[i]));
    if (constant) {
        // "1e+5x" is cut back to the sign and gives the constant "1E", then "+", then "5x".
        // Without a signed exponent the remaining symbol bytes are taken too, so "1.2.3" is one
        // constant.
        if (signPos >= 0) {
            i = signPos;
        } else {
            while (i < n && inSymbol(s, p[i])) i++;
            if (p[i - 1] == 'E' || p[i - 1] == 'e') i = takeSignedTail(s, p, i, n);
        }
    }
    int32_t len = i - start;
    if (len > MAX_TOKEN_TEXT) scanError(ctx, s, 30, s->lineCounter);
    s->position = i;
    t->keyword = 0;
    t->text = s->line + start;
    t->length = len;
    if (constant) {
        t->code = TK_CONSTANT;
        upperConstant(ctx, s, t);
    } else {
        t->code = TK_NUMBER;
        // "1.5e3" is delivered as "1.5E3". The line is read-only here, so the change is made in a
        // scratch copy.
        if (lowerE) {
            char *b = scratch(ctx, s, len);
            memcpy(b, t->text, (size_t)len);
            for (int32_t k = 0; k < len; k++)
                if (b[k] == 'e') b[k] = 'E';
            t->text = b;
        }
    }
}

void scanPeriod(InvocationContext *ctx, ScannerState *s, Token *t) {
    const uint8_t *p = (const uint8_t *)s->line;
    int32_t start = s->position, n = s->lineLength;
    // A period starts a number only before a digit, as in ".5". Before another symbol byte it
    // starts a constant, and otherwise it is a token of its own.
    if (start + 1 < n && isDigit(p[start + 1])) {
        scanNumber(ctx, s, t);
        return;
    }
    if (start + 1 < n && inSymbol(s, p[start + 1])) {
        int32_t i = start + 1;
        while (i < n && inSymbol(s, p[i])) i++;
        i = takeSignedTail(s, p, i, n);
        int32_t len = i - start;
        if (len > MAX_TOKEN_TEXT) scanError(ctx, s, 30, s->lineCounter);
        s->position = i;
        t->code = TK_CONSTANT;
        t->keyword = 0;
        t->text = s->line + start;
        t->length = len;
        upperConstant(ctx, s, t);
        return;
    }
    s->position++;
    t->code = TK_PERIOD;
    t->keyword = 0;
    t->text = ".";
    t->length = 1;
}

void scanString(InvocationContext *ctx, ScannerState *s, Token *t) {
    const char *p = s->line;
    int32_t n = s->lineLength;
    char q = p[s->position];
    int32_t start = s->position + 1, i = start;
    bool doubled = false;
    if (!s->etmode) {
        for (;;) {
            const char *f = i < n ? (const char *)memchr(p + i, q, (size_t)(n - i)) : nullptr;
            // A string has to close on the line where it began; lines are not joined inside
            // quotes.
            if (!f) scanError(ctx, s, 6, s->lineCounter);
            i = (int32_t)(f - p);
            // Two quotes of the opening kind stand for one. The other kind is plain data, since
            // only q is searched for.
            if (i + 1 < n && p[i + 1] == q) {
                doubled = true;
                i += 2;
                continue;
            }
            break;
        }
    } else {
        for (;;) {
            if (i >= n) scanError(ctx, s, 6, s->lineCounter);
            uint8_t c = (uint8_t)p[i];
            // Stepping over the pair keeps a second byte equal to the quote from ending the
            // string.
            if (isDbcsLead(s->dbcsRanges, c)) {
                i += 2;
                continue;
            }
            if (c == (uint8_t)q) {
                if (i + 1 < n && p[i + 1] == q) {
                    doubled = true;
                    i += 2;
                    continue;
                }
                break;
            }
            i++;
        }
    }
    int32_t end = i;  // the closing quote
    s->position = end + 1;
    t->keyword = 0;
    t->text = p + start;
    t->length = end - start;
    // 'it''s' has five bytes between its outer quotes and is copied as the four bytes it's.
    // Without a doubled quote the text stays a view into the line.
    if (doubled) {
        char *b = scratch(ctx, s, t->length);
        int32_t k = 0;
        for (int32_t j = start; j < end; j++) {
            uint8_t c = (uint8_t)p[j];
            // The copy has to step over double-byte characters just as the search did, or a second
            // byte equal to q would wrongly swallow the byte after it.
            if (s->etmode && isDbcsLead(s->dbcsRanges, c) && j + 1 < end) {
                b[k++] = p[j++];
                b[k++] = p[j];
                continue;
            }
            b[k++] = p[j];
            // Between start and end a quote q occurs only as the first of a pair, so its twin is
            // skipped.
            if (c == (uint8_t)q) j++;
        }
        t->text = b;
        t->length = k;
    }
    int32_t a = s->position;
    if (a < n) {
        uint8_t c = (uint8_t)p[a];
        // The letter is a suffix only when no symbol byte follows: '1F'x is a hex string, but
        // '1F'xy is a string followed by the symbol xy.
        bool alone = a + 1 >= n || !inSymbol(s, (uint8_t)p[a + 1]);
        if ((c == 'X' || c == 'x') && alone) {
            s->position++;
            // The text is still the raw digits, neither checked nor packed, and the length limit
            // below does not apply to it.
            t->code = TK_HEXSTRING;
            return;
        }
        if ((c == 'B' || c == 'b') && alone) {
            s->position++;
            t->code = TK_BINSTRING;
            return;
        }
    }
    if (t->length > MAX_TOKEN_TEXT) scanError(ctx, s, 30, s->lineCounter);
    t->code = TK_STRING;
}

using Handler = void (*)(InvocationContext *, ScannerState *, Token *);

// Indexed by character class; places 0 and 8 are the invalid-character handler.
// The blank class is handled by the dispatch loop itself.
constexpr Handler kHandlers[9] = {
    scanInvalid, nullptr, scanSymbol, scanString, scanOperator, scanSpecial, scanNumber, scanPeriod,
    scanInvalid,
};

// clauseEnd is left to the caller, because an end of clause and the end of the source set it
// differently.
void setEnd(ScannerState *s, Token *t, uint8_t code) {
    setFixed(t, code);
    t->blank = 0;
    t->line = s->lineCounter;
    s->lineNumber = s->lineCounter;
}

}  // namespace

// Expanded from kClassTable so that the two cannot drift apart. It shows the standard classes and
// does not follow scannerSetExtended.
const uint8_t charClassTable[256] = {
#define R(i) kClassTable.v[i]
#define R8(i) R(i), R(i + 1), R(i + 2), R(i + 3), R(i + 4), R(i + 5), R(i + 6), R(i + 7)
#define R64(i) R8(i), R8(i + 8), R8(i + 16), R8(i + 24), R8(i + 32), R8(i + 40), R8(i + 48), R8(i + 56)
    R64(0), R64(64), R64(128), R64(192)
#undef R64
#undef R8
#undef R
};

void scannerInit(InvocationContext *ctx, ScannerState *s, LineReader reader, int32_t startLine) {
    // This also clears the scratch pointers without freeing them, so a state that was in use must
    // go through scannerRelease first.
    memset(s, 0, sizeof *s);
    s->reader = reader;
    s->lineNumber = startLine;
    s->lineCounter = startLine;
    // Together with lineLength 0 this makes the first scanToken go straight to readLine.
    s->line = "";
    s->clauseEnd = CLAUSE_LINE_END;  // no clause is open before the first line
    s->dbcsRanges = ctx->dbcsRanges;
    s->classes = kClassTable.v;
}

// Takes effect with the next byte scanned. Tokens already queued keep the codes they were given.
void scannerSetExtended(ScannerState *s, bool on) {
    s->extended = on;
    s->classes = on ? kExtendedTable.v : kClassTable.v;
}

// Token texts that lie in scratch buffers end here. The slots are reset, so a second call frees
// nothing.
void scannerRelease(InvocationContext *ctx, ScannerState *s) {
    for (ScratchBuffer &b : s->scratch) {
        if (b.data) contextFree(ctx, b.data);
        b.data = nullptr;
        b.capacity = 0;
    }
}

void scanToken(InvocationContext *ctx, ScannerState *s, Token *t) {
    // Queued tokens are delivered before anything new is scanned. Their clauseEnd and line go back
    // into the state, as if they had just been read.
    if (s->queued) {
        *t = s->queue[0];
        s->queued--;
        for (int i = 0; i < s->queued; i++) s->queue[i] = s->queue[i + 1];
        s->clauseEnd = t->clauseEnd;
        s->lineNumber = t->line;
        return;
    }
    // Takes over the blanks that an operator skipped in its look-ahead, and clears the mark so
    // that it applies to one token only.
    uint8_t blank = s->carriedBlank;
    s->carriedBlank = 0;
    for (;;) {
        // Loaded again on each pass, because a comment or readLine may have replaced the line.
        const uint8_t *p = (const uint8_t *)s->line;
        int32_t n = s->lineLength, i = s->position;
        uint8_t c = 0, k = 0;
        // Blanks (class 1 without "/") are the commonest bytes between tokens.
        while (i < n) {
            c = p[i];
            k = cls(s, c) & CHAR_CLASS_MASK;
            if (k != CC_BLANK || c == '/') break;
            blank = 1;
            i++;
        }
        s->position = i;
        if (i >= n) {
            // A line end closes an open clause. After "say 1;" clauseEnd is CLAUSE_SEMICOLON, so
            // the next line is read without a second end token.
            if (s->clauseEnd == CLAUSE_OPEN) {
                setEnd(s, t, TK_EOC);
                s->clauseEnd = t->clauseEnd = CLAUSE_LINE_END;
                return;
            }
            // Once the source has ended, later calls come back here, so TK_EOF is repeated.
            if (!readLine(ctx, s)) {
                setEnd(s, t, TK_EOF);
                t->clauseEnd = s->clauseEnd;
                return;
            }
            // A line of length 0 gives an end token of its own although no clause is open.
            if (s->lineLength == 0) {
                setEnd(s, t, TK_EOC);
                s->clauseEnd = t->clauseEnd = CLAUSE_LINE_END;
                return;
            }
            // Blanks at the end of the previous line do not count for the first token of this one.
            blank = 0;
            continue;
        }
        if (k == CC_BLANK) {  // "/"
            if (i + 1 < n && p[i + 1] == '*') {
                skipComment(ctx, s);
                continue;
            }
            k = CC_OPERATOR;
        } else if (c == '-' && s->extended && i + 1 < n && p[i + 1] == '-') {
            // "--" starts a comment that runs to the end of the line.
            s->position = n;
            // The next pass finds the line used up, so an open clause ends here as at a normal
            // line end.
            continue;
        }
        // Noted before the handler runs, since completing an operator can move on to later lines.
        // The token belongs to the line where it starts.
        int32_t line = s->lineCounter;
        // Must be set before the handler, because scanSpecial changes it for ";".
        s->clauseEnd = CLAUSE_OPEN;
        kHandlers[k](ctx, s, t);
        t->blank = blank;
        t->line = line;
        t->clauseEnd = CLAUSE_OPEN;
        if (k == CC_SPECIAL) t->clauseEnd = s->clauseEnd;
        s->lineNumber = line;
        return;
    }
}

void nextToken(InvocationContext *ctx, ScannerState *s, Token *t) {
    scanToken(ctx, s, t);
    // A loop, because the token after a continuation can itself be a comma that continues the
    // line.
    while (t->code == TK_COMMA) {
        Token after;
        scanToken(ctx, s, &after);
        // Only a comma at a line end continues the clause; before ";" it is an ordinary token. The
        // token read ahead is put back and the state is returned to that of the comma.
        if (after.code != TK_EOC || after.clauseEnd != CLAUSE_LINE_END) {
            pushFront(ctx, s, after);
            s->clauseEnd = t->clauseEnd;
            s->lineNumber = t->line;
            return;
        }
        Token following;
        scanToken(ctx, s, &following);
        if (following.code == TK_EOF) {
            // The source ends right after the comma: it is returned as it is.
            pushFront(ctx, s, following);
            // Pushed last so that the line end comes out before TK_EOF.
            pushFront(ctx, s, after);
            s->clauseEnd = t->clauseEnd;
            s->lineNumber = t->line;
            return;
        }
        // The continuation counts as a blank, so tokens on both sides of it are separated even
        // without one in the text.
        following.blank = 1;
        *t = following;
    }
}

// Adds at the back, behind tokens already queued, so tokens pushed this way come out in the order
// they went in. A full queue raises error 49 before anything is written.
void pushBack(InvocationContext *ctx, ScannerState *s, const Token &t) {
    if (s->queued >= TOKEN_QUEUE_SIZE) translateError(ctx, 49);
    s->queue[s->queued++] = t;
}

void pushFront(InvocationContext *ctx, ScannerState *s, const Token &t) {
    if (s->queued >= TOKEN_QUEUE_SIZE) translateError(ctx, 49);
    // Runs from the back so that no entry is overwritten before it has been moved.
    for (int i = s->queued; i > 0; i--) s->queue[i] = s->queue[i - 1];
    s->queue[0] = t;
    s->queued++;
}

int keywordNumber(const char *text, int32_t length) {
    // These are the shortest and longest keyword lengths, and the limit also keeps the index
    // inside rows. The letter test below does the same for the second index.
    if (length < 2 || length > 11) return 0;
    uint8_t first = toUpper((uint8_t)text[0]);
    if (first < 'A' || first > 'Z') return 0;
    const uint8_t *cand = kKeywordCandidates.rows[length][first - 'A'];
    for (int c = 0; c < KEYWORD_CANDIDATES && cand[c]; c++) {
        const KeywordRow &r = kKeywords[cand[c] - 1];
        // The first letter already matched through the choice of candidates. The table texts are
        // lower case from the second letter on, so "ARG" is compared as "Arg" and gives 18.
        int32_t i = 1;
        while (i < length && toLower((uint8_t)text[i]) == (uint8_t)r.text[i]) i++;
        if (i == length) return r.number;
    }
    return 0;
}

const char *keywordText(int n, int32_t *length) {
    // Numbers outside 1 to 55, including the 0 that keywordNumber returns for no match, give an
    // empty text.
    if (n < 1 || n > 55) {
        *length = 0;
        return "";
    }
    const KeywordRow &r = kKeywords[kKeywordIndex.row[n]];
    *length = r.length;
    return r.text;
}

// Returns the number of digits, or a negative value for bad text. A groupSize of 2 means hex
// digits and otherwise binary ones are expected. Blanks may stand only between groups, and an
// empty text gives 0 before its first byte is looked at.
int32_t checkHexOrBinary(const char *text, int32_t length, int groupSize) {
    if (length == 0) return 0;
    if (text[0] == ' ' || text[length - 1] == ' ') return -15;
    int32_t digits = 0;
    int firstGroup = -1;
    for (int32_t i = 0; i < length; i++) {
        uint8_t c = (uint8_t)text[i];
        if (c == ' ') {
            // digits counts from the start, so the first group may be short but later ones must be
            // full. In "1 F0" the remainder is 1 at the blank and 1 again at the end; "1F 0 12"
            // has 0 and then 1 and is refused.
            int m = digits % groupSize;
            if (firstGroup < 0) firstGroup = m;
            else if (m != firstGroup) return -15;
            continue;
        }
        bool ok = groupSize == 2 ? (isDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'))
                                 : (c == '0' || c == '1');
        if (!ok) return -15;
        digits++;
    }
    if (firstGroup >= 0 && digits % groupSize != firstGroup) return -15;
    // The limits bound the packed result at 250 bytes for hex and 100 bytes for binary.
    if (digits > (groupSize == 2 ? 500 : 800)) return -30;
    return digits;
}

// Expects text that checkHexOrBinary accepted, since bytes are not tested again here. dst needs
// room for half the digits, rounded up: "F0A" starts with half at 1 and gives the two bytes 0F and
// 0A.
int32_t packHex(const char *text, int32_t length, char *dst) {
    int32_t digits = 0;
    for (int32_t i = 0; i < length; i++) digits += text[i] != ' ';
    int32_t out = 0;
    int half = digits % 2;  // an odd count pads the first byte with a 0 digit
    uint8_t acc = 0;
    for (int32_t i = 0; i < length; i++) {
        uint8_t c = (uint8_t)text[i];
        if (c == ' ') continue;
        // Setting bit 0x20 folds the letter to lower case, so both "F" and "f" give 15.
        uint8_t v = isDigit(c) ? c - '0' : (uint8_t)((c | 0x20) - 'a' + 10);
        acc = (uint8_t)(acc << 4 | v);
        if (++half == 2) {
            dst[out++] = (char)acc;
            acc = 0;
            half = 0;
        }
    }
    return out;
}

// Works like packHex on text of 0, 1 and blanks, and dst needs one byte for each eight digits or
// part of eight.
int32_t packBinary(const char *text, int32_t length, char *dst) {
    int32_t digits = 0;
    for (int32_t i = 0; i < length; i++) digits += text[i] != ' ';
    int32_t out = 0;
    // Counts the missing leading bits as already present. "10 0001" has 6 digits, so bits starts
    // at 2 and the single byte is 0x21; the outer remainder gives 0 for a multiple of 8.
    int bits = (8 - digits % 8) % 8;
    uint8_t acc = 0;
    for (int32_t i = 0; i < length; i++) {
        uint8_t c = (uint8_t)text[i];
        if (c == ' ') continue;
        acc = (uint8_t)(acc << 1 | (c - '0'));
        if (++bits == 8) {
            dst[out++] = (char)acc;
            acc = 0;
            bits = 0;
        }
    }
    return out;
}
