// Terminal input and output.
#include "exec/terminal.h"
#include "api/context.h"

bool offerTerminalExit(InvocationContext *ctx, int subfunction, StringRef *line) {
    return false;
}

void writeTerminalLine(InvocationContext *ctx, StringRef value, int kind) {}

StringRef readTerminalLine(InvocationContext *ctx, int kind) {
    return emptyString;
}

StringRef pullSource(InvocationContext *ctx) {
    return readTerminalLine(ctx, TERMINAL_SAY);
}
