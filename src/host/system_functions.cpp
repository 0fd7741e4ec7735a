// The system function table, its lookup and dispatch.
#include "host/system_functions.h"
#include <cstdio>
#include <cstring>
#include "context/context.h"
#include "builtins/handlers.h"
#include "errors/raise.h"

#define ROW(handler, name, lo, hi) {handler, name, sizeof(name) - 1, lo, hi}

const SystemFunctionRow systemFunctionTable[SYSTEM_FUNCTION_COUNT] = {
    ROW(sysBeep, "BEEP", 2, 2),
    ROW(sysDirectory, "DIRECTORY", 0, 1),
    ROW(sysLocal, "ENDLOCAL", 0, 0),
    ROW(sysFilespec, "FILESPEC", 2, 2),
    ROW(sysRxFuncAdd, "RXFUNCADD", 3, 3),
    ROW(sysRxFuncDrop, "RXFUNCDROP", 1, 1),
    ROW(sysRxFuncQuery, "RXFUNCQUERY", 1, 1),
    ROW(sysRxMessageBox, "RXMESSAGEBOX", 1, 4),
    ROW(sysRxQueue, "RXQUEUE", 1, 2),
    ROW(sysLocal, "SETLOCAL", 0, 0),
};

int32_t findSystemFunction(const char *name, size_t length) {
    return findTableRow(systemFunctionTable, SYSTEM_FUNCTION_COUNT, name, length);
}

void callSystemFunction(InvocationContext *ctx, int32_t row, int32_t argCount, StringRef *args, StringRef *result) {
    callTableRow(ctx, systemFunctionTable[row], argCount, args, result);
}

// There is no graphical process here, so a message box is always an
// incorrect call.
NREXX_SYSFUNC(sysRxMessageBox) {
    raiseError(ctx, 40);
}
