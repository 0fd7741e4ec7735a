// The system function table, its lookup and dispatch.
#include "host/system_functions.h"
#include <cstdio>
#include <cstring>
#include "api/context.h"
#include "builtins/handlers.h"
#include "exec/conditions.h"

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
    if (length == 0) return -1;
    int32_t lo = 0, hi = SYSTEM_FUNCTION_COUNT - 1;
    const unsigned char first = (unsigned char)name[0];
    while (lo <= hi) {
        int32_t mid = (lo + hi) / 2;
        const SystemFunctionRow &row = systemFunctionTable[mid];
        const unsigned char rowFirst = (unsigned char)row.name[0];
        int cmp;
        if (first != rowFirst) {
            cmp = first < rowFirst ? -1 : 1;
        } else {
            size_t n = length < row.nameLength ? length : row.nameLength;
            cmp = std::memcmp(name, row.name, n);
            if (cmp == 0) {
                if (length == row.nameLength) return mid;
                cmp = length < row.nameLength ? -1 : 1;
            }
        }
        if (cmp < 0) hi = mid - 1;
        else lo = mid + 1;
    }
    return -1;
}

void callSystemFunction(InvocationContext *ctx, int32_t row, int32_t argCount, StringRef *args, StringRef *result) {
    const SystemFunctionRow &r = systemFunctionTable[row];
    if (argCount < r.minArgs || argCount > r.maxArgs) raiseError(ctx, 40);
    r.handler(ctx, r.name, argCount, args, result);
}

// There is no graphical process here, so a message box is always an
// incorrect call.
NREXX_SYSFUNC(sysRxMessageBox) {
    raiseError(ctx, 40);
}
