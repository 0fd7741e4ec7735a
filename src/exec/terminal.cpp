// Terminal input and output: SAY and trace lines to standard output and
// standard error, line reads from standard input.
#include "exec/terminal.h"
#include <cstring>
#include "api/context.h"
#include "api/platform/files.h"
#include "api/platform/input.h"
#include "api/platform/output.h"
#include "builtins/dbcs.h"
#include "exec/conditions.h"
#include "host/exits.h"
#include "host/queue_access.h"

// RXSIO subfunctions.
constexpr int SIO_SAY = 1;
constexpr int SIO_TRACE = 2;
constexpr int SIO_READ = 3;
constexpr int SIO_DEBUG_READ = 4;

bool offerTerminalExit(InvocationContext *ctx, int subfunction, StringRef *line) {
    return terminalExit(ctx, subfunction, line);
}

void writeTerminalLine(InvocationContext *ctx, StringRef value, int kind) {
    StringRef line = value;
    bool handled = offerTerminalExit(ctx, kind == TERMINAL_TRACE ? SIO_TRACE : SIO_SAY, &line);
    // Under EXMODE, SAY of an invalid mixed string is an error, even when
    // the exit took the line.
    if (kind == TERMINAL_SAY && ctx->r.exmodeActive && ctx->dbcsRanges[0] && classifyMixedString(ctx, value) == 'I')
        raiseError(ctx, 23);
    if (handled || ctx->terminalBroken) return;
    size_t n = value.length();
    if (kind == TERMINAL_TRACE) {
        // One write per line keeps trace lines whole among other output.
        char small[512];
        if (n < sizeof small) {
            if (n) std::memcpy(small, value.data(), n);
            small[n] = '\n';
            platformWriteError(small, n + 1);
        } else {
            platformWriteError(value.data(), n);
            platformWriteError("\n", 1);
        }
        return;
    }
    if (n) platformWriteOutput(value.data(), n, &ctx->haltPending);
    platformWriteOutput("\n", 1, &ctx->haltPending);
}

// One line from standard input, through the input buffer that the STDIN
// stream shares; the empty string at the end of the input.
static StringRef readStandardInputLine(InvocationContext *ctx) {
    const char *text;
    size_t n;
    // A break ends the wait; the halt is acted on before the next clause.
    if (!platformReadInputLine(&text, &n, &ctx->haltPending)) return stringAlloc(ctx, 0);
    return stringFromBytes(ctx, text, n);
}

StringRef readTerminalLine(InvocationContext *ctx, int kind) {
    StringRef line = noValue;
    if (offerTerminalExit(ctx, kind == TERMINAL_TRACE ? SIO_DEBUG_READ : SIO_READ, &line)) return line;
    if (ctx->terminalBroken) return stringAlloc(ctx, 0);
    if (kind == TERMINAL_TRACE && platformHandleType(2) == HANDLE_FILE) return stringAlloc(ctx, 0);
    return readStandardInputLine(ctx);
}

StringRef pullSource(InvocationContext *ctx) {
    StringRef line = takeQueueLine(ctx);
    if (!line.isNoValue()) return line;
    return readTerminalLine(ctx, TERMINAL_SAY);
}
