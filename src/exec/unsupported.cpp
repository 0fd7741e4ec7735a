// Stops for instructions that are not available yet.
#include "exec/unsupported.h"
#include <cstdio>
#include <cstring>
#include "api/context.h"
#include "api/platform/output.h"
#include "exec/conditions.h"

// Writes a one-line message naming the instruction to standard error, then raises error 49.
void unsupportedInstruction(InvocationContext *ctx, const char *what) {
    char line[160];
    int n = std::snprintf(line, sizeof line, "nrexx: %s is not available in this version\n", what);
    // snprintf answers the untruncated length: for 200, only 159 bytes are written.
    if (n > 0) platformWriteError(line, (size_t)n < sizeof line ? (size_t)n : sizeof line - 1);
    raiseError(ctx, 49);
}
