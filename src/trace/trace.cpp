// Trace settings and trace output.
//
// Clause lines are never copied from the source: each clause is rebuilt from
// its cells, with keywords in capitalised form, single blanks between tokens
// and a final ";".
#include "trace/trace.h"
#include <cstring>
#include "api/context.h"
#include "arith/arith.h"
#include "exec/conditions.h"
#include "exec/terminal.h"
#include "translate/image.h"
#include "translate/scanner.h"

namespace {

// Text under construction in the context heap (no destructor: an error may
// abandon it, and the heap sweep reclaims it).
struct Text {
    char *p;
    size_t n, cap;
};

void append(InvocationContext *ctx, Text &t, const char *s, size_t n) {
    if (t.n + n > t.cap) {
        size_t cap = t.cap ? t.cap * 2 : 128;
        while (cap < t.n + n) cap *= 2;
        char *q = (char *)contextRealloc(ctx, t.p, cap);
        if (!q) raiseError(ctx, 5);
        t.p = q;
        t.cap = cap;
    }
    if (n) std::memcpy(t.p + t.n, s, n);
    t.n += n;
}
void append(InvocationContext *ctx, Text &t, const char *s) { append(ctx, t, s, std::strlen(s)); }
void trimBlanks(Text &t) {
    while (t.n && t.p[t.n - 1] == ' ') t.n--;
}

const char *poolString(const uint8_t *pool, int32_t index, uint32_t *len) {
    if (!pool) {
        *len = 0;
        return "";
    }
    return poolText(pool, index, len);
}

// ---- Settings --------------------------------------------------------------------

struct SettingLetter {
    char letter;
    uint16_t value;
};
const SettingLetter settingLetters[] = {
    {'A', 0x06}, {'C', 0x02}, {'E', 0x60}, {'F', 0x40}, {'I', 0x17},
    {'L', 0x08}, {'N', 0x80}, {'O', 0x00}, {'R', 0x07},
};

// ---- Output ----------------------------------------------------------------------

// Whether a line may be written now; hidden lines move a negative trace count.
bool showLine(InvocationContext *ctx, bool clauseLine) {
    if (ctx->traceCount >= 0) return true;
    if (!clauseLine) return false;
    if (ctx->traceCount < -1) {
        ctx->traceCount++;
    } else if (!ctx->traceCountLastStep) {
        ctx->traceCountLastStep = 1;
    } else {
        ctx->traceCountLastStep = 0;
        ctx->traceCount = 0;
        return true;
    }
    return false;
}

// Write: left part (line number or blanks), prefix, three blanks, the
// indentation and the body; bytes below a blank become "?".
void writeLine(InvocationContext *ctx, bool numbered, const char *prefix, int32_t indent, const char *body,
               size_t bodyLength) {
    Text t = {nullptr, 0, 0};
    char left[8];
    if (numbered) {
        int32_t line = ctx->r.clauseLine;
        char digits[16];
        int nd = 0;
        uint32_t u = line < 0 ? 0 : (uint32_t)line;
        do {
            digits[nd++] = (char)('0' + u % 10);
            u /= 10;
        } while (u);
        if (nd > 6) {
            // Keep the first six digits.
            for (int i = 0; i < 6; i++) left[i] = digits[nd - 1 - i];
        } else {
            for (int i = 0; i < 6 - nd; i++) left[i] = ' ';
            for (int i = 0; i < nd; i++) left[6 - nd + i] = digits[nd - 1 - i];
        }
        left[6] = ' ';
        ctx->lastTracedLine = line;
    } else {
        std::memset(left, ' ', 7);
    }
    append(ctx, t, left, 7);
    append(ctx, t, prefix, 3);
    append(ctx, t, "   ", 3);
    if (indent < 0) indent = 0;
    for (int32_t i = 0; i < indent; i++) append(ctx, t, " ", 1);
    append(ctx, t, body, bodyLength);
    for (size_t i = 0; i < t.n; i++)
        if ((unsigned char)t.p[i] < 0x20) t.p[i] = '?';
    StringRef line = stringFromBytes(ctx, t.p, t.n);
    contextFree(ctx, t.p);
    writeTerminalLine(ctx, line, TERMINAL_TRACE);
    stringRelease(ctx, line.block);
}

void quotedLine(InvocationContext *ctx, bool numbered, const char *prefix, StringRef value) {
    Text t = {nullptr, 0, 0};
    append(ctx, t, "\"", 1);
    append(ctx, t, value.data(), value.length());
    append(ctx, t, "\"", 1);
    writeLine(ctx, numbered, prefix, 2 * ctx->r.traceIndent + 2, t.p, t.n);
    contextFree(ctx, t.p);
}

// ---- Rebuilding a clause ------------------------------------------------------------

const char *operatorText(int code) {
    switch (code) {
    case 61: return "[fence]";
    case 62: return "||";
    case 65: return "+";
    case 66: return "-";
    case 67: return "*";
    case 68: return "%";
    case 69: return "//";
    case 70: return "==";
    case 71: return "\\==";
    case 72: return "=";
    case 73: return "<>";
    case 74: return "<";
    case 75: return "<=";
    case 76: return ">";
    case 77: return ">=";
    case 78: return "|";
    case 79: return "&";
    case 80: return "\\";
    case 81: return ">>";
    case 82: return "<<";
    case 83: return ">>=";
    case 84: return "<<=";
    case 85: return "&&";
    case 86: return "/";
    case 87: return "**";
    case 88: return "(";
    default: return nullptr;
    }
}

bool startsClause(int code) {
    return (code >= 1 && code <= 7) || (code >= 9 && code <= 27) || (code >= 150 && code <= 153) ||
           (code >= 156 && code <= 161) || (code >= 163 && code <= 194) || code == 205 || code == 206 ||
           code == KW_ELSE || code == KW_THEN || code == CL_ERROR;
}

struct Rebuild {
    InvocationContext *ctx;
    Text t;
    const uint8_t *vars;      // the program's VariableBuffer
    const uint8_t *lits;      // the program's LiteralPool
    const uint8_t *current;   // the running image's literal pool
    bool parenIsCall[64];
    int depth;
};

void appendPoolText(Rebuild &b, const uint8_t *pool, int32_t index) {
    uint32_t n;
    const char *s = poolString(pool, index, &n);
    append(b.ctx, b.t, s, n);
}

// A variable reference (simple, stem or compound); returns the cell after it.
const uint8_t *appendSymbol(Rebuild &b, const uint8_t *cell) {
    int code = cellCodeAt(cell);
    int32_t v = cellValueAt(cell);
    switch (code) {
    case TK_STEM:
    case TK_SYMBOL:
        appendPoolText(b, b.vars, v);
        return cell + CELL_BYTES;
    case TK_STEM_BYNAME:
    case TK_SYMBOL_BYNAME:
        appendPoolText(b, b.current, v);
        return cell + CELL_BYTES;
    case TK_COMPOUND:
    case TK_COMPOUND_BYNAME: {
        const uint8_t *end = cell + (ptrdiff_t)v * CELL_BYTES;
        const uint8_t *stem = cell + CELL_BYTES;
        uint32_t n;
        const uint8_t *pool = cellCodeAt(stem) == TK_STEM ? b.vars : b.current;
        const char *s = poolString(pool, cellValueAt(stem), &n);
        if (n && s[n - 1] == '.') n--;
        append(b.ctx, b.t, s, n);
        for (const uint8_t *p = stem + CELL_BYTES; p < end; p += CELL_BYTES) {
            append(b.ctx, b.t, ".", 1);
            int tc = cellCodeAt(p);
            const uint8_t *tp = tc == TK_TAIL_CONST ? b.lits : tc == TK_TAIL_VAR ? b.vars : b.current;
            appendPoolText(b, tp, cellValueAt(p));
        }
        return end;
    }
    default:
        return cell + CELL_BYTES;
    }
}

// One cell (or the cells it owns); returns the next cell to look at.
const uint8_t *appendCell(Rebuild &b, const uint8_t *cell, bool head) {
    InvocationContext *ctx = b.ctx;
    int code = cellCodeAt(cell);
    int32_t v = cellValueAt(cell);
    const uint8_t *next = cell + CELL_BYTES;
    if (code >= 1 && code <= KW_LAST) {
        int32_t n;
        const char *kw = keywordText(code, &n);
        append(ctx, b.t, kw, (size_t)n);
        append(ctx, b.t, " ", 1);
        if ((code == KW_WHILE || code == KW_UNTIL) && cellCodeAt(next) == TK_COND_END) next += CELL_BYTES;
        return next;
    }
    if (const char *op = operatorText(code)) {
        append(ctx, b.t, op);
        append(ctx, b.t, " ", 1);
        if (code == TK_LPAREN && b.depth < 64) b.parenIsCall[b.depth++] = false;
        return next;
    }
    switch (code) {
    case TK_BLANK_CONCAT:
        trimBlanks(b.t);
        append(ctx, b.t, " ", 1);
        return next;
    case TK_ABUT:
        trimBlanks(b.t);
        return next;
    case TK_STEM:
    case TK_SYMBOL:
    case TK_STEM_BYNAME:
    case TK_SYMBOL_BYNAME:
    case TK_COMPOUND:
    case TK_COMPOUND_BYNAME:
        next = appendSymbol(b, cell);
        append(ctx, b.t, " ", 1);
        return next;
    case TK_NUMBER:
    case TK_CONSTANT:
    case TK_PERIOD:
    case TK_INVALID:
        appendPoolText(b, b.lits, v);
        append(ctx, b.t, " ", 1);
        return next;
    case TK_NUMBER_BYNAME:
    case TK_CONSTANT_BYNAME:
    case TK_INVALID_BYNAME:
        appendPoolText(b, b.current, v);
        append(ctx, b.t, " ", 1);
        return next;
    case TK_STRING:
    case TK_STRING_BYNAME:
        append(ctx, b.t, "'", 1);
        appendPoolText(b, code == TK_STRING ? b.lits : b.current, v);
        append(ctx, b.t, "' ", 2);
        return next;
    case TK_HEXSTRING:
    case TK_HEXSTRING_BYNAME:
    case TK_BINSTRING:
    case TK_BINSTRING_BYNAME: {
        bool hex = code == TK_HEXSTRING || code == TK_HEXSTRING_BYNAME;
        append(ctx, b.t, "'", 1);
        appendPoolText(b, (code == TK_HEXSTRING || code == TK_BINSTRING) ? b.lits : b.current, v);
        append(ctx, b.t, hex ? "'x " : "'b ");
        return next + CELL_BYTES;  // the packed value
    }
    case TK_CALL_SYMBOL:
    case TK_CALL_STRING: {
        // The name cell, the reference cell and the opening parenthesis.
        const uint8_t *name = next;
        int nc = cellCodeAt(name);
        const char *close = "'(";
        if (nc == TK_HEXSTRING_BYNAME || nc == TK_HEXSTRING) close = "'x(";
        if (nc == TK_BINSTRING_BYNAME || nc == TK_BINSTRING) close = "'b(";
        const uint8_t *pool = (nc == TK_SYMBOL || nc == TK_STRING || nc == TK_NUMBER || nc == TK_CONSTANT ||
                               nc == TK_HEXSTRING || nc == TK_BINSTRING)
                                  ? b.lits
                                  : b.current;
        if (code == TK_CALL_STRING) append(ctx, b.t, "'", 1);
        appendPoolText(b, pool, cellValueAt(name));
        append(ctx, b.t, code == TK_CALL_STRING ? close : "(");
        const uint8_t *p = name + CELL_BYTES;
        if (nc >= TK_HEXSTRING && nc <= TK_BINSTRING_BYNAME) p += CELL_BYTES;
        int rc = cellCodeAt(p);
        if (rc >= REF_CALL_SYMBOL && rc <= REF_EXTERNAL) p += CELL_BYTES;
        if (cellCodeAt(p) == TK_LPAREN) p += CELL_BYTES;
        if (b.depth < 64) b.parenIsCall[b.depth++] = true;
        return p;
    }
    case TK_RPAREN: {
        bool call = b.depth > 0 && b.parenIsCall[b.depth - 1];
        if (b.depth > 0) b.depth--;
        if (call) trimBlanks(b.t);
        append(ctx, b.t, ") ", 2);
        return next;
    }
    case TK_COLON:
        append(ctx, b.t, ": ", 2);
        return next;
    case TK_COMMA:
        trimBlanks(b.t);
        append(ctx, b.t, ", ", 2);
        return next;
    case CL_ASSIGN: {
        const uint8_t *p = appendSymbol(b, next);
        append(ctx, b.t, " = ", 3);
        return p;
    }
    case CL_LABEL: {
        const uint8_t *name = cell + 2 * CELL_BYTES;
        appendPoolText(b, b.lits, cellValueAt(name));
        append(ctx, b.t, ": ", 2);
        return name + CELL_BYTES;
    }
    case CL_DO_FOREVER:
        append(ctx, b.t, "Do Forever ");
        return cellCodeAt(next) == TK_COND_END ? next + CELL_BYTES : next;
    case CL_DO_WHILE:
    case CL_DO_UNTIL:
    case CL_DO_COUNT:
        append(ctx, b.t, "Do ");
        return cellCodeAt(next) == TK_COND_END ? next + CELL_BYTES : next;
    case CL_DO_CONTROLLED: {
        append(ctx, b.t, "Do ");
        const uint8_t *p = cellCodeAt(next) == TK_COND_END ? next + CELL_BYTES : next;
        p = appendSymbol(b, p);
        append(ctx, b.t, " = ", 3);
        return p;
    }
    case CL_DO_SIMPLE: append(ctx, b.t, "Do "); return next;
    case CL_PARSE_UPPER: append(ctx, b.t, "Parse Upper "); return next;
    case CL_SIGNAL_ON: append(ctx, b.t, "Signal On "); return next;
    case CL_SIGNAL_OFF: append(ctx, b.t, "Signal Off "); return next;
    case CL_SIGNAL_VALUE: append(ctx, b.t, "Signal Value "); return next;
    case CL_SIGNAL_EXPR:
    case CL_SIGNAL: append(ctx, b.t, "Signal "); return next;
    case CL_TRACE_SETTING:
    case CL_TRACE_EXPR: append(ctx, b.t, "Trace "); return next;
    case CL_TRACE_VALUE: append(ctx, b.t, "Trace Value "); return next;
    case CL_DIGITS_DEFAULT:
    case CL_DIGITS: append(ctx, b.t, "Numeric Digits "); return next;
    case CL_FUZZ_DEFAULT:
    case CL_FUZZ: append(ctx, b.t, "Numeric Fuzz "); return next;
    case CL_FORM_DEFAULT:
    case CL_FORM_EXPR: append(ctx, b.t, "Numeric Form "); return next;
    case CL_FORM_SCIENTIFIC: append(ctx, b.t, "Numeric Form Scientific "); return next;
    case CL_FORM_ENGINEERING: append(ctx, b.t, "Numeric Form Engineering "); return next;
    case CL_FORM_VALUE: append(ctx, b.t, "Numeric Form Value "); return next;
    case CL_ADDRESS_VALUE: append(ctx, b.t, "Address Value "); return next;
    case CL_ADDRESS_SWAP:
    case CL_ADDRESS_COMMAND:
    case CL_ADDRESS_SET:
    case CL_ADDRESS_EXPR: append(ctx, b.t, "Address "); return next;
    case CL_CALL: append(ctx, b.t, "Call "); return next;
    case CL_CALL_ON: append(ctx, b.t, "Call On "); return next;
    case CL_CALL_OFF: append(ctx, b.t, "Call Off "); return next;
    case TK_ERROR: return next + CELL_BYTES;
    default:
        (void)head;
        return next;
    }
}

}  // namespace

StringRef rebuildClause(InvocationContext *ctx, const uint8_t *clause) {
    Rebuild b;
    b.ctx = ctx;
    b.t = Text{nullptr, 0, 0};
    b.vars = ctx->p.variableNames;
    b.lits = ctx->p.mainImage.literals;
    b.current = ctx->r.image.literals ? ctx->r.image.literals : b.lits;
    b.depth = 0;
    const uint8_t *cell = clause;
    if (cellCodeAt(cell) == CL_ERROR) cell += 2 * CELL_BYTES;
    int headCode = cellCodeAt(cell);
    bool label = headCode == CL_LABEL;
    bool endsEarly = false;
    if (headCode != CL_EOF) {
        int previous = headCode;
        cell = appendCell(b, cell, true);
        for (;;) {
            int code = cellCodeAt(cell);
            if (code == CL_EOF || code == CELL_LINK) break;
            if (code == CL_ERROR) {
                endsEarly = true;
                break;
            }
            bool belongs = ((previous == KW_PARSE || previous == CL_PARSE_UPPER) && (code == KW_ARG || code == KW_PULL)) ||
                           (previous == KW_END && code == CL_END_NAMED);
            if (!belongs && startsClause(code)) break;
            previous = code;
            cell = appendCell(b, cell, false);
        }
    }
    trimBlanks(b.t);
    if (!label || endsEarly) append(ctx, b.t, ";", 1);
    StringRef r = stringFromBytes(ctx, b.t.p ? b.t.p : "", b.t.n);
    contextFree(ctx, b.t.p);
    return r;
}

void traceClause(InvocationContext *ctx, const uint8_t *clause) {
    if (!showLine(ctx, true)) return;
    StringRef text = rebuildClause(ctx, clause);
    writeLine(ctx, true, "*-*", 2 * ctx->r.traceIndent, text.data(), text.length());
    stringRelease(ctx, text.block);
}

void traceBack(InvocationContext *ctx, const uint8_t *clause) {
    if (!showLine(ctx, true)) return;
    StringRef text = rebuildClause(ctx, clause);
    writeLine(ctx, true, "+++", 2 * ctx->r.traceIndent, text.data(), text.length());
    stringRelease(ctx, text.block);
}

void traceValue(InvocationContext *ctx, const char *prefix, StringRef value) {
    if (!showLine(ctx, false)) return;
    quotedLine(ctx, false, prefix, value);
}

void traceCommand(InvocationContext *ctx, StringRef command) {
    if (!showLine(ctx, true)) return;
    quotedLine(ctx, true, ">>>", command);
}

void traceReturnCode(InvocationContext *ctx, StringRef rc) {
    if (rc.length() == 0) return;
    int32_t n;
    if (toWholeNumber(ctx, rc, 9, &n) == 0 && n == 0) return;
    if (!showLine(ctx, true)) return;
    Text t = {nullptr, 0, 0};
    append(ctx, t, "RC(", 3);
    append(ctx, t, rc.data(), rc.length());
    append(ctx, t, ")", 1);
    writeLine(ctx, false, "+++", 2 * ctx->r.traceIndent + 2, t.p, t.n);
    contextFree(ctx, t.p);
}

void applyTraceSetting(InvocationContext *ctx, const char *text, size_t length, bool forced) {
    uint16_t setting = ctx->debugInputActive ? ctx->savedTraceSetting : ctx->r.traceSetting;
    int32_t count = ctx->traceCount;
    uint8_t banner = ctx->debugBannerShown;
    bool wasInteractive = (ctx->r.traceSetting & TRACE_INTERACTIVE_BIT) != 0;
    if (length == 0) {
        setting = TRACE_NORMAL_SETTING;
    } else {
        size_t i = 0;
        bool prefix = false;
        while (i < length && text[i] == '?') {
            setting ^= TRACE_INTERACTIVE_BIT;
            prefix = true;
            banner = 0;
            i++;
        }
        if (i < length) {
            char c = text[i];
            if (c >= 'a' && c <= 'z') c = (char)(c - 32);
            if (c == '+' || c == '-' || (c >= '0' && c <= '9')) {
                if (prefix) raiseError(ctx, 24);
                StringRef s = stringFromBytes(ctx, text + i, length - i);
                int32_t n;
                int bad = toWholeNumber(ctx, s, ctx->r.numericDigits, &n);
                stringRelease(ctx, s.block);
                if (bad) raiseError(ctx, 24);
                count = n >= 0 ? n + 1 : n;
            } else {
                const SettingLetter *found = nullptr;
                for (const SettingLetter &l : settingLetters)
                    if (l.letter == c) found = &l;
                if (!found) raiseError(ctx, 24);
                setting = (uint16_t)(found->value | (setting & TRACE_INTERACTIVE_BIT));
                if (c == 'O') {
                    setting = 0;
                    count = 0;
                    banner = 0;
                }
            }
        }
    }
    if (!forced && wasInteractive && !ctx->debugInputActive) return;
    if ((setting & ~TRACE_INTERACTIVE_BIT) == 0) setting = 0;
    ctx->r.traceSetting = setting;
    if (ctx->debugInputActive) ctx->savedTraceSetting = setting;
    ctx->debugBannerShown = banner;
    ctx->traceCount = count;
    ctx->traceCountLastStep = 0;
}

StringRef traceSettingText(InvocationContext *ctx) {
    uint16_t s = ctx->r.traceSetting;
    char buf[2];
    size_t n = 0;
    if (s & TRACE_INTERACTIVE_BIT) buf[n++] = '?';
    uint16_t letters = (uint16_t)(s & ~TRACE_INTERACTIVE_BIT);
    char letter = 'O';
    static const char order[] = "CARLIFEN";
    for (const char *p = order; *p; p++)
        for (const SettingLetter &l : settingLetters)
            if (l.letter == *p && l.value == letters && letter == 'O') letter = *p;
    buf[n++] = letter;
    return stringFromBytes(ctx, buf, n);
}
