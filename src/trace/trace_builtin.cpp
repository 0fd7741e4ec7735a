// The TRACE built-in function.
#include "api/context.h"
#include "builtins/handlers.h"
#include "exec/conditions.h"
#include "trace/trace.h"

// TRACE() answers the setting before the call; TRACE(setting) applies a
// setting as a forced change. Numeric settings are not accepted here.
NREXX_BUILTIN(builtinTrace) {
    StringRef before = traceSettingText(ctx);
    if (argCount >= 1 && !args[0].isNoValue()) {
        StringRef s = args[0];
        if (s.length() == 0) raiseError(ctx, 40);
        char c = s.data()[0];
        if (c == '-' || c == '+' || (c >= '0' && c <= '9')) raiseError(ctx, 24);
        applyTraceSetting(ctx, s.data(), s.length(), true);
    }
    *result = before;
}
