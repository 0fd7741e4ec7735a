// RexxStart: one invocation from start-up to tear-down.
#include <cstring>
#include "nrexx.h"
#include "api/breaks.h"
#include "api/invocation.h"
#include "translate/dialect.h"
#include "platform/files.h"
#include "platform/nls.h"
#include "platform/output.h"
#include "arith/arith.h"
#include "errors/raise.h"
#include "exec/routines.h"
#include "exec/session.h"
#include "streams/streams.h"
#include "host/exits.h"
#include "translate/loader.h"

namespace {

// Used for the default environment when the program name has no usable extension.
const char defaultEnvironmentName[] = "CMD";

// State of one call that must survive a transfer to the recovery point, so it
// lives in RexxStart's frame rather than in the frame that sets the point.
struct StartState {
    int32_t argc;
    PRXSTRING argv;
    const char *name;
    PRXSTRING instore;
    const char *envname;
    int32_t calltype;
    PRXSYSEXIT exits;
    int16_t *retc;
    PRXSTRING result;

    StringRef runResult;
    // Return code of the call: 0 for success, -3 when the invocation could not be set up, the
    // negated error number when an error ended the program, or whatever translateOnly answers.
    int32_t code;
    bool running;        // runProgram has been entered
    bool ran;            // the program ran to its end (retc is written)
    bool translateOnly;
    RecoveryPoint recovery;
};

// dbcsRanges holds pairs of first and last lead byte, at most eight of them, and a zero in the
// first place of a pair ends the list. A table that starts with zero therefore makes each byte a
// single character.
bool isDbcsLead(const InvocationContext *ctx, unsigned char c) {
    for (int i = 0; i + 1 < 16 && ctx->dbcsRanges[i]; i += 2)
        if (c >= ctx->dbcsRanges[i] && c <= ctx->dbcsRanges[i + 1]) return true;
    return false;
}

void prepareArguments(InvocationContext *ctx, StartState *s) {
    if (s->argc <= 0) {
        ctx->arguments = nullptr;
        ctx->argumentCount = 0;
        return;
    }
    ctx->arguments = (StringRef *)contextAlloc(ctx, (size_t)s->argc * sizeof(StringRef));
    if (!ctx->arguments) raiseError(ctx, 5);
    ctx->argumentCount = s->argc;
    for (int32_t i = 0; i < s->argc; i++) ctx->arguments[i] = rxToRef(ctx, s->argv[i]);
    // argc is above zero here, so element 0 exists.
    applyFirstArgumentRule(ctx->arguments[0]);
}

// Give a newly built in-store image to the caller (only after success).
void handBackImage(InvocationContext *ctx, StartState *s) {
    if (ctx->runningFromMacroSpace) {
        refRelease(ctx, ctx->macroProgram);
        ctx->macroProgram = noValue;
        return;
    }
    if (!ctx->runningInStore || !ctx->imageBuilt || !s->instore) return;
    // The view is taken before the reference is dropped, because afterwards its pointer is the
    // only way left to hand over or free the bytes.
    RXSTRING image = refToRxView(ctx->inStoreImage);
    refRelease(ctx, ctx->inStoreImage);
    ctx->inStoreImage = noValue;
    ctx->imageBuilt = 0;
    // A pointer value of 1 is treated like null: there is no block behind it to hand over or free.
    if (!image.strptr || image.strptr == (char *)1) return;
    if (!s->instore[1].strptr) {
        s->instore[1] = image;
    } else {
        // The flag is raised for this one apiFree, matching the setting deliverResult uses when it
        // makes memory for the caller.
        ctx->storage.apiMemoryForCaller = 1;
        apiFree(ctx, image);
        ctx->storage.apiMemoryForCaller = 0;
    }
}

// A newly built in-store image that is not handed back is freed.
void dropBuiltImage(InvocationContext *ctx) {
    if (!ctx->runningInStore || !ctx->imageBuilt) return;
    RXSTRING image = refToRxView(ctx->inStoreImage);
    refRelease(ctx, ctx->inStoreImage);
    ctx->inStoreImage = noValue;
    ctx->imageBuilt = 0;
    if (!image.strptr || image.strptr == (char *)1) return;
    ctx->storage.apiMemoryForCaller = 1;
    apiFree(ctx, image);
    ctx->storage.apiMemoryForCaller = 0;
}

// Also releases the in-store references. An image already handed back or dropped was set to
// noValue by that step, so it is not released a second time here.
void releaseArguments(InvocationContext *ctx) {
    for (int32_t i = 0; i < ctx->argumentCount; i++) refRelease(ctx, ctx->arguments[i]);
    contextFree(ctx, ctx->arguments);
    ctx->arguments = nullptr;
    ctx->argumentCount = 0;
    refRelease(ctx, ctx->inStoreSource);
    refRelease(ctx, ctx->inStoreImage);
}

// Clearing streamsReady makes a second call do nothing, and streams that were never set up are not
// closed.
void closeContextStreams(InvocationContext *ctx) {
    if (ctx->streamsReady) closeAllStreams(ctx);
    ctx->streamsReady = 0;
}

// Full tear-down: the result goes to the caller, then everything is released.
void tearDownFull(InvocationContext *ctx, StartState *s) {
    if (ctx->contextActive) {
        setContextActive(ctx, false);
        if (s->code == 0) handBackImage(ctx, s);
        else dropBuiltImage(ctx);
        freeResultBuffer(ctx);
        releaseArguments(ctx);
        stringUnshare(ctx, ctx->defaultEnvironment);
        ctx->defaultEnvironment = noValue;
        deliverResult(ctx, s->runResult, s->result);
        refRelease(ctx, s->runResult);
        closeContextStreams(ctx);
    }
    platformFlushOutput();
    removeBreakHandling(ctx);
    releaseContext(ctx);
}

// Short tear-down: nothing is delivered.
void tearDownShort(InvocationContext *ctx, StartState *s, bool handBack) {
    if (handBack) handBackImage(ctx, s);
    else dropBuiltImage(ctx);
    setContextActive(ctx, false);
    releaseArguments(ctx);
    closeContextStreams(ctx);
    platformFlushOutput();
    removeBreakHandling(ctx);
    releaseContext(ctx);
}

// Everything between taking the context and the tear-down. Returns with
// s->code set; the second result says which tear-down applies (true: full).
bool runInvocation(InvocationContext *ctx, StartState *s) {
    heapInit(ctx);
    // A halt requested from now on is kept: haltPending started clear with
    // the context and is not cleared here.
    setContextActive(ctx, true);
    ctx->dbcsCodePage = platformCodePage(ctx->dbcsRanges);
    ctx->streamsReady = 0;
    // These are cleared before the recovery point is set. An error at any later step leads to a
    // tear-down that releases them, so each must hold either a real value or noValue by then.
    ctx->inStoreSource = noValue;
    ctx->inStoreImage = noValue;
    ctx->macroProgram = noValue;
    ctx->defaultEnvironment = noValue;
    ctx->initialEnvironment = noValue;
    ctx->resultValue = noValue;
    s->runResult = noValue;
    ctx->r.currentEnvironment = noValue;
    ctx->r.previousEnvironment = noValue;
    ctx->callerEnvironmentName = s->envname;
    ctx->dialectRequested = extendedDialectRequested();

    ctx->r.recoveryPoint = &s->recovery;
    // Answers 0 when the point is set. A nonzero value means control came back here from a later
    // step, with the reason in v.
    int v = setRecovery(s->recovery);
    if (v != 0) {
        // An error before the program ran, or one that left the program.
        if (v == RECOVER_EXIT || v == RECOVER_EXIT_PASSED || v == RECOVER_RETURN) {
            // An exit or return that transfers here leaves its value in resultValue. It counts as
            // a normal end with code 0, and the value is delivered like a result from runProgram.
            s->runResult = ctx->resultValue;
            s->ran = true;
            s->code = 0;
            return true;
        }
        // Running out of memory while setting up is error 5 like any other
        // time, not "could not be set up".
        s->code = (s->running || ctx->errorNumber == 5) && ctx->errorNumber ? -ctx->errorNumber : -3;
        // With ran set, RexxStart writes 0 to the caller's retc; after a set-up failure retc is
        // left untouched.
        s->ran = s->running && s->code != -3;
        s->runResult = noValue;
        return true;
    }

    if (s->name) {
        size_t extLength;
        const char *ext = environmentFromName(ctx, s->name, &extLength);
        if (extLength) {
            ctx->defaultEnvironment = stringFromBytes(ctx, ext, extLength);
            // The context is a long-lived holder, so it takes a share here; tearDownFull gives it
            // back.
            stringShare(ctx->defaultEnvironment);
        }
    }
    if (ctx->defaultEnvironment.isNoValue()) {
        ctx->defaultEnvironment = stringFromText(ctx, defaultEnvironmentName);
        stringShare(ctx->defaultEnvironment);
    }

    prepareArguments(ctx, s);
    // From here on a false return picks the short tear-down, which releases the arguments prepared
    // above but delivers no result and leaves retc alone.
    if (!s->name || !*s->name || std::strlen(s->name) > PROGRAM_NAME_LIMIT) {
        s->code = -3;
        return false;
    }
    selectSource(ctx, s->name, s->instore);
    // The caller passed in-store data, but selectSource chose neither that nor the macro space.
    // The call fails instead of going on with a program from elsewhere.
    if (s->instore && !ctx->runningInStore && !ctx->runningFromMacroSpace) {
        s->code = -3;
        return false;
    }
    ctx->sessionDriver = isSessionDriver(s->name, ctx->runningInStore);
    if (!resolveProgramName(ctx, s->name)) {
        s->code = -3;
        return false;
    }
    // A name given by the caller wins over the extension; a null or empty one falls back to a copy
    // of the default environment.
    if (s->envname && *s->envname) ctx->initialEnvironment = stringFromText(ctx, s->envname);
    else ctx->initialEnvironment = stringCopy(ctx, ctx->defaultEnvironment);
    stringShare(ctx->initialEnvironment);

    // Options are looked for only in command calls. The scan shortens the first argument in place,
    // so it has to come before the program is run with it.
    if (s->calltype == RXCOMMAND && ctx->argumentCount > 0 && ctx->arguments[0].length() > 0)
        ctx->translateOnly = scanFirstArgumentOptions(ctx->arguments[0]);

    if (ctx->translateOnly) {
        s->translateOnly = true;
        s->code = translateOnly(ctx, ctx->programName);
        // No program ran, so there is no result. RexxStart still hands the image back when the
        // code is 0.
        return false;
    }

    ctx->exitValueSet = 0;
    ctx->externalCallActive = 0;
    registerExits(ctx, s->exits);

    // Set before the call, so that an error which leaves the program is reported under its own
    // number and not as -3.
    s->running = true;
    runProgram(ctx, ctx->programName, ctx->argumentCount, ctx->arguments, &s->runResult, s->calltype, 1);
    s->ran = true;
    // A program that ends without a result gives the negated error number, which is 0 when no
    // error is recorded.
    s->code = s->runResult.isNoValue() ? -ctx->errorNumber : 0;
    return true;
}

}  // namespace

// Answers the text after the last period of the file part. "a.b/prog.cmd" gives "cmd" with length
// 3, while "a.b/prog" gives length 0, because the slash discards the period before it. With length
// 0 the pointer is just the name, so callers must test the length.
const char *environmentFromName(const InvocationContext *ctx, const char *name, size_t *length) {
    *length = 0;
    const char *fileStart = name, *dot = nullptr;
    for (const char *p = name; *p; p++) {
        // The second byte of a double-byte character may have the value of a slash or period, so
        // it is skipped with its lead byte. A lead byte just before the terminator is taken as a
        // single character, which keeps p from passing the end.
        if (isDbcsLead(ctx, (unsigned char)*p) && p[1]) {
            p++;
            continue;
        }
        if (*p == '/') {
            fileStart = p + 1;
            dot = nullptr;
        } else if (*p == '.') {
            dot = p;
        }
    }
    if (!dot || dot < fileStart) return name;
    const char *ext = dot + 1;
    // An extension that is empty or only blanks counts as none, as in "prog." for instance.
    bool meaningful = false;
    for (const char *p = ext; *p; p++)
        if (*p != '.' && *p != ' ') meaningful = true;
    if (!meaningful) return name;
    *length = std::strlen(ext);
    return ext;
}

// Cuts the argument at the first "//" and answers whether the rest asks for translation only. "abc
// //t" becomes "abc " and answers true; "abc //tx" is cut the same way but answers false.
bool scanFirstArgumentOptions(StringRef &arg) {
    if (arg.isNoValue()) return false;
    char *p = arg.start, *end = arg.block->dataEnd;
    char *slashes = nullptr;
    for (char *q = p; q + 1 < end; q++) {
        if (q[0] == '/' && q[1] == '/') {
            slashes = q;
            break;
        }
    }
    if (!slashes) return false;
    // A reference finds its end through its block, so moving dataEnd shortens the argument without
    // touching its characters. This happens before the options are checked.
    arg.block->dataEnd = slashes;
    char *opt = slashes + 2;
    // A bare "//" has no option letters and must not pass the loop below as if all of them were
    // valid.
    if (opt >= end) return false;
    for (char *q = opt; q < end; q++)
        if (*q != 'T' && *q != 't') return false;
    return true;
}

// Removes one leading blank: "  abc" becomes " abc". An argument of a single blank becomes
// noValue, an omitted argument, while an empty one stays empty.
void applyFirstArgumentRule(StringRef &arg) {
    if (arg.length() == 0 || arg.start[0] != ' ') return;
    if (arg.length() == 1) arg = noValue;
    else arg.start++;
}

// Simple recognition of a whole number: blanks, a sign, digits and an
// optional point followed by zeros; at most 9 significant digits.
static bool plainWholeNumber(StringRef s, int64_t *out) {
    const char *p = s.data(), *end = s.end();
    while (p < end && *p == ' ') p++;
    while (end > p && end[-1] == ' ') end--;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        p++;
        while (p < end && *p == ' ') p++;
    }
    int64_t v = 0;
    int significant = 0, digits = 0;
    for (; p < end && *p >= '0' && *p <= '9'; p++, digits++) {
        // Leading zeros are not significant, so "000123456789" passes with nine digits and
        // "1234567890" is refused. The limit also keeps v far from overflow.
        if (v || *p != '0') significant++;
        if (significant > 9) return false;
        v = v * 10 + (*p - '0');
    }
    // Only zeros may follow the point: "12.00" is 12 and "12.5" is refused. These zeros count as
    // digits, so ".0" is accepted as 0 while "." alone is not.
    if (p < end && *p == '.') {
        for (p++; p < end && *p == '0'; p++) digits++;
    }
    if (p != end || digits == 0) return false;
    *out = negative ? -v : v;
    return true;
}

// Keeps the low 16 bits of a whole-number result: 70000 gives 4464, 40000 gives -25536 and -1
// stays -1. Results that are empty, not whole numbers or outside the 32-bit range give 0.
int16_t retcFromResult(InvocationContext *ctx, StringRef result) {
    if (result.length() == 0) return 0;
    int64_t v;
    int32_t whole;
    if (toWholeNumber(ctx, result, 9, &whole) == 0) v = whole;
    else if (!plainWholeNumber(result, &v)) return 0;
    if (v <= INT32_MIN || v >= INT32_MAX) return 0;
    return (int16_t)(uint16_t)((uint32_t)v & 0xffff);
}

// Uses the caller's buffer if the value fits, else puts newly allocated memory in its place. The
// caller must compare pointers to tell which happened; its old buffer is not freed here.
void deliverResult(InvocationContext *ctx, StringRef value, RXSTRING *result) {
    if (!result) return;
    if (value.isNoValue()) {
        result->strlength = 0;
        result->strptr = nullptr;
        return;
    }
    size_t n = value.length();
    if (result->strptr && result->strlength >= n) {
        if (n) std::memcpy(result->strptr, value.data(), n);
        // The terminator is written only if there is room: 5 characters in a 256-byte buffer get
        // one at index 5, 256 characters get none.
        if (result->strlength > n) result->strptr[n] = 0;
        result->strlength = (uint32_t)n;
        return;
    }
    uint8_t saved = ctx->storage.apiMemoryForCaller;
    ctx->storage.apiMemoryForCaller = 1;
    *result = refToRxCopy(ctx, value);
    ctx->storage.apiMemoryForCaller = saved;
}

extern "C" NREXX_API int32_t RexxStart(int32_t argc, PRXSTRING argv, const char *name, PRXSTRING instore,
                                       const char *envname, int32_t calltype, PRXSYSEXIT exits,
                                       int16_t *retc, PRXSTRING result) {
    // Checked before a context is taken, so these returns have nothing to undo.
    if (argc < 0 || (argc > 0 && !argv)) return -3;
    if (calltype < RXCOMMAND || calltype > RXFUNCTION) return -3;
    platformGuardStandardHandles();
    InvocationContext *ctx;
    int rc = acquireContext(&ctx);
    if (rc != 0) return rc;
    StartState s;
    // Zero-filling also makes runResult noValue and clears running and ran, which runInvocation
    // and the tear-down read.
    std::memset((void *)&s, 0, sizeof s);
    s.argc = argc;
    s.argv = argv;
    s.name = name;
    s.instore = instore;
    s.envname = envname;
    s.calltype = calltype;
    s.exits = exits;
    s.retc = retc;
    s.result = result;
    installBreakHandling(ctx);
    bool full = runInvocation(ctx, &s);
    // Errors during the tear-down itself come back here and are ignored.
    RecoveryPoint late;
    ctx->r.recoveryPoint = &late;
    if (setRecovery(late) == 0) {
        // The result must be read before the tear-down releases it.
        if (full && s.ran && !s.translateOnly && s.retc) *s.retc = s.code == 0 ? retcFromResult(ctx, s.runResult) : 0;
    }
    // The point is set anew, so an error while working out retc still leads to the regular
    // tear-down. An error inside the tear-down lands in the else branch, which does only the last
    // two steps.
    if (setRecovery(late) == 0) {
        if (full) tearDownFull(ctx, &s);
        else tearDownShort(ctx, &s, s.translateOnly && s.code == 0);
    } else {
        removeBreakHandling(ctx);
        releaseContext(ctx);
    }
    return s.code;
}
