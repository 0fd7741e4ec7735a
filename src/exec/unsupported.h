// Instructions whose machinery is not part of this build yet: they stop the
// program with a clear message instead of misbehaving.
#pragma once
#include "api/storage/strings.h"

struct InvocationContext;

// Report that the named instruction is not available, then raise error 49.
[[noreturn]] void unsupportedInstruction(InvocationContext *ctx, const char *what);
