// Break handling: the break key (SIGINT) and the termination signals while
// a program runs.
#pragma once

struct InvocationContext;

// Install break handling for ctx (the newest running context takes the
// focus); the process's previous SIGINT action is kept and put back when
// the last running context removes its handling.
void installBreakHandling(InvocationContext *ctx);
// The last removal ends the process by the termination signal that arrived
// while programs ran (SIGTERM, SIGHUP, SIGPIPE), if any.
void removeBreakHandling(InvocationContext *ctx);
// Raise sig with its default action (the process normally ends here).
void endByTermination(int sig);
