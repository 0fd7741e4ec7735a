// Break handling: the break key (SIGINT) while a program runs.
#pragma once

struct InvocationContext;

// Install break handling for ctx (the newest running context takes the
// focus); the process's previous SIGINT action is kept and put back when
// the last running context removes its handling.
void installBreakHandling(InvocationContext *ctx);
void removeBreakHandling(InvocationContext *ctx);
