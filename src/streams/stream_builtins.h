// Handlers of the stream built-ins and QUEUED (convention in builtins/table.h).
#pragma once
#include "builtins/table.h"

NREXX_BUILTIN(builtinCharin);
NREXX_BUILTIN(builtinCharout);
NREXX_BUILTIN(builtinChars);
NREXX_BUILTIN(builtinLinein);
NREXX_BUILTIN(builtinLineout);
NREXX_BUILTIN(builtinLines);
NREXX_BUILTIN(builtinStream);
NREXX_BUILTIN(builtinQueued);
