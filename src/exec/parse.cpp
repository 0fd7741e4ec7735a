// PARSE, ARG and PULL: take a source string and split it by a template.
//
// The template is a run of cells: targets (variables and the period
// placeholder), patterns (strings, positions, variables in parentheses) and
// TK_COMMA between segments. Each segment repeatedly scans the targets up to
// the next pattern, matches the pattern, and hands the piece of source before
// the match to those targets word by word, the last target taking the rest.
#include "exec/parse.h"

#include "context/context.h"
#include "platform/version.h"
#include "arith/arith.h"
#include "builtins/dbcs.h"
#include "eval/expression.h"
#include "eval/trace_hooks.h"
#include "eval/varpool.h"
#include "exec/conditions.h"
#include "exec/terminal.h"
#include "streams/streams.h"
#include "translate/image.h"

namespace {

// Positions while one segment is parsed. Every pointer lies in the source's
// characters.
struct Segment {
    StringRef source;
    const char *start;
    const char *end;
    const char *matchStart;
    const char *nextStart;
    const char *relativeBase;  // null when no string pattern precedes
    const DbcsLeads *dbcs;     // under EXMODE: positions count characters
    bool caseless;             // string patterns match regardless of case
};

inline uint16_t codeAt(const uint8_t *cell) { return cellCodeAt(cell); }
inline int32_t valueAt(const uint8_t *cell) { return cellValueAt(cell); }

// Raise the error carried by a TK_ERROR pair whose first cell is at cell.
[[noreturn]] void raiseDeferred(InvocationContext *ctx, const uint8_t *cell) {
    raiseError(ctx, valueAt(cell + CELL_BYTES));
}

// Text of a literal cell: primary codes index the program's pool, the codes
// plus one the running (secondary) image's own pool.
const char *literalText(InvocationContext *ctx, const uint8_t *cell, uint32_t *len) {
    uint16_t code = codeAt(cell);
    bool primary = code == TK_STRING || code == TK_HEXSTRING || code == TK_BINSTRING || code == TK_NUMBER;
    const uint8_t *pool = primary ? ctx->p.mainImage.literals : ctx->r.image.literals;
    return poolText(pool, valueAt(cell), len);
}

bool isStringCode(uint16_t c) { return c >= TK_STRING && c <= TK_BINSTRING + 1; }
bool isNumberCode(uint16_t c) { return c == TK_NUMBER || c == TK_NUMBER + 1; }
bool isSimpleTarget(uint16_t c) { return (c >= TK_STEM && c <= TK_SYMBOL_BYNAME) || c == TK_PERIOD; }
bool isCompoundTarget(uint16_t c) { return c == TK_COMPOUND || c == TK_COMPOUND_BYNAME; }

// The value of the variable reference at cell (for patterns in parentheses
// and PARSE VAR); leaves currentCell after it.
StringRef variableAt(InvocationContext *ctx, const uint8_t *cell) {
    ctx->r.currentCell = cell;
    bool had;
    return fetchVariable(ctx, &had);
}

// A "(name)" pattern at cell: its value; *after is the cell after ")".
StringRef parenthesisedVariable(InvocationContext *ctx, const uint8_t *cell, const uint8_t **after) {
    const uint8_t *inner = cell + CELL_BYTES;
    uint16_t c = codeAt(inner);
    if (c == TK_ERROR) raiseDeferred(ctx, inner);
    if (!isVariableReferenceCode(c)) raiseError(ctx, 46);
    StringRef value = variableAt(ctx, inner);
    const uint8_t *close = ctx->r.currentCell;
    if (codeAt(close) == TK_ERROR) raiseDeferred(ctx, close);
    if (codeAt(close) != TK_RPAREN) raiseError(ctx, 46);
    *after = close + CELL_BYTES;
    return value;
}

// A positional value: whole number of at most 9 digits, not negative.
int32_t positionalValue(InvocationContext *ctx, StringRef s) {
    int32_t n = requireWholeNumberAt(ctx, s, 9);
    if (n < 0) raiseError(ctx, 26);
    return n;
}

// Under EXMODE a match must start on a character.
const char *findMixedText(const DbcsLeads *t, const char *from, const char *end, const char *text, size_t n) {
    for (const char *p = from; (size_t)(end - p) >= n; p += dbcsCharBytes(t, p, end))
        if (memcmp(p, text, n) == 0) return p;
    return nullptr;
}

// The separator at p under EXMODE: a blank or the double-byte blank (bytes, or 0).
inline size_t mixedBlankAt(const DbcsLeads *t, const char *p, const char *e) {
    if (*p == ' ') return 1;
    return dbcsCharBytes(t, p, e) == 2 && dbcsCharCode(p, 2) == DBCS_BLANK ? 2 : 0;
}

// Positional moves in characters: +n and -n from base, =n from the start.
const char *mixedMove(const DbcsLeads *t, const Segment &seg, const char *base, int sign, int32_t n) {
    if (sign > 0) return dbcsSkipChars(t, base, seg.end, (uint64_t)n, nullptr);
    if (sign == 0) return n == 0 ? seg.start : dbcsSkipChars(t, seg.start, seg.end, (uint64_t)n - 1, nullptr);
    uint64_t index = dbcsCountChars(t, seg.start, base);
    return index <= (uint64_t)n ? seg.start : dbcsSkipChars(t, seg.start, seg.end, index - (uint64_t)n, nullptr);
}

inline char foldCase(char c) { return (c >= 'a' && c <= 'z') ? (char)(c - 32) : c; }

// The first match of t at or after from, letters compared without case.
const char *findTextCaseless(const char *from, const char *end, const char *t, size_t n) {
    if ((size_t)(end - from) < n) return nullptr;
    for (const char *p = from, *last = end - n; p <= last; ++p) {
        size_t k = 0;
        while (k < n && foldCase(p[k]) == foldCase(t[k])) k++;
        if (k == n) return p;
    }
    return nullptr;
}

const char *findText(const char *from, const char *end, const char *t, size_t n) {
    if ((size_t)(end - from) < n) return nullptr;
    const char *last = end - n;
    for (const char *p = from; p <= last; ++p) {
        p = (const char *)memchr(p, (unsigned char)t[0], (size_t)(last - p) + 1);
        if (!p) return nullptr;
        if (memcmp(p, t, n) == 0) return p;
    }
    return nullptr;
}

// A value for a target: the bytes [p, q) of the source. A piece that runs to
// the end of the source's block is handed over as a view of it.
StringRef pieceValue(InvocationContext *ctx, Segment &seg, const char *p, const char *q) {
    if (p >= q) return emptyString;
    if (q == seg.source.block->dataEnd) {
        StringRef r = seg.source;
        r.start = (char *)p;
        return r;
    }
    return stringFromBytes(ctx, p, (size_t)(q - p));
}

// Assign one target; the pool takes its own share of the value, and a copy
// made for the placeholder is released at once.
void assignTarget(InvocationContext *ctx, Segment &seg, const uint8_t *cell, StringRef value) {
    if (codeAt(cell) == TK_PERIOD) {
        if (tracingResults(ctx)) traceIntermediate(ctx, ">.>", value);
        if (value.block != seg.source.block && value.block->shareCount == 0) stringRelease(ctx, value.block);
        return;
    }
    if (tracingResults(ctx)) traceIntermediate(ctx, ">>>", value);
    ctx->r.currentCell = cell;
    assignVariable(ctx, value);
}

// Hand the piece [pos, pieceEnd) to the targets in [first, stop).
void assignTargets(InvocationContext *ctx, Segment &seg, const uint8_t *first, const uint8_t *stop,
                   const char *pos, const char *pieceEnd) {
    const uint8_t *cell = first;
    while (cell < stop) {
        uint16_t c = codeAt(cell);
        const uint8_t *next = isCompoundTarget(c) ? cell + CELL_BYTES * (size_t)valueAt(cell) : cell + CELL_BYTES;
        if (next >= stop) {
            // The last target takes the rest of the piece as it is.
            assignTarget(ctx, seg, cell, pos < pieceEnd ? pieceValue(ctx, seg, pos, pieceEnd) : emptyString);
            return;
        }
        const char *w, *wEnd;
        if (const DbcsLeads *t = seg.dbcs) {
            // Words end at single-byte and double-byte blanks.
            for (size_t k; pos < pieceEnd && (k = mixedBlankAt(t, pos, pieceEnd)) != 0;) pos += k;
            w = pos;
            while (pos < pieceEnd && !mixedBlankAt(t, pos, pieceEnd)) pos += dbcsCharBytes(t, pos, pieceEnd);
            wEnd = pos;
            if (pos < pieceEnd) pos += mixedBlankAt(t, pos, pieceEnd);
        } else {
            while (pos < pieceEnd && *pos == ' ') ++pos;
            w = pos;
            while (pos < pieceEnd && *pos != ' ') ++pos;
            wEnd = pos;
            if (pos < pieceEnd) ++pos;  // exactly one blank after the word
        }
        assignTarget(ctx, seg, cell, pieceValue(ctx, seg, w, wEnd));
        cell = next;
    }
}

// Parse one template segment starting at cell; answers the cell after it.
const uint8_t *parseSegment(InvocationContext *ctx, Segment &seg, const uint8_t *cell) {
    seg.matchStart = seg.start;
    seg.nextStart = seg.start;
    seg.relativeBase = nullptr;
    bool active = true;
    while (active) {
        const char *piecePos = seg.nextStart;
        const uint8_t *firstTarget = cell;
        // Step over the targets to the pattern that ends them.
        for (;;) {
            uint16_t c = codeAt(cell);
            if (isSimpleTarget(c)) { cell += CELL_BYTES; continue; }
            if (isCompoundTarget(c)) { cell += CELL_BYTES * (size_t)valueAt(cell); continue; }
            break;
        }
        const uint8_t *stop = cell;
        uint16_t c = codeAt(cell);
        if (c == TK_PLUS || c == TK_MINUS || c == TK_EQ || isNumberCode(c)) {
            int sign = c == TK_PLUS ? 1 : c == TK_MINUS ? -1 : 0;
            const uint8_t *operand = isNumberCode(c) ? cell : cell + CELL_BYTES;
            uint16_t oc = codeAt(operand);
            int32_t n;
            if (isNumberCode(oc)) {
                if (oc == TK_NUMBER) {
                    n = positionalValue(ctx, literalValue(ctx, valueAt(operand)));
                } else {
                    StringRef s = runningLiteralCopy(ctx, valueAt(operand));
                    n = positionalValue(ctx, s);
                    stringRelease(ctx, s.block);
                }
                cell = operand + CELL_BYTES;
            } else if (oc == TK_LPAREN) {
                StringRef s = parenthesisedVariable(ctx, operand, &cell);
                n = positionalValue(ctx, s);
            } else if (oc == TK_ERROR) {
                raiseDeferred(ctx, operand);
            } else {
                raiseError(ctx, 38);
            }
            if (seg.relativeBase) {
                piecePos = seg.relativeBase;
                seg.matchStart = seg.relativeBase;
            }
            const char *p;
            if (seg.dbcs) {
                p = mixedMove(seg.dbcs, seg, seg.matchStart, sign, n);
            } else if (sign > 0) {
                p = (size_t)(seg.end - seg.matchStart) < (size_t)n ? seg.end : seg.matchStart + n;
            } else if (sign < 0) {
                p = (size_t)(seg.matchStart - seg.start) < (size_t)n ? seg.start : seg.matchStart - n;
            } else {
                p = n == 0 ? seg.start : ((size_t)(seg.end - seg.start) < (size_t)n - 1 ? seg.end : seg.start + n - 1);
            }
            seg.matchStart = seg.nextStart = p;
            seg.relativeBase = nullptr;
        } else if (isStringCode(c) || c == TK_LPAREN) {
            const char *t;
            size_t tn;
            if (c == TK_LPAREN) {
                StringRef v = parenthesisedVariable(ctx, cell, &cell);
                t = v.start;
                tn = v.length();
            } else {
                // Hexadecimal and binary strings match their packed value.
                const uint8_t *text = (c >= TK_HEXSTRING) ? cell + CELL_BYTES : cell;
                uint32_t len;
                t = literalText(ctx, text, &len);
                tn = len;
                cell = text + CELL_BYTES;
            }
            if (tn == 0 || piecePos >= seg.end) {
                seg.matchStart = seg.nextStart = seg.end;
            } else {
                const char *found = seg.dbcs       ? findMixedText(seg.dbcs, piecePos, seg.end, t, tn)
                                    : seg.caseless ? findTextCaseless(piecePos, seg.end, t, tn)
                                                   : findText(piecePos, seg.end, t, tn);
                if (found) {
                    seg.matchStart = found;
                    seg.nextStart = found + tn;
                } else {
                    seg.matchStart = seg.nextStart = seg.end;
                }
            }
            seg.relativeBase = seg.matchStart;
        } else if (c == TK_ERROR) {
            raiseDeferred(ctx, cell);
        } else {
            // End of the segment.
            seg.matchStart = seg.nextStart = seg.end;
            active = false;
        }
        const char *pieceEnd = piecePos < seg.nextStart ? seg.matchStart : seg.end;
        if (firstTarget < stop) assignTargets(ctx, seg, firstTarget, stop, piecePos, pieceEnd);
    }
    return cell;
}

// Upper-case the source, in place only when it is a fresh string that this
// PARSE owns alone.
// Under EXMODE double-byte characters are left alone.
StringRef upperSource(InvocationContext *ctx, StringRef s, bool fresh, const DbcsLeads *dbcs) {
    size_t n = s.length();
    if (n == 0) return s;
    if (!fresh || s.block->shareCount != 0) s = stringFromBytes(ctx, s.start, n);
    for (char *p = s.start, *e = s.block->dataEnd; p < e; ++p) {
        if (dbcs && dbcsCharBytes(dbcs, p, e) == 2) {
            ++p;
            continue;
        }
        if (*p >= 'a' && *p <= 'z') *p = (char)(*p - 32);
    }
    return s;
}

// Lower-case the source (A-Z only), as upperSource does the other way.
StringRef lowerSource(InvocationContext *ctx, StringRef s, bool fresh) {
    size_t n = s.length();
    if (n == 0) return s;
    if (!fresh || s.block->shareCount != 0) s = stringFromBytes(ctx, s.start, n);
    for (char *p = s.start, *e = s.block->dataEnd; p < e; ++p)
        if (*p >= 'A' && *p <= 'Z') *p = (char)(*p + 32);
    return s;
}

StringRef routineArgument(InvocationContext *ctx, int32_t i) {
    if (i < ctx->r.routineArgumentCount && !ctx->r.routineArguments[i].isNoValue())
        return ctx->r.routineArguments[i];
    return emptyString;
}

// The version text; in the extended dialect a last word says so.
StringRef versionString(bool extended) {
    static StringBlock block = staticBlockOver((char *)nrexxVersionText, 24);
    static char extendedText[] = "REXXTEV 4.00 24 Oct 1997 EXTENDED";
    static StringBlock extendedBlock = staticBlockOver(extendedText, sizeof extendedText - 1);
    return extended ? StringRef{&extendedBlock, extendedText} : StringRef{&block, block.dataStart};
}

// A code that ends a template after a target (not a target, pattern or comma).
bool endsTemplate(uint16_t c) {
    return !isSimpleTarget(c) && !isCompoundTarget(c) && c != TK_PLUS && c != TK_MINUS && c != TK_EQ &&
           !isNumberCode(c) && !isStringCode(c) && c != TK_LPAREN && c != TK_ERROR && c != TK_COMMA;
}

bool hasLowerCase(StringRef s) {
    for (const char *p = s.data(), *e = s.end(); p < e; ++p)
        if (*p >= 'a' && *p <= 'z') return true;
    return false;
}

// Any template against any source, with a case rule (0 as is, 1 upper,
// 2 lower) and caseless matching of string patterns.
__attribute__((noinline)) void parseGeneral(InvocationContext *ctx, int caseRule, bool caseless, int sourceKeyword) {
    const bool upper = caseRule == 1;
    const uint8_t *cell = ctx->r.currentCell;
    StringRef source;
    switch (sourceKeyword) {
    case KW_PULL:
        source = pullSource(ctx);
        break;
    case KW_ARG:
        source = routineArgument(ctx, 0);
        break;
    case KW_VALUE:
        source = evaluateExpression(ctx, false);
        cell = ctx->r.currentCell;
        if (codeAt(cell) == TK_ERROR) raiseDeferred(ctx, cell);
        if (codeAt(cell) == KW_WITH) cell += CELL_BYTES;
        break;
    case KW_VERSION:
        source = versionString(extendedDialect(ctx));
        break;
    case KW_SOURCE:
        source = ctx->p.sourceString.isNoValue() ? emptyString : ctx->p.sourceString;
        break;
    case KW_VAR: {
        uint16_t c = codeAt(cell);
        if (c == TK_ERROR) raiseDeferred(ctx, cell);
        if (c < TK_STEM || c > TK_COMPOUND_BYNAME) raiseError(ctx, 38);
        source = variableAt(ctx, cell);
        cell = ctx->r.currentCell;
        break;
    }
    case KW_LINEIN: {
        int notReady = 0;
        source = readDefaultInputLine(ctx, &notReady);
        if (notReady) {
            static char stdinText[] = "stdin";
            static StringBlock stdinBlock = staticBlockOver(stdinText, 5);
            stringShare(source);
            raiseCondition(ctx, COND_NOTREADY, StringRef{&stdinBlock, stdinText}, 0);
            stringUnshare(ctx, source);
        }
        break;
    }
    default:
        // The translator left a deferred error where the source belongs:
        // currentCell is on the second cell of the pair.
        raiseError(ctx, valueAt(cell));
    }
    if (source.isNoValue()) source = emptyString;

    // Lines read for PULL and LINEIN are new strings of this PARSE.
    bool fresh = sourceKeyword == KW_PULL || sourceKeyword == KW_LINEIN;
    int32_t argIndex = 0;
    // Under EXMODE with a double-byte code page each source must be a valid
    // mixed string, and positions count characters.
    DbcsLeads leads;
    const DbcsLeads *dbcs = nullptr;
    if (ctx->r.exmodeActive && ctx->dbcsRanges[0]) {
        dbcsLoadLeads(ctx, &leads);
        dbcs = &leads;
    }
    for (;;) {
        if (dbcs) requireMixed(ctx, dbcs, source);
        if (upper) source = upperSource(ctx, source, fresh, dbcs);
        else if (caseRule == 2) source = lowerSource(ctx, source, fresh);
        stringShare(source);
        Segment seg;
        seg.dbcs = dbcs;
        seg.caseless = caseless;
        seg.source = source;
        seg.start = source.start;
        seg.end = source.start + source.length();
        cell = parseSegment(ctx, seg, cell);
        stringUnshare(ctx, source);
        if (codeAt(cell) != TK_COMMA) break;
        cell += CELL_BYTES;
        source = sourceKeyword == KW_ARG ? routineArgument(ctx, ++argIndex) : emptyString;
        fresh = false;
    }
    ctx->r.currentCell = cell;
}

}  // namespace

void parseInstruction(InvocationContext *ctx, bool upper, int sourceKeyword) {
    const uint8_t *cell = ctx->r.currentCell;
    // PARSE ARG name: the one variable takes the first argument as it is.
    if (sourceKeyword == KW_ARG && codeAt(cell) == TK_SYMBOL && endsTemplate(codeAt(cell + CELL_BYTES)) &&
        !tracingResults(ctx) && !(ctx->r.exmodeActive && ctx->dbcsRanges[0])) {
        StringRef source = routineArgument(ctx, 0);
        if (!upper || !hasLowerCase(source)) {
            ctx->r.currentCell = cell + CELL_BYTES;
            assignSlot(ctx, valueAt(cell), source.length() ? source : emptyString);
            return;
        }
    }
    parseGeneral(ctx, upper ? 1 : 0, false, sourceKeyword);
}

const uint8_t *directArgumentTemplate(const uint8_t *clause, bool *upper) {
    const uint16_t head = codeAt(clause);
    const uint8_t *cell;
    if (head == KW_ARG) {
        cell = clause + CELL_BYTES;
        *upper = true;
    } else if ((head == KW_PARSE || head == CL_PARSE_UPPER) && codeAt(clause + CELL_BYTES) == KW_ARG) {
        cell = clause + 2 * CELL_BYTES;
        *upper = head == CL_PARSE_UPPER;
    } else {
        return nullptr;
    }
    const uint8_t *first = cell;
    for (;;) {
        if (codeAt(cell) != TK_SYMBOL) return nullptr;
        const uint16_t next = codeAt(cell + CELL_BYTES);
        if (next != TK_COMMA) return endsTemplate(next) ? first : nullptr;
        cell += 2 * CELL_BYTES;
    }
}

bool directArgumentsAllowed(InvocationContext *ctx, const uint8_t *first, bool upper, int32_t argCount,
                            const StringRef *args) {
    if (ctx->r.exmodeActive && ctx->dbcsRanges[0]) return false;
    if (!upper) return true;
    for (int32_t i = 0;; i++) {
        if (i < argCount && hasLowerCase(args[i])) return false;
        if (codeAt(first + CELL_BYTES) != TK_COMMA) return true;
        first += 2 * CELL_BYTES;
    }
}

const uint8_t *assignDirectArguments(InvocationContext *ctx, const uint8_t *cell) {
    const int32_t count = ctx->r.routineArgumentCount;
    const StringRef *args = ctx->r.routineArguments;
    for (int32_t i = 0;; i++) {
        // An omitted argument, like one not given, is the null string.
        const StringRef v = i < count ? args[i] : noValue;
        bindArgumentSlot(ctx, valueAt(cell), v.length() ? v : emptyString);
        cell += CELL_BYTES;
        if (codeAt(cell) != TK_COMMA) return cell;
        cell += CELL_BYTES;
    }
}

void parseInstructionCased(InvocationContext *ctx, int caseRule, bool caseless, int sourceKeyword) {
    parseGeneral(ctx, caseRule, caseless, sourceKeyword);
}
