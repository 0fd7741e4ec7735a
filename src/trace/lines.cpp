// Trace lines: a 7-character left part (line number or blanks), a
// 3-character prefix, 3 blanks, the indentation and the body. Control
// characters are shown as "?"; the line goes to the trace-output path.
#include <cstring>
#include "context/context.h"
#include "eval/trace_hooks.h"
#include "exec/terminal.h"
#include "trace/trace.h"
#include "translate/image.h"
#include "exec/executor.h"

namespace {

// One step of output suppression for a clause-like line; true when the line
// is hidden. From -1 the last step is taken on the following clause, so that
// TRACE -n hides exactly n clauses.
bool hideClauseLine(InvocationContext *ctx) {
    if (ctx->traceCount >= 0) return false;
    if (ctx->traceCount == -1) {
        if (ctx->traceCountLastStep) {
            ctx->traceCount = 0;
            ctx->traceCountLastStep = 0;
            return false;
        }
        ctx->traceCountLastStep = 1;
        return true;
    }
    ctx->traceCount++;
    return true;
}

bool isLeadByte(const InvocationContext *ctx, unsigned char c) {
    for (int i = 0; i + 1 < 16 && ctx->dbcsRanges[i]; i += 2)
        if (c >= ctx->dbcsRanges[i] && c <= ctx->dbcsRanges[i + 1]) return true;
    return false;
}

int32_t indentOf(const InvocationContext *ctx, int extra) {
    // Nesting deeper than the standard limit (the extended dialect) does not
    // widen the lines further.
    int32_t depth = ctx->r.traceIndent < MAX_NESTING ? ctx->r.traceIndent : MAX_NESTING;
    int32_t n = 2 * depth + extra;
    return n < 0 ? 0 : n;
}

// Compose and write one line. line < 0: the left part is blank. quoted: the
// body is shown between double quotes.
void writeLine(InvocationContext *ctx, int32_t line, const char *prefix, int32_t indent, const char *body,
               size_t bodyLength, bool quoted) {
    size_t n = 7 + 3 + 3 + (size_t)indent + bodyLength + (quoted ? 2 : 0);
    char small[512];
    char *p = n <= sizeof small ? small : (char *)contextAlloc(ctx, n);
    if (!p) return;
    std::memset(p, ' ', 7);
    if (line >= 0) {
        char digits[12];
        int k = 0;
        uint32_t v = (uint32_t)line;
        do {
            digits[k++] = (char)('0' + v % 10);
            v /= 10;
        } while (v);
        // More than 6 digits: the first 6 are kept.
        int shown = k > 6 ? 6 : k;
        for (int i = 0; i < shown; i++) p[6 - shown + i] = digits[k - 1 - i];
    }
    std::memcpy(p + 7, prefix, 3);
    std::memset(p + 10, ' ', 3 + (size_t)indent);
    size_t at = 13 + (size_t)indent;
    if (quoted) p[at++] = '"';
    if (bodyLength) std::memcpy(p + at, body, bodyLength);
    at += bodyLength;
    if (quoted) p[at++] = '"';
    for (size_t i = 0; i < at; i++) {
        unsigned char c = (unsigned char)p[i];
        if (ctx->dbcsRanges[0] && isLeadByte(ctx, c) && i + 1 < at) {
            i++;
            continue;
        }
        if (c < 0x20) p[i] = '?';
    }
    writeTraceText(ctx, p, at);
    if (p != small) contextFree(ctx, p);
}

void clauseLine(InvocationContext *ctx, const uint8_t *clause, const char *prefix) {
    if (!clause) return;
    if (hideClauseLine(ctx)) return;
    size_t n;
    char *text = rebuildClause(ctx, clause, &n);
    int32_t line = cellValueAt(clause);
    ctx->lastTracedLine = line;
    writeLine(ctx, line, prefix, indentOf(ctx, 0), text, n, false);
    contextFree(ctx, text);
}

}  // namespace

void writeTraceText(InvocationContext *ctx, const char *text, size_t length) {
    StringRef line = bytesToRef(ctx, text, length);
    writeTerminalLine(ctx, line, TERMINAL_TRACE);
}

void traceClause(InvocationContext *ctx, const uint8_t *clause) { clauseLine(ctx, clause, "*-*"); }

void traceBack(InvocationContext *ctx, const uint8_t *clause) { clauseLine(ctx, clause, "+++"); }

void traceValue(InvocationContext *ctx, const char *prefix, StringRef value) {
    if (ctx->traceCount < 0) return;
    writeLine(ctx, -1, prefix, indentOf(ctx, 2), value.data(), value.length(), true);
}

void traceIntermediate(InvocationContext *ctx, const char *tag, StringRef value) { traceValue(ctx, tag, value); }

void traceCommand(InvocationContext *ctx, StringRef command) {
    if (hideClauseLine(ctx)) return;
    writeLine(ctx, ctx->r.clauseLine, ">>>", indentOf(ctx, 2), command.data(), command.length(), true);
}

// The return code is shown when it is not empty and is not the number 0.
static bool returnCodeWorthShowing(StringRef rc) {
    size_t n = rc.length();
    if (n == 0) return false;
    const char *p = rc.data();
    size_t i = 0;
    while (i < n && p[i] == ' ') i++;
    size_t j = n;
    while (j > i && p[j - 1] == ' ') j--;
    if (i < j && (p[i] == '+' || p[i] == '-')) i++;
    if (i == j) return true;
    for (size_t k = i; k < j; k++)
        if (p[k] != '0') return true;
    return false;
}

void traceReturnCode(InvocationContext *ctx, StringRef rc) {
    if (!returnCodeWorthShowing(rc)) return;
    if (hideClauseLine(ctx)) return;
    size_t n = rc.length();
    char small[64];
    char *p = n + 4 <= sizeof small ? small : (char *)contextAlloc(ctx, n + 4);
    if (!p) return;
    std::memcpy(p, "RC(", 3);
    if (n) std::memcpy(p + 3, rc.data(), n);
    p[3 + n] = ')';
    writeLine(ctx, -1, "+++", indentOf(ctx, 2), p, n + 4, false);
    if (p != small) contextFree(ctx, p);
}
