// System exits: the handlers a host names in the RexxStart exit list, offered
// actions at fixed points of a run through the API support module.
#pragma once
#include <cstdint>
#include "nrexx.h"
#include "storage/strings.h"

struct InvocationContext;

// Record the exit list (entries with codes 1..10; a later entry for a code
// replaces an earlier one), the shared-variable access of each exit and
// whether the halt and trace exits are polled before each clause.
void registerExits(InvocationContext *ctx, const RXSYSEXIT *list);

// Offer an action to the exit of code. Answers 0 handled, 1 (or any other
// non-negative answer) not handled; 1 when no handler is named. A failing
// handler raises error 48 (RXTER failures are ignored; a second RXSIO
// failure while its error is reported answers 1). When value is given it
// receives what the handler set through RXSHV_EXIT, else noValue.
int callExit(InvocationContext *ctx, int code, int subfunction, void *block, StringRef *value);

// The handler's value of a handled exit: the RXSHV_EXIT value when the
// handler set one, else the returned string (null pointer: noValue). The
// returned string is released.
StringRef exitResultValue(InvocationContext *ctx, StringRef exitValue, RXSTRING &returned);

// A fresh NUL-terminated copy of a value for a handler (noValue: {0, null});
// error 5 when storage fails. Released with apiFree.
RXSTRING copyForHandler(InvocationContext *ctx, StringRef value);

// Before each clause when ctx->p.pollExits is set: the trace exit (or the
// pending trace request), then the halt exit (or the pending halt).
void pollExitsBeforeClause(InvocationContext *ctx);

// The HALT condition is being raised: offer RXHLTCLR; when not handled the
// pending halt is cleared.
void acknowledgeHalt(InvocationContext *ctx);

// RXINIEXE once a program is set up, before its first clause; RXTEREXE when
// it ends. A failing termination exit is ignored.
void runInitExit(InvocationContext *ctx);
void runTermExit(InvocationContext *ctx);

// The RXSIO exit for SAY (RXSIOSAY), trace and error lines (RXSIOTRC) and
// reads (RXSIOTRD, RXSIODTR). Writes pass *line; reads receive the line.
// True when the exit handled it.
bool terminalExit(InvocationContext *ctx, int subfunction, StringRef *line);
