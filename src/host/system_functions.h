// The table of system functions: names that are not built-ins but are
// resolved at translation time before any external search.
//
// Their handlers have the registered-function form, the same signature as a
// built-in handler (builtins/table.h), including the rules for the result.
#pragma once
#include <cstddef>
#include <cstdint>
#include "builtins/table.h"

using SystemFunctionHandler = BuiltinHandler;
using SystemFunctionRow = BuiltinRow;

constexpr int32_t SYSTEM_FUNCTION_COUNT = 10;
extern const SystemFunctionRow systemFunctionTable[SYSTEM_FUNCTION_COUNT];

enum SystemFunctionNumber : int32_t {
    SYS_BEEP = 0, SYS_DIRECTORY, SYS_ENDLOCAL, SYS_FILESPEC, SYS_RXFUNCADD, SYS_RXFUNCDROP,
    SYS_RXFUNCQUERY, SYS_RXMESSAGEBOX, SYS_RXQUEUE, SYS_SETLOCAL,
};

// Row number of the system function with exactly this name, or -1.
int32_t findSystemFunction(const char *name, size_t length);
inline int32_t systemFunctionLookup(const char *name, size_t length) { return findSystemFunction(name, length); }

// Error 40 when the count is outside the row's bounds, else the handler runs.
void callSystemFunction(InvocationContext *ctx, int32_t row, int32_t argCount, StringRef *args, StringRef *result);

// Handlers.
#define NREXX_SYSFUNC(name) NREXX_BUILTIN(name)
NREXX_SYSFUNC(sysBeep);
NREXX_SYSFUNC(sysDirectory);
NREXX_SYSFUNC(sysLocal);          // SETLOCAL, ENDLOCAL
NREXX_SYSFUNC(sysFilespec);
NREXX_SYSFUNC(sysRxMessageBox);
NREXX_SYSFUNC(sysRxFuncAdd);      // host/function_registration.cpp
NREXX_SYSFUNC(sysRxFuncDrop);
NREXX_SYSFUNC(sysRxFuncQuery);
NREXX_SYSFUNC(sysRxQueue);        // host/rxqueue.cpp
