// The package's function table, its exported entry points, SysLoadFuncs,
// SysDropFuncs and the version functions.
#include <sys/utsname.h>
#include "functions.h"

namespace {

struct UtilFunction {
    const char *name;
    RexxFunctionHandler *entry;
};

}  // namespace

#define ENTRIES(X)                              \
    X(SysLoadFuncs, sysLoadFuncs)               \
    X(SysDropFuncs, sysDropFuncs)               \
    X(SysVersion, sysVersion)                   \
    X(SysUtilVersion, sysUtilVersion)           \
    X(SysFileTree, sysFileTree)                 \
    X(SysFileDelete, sysFileDelete)             \
    X(SysFileExists, sysFileExists)             \
    X(SysMkDir, sysMkDir)                       \
    X(SysRmDir, sysRmDir)                       \
    X(SysGetFileDateTime, sysGetFileDateTime)   \
    X(SysSetFileDateTime, sysSetFileDateTime)   \
    X(SysFileSearch, sysFileSearch)             \
    X(SysSearchPath, sysSearchPath)             \
    X(SysTempFileName, sysTempFileName)         \
    X(SysStemSort, sysStemSort)                 \
    X(SysStemCopy, sysStemCopy)                 \
    X(SysStemDelete, sysStemDelete)             \
    X(SysStemInsert, sysStemInsert)             \
    X(SysSleep, sysSleep)                       \
    X(SysGetKey, sysGetKey)                     \
    X(SysCls, sysCls)                           \
    X(SysCurPos, sysCurPos)                     \
    X(SysTextScreenSize, sysTextScreenSize)

// Every function is exported under its REXX name, so that RXFUNCADD can
// register each one on its own as well as through SysLoadFuncs.
ENTRIES(NREXXUTIL_ENTRY)

namespace {

#define TABLE_ROW(NAME, fn) {#NAME, NAME},
const UtilFunction FUNCTIONS[] = {ENTRIES(TABLE_ROW)};
#undef TABLE_ROW

}  // namespace

// SysLoadFuncs(): registers every function of the package (those already
// registered, SysLoadFuncs itself among them, are left as they are).
void sysLoadFuncs(UtilCall &call) {
    argumentCount(call, 0, 0);
    for (const UtilFunction &f : FUNCTIONS) RexxRegisterFunctionExe(f.name, f.entry);
    answer(call, "");
}

// SysDropFuncs(): removes the registration of every function of the package.
void sysDropFuncs(UtilCall &call) {
    argumentCount(call, 0, 0);
    for (const UtilFunction &f : FUNCTIONS) RexxDeregisterFunction(f.name);
    answer(call, "");
}

// SysVersion(): the operating system and its release, e.g. "Linux 6.1.0".
void sysVersion(UtilCall &call) {
    argumentCount(call, 0, 0);
    struct utsname u;
    if (uname(&u) != 0) {
        answer(call, "Linux");
        return;
    }
    answer(call, std::string(u.sysname) + " " + u.release);
}

// SysUtilVersion(): the version of this package.
void sysUtilVersion(UtilCall &call) {
    argumentCount(call, 0, 0);
    answer(call, NREXXUTIL_VERSION);
}
