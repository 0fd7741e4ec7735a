// System exits: registration, the one call path to the handlers, and the
// exit points of the halt, trace, initialisation, termination and terminal
// exits. The queue and command exits are offered where those actions live.
#include "host/exits.h"

#include <cstring>

#include "context/context.h"
#include "platform/output.h"
#include "exec/conditions.h"
#include "streams/streams.h"
#include "trace/trace.h"

namespace {

// Shared-variable access while each exit runs: 1 full, 2 restricted.
constexpr uint8_t exitAccess[11] = {0, 0, 1, 1, 2, 2, 0, 2, 2, 1, 1};

constexpr uint16_t TRACE_OFF = 0;

// Taking the request with exchange(0) reads and clears it in one step, so one request is applied
// once and a new one arriving meanwhile waits for the next poll. Request 1 turns tracing on, 2
// turns it off, 0 does nothing.
void applyTraceChange(InvocationContext *ctx) {
    uint8_t change = ctx->pendingTraceChange.exchange(0);
    if (change == 1) {
        // A ? prefix in REXX toggles interactive tracing. Starting from off makes "?r" end in the
        // same state whatever the program had set before.
        ctx->r.traceSetting = TRACE_OFF;
        applyTraceSetting(ctx, "?r", 2, true);
    } else if (change == 2) {
        ctx->r.traceSetting = TRACE_OFF;
    }
}

// The request is acknowledged before the condition is raised, because raising may leave this
// function for good.
void raiseHalt(InvocationContext *ctx, StringRef description) {
    acknowledgeHalt(ctx);
    raiseCondition(ctx, COND_HALT, description, 4);
}

}  // namespace

// Everything is reset first, so names from an earlier list do not survive. Only the name pointers
// are stored, so the host's strings must stay valid for as long as exits can be called.
void registerExits(InvocationContext *ctx, const RXSYSEXIT *list) {
    std::memset(ctx->exitNames, 0, sizeof ctx->exitNames);
    std::memcpy(ctx->exitPoolAccess, exitAccess, sizeof ctx->exitPoolAccess);
    ctx->exitFailed = 0;
    ctx->externalTraceState = 0;
    ctx->p.pollExits = 0;
    if (!list) return;
    // The list has no count and must end with an RXENDLST entry. Codes outside 1 to 10 are passed
    // over, which keeps the index inside exitNames.
    for (const RXSYSEXIT *e = list; e->sysexit_code != RXENDLST; e++)
        if (e->sysexit_code >= 1 && e->sysexit_code <= 10) ctx->exitNames[e->sysexit_code] = e->sysexit_name;
    if (ctx->exitNames[RXHLT] || ctx->exitNames[RXTRC]) {
        ctx->p.pollExits = 1;
        ctx->clauseAttention = 1;
    }
}

// The handler runs with its own value slot and variable access, and both are put back before the
// answer is judged. Code that raises an error afterwards therefore finds the context as the caller
// had it.
int callExit(InvocationContext *ctx, int code, int subfunction, void *block, StringRef *value) {
    const char *name = ctx->exitNames[code];
    if (!name) return 1;
    ctx->exitValueAllowed = value ? 1 : 0;
    ctx->exitValueSet = 0;
    // resultValue doubles as the slot for a value the handler sets, so the program's own result is
    // set aside and the slot emptied.
    StringRef savedResult = ctx->resultValue;
    ctx->resultValue = noValue;
    uint8_t savedAccess = ctx->poolAccess;
    ctx->poolAccess = ctx->exitPoolAccess[code];
    // Host code sees the output written so far (the halt and trace polls
    // run before every clause and leave output alone).
    if (code != RXHLT && code != RXTRC) {
        platformFlushOutput();
        if (ctx->streamsReady) flushAllStreams(ctx);
    }
    int32_t answer = RexxCallExit(name, nullptr, code, subfunction, (PEXIT)block);
    ctx->poolAccess = savedAccess;
    ctx->poolWalkActive = 0;
    ctx->exitValueAllowed = 0;
    StringRef set = ctx->resultValue;
    ctx->resultValue = savedResult;
    if (answer < 0 && code != RXTER) {
        // Reporting error 48 writes lines, which can come back here through terminalExit. The bit
        // set by the first RXSIO failure makes the second answer 1, so the line goes the default
        // way instead of raising 48 inside its own report.
        if (code == RXSIO && (ctx->exitFailed & (1u << RXSIO))) return 1;
        ctx->exitFailed = (uint16_t)(ctx->exitFailed | (1u << code));
        raiseError(ctx, 48);
    }
    // An answer that gets this far clears the mark, so a later failure of the same exit raises
    // error 48 again. A negative RXTER answer also passes here and is returned unchanged.
    ctx->exitFailed = (uint16_t)(ctx->exitFailed & ~(1u << code));
    if (value) *value = ctx->exitValueSet ? set : noValue;
    return answer;
}

// Relies on exitValueSet as callExit left it, so it has to run before another exit is called. The
// flag is cleared here once it has been used.
StringRef exitResultValue(InvocationContext *ctx, StringRef exitValue, RXSTRING &returned) {
    StringRef v = exitValue;
    bool valueSet = ctx->exitValueSet;
    ctx->exitValueSet = 0;
    if (!valueSet) return stringFromHandlerResult(ctx, returned);
    takeHandlerResult(ctx, returned);
    return v;
}

RXSTRING copyForHandler(InvocationContext *ctx, StringRef value) {
    RXSTRING r = refToRxCopy(ctx, value);
    // A null pointer is the proper form of noValue; only for a real value does it mean that
    // storage ran out.
    if (!value.isNoValue() && !r.strptr) raiseError(ctx, 5);
    return r;
}

void pollExitsBeforeClause(InvocationContext *ctx) {
    if (ctx->exitNames[RXTRC]) {
        RXTRCTST_PARM p;
        std::memset(&p, 0, sizeof p);
        if (callExit(ctx, RXTRC, RXTRCTST, &p, nullptr) == 0) {
            uint8_t bit = p.rxtrc_flags.rxftrace;
            // Only a change against the last answer makes a request: answers 0, 1, 1, 0 give none,
            // on, none, off. An unchanged answer also drops a request that was still pending.
            if (bit == ctx->externalTraceState) {
                ctx->pendingTraceChange = 0;
            } else {
                ctx->externalTraceState = bit;
                ctx->pendingTraceChange = bit ? 1 : 2;
            }
        }
    }
    if (ctx->pendingTraceChange) applyTraceChange(ctx);

    if (ctx->exitNames[RXHLT]) {
        RXHLTTST_PARM p;
        std::memset(&p, 0, sizeof p);
        StringRef description = noValue;
        // Once the exit handles the test, its flag alone decides and haltPending is not looked at.
        // The zeroed block means a handler that sets nothing reports no halt.
        if (callExit(ctx, RXHLT, RXHLTTST, &p, &description) == 0) {
            if (p.rxhlt_flags.rxfhhalt) raiseHalt(ctx, description);
            return;
        }
    }
    if (ctx->haltPending) raiseHalt(ctx, noValue);
}

void acknowledgeHalt(InvocationContext *ctx) {
    if (ctx->exitNames[RXHLT] && callExit(ctx, RXHLT, RXHLTCLR, nullptr, nullptr) == 0) return;
    ctx->haltPending = 0;
}

void runInitExit(InvocationContext *ctx) {
    if (ctx->exitNames[RXINI]) callExit(ctx, RXINI, RXINIEXE, nullptr, nullptr);
}

void runTermExit(InvocationContext *ctx) {
    if (ctx->exitNames[RXTER]) callExit(ctx, RXTER, RXTEREXE, nullptr, nullptr);
}

bool terminalExit(InvocationContext *ctx, int subfunction, StringRef *line) {
    if (!ctx->exitNames[RXSIO]) return false;
    if (subfunction == RXSIOSAY || subfunction == RXSIOTRC) {
        RXSIOSAY_PARM p;
        // The handler gets a copy, so whatever it does to the text leaves the caller's line alone.
        RXSTRING text = copyForHandler(ctx, *line);
        p.rxsio_string = text;
        int answer = callExit(ctx, RXSIO, subfunction, &p, nullptr);
        apiFree(ctx, text);
        return answer == 0;
    }
    RXSIOTRD_PARM p;
    p.rxsiotrd_retc = offerResultBuffer(ctx);
    StringRef value = noValue;
    int answer = callExit(ctx, RXSIO, subfunction, &p, &value);
    RXSTRING returned = p.rxsiotrd_retc;
    if (answer != 0) {
        // An unhandled read discards what the handler may have left, both the value mark and the
        // returned string, and leaves *line untouched so the caller can read elsewhere.
        ctx->exitValueSet = 0;
        takeHandlerResult(ctx, returned);
        return false;
    }
    StringRef v = exitResultValue(ctx, value, returned);
    // A read always yields a line.
    *line = v.isNoValue() ? stringAlloc(ctx, 0) : v;
    return true;
}
