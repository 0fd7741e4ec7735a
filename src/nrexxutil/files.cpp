// Deleting, testing, making and removing files and directories.
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>
#include "functions.h"

// SysFileDelete(file): 0, or the error number (5 for a directory).
void sysFileDelete(UtilCall &call) {
    argumentCount(call, 1, 1);
    std::string path = pathArgument(call, 0);
    struct stat st;
    if (lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        answerNumber(call, 5);
        return;
    }
    answerNumber(call, unlink(path.c_str()) == 0 ? 0 : classicError(errno, path));
}

// SysFileExists(file): 1 when a file or directory of that name exists.
void sysFileExists(UtilCall &call) {
    argumentCount(call, 1, 1);
    std::string path = pathArgument(call, 0);
    struct stat st;
    answer(call, stat(path.c_str(), &st) == 0 ? "1" : "0");
}

// SysMkDir(dir [, mode]): 0, or the error number (183 when it exists).
// mode is octal, 777 when omitted (the process's umask applies).
void sysMkDir(UtilCall &call) {
    argumentCount(call, 1, 2);
    std::string path = pathArgument(call, 0);
    mode_t mode = 0777;
    if (given(call, 1)) {
        std::string_view m = argument(call, 1);
        if (m.empty() || m.size() > 4) incorrectCall();
        mode = 0;
        for (char c : m) {
            if (c < '0' || c > '7') incorrectCall();
            mode = (mode_t)(mode * 8 + (mode_t)(c - '0'));
        }
    }
    answerNumber(call, mkdir(path.c_str(), mode) == 0 ? 0 : classicError(errno, path));
}

// SysRmDir(dir): 0, or the error number (145 when not empty, 267 when
// not a directory).
void sysRmDir(UtilCall &call) {
    argumentCount(call, 1, 1);
    std::string path = pathArgument(call, 0);
    if (rmdir(path.c_str()) == 0) {
        answerNumber(call, 0);
        return;
    }
    int err = errno;
    struct stat st;
    if (err == ENOTDIR && stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) {
        answerNumber(call, 267);
        return;
    }
    answerNumber(call, err == EEXIST ? 145 : classicError(err, path));
}
