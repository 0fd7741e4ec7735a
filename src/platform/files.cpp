// File services on POSIX calls.
#include "platform/files.h"
#include "platform/memory.h"
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <linux/falloc.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/ioctl.h>
#include <sys/uio.h>
#include <unistd.h>
#include "platform/interrupts.h"
#include "platform/process.h"

// Wraps POSIX descriptors, stat data and path names behind plain functions that report failure by
// -1 or false. Reads and writes first wait in platformWaitHandle and then make the system call,
// starting over when the call is interrupted or not ready. File times pass through packed local
// date and time words, which packStamp produces and unpackStamp turns back. A file search builds
// one candidate for each directory, tests it with platformIsFile and hands a match to
// platformFullName.
int platformOpenFile(const char *name, int mode) {
    int flags = O_CLOEXEC;
    int access = mode & OPEN_READ_WRITE;
    flags |= access == OPEN_READ_WRITE ? O_RDWR : access == OPEN_WRITE ? O_WRONLY : O_RDONLY;
    // Opened for reading only, a FIFO does not wait here for a writer: the
    // first read waits (and a break ends that wait).
    if (access == OPEN_READ) flags |= O_NONBLOCK;
    if (mode & OPEN_CREATE) flags |= O_CREAT;
    if (mode & OPEN_TRUNCATE) flags |= O_TRUNC;
    if (mode & OPEN_APPEND) flags |= O_APPEND;
    int fd;
    do fd = open(name, flags, 0666);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) return fd;
    struct stat st;
    // The system lets a directory be opened for reading, so the test is made on the open handle,
    // where the name can no longer be switched in between.
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        close(fd);
        errno = EISDIR;
        return -1;
    }
    // The flag served the open alone; left set, it would make reads fail with EAGAIN instead of
    // waiting.
    if (flags & O_NONBLOCK) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

long platformReadFile(int handle, void *buffer, size_t n, const std::atomic<uint8_t> *stop) {
    // Taken once, before the loop, so that every retry is judged against the same starting count.
    uint32_t since = platformInterruptCount();
    for (;;) {
        if (!platformWaitHandle(handle, false, stop, since)) return -1;
        ssize_t r = read(handle, buffer, n);
        if (r >= 0 || (errno != EINTR && errno != EAGAIN)) return (long)r;
    }
}

long platformWriteFile(int handle, const void *buffer, size_t n, const std::atomic<uint8_t> *stop) {
    const char *p = (const char *)buffer;
    size_t done = 0;
    uint32_t since = platformInterruptCount();
    while (done < n) {
        if (!platformWaitHandle(handle, true, stop, since)) break;
        ssize_t w = write(handle, p + done, n - done);
        if (w < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            break;
        }
        // Without this exit a write that accepts nothing would repeat forever; write sets no errno
        // here, so one is supplied.
        if (w == 0) {
            errno = ENOSPC;
            break;
        }
        done += (size_t)w;
    }
    // Progress outranks the error: if 10 of 100 bytes went out before a failure, the result is 10.
    // A request for 0 bytes gives 0.
    return done == 0 && n > 0 ? -1 : (long)done;
}

bool platformReserveFileSpace(int handle, int64_t offset, int64_t length) {
    // A reservation past the file size limit succeeds, the writes would not.
    struct rlimit limit;
    if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        (uint64_t)(offset + length) > (uint64_t)limit.rlim_cur) {
        errno = EFBIG;
        return false;
    }
    int r;
    do r = fallocate(handle, FALLOC_FL_KEEP_SIZE, (off_t)offset, (off_t)length);
    while (r != 0 && errno == EINTR);
    return r == 0;
}

void platformReleaseFileSpace(int handle, int64_t end) {
    struct stat st;
    // Only the range past the current size is punched, so file contents stay untouched: with size
    // 1000 and end 4096, 3096 bytes from offset 1000 are released.
    if (fstat(handle, &st) != 0 || end <= (int64_t)st.st_size) return;
    fallocate(handle, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, st.st_size, (off_t)(end - st.st_size));
}

void platformGuardStandardHandles() {
    for (int fd = PLATFORM_STDIN; fd <= PLATFORM_STDERR; fd++) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // Read-only: writing to it still fails (EBADF) as on a closed handle.
        int h = open("/dev/null", O_RDONLY);
        if (h < 0) continue;
        // open returns the lowest free number, so going upward from 0 it normally lands on fd
        // itself; closing h in that case would undo the work.
        if (h != fd) {
            dup2(h, fd);
            close(h);
        }
    }
}

bool platformIsFifo(const char *name) {
    struct stat st;
    return stat(name, &st) == 0 && S_ISFIFO(st.st_mode);
}

bool platformWriteLine(int handle, const char *text, size_t n) {
    static const char lineEnd = '\n';
    struct iovec parts[2] = {{(void *)text, n}, {(void *)&lineEnd, 1}};
    // Empty text starts at the second part, so just the line end is written.
    struct iovec *part = n ? parts : parts + 1;
    int count = n ? 2 : 1;
    while (count > 0) {
        ssize_t w = writev(handle, part, count);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // Step over the parts written in full, then trim the one cut short. With 5 bytes of text,
        // a result of 3 leaves 2 bytes and the line end; a result of 5 leaves the line end.
        while (count > 0 && (size_t)w >= part->iov_len) {
            w -= (ssize_t)part->iov_len;
            part++;
            count--;
        }
        if (count > 0) {
            part->iov_base = (char *)part->iov_base + w;
            part->iov_len -= (size_t)w;
        }
    }
    return true;
}

int64_t platformSeekFile(int handle, int64_t offset, int whence) {
    int w = whence == 1 ? SEEK_CUR : whence == 2 ? SEEK_END : SEEK_SET;
    return (int64_t)lseek(handle, (off_t)offset, w);
}

bool platformCloseFile(int handle) {
    return close(handle) == 0;
}

uint16_t platformPackDate(int year, int month, int day) {
    // Seven bits hold the year, so it is clamped to 1980-2107. 15 March 2024 packs as 44 << 9 | 3
    // << 5 | 15 = 22639.
    int y = year - 1980;
    if (y < 0) y = 0;
    if (y > 127) y = 127;
    return (uint16_t)((y << 9) | (month << 5) | day);
}

uint16_t platformPackTime(int hours, int minutes, int seconds) {
    // Seconds lose their lowest bit: 13:45:31 packs as 13 << 11 | 45 << 5 | 15 = 28079 and unpacks
    // as 13:45:30.
    return (uint16_t)((hours << 11) | (minutes << 5) | (seconds / 2));
}

static void packStamp(const struct timespec &ts, uint16_t *date, uint16_t *time) {
    struct tm tm;
    time_t t = ts.tv_sec;
    localtime_r(&t, &tm);
    *date = platformPackDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
    *time = platformPackTime(tm.tm_hour, tm.tm_min, tm.tm_sec);
}

static void fillInfo(const struct stat &st, PlatformFileInfo *info) {
    std::memset(info, 0, sizeof *info);
    // Linux keeps no creation time in struct stat: the status-change time stands in.
    packStamp(st.st_ctim, &info->creationDate, &info->creationTime);
    packStamp(st.st_atim, &info->accessDate, &info->accessTime);
    packStamp(st.st_mtim, &info->writeDate, &info->writeTime);
    info->fullSize = (int64_t)st.st_size;
    info->size = st.st_size > (off_t)UINT32_MAX ? UINT32_MAX : (uint32_t)st.st_size;
    // st_blocks counts units of 512 bytes, whatever the block size of the file system. A sparse
    // file can therefore show less here than its size.
    int64_t alloc = (int64_t)st.st_blocks * 512;
    info->allocatedSize = alloc > (int64_t)UINT32_MAX ? UINT32_MAX : (uint32_t)alloc;
    if (S_ISDIR(st.st_mode)) info->attributes |= FILE_ATTR_DIRECTORY;
    else info->attributes |= FILE_ATTR_ARCHIVE;
    // Set only when owner, group and others all lack write permission; it does not tell whether
    // this process may write.
    if (!(st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH))) info->attributes |= FILE_ATTR_READONLY;
    info->writeSeconds = (int64_t)st.st_mtim.tv_sec;
    info->writeNanoseconds = (int32_t)st.st_mtim.tv_nsec;
    info->mode = st.st_mode;
}

bool platformFileInfo(int handle, PlatformFileInfo *info) {
    struct stat st;
    if (fstat(handle, &st) != 0) return false;
    fillInfo(st, info);
    return true;
}

bool platformFileInfoByName(const char *name, PlatformFileInfo *info) {
    struct stat st;
    if (stat(name, &st) != 0) return false;
    fillInfo(st, info);
    return true;
}

static struct timespec unpackStamp(uint16_t date, uint16_t time) {
    struct timespec ts = {0, 0};
    // Both words zero mean "leave this time alone", which UTIME_OMIT tells futimens. A zero time
    // word with a real date is midnight.
    if (date == 0 && time == 0) {
        ts.tv_nsec = UTIME_OMIT;
        return ts;
    }
    struct tm tm;
    std::memset(&tm, 0, sizeof tm);
    tm.tm_year = (date >> 9) + 80;
    tm.tm_mon = ((date >> 5) & 15) - 1;
    tm.tm_mday = date & 31;
    tm.tm_hour = time >> 11;
    tm.tm_min = (time >> 5) & 63;
    tm.tm_sec = (time & 31) * 2;
    // The packed words do not record daylight saving time; -1 lets mktime work it out for that
    // date.
    tm.tm_isdst = -1;
    ts.tv_sec = mktime(&tm);
    return ts;
}

bool platformSetFileInfo(int handle, const PlatformFileInfo *info) {
    // futimens expects the access time first, then the modification time. The creation words are
    // not used.
    struct timespec ts[2] = {unpackStamp(info->accessDate, info->accessTime),
                             unpackStamp(info->writeDate, info->writeTime)};
    return futimens(handle, ts) == 0;
}

bool platformFullName(const char *name, char *out, size_t outSize) {
    if (!name || !out || outSize == 0) return false;
    size_t nameLen = std::strlen(name);
    // Work buffer: the current directory, a '/', and the name; on the stack
    // unless the name is very long.
    size_t cap = nameLen + 4096 + 2;
    // Names of up to 4094 characters fit here, as cap adds 4098 to the length; a block from
    // platformMalloc must be freed on every way out.
    char local[8192];
    char *work = cap <= sizeof local ? local : (char *)platformMalloc(cap);
    if (!work) {
        errno = ENOMEM;
        return false;
    }
    size_t len = 0;
    if (name[0] != '/') {
        if (!platformCurrentDirectory(work, 4096)) {
            if (work != local) std::free(work);
            return false;
        }
        len = std::strlen(work);
        work[len++] = '/';
    }
    std::memcpy(work + len, name, nameLen);
    len += nameLen;
    work[len] = 0;
    // Rebuild component by component into out.
    size_t o = 0;
    bool ok = true;
    // out holds "/component" pieces without a trailing slash, and ".." cuts off the last one:
    // "../c" against "/a/b" goes "/a", "/a/b", "/a", "/a/c". At the root ".." changes nothing.
    // Links are not followed, so "link/.." is simply the directory holding link.
    const char *p = work;
    while (*p && ok) {
        while (*p == '/') p++;
        if (!*p) break;
        const char *q = p;
        while (*q && *q != '/') q++;
        size_t clen = (size_t)(q - p);
        if (clen == 1 && p[0] == '.') {
            // stays in place
        } else if (clen == 2 && p[0] == '.' && p[1] == '.') {
            while (o > 0 && out[o - 1] != '/') o--;
            if (o > 0) o--;
        } else {
            // Room is needed for the slash, the component and the final zero byte.
            if (o + 1 + clen + 1 > outSize) ok = false;
            else {
                out[o++] = '/';
                std::memcpy(out + o, p, clen);
                o += clen;
            }
        }
        p = q;
    }
    if (work != local) std::free(work);
    // out gets its final zero byte only on success, so it must not be read as a string after
    // false.
    if (!ok) return false;
    // Nothing is left for names such as "/" or "/a/..", which stand for the root.
    if (o == 0) {
        if (outSize < 2) return false;
        out[o++] = '/';
    }
    out[o] = 0;
    return true;
}

bool platformNameHasPath(const char *name) {
    return std::strchr(name, '/') != nullptr;
}

bool platformIsFile(const char *name) {
    struct stat st;
    // stat follows symbolic links, so a dangling link is no file, while a link to one is. Devices
    // and FIFOs count as files.
    return stat(name, &st) == 0 && !S_ISDIR(st.st_mode);
}

// Try dir/name; on success write the full name.
static bool tryCandidate(const char *dir, size_t dirLen, const char *name, char *out, size_t outSize) {
    size_t nameLen = std::strlen(name);
    char local[4096];
    // The 2 extra bytes are for a joining slash and the final zero byte.
    char *cand = dirLen + nameLen + 2 <= sizeof local ? local : (char *)platformMalloc(dirLen + nameLen + 2);
    if (!cand) {
        errno = ENOMEM;
        return false;
    }
    size_t n = 0;
    if (dirLen) {
        std::memcpy(cand, dir, dirLen);
        n = dirLen;
        if (cand[n - 1] != '/') cand[n++] = '/';
    }
    std::memcpy(cand + n, name, nameLen + 1);
    // A match whose full name does not fit in outSize counts as not found, and the search goes on
    // to the next directory.
    bool found = platformIsFile(cand) && platformFullName(cand, out, outSize);
    if (cand != local) std::free(cand);
    return found;
}

bool platformSearchFile(const char *name, char *out, size_t outSize) {
    if (!name || !*name) return false;
    if (platformNameHasPath(name)) return platformIsFile(name) && platformFullName(name, out, outSize);
    if (tryCandidate("", 0, name, out, outSize)) return true;
    const char *path = platformGetEnvironment("PATH");
    if (!path) return false;
    // Entries are cut at each colon without changing the environment string: "/bin::/usr/bin"
    // gives "/bin", an empty entry that is skipped, and "/usr/bin".
    while (*path) {
        const char *end = std::strchr(path, ':');
        size_t len = end ? (size_t)(end - path) : std::strlen(path);
        // An empty PATH entry means the current directory, already tried.
        if (len && tryCandidate(path, len, name, out, outSize)) return true;
        if (!end) break;
        path = end + 1;
    }
    return false;
}

PlatformHandleType platformHandleType(int handle) {
    struct stat st;
    if (fstat(handle, &st) != 0) return HANDLE_INVALID;
    if (S_ISCHR(st.st_mode)) return HANDLE_DEVICE;
    if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) return HANDLE_PIPE;
    // What remains includes directories and block devices, not just regular files.
    return HANDLE_FILE;
}

bool platformIsTerminal(int handle) {
    return isatty(handle) == 1;
}

int platformTerminalColumns(int handle) {
    struct winsize w;
    // A terminal that does not know its size can also report 0 columns, so callers need a default
    // width.
    if (ioctl(handle, TIOCGWINSZ, &w) != 0) return 0;
    return w.ws_col;
}

bool platformDeleteFile(const char *name) {
    // This removes the name; handles already open keep the contents until they are closed. A
    // directory is refused.
    return unlink(name) == 0;
}
