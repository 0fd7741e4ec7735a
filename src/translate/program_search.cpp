// Finding a program file: candidate names with the default extension, the
// current directory then PATH, and a lower-case retry of each candidate.
#include "context/context.h"
#include "platform/files.h"
#include "translate/loader.h"

namespace {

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

// Look a candidate up: as given when it has a path, else in the current
// directory and then along PATH; directories never count. fullOut gets at
// most 270 characters.
bool searchCandidate(const char *candidate, char *fullOut) {
    return platformSearchFile(candidate, fullOut, PROGRAM_NAME_MAX + 1);
}

// A candidate as spelled, then (when that differs) with its file-name part
// in lower case.
bool tryCandidate(const InvocationContext *ctx, char *candidate, size_t length, char *fullOut) {
    if (length > PROGRAM_NAME_MAX) return false;
    if (searchCandidate(candidate, fullOut)) return true;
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
    return changed && searchCandidate(candidate, fullOut);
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
    if (!ctx->defaultExtension.isNoValue()) stringUnshare(ctx, ctx->defaultExtension);
    ctx->defaultExtension = len ? stringFromBytes(ctx, ext, len) : stringFromBytes(ctx, "CMD", 3);
    stringShare(ctx->defaultExtension);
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
    if (tryCandidate(ctx, candidate, length, fullName)) return true;
    if (hasExtension) return false;
    std::memcpy(candidate, name, n + 1);
    return tryCandidate(ctx, candidate, n, fullName);
}

bool resolveProgramName(InvocationContext *ctx, const char *name) {
    // The main program's extension is the default for its external routines.
    setDefaultExtension(ctx, name);
    return findProgramFile(ctx, name, 1, ctx->programName);
}
