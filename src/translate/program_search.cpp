// Finding a program file: candidate names with the default extension, the
// current directory then PATH, and a lower-case retry of each candidate.
#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>
#include "api/context.h"
#include "translate/loader.h"

namespace {

constexpr size_t WORK_MAX = 4096;

bool isLeadByte(const InvocationContext *ctx, uint8_t c) {
    for (int k = 0; k + 1 < 16 && ctx->dbcsRanges[k]; k += 2)
        if (c >= ctx->dbcsRanges[k] && c <= ctx->dbcsRanges[k + 1]) return true;
    return false;
}

// Positions of the last '/' and of the last '.' after it (-1 when absent),
// stepping over double-byte characters as units.
void scanName(const InvocationContext *ctx, const char *name, size_t length, ptrdiff_t *slash, ptrdiff_t *period) {
    *slash = -1;
    *period = -1;
    bool dbcs = ctx->dbcsRanges[0] != 0;
    for (size_t i = 0; i < length; i++) {
        uint8_t c = (uint8_t)name[i];
        if (dbcs && isLeadByte(ctx, c) && i + 1 < length) {
            i++;
            continue;
        }
        if (c == '/') {
            *slash = (ptrdiff_t)i;
            *period = -1;
        } else if (c == '.') {
            *period = (ptrdiff_t)i;
        }
    }
}

bool onlyPeriodsAndBlanks(const char *p, size_t n) {
    for (size_t i = 0; i < n; i++)
        if (p[i] != '.' && p[i] != ' ') return false;
    return true;
}

bool isProgramFile(const char *path) {
    struct stat st;
    return stat(path, &st) == 0 && !S_ISDIR(st.st_mode);
}

// Make path absolute against the current directory and remove "." and ".."
// parts and repeated slashes, without requiring the file to exist.
bool fullName(const char *path, char *out, size_t outSize) {
    char work[WORK_MAX + 2];
    size_t len = 0;
    if (path[0] != '/') {
        if (!getcwd(work, WORK_MAX)) return false;
        len = std::strlen(work);
    }
    size_t pathLen = std::strlen(path);
    if (len + 1 + pathLen > WORK_MAX) return false;
    work[len++] = '/';
    std::memcpy(work + len, path, pathLen + 1);
    // Normalise in place into out.
    size_t o = 0;
    const char *p = work;
    while (*p) {
        while (*p == '/') p++;
        if (!*p) break;
        const char *seg = p;
        while (*p && *p != '/') p++;
        size_t segLen = (size_t)(p - seg);
        if (segLen == 1 && seg[0] == '.') continue;
        if (segLen == 2 && seg[0] == '.' && seg[1] == '.') {
            while (o > 0 && out[o - 1] != '/') o--;
            if (o > 0) o--;
            continue;
        }
        if (o + 1 + segLen + 1 > outSize) return false;
        out[o++] = '/';
        std::memcpy(out + o, seg, segLen);
        o += segLen;
    }
    if (o == 0) {
        if (outSize < 2) return false;
        out[o++] = '/';
    }
    out[o] = 0;
    return true;
}

// Look a candidate up: as given when it has a path, else in the current
// directory and then along PATH. fullOut gets at most 270 characters.
bool searchCandidate(const char *candidate, bool hasPath, char *fullOut) {
    char full[PROGRAM_NAME_MAX + 2];
    if (hasPath) {
        if (!fullName(candidate, full, PROGRAM_NAME_MAX + 1) || !isProgramFile(full)) return false;
        std::memcpy(fullOut, full, std::strlen(full) + 1);
        return true;
    }
    if (fullName(candidate, full, PROGRAM_NAME_MAX + 1) && isProgramFile(full)) {
        std::memcpy(fullOut, full, std::strlen(full) + 1);
        return true;
    }
    const char *path = std::getenv("PATH");
    if (!path) return false;
    size_t candLen = std::strlen(candidate);
    char joined[WORK_MAX + 2];
    for (const char *dir = path; *dir;) {
        const char *end = std::strchr(dir, ':');
        size_t dirLen = end ? (size_t)(end - dir) : std::strlen(dir);
        if (dirLen > 0 && dirLen + 1 + candLen <= WORK_MAX) {
            std::memcpy(joined, dir, dirLen);
            joined[dirLen] = '/';
            std::memcpy(joined + dirLen + 1, candidate, candLen + 1);
            if (fullName(joined, full, PROGRAM_NAME_MAX + 1) && isProgramFile(full)) {
                std::memcpy(fullOut, full, std::strlen(full) + 1);
                return true;
            }
        }
        if (!end) break;
        dir = end + 1;
    }
    return false;
}

// A candidate as spelled, then (when that differs) with its file-name part
// in lower case.
bool tryCandidate(const InvocationContext *ctx, char *candidate, size_t length, bool hasPath, char *fullOut) {
    if (length > PROGRAM_NAME_MAX) return false;
    if (searchCandidate(candidate, hasPath, fullOut)) return true;
    ptrdiff_t slash, period;
    scanName(ctx, candidate, length, &slash, &period);
    bool dbcs = ctx->dbcsRanges[0] != 0;
    bool changed = false;
    for (size_t i = (size_t)(slash + 1); i < length; i++) {
        uint8_t c = (uint8_t)candidate[i];
        if (dbcs && isLeadByte(ctx, c) && i + 1 < length) {
            i++;
            continue;
        }
        if (c >= 'A' && c <= 'Z') {
            candidate[i] = (char)(c + 32);
            changed = true;
        }
    }
    return changed && searchCandidate(candidate, hasPath, fullOut);
}

}  // namespace

ProgramSourceKind programSourceKind(const InvocationContext *ctx) {
    if (ctx->runningFromMacroSpace) return SOURCE_MACRO_SPACE;
    if (ctx->runningInStore) return SOURCE_IN_STORE;
    return SOURCE_FILE;
}

const char *defaultExtension(InvocationContext *ctx, const char *name, size_t *length) {
    *length = 0;
    if (!name) return name;
    size_t n = std::strlen(name);
    ptrdiff_t slash, period;
    scanName(ctx, name, n, &slash, &period);
    if (period < 0) return name;
    const char *ext = name + period + 1;
    size_t extLen = n - (size_t)period - 1;
    if (onlyPeriodsAndBlanks(ext, extLen)) return name;
    *length = extLen;
    return ext;
}

void setDefaultExtension(InvocationContext *ctx, const char *name) {
    size_t len;
    const char *ext = defaultExtension(ctx, name, &len);
    ctx->defaultExtension = len ? stringFromBytes(ctx, ext, len) : stringFromBytes(ctx, "CMD", 3);
}

bool findProgramFile(InvocationContext *ctx, const char *name, int attempt, char *fullName) {
    if (!name) return false;
    size_t n = std::strlen(name);
    if (n == 0 || n > PROGRAM_NAME_MAX) return false;
    if (programSourceKind(ctx) != SOURCE_FILE) {
        std::memcpy(fullName, name, n + 1);
        return true;
    }
    ptrdiff_t slash, period;
    scanName(ctx, name, n, &slash, &period);
    const bool hasPath = slash >= 0;
    const bool hasExtension = period >= 0 && !onlyPeriodsAndBlanks(name + period, n - (size_t)period);

    char candidate[PROGRAM_NAME_MAX * 2 + 8];
    size_t length;
    if (hasExtension) {
        std::memcpy(candidate, name, n + 1);
        length = n;
    } else {
        const char *ext = "CMD";
        size_t extLen = 3;
        if (attempt == 1 && !ctx->defaultExtension.isNoValue()) {
            ext = ctx->defaultExtension.data();
            extLen = ctx->defaultExtension.length();
        }
        length = n;
        std::memcpy(candidate, name, n);
        if (extLen == 0 || ext[0] != '.') candidate[length++] = '.';
        // A candidate longer than a program name can be is simply not found.
        if (length + extLen > PROGRAM_NAME_MAX) {
            length = PROGRAM_NAME_MAX + 1;
        } else {
            std::memcpy(candidate + length, ext, extLen);
            length += extLen;
        }
        candidate[length] = 0;
    }
    if (tryCandidate(ctx, candidate, length, hasPath, fullName)) return true;
    if (hasExtension) return false;
    std::memcpy(candidate, name, n + 1);
    return tryCandidate(ctx, candidate, n, hasPath, fullName);
}

bool resolveProgramName(InvocationContext *ctx, const char *name) {
    return findProgramFile(ctx, name, 1, ctx->programName);
}
