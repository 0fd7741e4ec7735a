// Handlers of the DB built-in functions (convention in builtins/table.h).
#pragma once
#include "builtins/table.h"

NREXX_BUILTIN(builtinDbadjust);
NREXX_BUILTIN(builtinDbbracket);    // DBBRACKET, DBUNBRACKET
NREXX_BUILTIN(builtinDbcenter);
NREXX_BUILTIN(builtinDbleftRight);  // DBLEFT, DBRIGHT
NREXX_BUILTIN(builtinDbrleft);
NREXX_BUILTIN(builtinDbrright);
NREXX_BUILTIN(builtinDbtodbcs);
NREXX_BUILTIN(builtinDbtosbcs);
NREXX_BUILTIN(builtinDbvalidate);
NREXX_BUILTIN(builtinDbwidth);
