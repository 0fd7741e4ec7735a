// Terminal input and output: SAY lines, trace lines and line reads.
#pragma once
#include <cstdint>
#include "storage/strings.h"

struct InvocationContext;

enum TerminalKind : int {
    TERMINAL_SAY = 0,    // writes: SAY; reads: PULL / PARSE PULL
    TERMINAL_TRACE = 1,  // writes: trace output; reads: interactive trace pause
};

// Write one line (the value then LF) to standard output (SAY) or standard
// error (trace), unless the RXSIO exit takes it or the terminal is broken.
void writeTerminalLine(InvocationContext *ctx, StringRef value, int kind);

// Read one line from standard input (never noValue; "" at end of input).
StringRef readTerminalLine(InvocationContext *ctx, int kind);

// The line for PULL and PARSE PULL: the external data queue first, else the terminal.
StringRef pullSource(InvocationContext *ctx);

// Offer a line to the RXSIO exit. Returns true when the exit handled it; for
// reads, *line receives the exit's string. The exit machinery comes later:
// until then nothing is handled.
bool offerTerminalExit(InvocationContext *ctx, int subfunction, StringRef *line);
