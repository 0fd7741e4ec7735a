// The interactive session of the nrexx host: a small in-store driver program,
// run under a reserved name, reads lines and interprets them one by one. The
// driver's own clauses are never traced; the lines it interprets carry the
// session's trace setting, which is kept aside between lines.
#pragma once
#include <cstdint>

struct InvocationContext;

// The program name under which the host runs its driver (tools/session.cpp
// uses the same text).
constexpr char SESSION_DRIVER_NAME[] = "<session>";

// At start-up: whether the program about to run is the session driver.
bool isSessionDriver(const char *name, bool inStore);

// The top-level program starts: the driver's setting goes aside.
void sessionProgramStarts(InvocationContext *ctx);

// Whether an INTERPRET whose clause belongs to the image tokens is the
// driver's own (a line of the session), not one inside a line.
bool isSessionLine(const InvocationContext *ctx, const uint8_t *tokens);

// A line starts: the session's setting is in force while it runs. The line
// ends (normally or not): its setting is kept for the next line and the
// driver goes on untraced.
void sessionLineStarts(InvocationContext *ctx);
void sessionLineEnds(InvocationContext *ctx);
