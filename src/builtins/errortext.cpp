// ERRORTEXT(n): the text of the message for REXX error n.
#include <cstring>
#include "context/context.h"
#include "platform/messages.h"
#include "builtins/args.h"
#include "builtins/handlers.h"
#include "errors/raise.h"

NREXX_BUILTIN(builtinErrortext) {
    int32_t n = wholeNumberArg(ctx, requiredArg(ctx, argCount, args, 0));
    if (n < 0 || n > 99) raiseError(ctx, 40);
    char text[256];
    size_t length = 0;
    if (!platformGetMessageText(n, text, sizeof text, &length)) {
        // No text for want of memory is not "no such message".
        if (platformMessagesShortOfMemory()) raiseError(ctx, 5);
        *result = emptyString;
        return;
    }
    *result = copyResult(ctx, text, length);
}
