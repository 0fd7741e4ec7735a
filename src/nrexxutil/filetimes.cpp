// Reading and setting the time stamps of a file.
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include "functions.h"

namespace {

std::string formatLocal(time_t t) {
    struct tm tm;
    localtime_r(&t, &tm);
    char text[96];
    snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
             tm.tm_hour, tm.tm_min, tm.tm_sec);
    return text;
}

// "n1<sep>n2<sep>n3" with each part all digits; false otherwise.
bool threeNumbers(std::string_view text, char sep, int &a, int &b, int &c) {
    int parts[3] = {0, 0, 0};
    int part = 0;
    int digits = 0;
    for (char ch : text) {
        if (ch == sep) {
            if (digits == 0 || ++part > 2) return false;
            digits = 0;
        } else if (ch >= '0' && ch <= '9' && digits < 4) {
            parts[part] = parts[part] * 10 + (ch - '0');
            digits++;
        } else {
            return false;
        }
    }
    if (part != 2 || digits == 0) return false;
    a = parts[0], b = parts[1], c = parts[2];
    return true;
}

}  // namespace

// SysGetFileDateTime(file [, which]): "YYYY-MM-DD HH:MM:SS" in local time of
// the last modification (M, the default), last access (A) or creation (C,
// the status change time where the file system records no creation time);
// a negative error number when the file cannot be read.
void sysGetFileDateTime(UtilCall &call) {
    argumentCount(call, 1, 2);
    std::string path = pathArgument(call, 0);
    char which = optionArgument(call, 1, "MAC", 'M');
    struct statx sx;
    if (statx(AT_FDCWD, path.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) {
        answerNumber(call, -classicError(errno, path));
        return;
    }
    time_t t = sx.stx_mtime.tv_sec;
    if (which == 'A') t = sx.stx_atime.tv_sec;
    if (which == 'C') t = (sx.stx_mask & STATX_BTIME) ? sx.stx_btime.tv_sec : sx.stx_ctime.tv_sec;
    answer(call, formatLocal(t));
}

// SysSetFileDateTime(file [, date [, time]]): sets the modification time to
// date "YYYY-MM-DD" and time "HH:MM:SS" (local time); an omitted part keeps
// the file's own, both omitted mean now. 0, or the error number.
void sysSetFileDateTime(UtilCall &call) {
    argumentCount(call, 1, 3);
    std::string path = pathArgument(call, 0);
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        answerNumber(call, classicError(errno, path));
        return;
    }
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    if (!given(call, 1) && !given(call, 2)) {
        times[1].tv_sec = 0;
        times[1].tv_nsec = UTIME_NOW;
    } else {
        struct tm tm;
        localtime_r(&st.st_mtime, &tm);
        if (given(call, 1)) {
            int y, m, d;
            if (!threeNumbers(argument(call, 1), '-', y, m, d) || y < 1900 || m < 1 || m > 12 || d < 1 || d > 31)
                incorrectCall();
            tm.tm_year = y - 1900, tm.tm_mon = m - 1, tm.tm_mday = d;
        }
        if (given(call, 2)) {
            int h, mi, s;
            if (!threeNumbers(argument(call, 2), ':', h, mi, s) || h > 23 || mi > 59 || s > 59) incorrectCall();
            tm.tm_hour = h, tm.tm_min = mi, tm.tm_sec = s;
        }
        tm.tm_isdst = -1;
        int wantedDay = tm.tm_mday;
        time_t t = mktime(&tm);
        if (t == (time_t)-1 || tm.tm_mday != wantedDay) incorrectCall();  // 2025-02-30 and the like
        times[1].tv_sec = t;
        times[1].tv_nsec = 0;
    }
    answerNumber(call, utimensat(AT_FDCWD, path.c_str(), times, 0) == 0 ? 0 : classicError(errno, path));
}
