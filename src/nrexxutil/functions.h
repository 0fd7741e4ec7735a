// The handlers of the utility functions, one per REXX function.
#pragma once
#include "util.h"

// Loading and version (loading.cpp)
void sysLoadFuncs(UtilCall &call);
void sysDropFuncs(UtilCall &call);
void sysVersion(UtilCall &call);
void sysUtilVersion(UtilCall &call);
// Directory listing (filetree.cpp)
void sysFileTree(UtilCall &call);
// Files and directories (files.cpp)
void sysFileDelete(UtilCall &call);
void sysFileExists(UtilCall &call);
void sysMkDir(UtilCall &call);
void sysRmDir(UtilCall &call);
// File times (filetimes.cpp)
void sysGetFileDateTime(UtilCall &call);
void sysSetFileDateTime(UtilCall &call);
// Searching (search.cpp)
void sysFileSearch(UtilCall &call);
void sysSearchPath(UtilCall &call);
// Temporary files (tempfile.cpp)
void sysTempFileName(UtilCall &call);
// Stems (stems.cpp, stemsort.cpp)
void sysStemSort(UtilCall &call);
void sysStemCopy(UtilCall &call);
void sysStemDelete(UtilCall &call);
void sysStemInsert(UtilCall &call);
// Console and process (console.cpp, sleep.cpp)
void sysSleep(UtilCall &call);
void sysGetKey(UtilCall &call);
void sysCls(UtilCall &call);
void sysCurPos(UtilCall &call);
void sysTextScreenSize(UtilCall &call);
