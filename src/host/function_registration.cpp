// RXFUNCADD, RXFUNCDROP and RXFUNCQUERY: registration of external functions
// in library form with the API support module.
#include <cstring>

#include "context/context.h"
#include "errors/raise.h"
#include "host/system_functions.h"
#include "nrexx.h"

namespace {

// Longest argument text accepted.
constexpr size_t ARGUMENT_LIMIT = 65503;

// A NUL-terminated copy of an argument that must be given.
const char *requiredText(InvocationContext *ctx, StringRef arg) {
    if (arg.isNoValue() || arg.length() > ARGUMENT_LIMIT) raiseError(ctx, 40);
    size_t n = arg.length();
    char *text = (char *)contextAlloc(ctx, n + 1);
    if (!text) raiseError(ctx, 5);
    if (n) std::memcpy(text, arg.data(), n);
    text[n] = 0;
    return text;
}

StringRef flag(InvocationContext *ctx, bool zero) { return stringFromText(ctx, zero ? "0" : "1"); }

}  // namespace

NREXX_SYSFUNC(sysRxFuncAdd) {
    if (argCount != 3) raiseError(ctx, 40);
    const char *name = requiredText(ctx, args[0]);
    const char *module = requiredText(ctx, args[1]);
    const char *entry = requiredText(ctx, args[2]);
    *result = flag(ctx, RexxRegisterFunctionDll(name, module, entry) == RXFUNC_OK);
}

NREXX_SYSFUNC(sysRxFuncDrop) {
    if (argCount != 1) raiseError(ctx, 40);
    *result = flag(ctx, RexxDeregisterFunction(requiredText(ctx, args[0])) == RXFUNC_OK);
}

NREXX_SYSFUNC(sysRxFuncQuery) {
    if (argCount != 1) raiseError(ctx, 40);
    *result = flag(ctx, RexxQueryFunction(requiredText(ctx, args[0])) == RXFUNC_OK);
}
