// The external data queue: the active queue's name and the line operations,
// through the API support module's named queues.
#include "host/queue_access.h"

#include <cstring>

#include "context/context.h"
#include "platform/output.h"
#include "platform/process.h"
#include "eval/varpool.h"
#include "errors/raise.h"
#include "host/exits.h"
#include "nrexx.h"

namespace {

// The RXMSQNAM exit may choose another name for the queue just made active.
void offerQueueNameExit(InvocationContext *ctx) {
    char buffer[RXAUTOBUFLEN];
    size_t n = std::strlen(ctx->queueName);
    // A name too long for the buffer is cut for the handler, leaving room for the NUL. The stored
    // queue name is not changed by this.
    if (n >= sizeof buffer) n = sizeof buffer - 1;
    std::memcpy(buffer, ctx->queueName, n);
    buffer[n] = 0;
    RXMSQNAM_PARM p;
    p.rxmsq_name.strlength = (uint32_t)n;
    p.rxmsq_name.strptr = buffer;
    if (callExit(ctx, RXMSQ, RXMSQNAM, &p, nullptr) != 0) return;
    RXSTRING named = p.rxmsq_name;
    // The chosen name must have 1 to 250 characters and form a REXX symbol.
    bool valid = named.strptr && named.strlength > 0 && named.strlength <= 250 &&
                 classifySymbol(named.strptr, named.strlength) != SYMBOL_NONE;
    // Copied before the handler's string is released below, as that release may take the text
    // away.
    char *copy = valid ? (char *)contextAlloc(ctx, named.strlength + 1) : nullptr;
    if (copy) {
        std::memcpy(copy, named.strptr, named.strlength);
        copy[named.strlength] = 0;
    }
    // The handler may write into the buffer or point to storage of its own. Only the latter is
    // freed; the buffer is on the stack and must never reach apiFree.
    if (named.strptr && named.strptr != buffer) {
        uint8_t saved = ctx->storage.apiMemoryForCaller;
        ctx->storage.apiMemoryForCaller = 1;
        apiFree(ctx, named);
        ctx->storage.apiMemoryForCaller = saved;
    }
    // Both errors wait until the handler's string has been released. A null copy of a valid name
    // can only mean that storage ran out.
    if (!valid) raiseError(ctx, 48);
    if (!copy) raiseError(ctx, 5);
    // The old name goes only once its replacement exists, so an error above leaves the active
    // queue as it was.
    contextFree(ctx, ctx->queueName);
    ctx->queueName = copy;
}

// Under EXMODE a line must be a valid mixed string: no lead byte in its
// last position.
bool validMixedLine(const InvocationContext *ctx, StringRef line) {
    const unsigned char *p = (const unsigned char *)line.data(), *end = p + line.length();
    while (p < end) {
        bool lead = false;
        // dbcsRanges holds pairs of lowest and highest lead byte, ended by a zero and at most 8
        // pairs long.
        for (int i = 0; i + 1 < 16 && ctx->dbcsRanges[i]; i += 2)
            if (*p >= ctx->dbcsRanges[i] && *p <= ctx->dbcsRanges[i + 1]) lead = true;
        // With a lead range of 0x81 to 0x9F, the bytes 41 81 42 are valid, as 81 takes 42 as its
        // second byte, while 41 81 fails. This test also keeps the two-byte step from passing the
        // end.
        if (lead && p + 1 == end) return false;
        p += lead ? 2 : 1;
    }
    return true;
}

}  // namespace

void setQueueName(InvocationContext *ctx, const char *name, size_t length) {
    if (!name) {
        name = "SESSION";
        length = 7;
    }
    // The copy is made before the old name is freed, so name may point into the current queue
    // name, and a storage error keeps the old queue active.
    char *copy = (char *)contextAlloc(ctx, length + 1);
    if (!copy) raiseError(ctx, 5);
    for (size_t i = 0; i < length; ++i) {
        char c = name[i];
        copy[i] = (c >= 'a' && c <= 'z') ? (char)(c - 32) : c;
    }
    copy[length] = 0;
    if (ctx->queueName) contextFree(ctx, ctx->queueName);
    ctx->queueName = copy;
    // Offered last because the exit function reads and may replace ctx->queueName.
    if (ctx->exitNames[RXMSQ]) offerQueueNameExit(ctx);
}

// The pointer belongs to the context and holds only until the queue name is next changed.
const char *activeQueueName(InvocationContext *ctx) {
    if (!ctx->queueName) setQueueName(ctx, nullptr, 0);
    return ctx->queueName;
}

uint32_t addQueueLine(InvocationContext *ctx, StringRef line, bool lifo) {
    // Checked before the exit is called, so neither the handler nor the queue sees a malformed
    // line. A zero first range means there are no lead bytes to check for.
    if (ctx->r.exmodeActive && ctx->dbcsRanges[0] && !validMixedLine(ctx, line)) raiseError(ctx, 23);
    const char *q = activeQueueName(ctx);
    if (ctx->exitNames[RXMSQ]) {
        RXMSQPSH_PARM p;
        std::memset(&p, 0, sizeof p);
        p.rxmsq_flags.rxfmlifo = lifo;
        RXSTRING value = copyForHandler(ctx, line);
        p.rxmsq_value = value;
        int answer = callExit(ctx, RXMSQ, RXMSQPSH, &p, nullptr);
        apiFree(ctx, value);
        // A handled line belongs to the exit and is not added to the queue as well.
        if (answer == 0) return 0;
    }
    RXSTRING r;
    r.strlength = (uint32_t)line.length();
    // An empty line still needs a non-null pointer, because a null one stands for no string rather
    // than for an empty one.
    r.strptr = line.length() ? line.start : (char *)"";
    return RexxAddQueue(q, &r, lifo ? RXQUEUE_LIFO : RXQUEUE_FIFO);
}

void pushQueueLine(InvocationContext *ctx, StringRef line, bool lifo) {
    uint32_t rc = addQueueLine(ctx, line, lifo);
    if (rc == RXQUEUE_NOEMEM) raiseError(ctx, 5);
    if (rc != 0) raiseError(ctx, 48);
}

uint32_t pullQueueLine(InvocationContext *ctx, bool wait, StringRef *line) {
    const char *q = activeQueueName(ctx);
    // The exit is offered the pull once and is not told about wait; only when it declines is the
    // real queue read.
    if (ctx->exitNames[RXMSQ]) {
        RXMSQPLL_PARM p;
        p.rxmsq_retc = offerResultBuffer(ctx);
        StringRef value = noValue;
        int answer = callExit(ctx, RXMSQ, RXMSQPLL, &p, &value);
        RXSTRING returned = p.rxmsq_retc;
        if (answer == 0) {
            *line = exitResultValue(ctx, value, returned);
            return 0;
        }
        ctx->exitValueSet = 0;
        takeHandlerResult(ctx, returned);
    }
    RXSTRING r = offerResultBuffer(ctx);
    REXXDATETIME stamp;
    // Shows a prompt the program has written before the wait for its answer begins.
    if (wait) platformFlushOutput();
    uint32_t rc = RexxPullQueue(q, &r, &stamp, RXQUEUE_NOWAIT);
    // Waiting for a line polls the queue, so that a halt request or the break
    // key still ends the wait (the program then halts before its next clause).
    for (uint32_t pause = 1; wait && rc == RXQUEUE_EMPTY && !ctx->haltPending; pause = pause < 20 ? pause * 2 : 20) {
        // The pauses run 1, 2, 4, 8, 16, 32 and then stay at 20: a line that comes soon is picked
        // up quickly, and a long wait costs little.
        platformSleep(pause);
        // The last pull may have altered the descriptor, so each try starts from a newly offered
        // buffer.
        r = offerResultBuffer(ctx);
        rc = RexxPullQueue(q, &r, &stamp, RXQUEUE_NOWAIT);
    }
    if (rc != 0) {
        *line = noValue;
        // Without wait, an empty or unregistered queue is an ordinary "no line" and answers 0. A
        // wait ended by a halt request returns RXQUEUE_EMPTY, so the caller can tell it from a
        // line.
        return (!wait && (rc == RXQUEUE_EMPTY || rc == RXQUEUE_NOTREG)) ? 0 : rc;
    }
    *line = stringFromHandlerResult(ctx, r);
    return 0;
}

StringRef takeQueueLine(InvocationContext *ctx) {
    StringRef line;
    // Never waits, so an empty queue comes back as noValue and the errors below are left for real
    // failures.
    uint32_t rc = pullQueueLine(ctx, false, &line);
    if (rc == RXQUEUE_NOEMEM) raiseError(ctx, 5);
    if (rc != 0) raiseError(ctx, 48);
    return line;
}

uint32_t queryQueueCount(InvocationContext *ctx, uint32_t *count) {
    *count = 0;
    const char *q = activeQueueName(ctx);
    if (ctx->exitNames[RXMSQ]) {
        RXMSQSIZ_PARM p;
        p.rxmsq_size = 0;
        // A handled query takes the exit's number, which is 0 if the handler sets none; otherwise
        // the real queue is counted.
        if (callExit(ctx, RXMSQ, RXMSQSIZ, &p, nullptr) == 0) {
            *count = p.rxmsq_size;
            return 0;
        }
    }
    return RexxQueryQueue(q, count);
}

uint32_t queuedCount(InvocationContext *ctx) {
    uint32_t n = 0;
    // Returns a plain 0 on failure, whatever the query may have put into n.
    if (queryQueueCount(ctx, &n) != 0) return 0;
    return n;
}
