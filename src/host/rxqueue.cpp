// RXQUEUE: create, delete, name and select external data queues.
#include <cstdio>
#include <cstring>

#include "context/context.h"
#include "eval/varpool.h"
#include "errors/raise.h"
#include "host/queue_access.h"
#include "host/system_functions.h"
#include "nrexx.h"

namespace {

// Implements the RXQUEUE function on top of the queue interface, with one case for each option
// letter. Bad arguments raise error 40 and failed allocations error 5, and the code relies on
// raiseError not returning. Create and delete go through the Rexx queue calls, which need the
// zero-terminated names nameText makes; get and set work on the active queue name of the context.
constexpr size_t QUEUE_NAME_LIMIT = 250;

bool isValidQueueName(StringRef name) {
    size_t n = name.length();
    return n >= 1 && n <= QUEUE_NAME_LIMIT && classifySymbol(name.data(), n) != SYMBOL_NONE;
}

const char *nameText(InvocationContext *ctx, StringRef name) {
    size_t n = name.length();
    char *text = (char *)contextAlloc(ctx, n + 1);
    if (!text) raiseError(ctx, 5);
    if (n) std::memcpy(text, name.data(), n);
    text[n] = 0;
    return text;
}

}  // namespace

NREXX_SYSFUNC(sysRxQueue) {
    if (argCount < 1 || args[0].isNoValue() || args[0].length() == 0) raiseError(ctx, 40);
    char option = args[0].data()[0];
    // Only the first letter counts, in either case: "create" gives 'c', 99 - 32 = 67, which is
    // 'C'.
    if (option >= 'a' && option <= 'z') option = (char)(option - 32);
    bool hasName = argCount >= 2 && !args[1].isNoValue();
    switch (option) {
    case 'C': {
        if (argCount > 2) raiseError(ctx, 40);
        if (hasName && !isValidQueueName(args[1])) raiseError(ctx, 40);
        // Room for a name of 250 characters and its terminator.
        char buffer[251];
        uint32_t duplicate = 0;
        uint32_t rc = RexxCreateQueue(buffer, sizeof buffer, hasName ? nameText(ctx, args[1]) : nullptr, &duplicate);
        if (rc == RXQUEUE_NOEMEM) raiseError(ctx, 5);
        *result = rc == RXQUEUE_OK ? stringFromText(ctx, buffer) : emptyString;
        return;
    }
    case 'D': {
        if (argCount != 2 || !hasName) raiseError(ctx, 40);
        char text[16];
        int n = std::snprintf(text, sizeof text, "%u", (unsigned)RexxDeleteQueue(nameText(ctx, args[1])));
        *result = stringFromBytes(ctx, text, (size_t)n);
        return;
    }
    case 'G':
        if (argCount != 1) raiseError(ctx, 40);
        *result = stringFromText(ctx, activeQueueName(ctx));
        return;
    case 'S': {
        if (argCount != 2 || !hasName) raiseError(ctx, 40);
        if (!isValidQueueName(args[1])) raiseError(ctx, 40);
        // Taken before the name is switched, because the result is the queue that was active until
        // now.
        StringRef previous = stringFromText(ctx, activeQueueName(ctx));
        setQueueName(ctx, args[1].data(), args[1].length());
        *result = previous;
        return;
    }
    default:
        raiseError(ctx, 40);
    }
}
