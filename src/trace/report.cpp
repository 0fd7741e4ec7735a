// Error reports: one message composed from the message file, written as
// trace output.
#include <cstdio>
#include <cstring>
#include "context/context.h"
#include "platform/messages.h"
#include "host/exits.h"
#include "trace/trace.h"

namespace {

constexpr size_t MESSAGE_BUFFER = 256;
constexpr size_t IDENTIFIER_LENGTH = 9;
const char MESSAGE_FILE[] = "REX.MSG";

// The text of a fetched message: without its identifier and line end.
const char *bareText(char *buffer, size_t n) {
    if (n && buffer[n - 1] == '\n') n--;
    if (n && buffer[n - 1] == '\r') n--;
    buffer[n] = 0;
    return n > IDENTIFIER_LENGTH ? buffer + IDENTIFIER_LENGTH : buffer + n;
}

}  // namespace

bool getMessageText(int number, char *buffer, size_t size, size_t *length) {
    return platformGetMessageText(number, buffer, size, length);
}

void reportErrorMessage(InvocationContext *ctx, int errorNumber, int32_t line) {
    char lineText[16], numberText[16];
    std::snprintf(lineText, sizeof lineText, "%d", (int)line);
    std::snprintf(numberText, sizeof numberText, "%d", errorNumber);
    const char *inserts[3];
    int insertCount;
    int firstMessage;
    if (ctx->debugInputActive) {
        inserts[0] = numberText;
        insertCount = 1;
        firstMessage = 126;
    } else {
        inserts[0] = lineText;
        inserts[1] = ctx->programName;
        inserts[2] = numberText;
        insertCount = 3;
        firstMessage = 100;
    }
    char first[MESSAGE_BUFFER + 1], second[MESSAGE_BUFFER + 1], message[MESSAGE_BUFFER + 1];
    size_t n1 = 0, n2 = 0, n = 0;
    const char *parts[2];
    if (platformGetMessage(inserts, insertCount, first, MESSAGE_BUFFER, firstMessage, MESSAGE_FILE, &n1) != 0 ||
        platformGetMessage(inserts, insertCount, second, MESSAGE_BUFFER, 101, MESSAGE_FILE, &n2) != 0 ||
        (parts[0] = bareText(first, n1), parts[1] = bareText(second, n2),
         platformGetMessage(parts, 2, message, MESSAGE_BUFFER, errorNumber, MESSAGE_FILE, &n) != 0) ||
        n == 0) {
        // Without the message file (missing, or no memory to read it) the
        // error is still reported, by number.
        int k = std::snprintf(message, sizeof message, "REX%04dE Error %d running %s, line %d\n", errorNumber,
                              errorNumber, ctx->programName, (int)line);
        n = k < 0 ? 0 : (size_t)k < sizeof message ? (size_t)k : sizeof message - 1;
        if (n == 0) return;
    }
    // A message cut by the buffer still ends its line.
    if (message[n - 1] != '\n') message[n - 1] = '\n';
    size_t textLength = n - 1;
    if (ctx->exitNames[RXSIO]) {
        // Short of memory the message goes to standard error directly.
        StringRef text = bytesToRefOrNone(ctx, message, textLength);
        if (!text.isNoValue() && terminalExit(ctx, RXSIOTRC, &text)) return;
    }
    if (ctx->terminalBroken) return;
    platformWriteMessage(2, message, n);
}
