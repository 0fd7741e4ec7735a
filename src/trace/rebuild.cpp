// Rebuilding a clause's text from its cells: keywords in capitalised form,
// one blank between tokens and a final ";".
#include <cstring>
#include "context/context.h"
#include "errors/raise.h"
#include "trace/trace.h"
#include "translate/image.h"
#include "translate/scanner.h"

namespace {

struct TextBuffer {
    InvocationContext *ctx;
    char *p;
    size_t n, cap;
};

void grow(TextBuffer *b, size_t more) {
    size_t want = b->n + more;
    if (want <= b->cap) return;
    size_t cap = b->cap ? b->cap * 2 : 256;
    while (cap < want) cap *= 2;
    char *q = (char *)contextRealloc(b->ctx, b->p, cap);
    if (!q) raiseError(b->ctx, 5);
    b->p = q;
    b->cap = cap;
}

void put(TextBuffer *b, const char *s, size_t n) {
    grow(b, n);
    if (n) std::memcpy(b->p + b->n, s, n);
    b->n += n;
}
void put(TextBuffer *b, const char *s) { put(b, s, std::strlen(s)); }
void trim(TextBuffer *b) {
    while (b->n && b->p[b->n - 1] == ' ') b->n--;
}

const char *const operatorTexts[] = {
    "[fence]", "||", "", "", "+", "-", "*", "%", "//", "==", "\\==", "=", "<>", "<", "<=", ">", ">=",
    "|", "&", "\\", ">>", "<<", ">>=", "<<=", "&&", "/", "**", "(",
};  // codes 61..88

// The text a name or literal cell stands for: variable names from the
// VariableBuffer, primary literals from the program's pool, the codes plus
// one from the pool of the running image.
const char *cellText(InvocationContext *ctx, const uint8_t *cell, uint32_t *n) {
    int code = cellCodeAt(cell);
    int32_t k = cellValueAt(cell);
    const uint8_t *pool;
    switch (code) {
    case TK_STEM:
    case TK_SYMBOL:
    case TK_TAIL_VAR:
        pool = ctx->p.variableNames;
        break;
    case TK_NUMBER:
    case TK_CONSTANT:
    case TK_PERIOD:
    case TK_INVALID:
    case TK_STRING:
    case TK_HEXSTRING:
    case TK_BINSTRING:
    case TK_TAIL_CONST:
        pool = ctx->p.mainImage.literals;
        break;
    default:
        pool = ctx->r.image.literals;
        break;
    }
    if (!pool || k < 1 || k > poolCount(pool)) {
        *n = 0;
        return "";
    }
    return poolText(pool, k, n);
}

void putCellText(InvocationContext *ctx, TextBuffer *b, const uint8_t *cell) {
    uint32_t n;
    const char *t = cellText(ctx, cell, &n);
    put(b, t, n);
}

// Does a cell with this code start another clause?
bool startsClause(int code) {
    return (code >= 1 && code <= 7) || (code >= 9 && code <= 27) || (code >= 150 && code <= 153) ||
           (code >= 156 && code <= 161) || (code >= 163 && code <= 194) || code == 205 || code == 206 ||
           (code >= CL_PARSE_LOWER && code <= CL_PARSE_LOWER_CASELESS) ||
           code == KW_ELSE || code == KW_THEN || code == CL_ERROR;
}

const char *headText(int code) {
    switch (code) {
    case CL_DO_SIMPLE:
    case CL_DO_WHILE:
    case CL_DO_UNTIL:
    case CL_DO_COUNT:
    case CL_DO_CONTROLLED: return "Do ";
    case CL_DO_FOREVER: return "Do Forever ";
    case CL_PARSE_UPPER: return "Parse Upper ";
    case CL_PARSE_LOWER: return "Parse Lower ";
    case CL_PARSE_CASELESS: return "Parse Caseless ";
    case CL_PARSE_UPPER_CASELESS: return "Parse Upper Caseless ";
    case CL_PARSE_LOWER_CASELESS: return "Parse Lower Caseless ";
    case CL_SIGNAL_ON: return "Signal On ";
    case CL_SIGNAL_OFF: return "Signal Off ";
    case CL_SIGNAL_VALUE: return "Signal Value ";
    case CL_SIGNAL_EXPR:
    case CL_SIGNAL: return "Signal ";
    case CL_TRACE_SETTING:
    case CL_TRACE_EXPR: return "Trace ";
    case CL_TRACE_VALUE: return "Trace Value ";
    case CL_DIGITS_DEFAULT:
    case CL_DIGITS: return "Numeric Digits ";
    case CL_FUZZ_DEFAULT:
    case CL_FUZZ: return "Numeric Fuzz ";
    case CL_FORM_DEFAULT:
    case CL_FORM_EXPR: return "Numeric Form ";
    case CL_FORM_SCIENTIFIC: return "Numeric Form Scientific ";
    case CL_FORM_ENGINEERING: return "Numeric Form Engineering ";
    case CL_FORM_VALUE: return "Numeric Form Value ";
    case CL_ADDRESS_VALUE: return "Address Value ";
    case CL_ADDRESS_SWAP:
    case CL_ADDRESS_COMMAND:
    case CL_ADDRESS_SET:
    case CL_ADDRESS_EXPR: return "Address ";
    case CL_CALL: return "Call ";
    case CL_CALL_ON: return "Call On ";
    case CL_CALL_OFF: return "Call Off ";
    default: return nullptr;
    }
}

constexpr ptrdiff_t CELL = CELL_BYTES;

}  // namespace

char *rebuildClause(InvocationContext *ctx, const uint8_t *clause, size_t *length) {
    TextBuffer b{ctx, nullptr, 0, 0};
    grow(&b, 128);
    const uint8_t *c = clause;
    if (cellCodeAt(c) == CL_ERROR) c += 2 * CELL;
    bool first = true;
    bool label = false;
    bool assignPending = false;  // "= " goes after the next unit (a target)
    int previous = 0;
    // Open parentheses: bit set when the parenthesis belongs to a call.
    uint64_t parens = 0;
    int depth = 0;
    for (;;) {
        int code = cellCodeAt(c);
        if (code == CL_EOF || code == CELL_LINK) break;
        if (!first && startsClause(code)) {
            bool belongs = (isParseHead(previous) &&
                            (code == KW_ARG || code == KW_PULL)) ||
                           (previous == KW_END && code == CL_END_NAMED);
            if (!belongs) {
                if (code == CL_ERROR) {
                    trim(&b);
                    put(&b, ";");
                    *length = b.n;
                    return b.p;
                }
                break;
            }
        }
        first = false;
        previous = code;
        bool assignAfter = false;
        const uint8_t *next = c + CELL;
        if (code >= 1 && code <= KW_LAST) {
            int32_t n;
            const char *t = keywordText(code, &n);
            put(&b, t, (size_t)n);
            put(&b, " ");
            if ((code == KW_WHILE || code == KW_UNTIL) && cellCodeAt(next) == TK_COND_END) next += CELL;
        } else if (code == TK_FENCE || code == TK_CONCAT || (code >= TK_PLUS && code <= TK_LPAREN)) {
            put(&b, operatorTexts[code - TK_FENCE]);
            put(&b, " ");
            if (code == TK_LPAREN) {
                if (depth < 64) parens &= ~(1ull << depth);
                depth++;
            }
        } else if (code == TK_BLANK_CONCAT) {
            trim(&b);
            put(&b, " ");
        } else if (code == TK_ABUT) {
            trim(&b);
        } else if (code == TK_COMPOUND || code == TK_COMPOUND_BYNAME) {
            int32_t cells = cellValueAt(c);
            const uint8_t *stem = c + CELL;
            uint32_t n;
            const char *t = cellText(ctx, stem, &n);
            if (n && t[n - 1] == '.') n--;
            put(&b, t, n);
            for (int32_t i = 2; i < cells; i++) {
                put(&b, ".");
                putCellText(ctx, &b, c + i * CELL);
            }
            put(&b, " ");
            next = c + (cells > 1 ? cells : 1) * CELL;
        } else if ((code >= TK_STEM && code <= TK_SYMBOL_BYNAME) || (code >= TK_NUMBER && code <= TK_INVALID_BYNAME) ||
                   (code >= TK_TAIL_CONST && code <= TK_TAIL_VAR_BYNAME)) {
            putCellText(ctx, &b, c);
            put(&b, " ");
        } else if (code == TK_STRING || code == TK_STRING_BYNAME) {
            put(&b, "'");
            putCellText(ctx, &b, c);
            put(&b, "' ");
        } else if (code >= TK_HEXSTRING && code <= TK_BINSTRING_BYNAME) {
            put(&b, "'");
            putCellText(ctx, &b, c);
            put(&b, code <= TK_HEXSTRING_BYNAME ? "'x " : "'b ");
            next += CELL;  // the packed value
        } else if (code == TK_CALL_SYMBOL || code == TK_CALL_STRING) {
            const uint8_t *name = next;
            int nc = cellCodeAt(name);
            if (code == TK_CALL_SYMBOL) {
                putCellText(ctx, &b, name);
                put(&b, "(");
            } else {
                put(&b, "'");
                putCellText(ctx, &b, name);
                put(&b, nc >= TK_HEXSTRING && nc <= TK_HEXSTRING_BYNAME   ? "'x("
                        : nc >= TK_BINSTRING && nc <= TK_BINSTRING_BYNAME ? "'b("
                                                                          : "'(");
                if (nc >= TK_HEXSTRING && nc <= TK_BINSTRING_BYNAME) name += CELL;
            }
            next = name + CELL;
            if (cellCodeAt(next) >= REF_CALL_SYMBOL && cellCodeAt(next) <= REF_EXTERNAL) next += CELL;
            if (cellCodeAt(next) == TK_LPAREN) next += CELL;
            if (depth < 64) parens |= 1ull << depth;
            depth++;
        } else if (code == TK_RPAREN) {
            bool call = false;
            if (depth > 0) {
                depth--;
                call = depth < 64 && (parens >> depth & 1);
            }
            if (call) trim(&b);
            put(&b, ") ");
        } else if (code == TK_COLON) {
            put(&b, ": ");
        } else if (code == TK_COMMA) {
            trim(&b);
            put(&b, ", ");
        } else if (code == CL_ASSIGN) {
            assignPending = true;
        } else if (code == CL_LABEL) {
            // The name cell holds the literal index of the label's name.
            const uint8_t *pool = ctx->p.mainImage.literals;
            int32_t k = cellValueAt(c + 2 * CELL);
            uint32_t n = 0;
            const char *t = pool && k >= 1 && k <= poolCount(pool) ? poolText(pool, k, &n) : "";
            put(&b, t, n);
            put(&b, ": ");
            label = true;
            next = c + 3 * CELL;
        } else if (code == TK_ERROR) {
            next += CELL;
        } else if (const char *t = headText(code)) {
            put(&b, t);
            if (code != CL_DO_SIMPLE && code >= CL_DO_FOREVER && code <= CL_DO_COUNT &&
                cellCodeAt(next) == TK_COND_END)
                next += CELL;
            if (code == CL_DO_CONTROLLED) assignPending = true;
            c = next;
            continue;  // the target of a controlled DO follows
        }
        // Everything else (jumps, references, condition ends, END names) shows nothing.
        if (assignPending && code != CL_ASSIGN) {
            assignAfter = true;
            assignPending = false;
        }
        if (assignAfter) put(&b, "= ");
        c = next;
    }
    trim(&b);
    if (!label) put(&b, ";");
    *length = b.n;
    return b.p;
}
