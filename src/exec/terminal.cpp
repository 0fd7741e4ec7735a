// Terminal input and output: SAY and trace lines to standard output and
// standard error, line reads from standard input.
#include "exec/terminal.h"
#include <cstring>
#include "context/context.h"
#include "platform/files.h"
#include "platform/input.h"
#include "platform/output.h"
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
    // Text and line end go out together, so concurrent programs' lines stay whole.
    if (kind == TERMINAL_TRACE) platformWriteErrorLine(value.data(), value.length());
    else platformWriteOutputLine(value.data(), value.length(), &ctx->haltPending);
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
