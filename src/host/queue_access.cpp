// The external data queue: the active queue's name and the line operations,
// through the API support module's named queues.
#include "host/queue_access.h"

#include <cstring>

#include "api/context.h"
#include "api/platform/output.h"
#include "exec/conditions.h"
#include "nrexx.h"

void setQueueName(InvocationContext *ctx, const char *name, size_t length) {
    if (!name) {
        name = "SESSION";
        length = 7;
    }
    char *copy = (char *)contextAlloc(ctx, length + 1);
    if (!copy) raiseError(ctx, 5);
    for (size_t i = 0; i < length; ++i) {
        char c = name[i];
        copy[i] = (c >= 'a' && c <= 'z') ? (char)(c - 32) : c;
    }
    copy[length] = 0;
    if (ctx->queueName) contextFree(ctx, ctx->queueName);
    ctx->queueName = copy;
}

const char *activeQueueName(InvocationContext *ctx) {
    if (!ctx->queueName) setQueueName(ctx, nullptr, 0);
    return ctx->queueName;
}

uint32_t addQueueLine(InvocationContext *ctx, StringRef line, bool lifo) {
    const char *q = activeQueueName(ctx);
    RXSTRING r;
    r.strlength = (uint32_t)line.length();
    r.strptr = line.length() ? line.start : (char *)"";
    return RexxAddQueue(q, &r, lifo ? RXQUEUE_LIFO : RXQUEUE_FIFO);
}

void pushQueueLine(InvocationContext *ctx, StringRef line, bool lifo) {
    if (addQueueLine(ctx, line, lifo) != 0) raiseError(ctx, 48);
}

uint32_t pullQueueLine(InvocationContext *ctx, bool wait, StringRef *line) {
    const char *q = activeQueueName(ctx);
    RXSTRING r = offerResultBuffer(ctx);
    REXXDATETIME stamp;
    if (wait) platformFlushOutput();
    uint32_t rc = RexxPullQueue(q, &r, &stamp, wait ? RXQUEUE_WAIT : RXQUEUE_NOWAIT);
    if (rc != 0) {
        *line = noValue;
        return (!wait && (rc == RXQUEUE_EMPTY || rc == RXQUEUE_NOTREG)) ? 0 : rc;
    }
    *line = r.strptr ? stringFromBytes(ctx, r.strptr, r.strlength) : noValue;
    takeHandlerResult(ctx, r);
    return 0;
}

StringRef takeQueueLine(InvocationContext *ctx) {
    StringRef line;
    if (pullQueueLine(ctx, false, &line) != 0) raiseError(ctx, 48);
    return line;
}

uint32_t queryQueueCount(InvocationContext *ctx, uint32_t *count) {
    *count = 0;
    return RexxQueryQueue(activeQueueName(ctx), count);
}

uint32_t queuedCount(InvocationContext *ctx) {
    uint32_t n = 0;
    if (queryQueueCount(ctx, &n) != 0) return 0;
    return n;
}
