// The invocation frame: contexts, the library lock and the pieces of
// RexxStart that other parts (and tests) use.
#pragma once
#include <cstdint>
#include <sys/types.h>
#include "context/context.h"

constexpr size_t PROGRAM_NAME_LIMIT = 270;

// The newest live context of the given process and thread ((0, 0): the
// calling thread), or null. Takes the library lock.
InvocationContext *findContext(pid_t processId, pid_t threadId);

// The library lock, for callers that act on a context they look up.
bool lockLibrary();
void unlockLibrary();
// Mark the context as running a program or not, under the library lock, so
// that halt and trace requests from other threads see a settled state.
void setContextActive(InvocationContext *ctx, bool active);
// findContext for a caller that holds the library lock.
InvocationContext *findContextLocked(pid_t processId, pid_t threadId);

// Take a context for a new invocation (the static one when it is free) and
// push it on the context list. Answers 0, -5 (lock) or 5 (memory).
int acquireContext(InvocationContext **out);
// Release the heap of ctx, unlink it and give the context back.
void releaseContext(InvocationContext *ctx);
// Whether ctx is the library's static context.
bool isStaticContext(const InvocationContext *ctx);
// Number of live contexts (for tests).
int liveContextCount();

// The environment a program named name starts in when the caller gives
// none: the extension of its file-name part (as written), or none.
// Answers a view into name; *length 0 when there is no extension.
const char *environmentFromName(const InvocationContext *ctx, const char *name, size_t *length);

// The //T scan of a command's first argument: cuts the argument before the
// first "//" and answers whether only T characters (either case) follow it.
bool scanFirstArgumentOptions(StringRef &arg);

// The first-argument blank rule: a first argument that is one blank becomes
// omitted; one that begins with a blank loses that blank.
void applyFirstArgumentRule(StringRef &arg);

// The numeric return code of a result: its low 16 bits when it is a whole
// number of at most 9 digits strictly between -2^31 and 2^31 - 1, else 0.
int16_t retcFromResult(InvocationContext *ctx, StringRef result);
// A result string to the caller: into the caller's buffer when it is large
// enough, else new memory that the caller frees; {0, null} for no value.
void deliverResult(InvocationContext *ctx, StringRef value, RXSTRING *result);
