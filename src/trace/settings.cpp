// The trace setting: setting texts, the TRACE instruction, the TRACE built-in
// and the setting a program starts with.
#include "context/context.h"
#include "platform/process.h"
#include "arith/arith.h"
#include "builtins/args.h"
#include "builtins/handlers.h"
#include "eval/expression.h"
#include "errors/raise.h"
#include "trace/trace.h"
#include "translate/image.h"

namespace {

constexpr uint16_t SETTING_ALL = 0x06;
constexpr uint16_t SETTING_COMMANDS = 0x02;
constexpr uint16_t SETTING_ERROR = 0x60;
constexpr uint16_t SETTING_FAILURE = 0x40;
constexpr uint16_t SETTING_INTERMEDIATES = 0x17;
constexpr uint16_t SETTING_LABELS = 0x08;
constexpr uint16_t SETTING_RESULTS = 0x07;

// Value of a setting letter (upper case); -1 for O, -2 when not a letter.
int letterValue(char c) {
    switch (c) {
    case 'A': return SETTING_ALL;
    case 'C': return SETTING_COMMANDS;
    case 'E': return SETTING_ERROR;
    case 'F': return SETTING_FAILURE;
    case 'I': return SETTING_INTERMEDIATES;
    case 'L': return SETTING_LABELS;
    case 'N': return TRACE_NORMAL;
    case 'R': return SETTING_RESULTS;
    case 'O': return -1;
    default: return -2;
    }
}

inline void releaseValue(InvocationContext *ctx, StringRef v) {
    if (v.start && v.block->shareCount == 0) stringRelease(ctx, v.block);
}

}  // namespace

uint16_t initialTraceSetting() {
    const char *v = platformGetEnvironment("RXTRACE");
    if (!v) return TRACE_NORMAL;
    if ((v[0] != 'o' && v[0] != 'O') || (v[1] != 'n' && v[1] != 'N')) return TRACE_NORMAL;
    for (const char *p = v + 2; *p; p++)
        if (*p != ' ') return TRACE_NORMAL;
    return TRACE_INTERACTIVE | SETTING_RESULTS;
}

void applyTraceSetting(InvocationContext *ctx, const char *text, size_t length, bool forced) {
    const uint16_t current = ctx->debugInputActive ? ctx->savedTraceSetting : ctx->r.traceSetting;
    uint16_t setting = current;
    int32_t count = ctx->traceCount;
    uint8_t banner = ctx->debugBannerShown;
    if (length == 0) {
        setting = TRACE_NORMAL;
    } else {
        size_t i = 0;
        bool prefix = false;
        while (i < length && text[i] == '?') {
            setting ^= TRACE_INTERACTIVE;
            prefix = true;
            banner = 0;
            i++;
        }
        char c = i < length ? upperChar(text[i]) : 0;
        if (c == '+' || c == '-' || (c >= '0' && c <= '9')) {
            if (prefix) raiseError(ctx, 24);
            StringRef number = stringFromBytes(ctx, text + i, length - i);
            int32_t n;
            int err = toWholeNumber(ctx, number, ctx->r.numericDigits, &n);
            releaseValue(ctx, number);
            if (err) raiseError(ctx, 24);
            count = n >= 0 ? n + 1 : n;
            ctx->traceCountLastStep = 0;
        } else if (i < length) {
            int value = letterValue(c);
            if (value == -2) raiseError(ctx, 24);
            if (value == -1) {
                setting = 0;
                count = 0;
                banner = 0;
            } else {
                setting = (uint16_t)((setting & TRACE_INTERACTIVE) | value);
            }
        }
        // "?" alone keeps the letter and toggles interactive tracing.
    }
    if (!forced && (current & TRACE_INTERACTIVE) && !ctx->debugInputActive) return;
    if ((setting & TRACE_LETTER_BITS) == 0) setting = 0;
    ctx->r.traceSetting = setting;
    if (ctx->debugInputActive) ctx->savedTraceSetting = setting;
    ctx->debugBannerShown = banner;
    ctx->traceCount = count;
}

void executeTrace(InvocationContext *ctx, int code) {
    if (code == KW_TRACE) {
        applyTraceSetting(ctx, "", 0, false);
        return;
    }
    if (code == CL_TRACE_SETTING) {
        const uint8_t *cell = ctx->r.currentCell;
        int c = cellCodeAt(cell);
        if (c >= TK_HEXSTRING && c <= TK_BINSTRING_BYNAME) cell += CELL_BYTES;
        uint32_t n;
        const char *text = poolText(ctx->r.image.literals, cellValueAt(cell), &n);
        ctx->r.currentCell = cell + CELL_BYTES;
        applyTraceSetting(ctx, text, n, false);
        return;
    }
    StringRef v = evaluateClauseExpression(ctx);
    stringShare(v);
    applyTraceSetting(ctx, v.data(), v.length(), false);
    stringUnshare(ctx, v);
}

size_t traceSettingText(uint16_t setting, char out[3]) {
    size_t n = 0;
    if (setting & TRACE_INTERACTIVE) out[n++] = '?';
    static const char letters[] = "CARLIFEN";
    char letter = 'O';
    for (const char *p = letters; *p; p++)
        if (letterValue(*p) == (int)(setting & ~TRACE_INTERACTIVE)) letter = *p;
    out[n++] = letter;
    return n;
}

// TRACE([setting]): the setting before the call; with an argument the
// setting is applied as a forced setting.
NREXX_BUILTIN(builtinTrace) {
    uint16_t before = ctx->debugInputActive ? ctx->savedTraceSetting : ctx->r.traceSetting;
    char text[3];
    size_t n = traceSettingText(before, text);
    if (argGiven(argCount, args, 0)) {
        StringRef a = args[0];
        if (a.length() == 0) raiseError(ctx, 40);
        char c = a.data()[0];
        if (c == '+' || c == '-' || (c >= '0' && c <= '9')) raiseError(ctx, 24);
        applyTraceSetting(ctx, a.data(), a.length(), true);
    }
    *result = copyResult(ctx, text, n);
}
