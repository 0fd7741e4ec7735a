// External routines: the run-time search for a routine that is not part of
// the program, and the calls of registered functions and macro-space
// functions.
#include "host/external.h"

#include <csetjmp>
#include <cstring>

#include "context/context.h"
#include "platform/output.h"
#include "eval/expression.h"
#include "errors/raise.h"
#include "exec/routines.h"
#include "host/exits.h"
#include "host/queue_access.h"
#include "nrexx.h"
#include "streams/streams.h"
#include "translate/image.h"
#include "translate/loader.h"

namespace {

// Position for a name the macro space does not hold. It must differ from both search positions, so
// that neither macro step runs.
constexpr uint16_t MACRO_NONE = 0;

// Fresh copies of the arguments for a handler; omitted ones are {0, null}.
RXSTRING *copyArguments(InvocationContext *ctx, int32_t argCount, StringRef *args) {
    // A call without arguments gets a null list, which releaseArguments accepts.
    if (argCount <= 0) return nullptr;
    RXSTRING *list = (RXSTRING *)contextAlloc(ctx, (size_t)argCount * sizeof(RXSTRING));
    if (!list) raiseError(ctx, 5);
    for (int32_t i = 0; i < argCount; i++) list[i] = copyForHandler(ctx, args[i]);
    return list;
}

void releaseArguments(InvocationContext *ctx, RXSTRING *list, int32_t argCount) {
    if (!list) return;
    for (int32_t i = 0; i < argCount; i++) apiFree(ctx, list[i]);
    contextFree(ctx, list);
}

// Host code may write output itself, so what the program has written so far has to go out first to
// keep the order.
void flushForHost(InvocationContext *ctx) {
    platformFlushOutput();
    if (ctx->streamsReady) flushAllStreams(ctx);
}

// 1. The RXFNC exit.
int offerFunctionExit(InvocationContext *ctx, const char *name, int32_t argCount, StringRef *args,
                      StringRef *result, int32_t callType) {
    // Fetched before anything is allocated: the first use may create the default name, call the
    // RXMSQNAM exit and raise an error.
    const char *queue = activeQueueName(ctx);
    RXSTRING *list = copyArguments(ctx, argCount, args);
    RXFNCCAL_PARM p;
    std::memset(&p, 0, sizeof p);
    p.rxfnc_flags.rxffsub = callType == CALLTYPE_SUBROUTINE;
    p.rxfnc_name = name;
    p.rxfnc_namel = (uint16_t)std::strlen(name);
    p.rxfnc_que = queue;
    p.rxfnc_quel = (uint16_t)std::strlen(queue);
    p.rxfnc_argc = (uint16_t)argCount;
    p.rxfnc_argv = list;
    p.rxfnc_retc = offerResultBuffer(ctx);
    StringRef value = noValue;
    int answer = callExit(ctx, RXFNC, RXFNCCAL, &p, &value);
    RXSTRING returned = p.rxfnc_retc;
    // The copies are given back whatever the answer was, and ahead of the errors below, which
    // would skip the release.
    releaseArguments(ctx, list, argCount);
    if (answer != 0) {
        ctx->exitValueSet = 0;
        takeHandlerResult(ctx, returned);
        return 0;
    }
    // The flags matter only for a handled call. "Not found" here raises error 43 at once and ends
    // the search, whereas an unhandled answer returns 0 and lets the next step try.
    bool invalid = p.rxfnc_flags.rxfferr, notFound = p.rxfnc_flags.rxffnfnd;
    StringRef v = exitResultValue(ctx, value, returned);
    if (invalid) raiseError(ctx, 40);
    if (notFound) raiseError(ctx, 43);
    // A function call needs a value to put into its expression; a subroutine call may come back
    // with none.
    if (v.isNoValue() && callType == CALLTYPE_FUNCTION) raiseError(ctx, 44);
    *result = v;
    return 1;
}

// Run the macro-space function name as an external routine.
void runMacroFunction(InvocationContext *ctx, const char *name, int32_t argCount, StringRef *args,
                      StringRef *result, int32_t callType) {
    RXSTRING image = {0, nullptr};
    RexxExecuteMacroFunction(name, &image);
    // Macro functions can call one another, so the outer run's image and flags are kept in locals
    // and put back after the inner run.
    StringRef savedProgram = ctx->macroProgram;
    uint8_t savedMacro = ctx->runningFromMacroSpace, savedInStore = ctx->runningInStore;
    ctx->runningFromMacroSpace = 1;
    ctx->macroProgram = rxToRef(ctx, image);
    ctx->runningInStore = 0;
    runProgram(ctx, name, argCount, args, result, callType, 0);
    // Released while macroProgram still names this run's image; after the next line it names the
    // outer one.
    refRelease(ctx, ctx->macroProgram);
    ctx->macroProgram = savedProgram;
    ctx->runningFromMacroSpace = savedMacro;
    ctx->runningInStore = savedInStore;
}

// The registered function's call itself; a second break may abandon it.
struct FunctionCall {
    RXSTRING *arguments;
    RXSTRING returned;
    // The function's own verdict, meaningful only when apiResult is 0. apiResult tells whether the
    // call could be made at all.
    uint16_t returnCode;
    uint32_t apiResult;
};

void callFunctionHandler(InvocationContext *ctx, const char *name, int32_t argCount, FunctionCall *call) {
    flushForHost(ctx);
    // The mark is set after the flush and dropped as soon as the function returns, so it spans the
    // host's function and not the interpreter's own output work.
    ctx->externalCallActive = 1;
    call->apiResult = RexxCallFunction(name, (uint32_t)argCount, call->arguments, &call->returnCode,
                                       &call->returned, ctx->queueName);
    ctx->externalCallActive = 0;
}

}  // namespace

int callRegisteredFunction(InvocationContext *ctx, const char *name, int32_t argCount, StringRef *args,
                           StringRef *result, int32_t callType) {
    if (RexxQueryFunction(name) != RXFUNC_OK) return 0;
    FunctionCall call;
    call.arguments = copyArguments(ctx, argCount, args);
    // Called for its effect: it makes sure ctx->queueName is set, since callFunctionHandler passes
    // that field directly.
    activeQueueName(ctx);
    call.returned = offerResultBuffer(ctx);
    call.returnCode = 0;
    call.apiResult = 0;
    // The function gets full access to the caller's variables for the length of the call; it is
    // withdrawn below on both paths.
    ctx->poolAccess = 1;
    RecoveryPoint point;
    RecoveryPoint *outer = ctx->externalCallRecovery;
    ctx->externalCallRecovery = &point;
    // The second argument saves the signal mask, so a jump out of a signal handler restores it.
    // The first pass returns 0 and makes the call; an abandoned call arrives here again with
    // another value.
    if (sigsetjmp(point.env, 1) != 0) {
        // Abandoned by a second break.
        ctx->externalCallActive = 0;
        // Fields changed since sigsetjmp cannot be relied on after the jump, so they are set anew.
        // A nonzero code with apiResult 0 leads to error 40 below, and the null pointer keeps a
        // half-written result from being used. The argument list was set before sigsetjmp and can
        // still be released.
        call.returnCode = 95;
        call.apiResult = 0;
        call.returned.strptr = nullptr;
    } else {
        callFunctionHandler(ctx, name, argCount, &call);
    }
    // The recovery point is a local of this function, so the pointer to it must be gone before the
    // function is left.
    ctx->externalCallRecovery = outer;
    ctx->poolAccess = 0;
    ctx->poolWalkActive = 0;
    releaseArguments(ctx, call.arguments, argCount);
    // The call was not made, so 0 lets the search go on to program files; only a lack of storage
    // ends it with an error.
    if (call.apiResult != 0) {
        takeHandlerResult(ctx, call.returned);
        if (call.apiResult == RXFUNC_NOMEM) raiseError(ctx, 5);
        return 0;
    }
    if (call.returnCode != 0) {
        takeHandlerResult(ctx, call.returned);
        raiseError(ctx, 40);
    }
    StringRef v = stringFromHandlerResult(ctx, call.returned);
    if (v.isNoValue() && callType == CALLTYPE_FUNCTION) raiseError(ctx, 44);
    *result = v;
    return 1;
}

int callExternalRoutine(InvocationContext *ctx, const char *name, int32_t argCount, StringRef *args,
                        StringRef *result, int32_t callType) {
    *result = noValue;
    if (ctx->exitNames[RXFNC] && offerFunctionExit(ctx, name, argCount, args, result, callType)) return 1;

    uint16_t position = MACRO_NONE;
    // Asked once, before any step runs, and used for both macro steps. The reset covers a position
    // the failed query may have written.
    if (RexxQueryMacro(name, &position) != RXMACRO_OK) position = MACRO_NONE;
    if (position == RXMACRO_SEARCH_BEFORE) {
        runMacroFunction(ctx, name, argCount, args, result, callType);
        return 1;
    }

    if (callRegisteredFunction(ctx, name, argCount, args, result, callType)) return 1;

    char *fileName = (char *)contextAlloc(ctx, 272);
    if (!fileName) raiseError(ctx, 5);
    // A program file is neither a macro nor in-store code, so both flags are cleared for the
    // search and the run. They are restored on the found path and on the not-found path.
    uint8_t savedInStore = ctx->runningInStore, savedMacro = ctx->runningFromMacroSpace;
    ctx->runningInStore = 0;
    ctx->runningFromMacroSpace = 0;
    // The first attempt that finds a file wins, so a file found by attempt 1 hides one that
    // attempt 2 would find.
    for (int attempt = 1; attempt <= 2; attempt++) {
        if (findProgramFile(ctx, name, attempt, fileName)) {
            runProgram(ctx, fileName, argCount, args, result, callType, 0);
            ctx->runningInStore = savedInStore;
            ctx->runningFromMacroSpace = savedMacro;
            contextFree(ctx, fileName);
            return 1;
        }
    }
    ctx->runningInStore = savedInStore;
    ctx->runningFromMacroSpace = savedMacro;
    contextFree(ctx, fileName);

    if (position == RXMACRO_SEARCH_AFTER) {
        runMacroFunction(ctx, name, argCount, args, result, callType);
        return 1;
    }
    return 0;
}

void callExternalAtCell(InvocationContext *ctx, const uint8_t *nameCell, bool symbolName, int32_t callType,
                        int32_t argCount, StringRef *args, StringRef *result) {
    uint32_t length;
    const char *text = poolText(ctx->r.image.literals, cellValueAt(nameCell), &length);
    char small[256];
    // Names of up to 255 characters fit the local buffer with their NUL; one of 256 or more gets
    // allocated storage, which is freed at the end.
    char *name = length < sizeof small ? small : (char *)contextAlloc(ctx, length + 1);
    if (!name) raiseError(ctx, 5);
    for (uint32_t i = 0; i < length; i++) {
        char c = text[i];
        // Only names written as symbols are upper-cased, and only ASCII letters: 'a' (97) becomes
        // 'A' (65). A name not marked as a symbol keeps its case for the search.
        name[i] = symbolName && c >= 'a' && c <= 'z' ? (char)(c - 32) : c;
    }
    name[length] = 0;
    if (!callExternalRoutine(ctx, name, argCount, args, result, callType)) raiseError(ctx, 43);
    if (name != small) contextFree(ctx, name);
}
