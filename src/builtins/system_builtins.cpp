// Built-ins and system functions on the process environment, the current
// directory and the terminal: VALUE with a selector, DIRECTORY, FILESPEC,
// BEEP, SETLOCAL and ENDLOCAL.
#include "builtins/system_builtins.h"
#include <cstdlib>
#include <cstring>
#include "context/context.h"
#include "platform/devices.h"
#include "platform/process.h"
#include "builtins/args.h"
#include "builtins/handlers.h"
#include "errors/raise.h"
#include "host/system_functions.h"

// Implements the handlers that read or change process-wide state: the environment, the current
// directory and the tone. Arguments are counted strings, so text bound for the platform is first
// copied into a NUL-terminated buffer, and text with an embedded NUL fails instead of being cut
// short. SETLOCAL pushes a snapshot of directory and environment on the list at
// ctx->p.setlocalSaved, and ENDLOCAL pops the newest. At the end of a program setlocalEndProgram
// restores from what is still on that list and frees it.
extern char **environ;

// A NUL-terminated copy of a value in the context heap.
static char *terminated(InvocationContext *ctx, const char *p, size_t n) {
    char *t = (char *)contextAlloc(ctx, n + 1);
    // raiseError does not return, so t is not null below. The caller has to free the copy with
    // contextFree.
    if (!t) raiseError(ctx, 5);
    std::memcpy(t, p, n);
    t[n] = 0;
    return t;
}

// The ranges are pairs of inclusive low and high bounds; a zero low bound or the end of the array
// ends the list.
static bool isLeadByte(const InvocationContext *ctx, unsigned char c) {
    const uint8_t *r = ctx->dbcsRanges;
    for (size_t i = 0; i + 1 < sizeof ctx->dbcsRanges && r[i]; i += 2)
        if (c >= r[i] && c <= r[i + 1]) return true;
    return false;
}

// Only s is folded to upper case, so word has to be given in upper case.
static bool equalsIgnoringCase(StringRef s, const char *word) {
    size_t n = std::strlen(word);
    if (s.length() != n) return false;
    for (size_t i = 0; i < n; i++)
        if (upperChar(s.start[i]) != word[i]) return false;
    return true;
}

int changeEnvironmentVariable(const char *name, const char *value, bool valueGiven) {
    const char *old = platformGetEnvironment(name);
    // An unchanged value counts as success without touching the environment. value is read only
    // when valueGiven is set.
    if (valueGiven && old && std::strcmp(old, value) == 0) return 0;
    return platformSetEnvironment(name, valueGiven ? value : nullptr) ? 0 : 1;
}

void valueInEnvironment(InvocationContext *ctx, int32_t argCount, StringRef *args, StringRef *result) {
    StringRef selector = args[2];
    if (!equalsIgnoringCase(selector, "ENVIRONMENT") && !equalsIgnoringCase(selector, "NURVENVIRONMENT"))
        raiseError(ctx, 40);
    StringRef name = requiredArg(ctx, argCount, args, 0);
    if (name.length() == 0) {
        *result = emptyString;
        return;
    }
    // Upper-casing works on a private copy, so the argument stays as it was, and path and PATH
    // reach the same variable.
    char *upper = terminated(ctx, name.start, name.length());
    upperInPlace(upper, name.length());
    // Names with "=" or NUL cannot be in the environment.
    bool valid = std::memchr(upper, '=', name.length()) == nullptr && std::strlen(upper) == name.length();
    const char *old = valid ? platformGetEnvironment(upper) : nullptr;
    // The old value has to be copied before the change below, which may invalidate a pointer into
    // the environment.
    StringRef previous = old ? copyResult(ctx, old, std::strlen(old)) : emptyString;
    if (argGiven(argCount, args, 1)) {
        StringRef v = args[1];
        // An empty new value removes the variable; an omitted one makes the call a plain query.
        bool remove = v.length() == 0;
        char *text = terminated(ctx, v.start, v.length());
        // The bytes a, NUL, b have a strlen of 1 against a length of 3, so such a value is
        // refused. The result is then 0 in place of the old value, as for an invalid name or a
        // failed change.
        bool ok = valid && std::strlen(text) == v.length();
        if (!ok || changeEnvironmentVariable(upper, text, !remove) != 0) previous = constZero;
        contextFree(ctx, text);
    }
    contextFree(ctx, upper);
    *result = previous;
}

// The current directory as a new string; the empty string when it cannot be read.
static StringRef currentDirectory(InvocationContext *ctx) {
    char buf[4096];
    if (!platformCurrentDirectory(buf, sizeof buf)) return emptyString;
    return copyResult(ctx, buf, std::strlen(buf));
}

NREXX_SYSFUNC(sysDirectory) {
    // An omitted or empty argument only queries. After a change the result is the directory as the
    // system reports it, not the text that was passed.
    if (argGiven(argCount, args, 0) && args[0].length() != 0) {
        char *path = terminated(ctx, args[0].start, args[0].length());
        bool ok = std::strlen(path) == args[0].length() && platformSetCurrentDirectory(path);
        contextFree(ctx, path);
        if (!ok) {
            *result = emptyString;
            return;
        }
    }
    *result = currentDirectory(ctx);
}

NREXX_SYSFUNC(sysFilespec) {
    if (!argGiven(argCount, args, 0) || args[0].length() == 0) raiseError(ctx, 40);
    StringRef spec = requiredArg(ctx, argCount, args, 1);
    // Only the first letter of the option counts, in either case.
    char option = upperChar(args[0].start[0]);
    if (option != 'D' && option != 'P' && option != 'N') raiseError(ctx, 40);
    const char *p = spec.start;
    size_t n = spec.length();
    if (n == 0) {
        *result = emptyString;
        return;
    }
    // Under EXMODE the text is a mixed string: the second byte of a
    // double-byte character is never taken for a separator.
    bool mixed = ctx->r.exmodeActive && ctx->dbcsRanges[0] != 0;
    size_t driveEnd = 0;   // one past the first ':'
    size_t lastSep = 0;    // one past the last ':', '\' or '/'
    size_t lastSlash = 0;  // one past the last '\' or '/'
    for (size_t i = 0; i < n; i++) {
        if (mixed && isLeadByte(ctx, (unsigned char)p[i])) {
            // A lead byte at the very end lacks its second byte.
            if (i + 1 >= n) raiseError(ctx, 23);
            i++;
            continue;
        }
        if (p[i] == '\\' || p[i] == '/') lastSlash = lastSep = i + 1;
        else if (p[i] == ':') {
            lastSep = i + 1;
            if (driveEnd == 0) driveEnd = i + 1;
        }
    }
    switch (option) {
    case 'D': *result = copyResult(ctx, p, driveEnd); return;
    case 'P':
        *result = lastSlash > driveEnd ? copyResult(ctx, p + driveEnd, lastSlash - driveEnd) : emptyString;
        return;
    // Since ':' counts as a separator here, C:a.txt gives a.txt. Without a separator the whole
    // argument is the name; after a trailing one nothing is left.
    default:
        *result = lastSep == 0 ? tailView(spec, 0) : lastSep == n ? emptyString : tailView(spec, lastSep);
        return;
    }
}

NREXX_SYSFUNC(sysBeep) {
    for (int i = 0; i < 2; i++)
        if (!argGiven(argCount, args, i) || args[i].length() == 0) raiseError(ctx, 40);
    int32_t frequency = wholeNumberArg(ctx, args[0]);
    int32_t duration = wholeNumberArg(ctx, args[1]);
    // Checked before the casts to unsigned, so a negative number cannot reach platformTone as a
    // huge one.
    if (frequency < 37 || frequency > 32767 || duration < 1 || duration > 60000) raiseError(ctx, 40);
    platformTone((uint32_t)frequency, (uint32_t)duration);
    *result = emptyString;
}

// ---- SETLOCAL and ENDLOCAL ------------------------------------------------------

// A saved current directory and environment (the strings follow the record).
struct SetlocalSave {
    SetlocalSave *next;   // next older state
    char *directory;
    char **environment;   // NAME=value entries, null-terminated
};

static SetlocalSave *saveLocalState(InvocationContext *ctx) {
    char dir[4096];
    // An unreadable directory is saved as the empty string, which makes restoreLocalState leave
    // the directory alone.
    if (!platformCurrentDirectory(dir, sizeof dir)) dir[0] = 0;
    // The first pass only measures. With entries A=1 and BC=2 and directory /tmp, count is 2 and
    // bytes is 5 + 4 + 5 = 14.
    size_t count = 0, bytes = std::strlen(dir) + 1;
    for (char **e = environ; e && *e; e++) {
        count++;
        bytes += std::strlen(*e) + 1;
    }
    size_t size = sizeof(SetlocalSave) + (count + 1) * sizeof(char *) + bytes;
    SetlocalSave *s = (SetlocalSave *)contextAlloc(ctx, size);
    if (!s) return nullptr;
    s->next = nullptr;
    s->environment = (char **)(s + 1);
    char *text = (char *)(s->environment + count + 1);
    size_t i = 0;
    for (char **e = environ; e && *e && i < count; e++, i++) {
        size_t n = std::strlen(*e) + 1;
        std::memcpy(text, *e, n);
        s->environment[i] = text;
        text += n;
    }
    s->environment[i] = nullptr;
    s->directory = text;
    std::memcpy(text, dir, std::strlen(dir) + 1);
    return s;
}

// Make the saved directory current and the saved environment the process's.
static bool restoreLocalState(SetlocalSave *s) {
    if (s->directory[0]) platformSetCurrentDirectory(s->directory);
    // Variables added since the save have to vanish too, so everything is cleared before the saved
    // entries are set again.
    if (clearenv() != 0) return false;
    bool ok = true;
    for (char **e = s->environment; *e; e++) {
        // The entry is split in place at its first '=', so A=b=c sets A to b=c, and is then joined
        // again. A variable that cannot be set makes the result false but does not stop the rest.
        char *eq = std::strchr(*e, '=');
        if (!eq || eq == *e) continue;
        *eq = 0;
        if (!platformSetEnvironment(*e, eq + 1)) ok = false;
        *eq = '=';
    }
    return ok;
}

NREXX_SYSFUNC(sysLocal) {
    if (fn[0] == 'S') {
        SetlocalSave *s = saveLocalState(ctx);
        if (!s) {
            *result = constZero;
            return;
        }
        s->next = ctx->p.setlocalSaved;
        ctx->p.setlocalSaved = s;
        *result = constOne;
        return;
    }
    SetlocalSave *s = ctx->p.setlocalSaved;
    if (!s) {
        *result = constZero;
        return;
    }
    // The save is unlinked and freed before any error is raised, so a failed restore uses it up as
    // well.
    ctx->p.setlocalSaved = s->next;
    bool ok = restoreLocalState(s);
    contextFree(ctx, s);
    if (!ok) raiseError(ctx, 40);
    *result = constOne;
}

void setlocalEndProgram(InvocationContext *ctx) {
    SetlocalSave *s = ctx->p.setlocalSaved;
    if (!s) return;
    ctx->p.setlocalSaved = nullptr;
    // The most recent state, then the oldest: what was there before the
    // first outstanding SETLOCAL.
    restoreLocalState(s);
    SetlocalSave *oldest = s;
    while (oldest->next) oldest = oldest->next;
    // Each restore starts from a cleared environment, so the oldest save decides the final
    // variables. The directory of the newest stays current only if the oldest recorded none or it
    // cannot be entered.
    if (oldest != s) restoreLocalState(oldest);
    while (s) {
        SetlocalSave *next = s->next;
        contextFree(ctx, s);
        s = next;
    }
}
