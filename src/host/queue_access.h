// The external data queue as the interpreter uses it: PUSH, QUEUE, PULL,
// QUEUED() and the "QUEUE:" stream, always on the active queue.
#pragma once
#include <cstdint>
#include "storage/strings.h"

struct InvocationContext;

// Make name (upper-cased) the active queue, or "SESSION" when name is null.
void setQueueName(InvocationContext *ctx, const char *name, size_t length);
// The active queue's name, set to the default first when needed.
const char *activeQueueName(InvocationContext *ctx);

// PUSH (lifo) and QUEUE; error 48 when the queue refuses the line.
void pushQueueLine(InvocationContext *ctx, StringRef line, bool lifo);
// Same, answering the queue's result code instead of raising an error.
uint32_t addQueueLine(InvocationContext *ctx, StringRef line, bool lifo);

// PULL: *line gets the first line, or noValue when the queue is empty (the
// caller then reads the terminal). With wait the call blocks until a line
// arrives. Answers the queue's result code (0, or 8/9 for no line when not
// waiting are reported as 0 with noValue).
uint32_t pullQueueLine(InvocationContext *ctx, bool wait, StringRef *line);
// PULL and PARSE PULL: the line or noValue; error 48 on a queue failure.
StringRef takeQueueLine(InvocationContext *ctx);

// Lines in the active queue; the queue's result code.
uint32_t queryQueueCount(InvocationContext *ctx, uint32_t *count);
// QUEUED(): a failing query counts as 0.
uint32_t queuedCount(InvocationContext *ctx);
