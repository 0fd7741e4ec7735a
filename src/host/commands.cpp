// Commands: the RXCMD exit, registered subcommand handlers and the built-in
// CMD environment that runs commands through the system command processor.
#include "host/commands.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "context/context.h"
#include "platform/output.h"
#include "platform/process.h"
#include "eval/varpool.h"
#include "exec/conditions.h"
#include "host/exits.h"
#include "nrexx.h"
#include "streams/streams.h"
#include "host/queue_channel.h"

namespace {

// Commands shorter than this are copied on the stack.
constexpr size_t SHORT_COMMAND = 250;
// The processor's "command not found" status.
constexpr int UNKNOWN_COMMAND = 127;

StringRef decimal(InvocationContext *ctx, long v) {
    char text[24];
    int n = std::snprintf(text, sizeof text, "%ld", v);
    return stringFromBytes(ctx, text, (size_t)n);
}

bool equalsCmd(const char *name) {
    return (name[0] | 0x20) == 'c' && (name[1] | 0x20) == 'm' && (name[2] | 0x20) == 'd' && name[3] == 0;
}

void flushForHost(InvocationContext *ctx) {
    platformFlushOutput();
    if (ctx->streamsReady) flushAllStreams(ctx);
}

// The names and the command as handlers get them.
struct CommandCall {
    char *environment;        // NUL-terminated, before the first "."
    char *module;             // after the first ".", or null
    RXSTRING command;         // NUL-terminated copy
};

// Everything after the recovery point is armed; a second break may abandon
// it while the subcommand handler runs.
void deliver(InvocationContext *ctx, StringRef command, CommandOutcome *out) {
    out->rc = noValue;
    out->condition = COMMAND_OK;

    // Environment and module names.
    StringRef env = ctx->r.currentEnvironment;
    size_t envLength = env.length();
    char envSmall[256];
    char *envText = envLength < sizeof envSmall ? envSmall : (char *)contextAlloc(ctx, envLength + 1);
    if (!envText) raiseError(ctx, 5);
    if (envLength == 0) {
        std::memcpy(envText, "CMD", 4);
    } else {
        std::memcpy(envText, env.data(), envLength);
        envText[envLength] = 0;
    }
    CommandCall call;
    call.environment = envText;
    call.module = nullptr;
    if (char *dot = std::strchr(envText, '.')) {
        *dot = 0;
        call.module = dot + 1;
    }

    // The command, NUL-terminated.
    size_t n = command.length();
    char cmdSmall[SHORT_COMMAND];
    char *cmdText = n < SHORT_COMMAND ? cmdSmall : (char *)contextAlloc(ctx, n + 1);
    if (!cmdText) raiseError(ctx, 5);
    if (n) std::memcpy(cmdText, command.data(), n);
    cmdText[n] = 0;
    call.command.strlength = (uint32_t)n;
    call.command.strptr = cmdText;

    // 1. The RXCMD exit.
    if (ctx->exitNames[RXCMD]) {
        RXCMDHST_PARM p;
        std::memset(&p, 0, sizeof p);
        p.rxcmd_address = call.environment;
        p.rxcmd_addressl = (uint16_t)std::strlen(call.environment);
        p.rxcmd_dll = call.module;
        p.rxcmd_dll_len = call.module ? (uint16_t)std::strlen(call.module) : 0;
        p.rxcmd_command = call.command;
        p.rxcmd_retc = offerResultBuffer(ctx);
        StringRef value = noValue;
        int answer = callExit(ctx, RXCMD, RXCMDHST, &p, &value);
        RXSTRING returned = p.rxcmd_retc;
        if (answer == 0) {
            if (p.rxcmd_flags.rxfcfail) {
                out->condition = COMMAND_FAILURE;
                out->rc = emptyString;
            } else if (p.rxcmd_flags.rxfcerr) {
                out->condition = COMMAND_ERROR;
                out->rc = emptyString;
            }
            StringRef v = exitResultValue(ctx, value, returned);
            if (out->condition == COMMAND_OK) out->rc = v;
            if (cmdText != cmdSmall) contextFree(ctx, cmdText);
            if (envText != envSmall) contextFree(ctx, envText);
            return;
        }
        ctx->exitValueSet = 0;
        takeHandlerResult(ctx, returned);
    }

    // 2. The registered handler; 3. the built-in CMD environment.
    bool isCmd = equalsCmd(call.environment);
    ctx->poolAccess = 1;
    RXSTRING returned = offerResultBuffer(ctx);
    uint16_t flags = 0, returnCode = 0;
    flushForHost(ctx);
    ctx->externalCallActive = 1;
    uint32_t apiResult = RexxCallSubcom(call.environment, call.module, &call.command, &flags, &returnCode, &returned);
    ctx->externalCallActive = 0;
    int condition = COMMAND_OK;
    bool processorFailure = false;
    if (apiResult == RXSUBCOM_NOTREG && isCmd) {
        ctx->poolAccess = 0;
        returnCode = (uint16_t)runCommandProcessor(ctx, cmdText, &processorFailure);
        if (returnCode != 0) condition = processorFailure ? COMMAND_FAILURE : COMMAND_ERROR;
        apiResult = 0;
        returned.strptr = nullptr;
    }
    if (cmdText != cmdSmall) contextFree(ctx, cmdText);
    ctx->poolAccess = 0;
    ctx->poolWalkActive = 0;

    if (apiResult == RXSUBCOM_NOEMEM) {
        takeHandlerResult(ctx, returned);
        if (envText != envSmall) contextFree(ctx, envText);
        raiseError(ctx, 5);
    }
    // The handler's result is taken back first, so that running out of
    // memory below loses nothing of the handler's.
    StringRef text = stringFromHandlerResult(ctx, returned);
    bool textUsed = false;
    if (apiResult != 0) {
        if (flags == 0) condition = COMMAND_FAILURE;
        out->rc = decimal(ctx, (long)apiResult);
    } else {
        int16_t rc = (int16_t)returnCode;
        if (rc != 0) out->rc = decimal(ctx, rc);
        else if (!text.isNoValue()) out->rc = text, textUsed = true;
        else out->rc = decimal(ctx, 0);
        if (flags & RXSUBCOM_ERROR) condition = COMMAND_ERROR;
        else if (flags & RXSUBCOM_FAILURE) condition = COMMAND_FAILURE;
    }
    out->condition = condition;
    if (!textUsed && text.start && text.block->shareCount == 0) stringRelease(ctx, text.block);
    if (envText != envSmall) contextFree(ctx, envText);
}

}  // namespace

int runCommandProcessor(InvocationContext *ctx, const char *command, bool *failure) {
    if (!command) raiseError(ctx, 49);
    flushForHost(ctx);
    openQueueChannel();  // the command's processes can reach the queues
    int status = platformRunCommand(command);
    *failure = status == UNKNOWN_COMMAND || status < 0;
    return status;
}

CommandOutcome issueCommand(InvocationContext *ctx, StringRef command) {
    CommandOutcome out;
    RecoveryPoint point;
    RecoveryPoint *outer = ctx->externalCallRecovery;
    ctx->externalCallRecovery = &point;
    // The break handler returns here (restoring the signal mask) to abandon
    // a subcommand handler after a second break.
    if (sigsetjmp(point.env, 1) != 0) {
        ctx->externalCallActive = 0;
        ctx->externalCallRecovery = outer;
        ctx->poolAccess = 0;
        ctx->poolWalkActive = 0;
        out.rc = stringFromText(ctx, "95");
        out.condition = COMMAND_FAILURE;
        return out;
    }
    deliver(ctx, command, &out);
    ctx->externalCallRecovery = outer;
    return out;
}

int sendCommand(InvocationContext *ctx, StringRef command) {
    CommandOutcome out = issueCommand(ctx, command);
    if (!ctx->debugInputActive) {
        if (out.rc.isNoValue()) dropSlot(ctx, SLOT_RC);
        else assignSlot(ctx, SLOT_RC, out.rc);
    }
    return out.condition;
}

void finishCommand(InvocationContext *ctx, StringRef command, int condition) {
    if (condition == COMMAND_ERROR) raiseCondition(ctx, COND_ERROR, command, 0);
    else if (condition == COMMAND_FAILURE) raiseCondition(ctx, COND_FAILURE, command, 0);
    stringUnshare(ctx, command);
}
