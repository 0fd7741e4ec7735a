// The stream built-ins CHARIN, CHAROUT, CHARS, LINEIN, LINEOUT, LINES and
// STREAM, with the commands and queries of STREAM(name, 'C', command).
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "context/context.h"
#include "platform/clock.h"
#include "platform/devices.h"
#include "platform/files.h"
#include "platform/input.h"
#include "builtins/args.h"
#include "builtins/table.h"
#include "exec/conditions.h"
#include "host/queue_access.h"
#include "streams/stream_buffer.h"
#include "streams/stream_builtins.h"
#include "streams/streams.h"

namespace {

NREXX_CONST_WORD(nameStdin, "STDIN");
NREXX_CONST_WORD(nameStdout, "STDOUT");
NREXX_CONST_WORD(wordReady, "READY");
NREXX_CONST_WORD(wordNotReady, "NOTREADY");
NREXX_CONST_WORD(wordError, "ERROR");
NREXX_CONST_WORD(wordUnknown, "UNKNOWN");
NREXX_CONST_WORD(wordReadyColon, "READY:");
NREXX_CONST_WORD(wordUnknownColon, "UNKNOWN:");

// The stream the program named, or the default stream.
StringRef streamName(int32_t argCount, StringRef *args, StringRef dflt) {
    // An omitted name and a null string both select the default, so CHARIN() and CHARIN('') read
    // the same stream.
    if (!argGiven(argCount, args, 0) || args[0].length() == 0) return dflt;
    return args[0];
}

// What NOTREADY describes: the name as given, else the default's name (for
// CHARIN, CHARS and CHAROUT) or the null string (for the line functions).
StringRef notReadyName(int32_t argCount, StringRef *args, StringRef dflt) {
    // Uses the same test as streamName, so the description and the stream chosen cannot disagree
    // about whether a name was given.
    if (argGiven(argCount, args, 0) && args[0].length() != 0) return args[0];
    return dflt;
}

// Control can come back from here, so callers return right after it or have nothing left to do.
// Most set *result first; closedCleanly still has to hand its answer back afterwards.
void notReady(InvocationContext *ctx, StringRef description) {
    raiseCondition(ctx, COND_NOTREADY, description, 0);
}

bool isQueue(const StreamRecord *s) { return s->handle == STREAM_QUEUE_HANDLE && s->predefined; }

// A platform failure in the stream's state: the call refuses to work and
// raises NOTREADY, which shows the program a failure it had not seen.
bool hardError(StreamRecord *s) {
    // Code 0 is no failure and -1 is end of data. Neither blocks the call, so a read after the end
    // may try again and find data added since. Any other code makes the caller refuse.
    if (s->errorCode == 0 || s->errorCode == -1) return false;
    // The caller raises NOTREADY at once, so the failure now counts as seen. The error code itself
    // stays, and later calls are refused too until the state is set anew.
    s->unseenFailure = 0;
    return true;
}

// Write out the buffered output of a file stream, so that its state tells
// the truth.
void settleState(StreamRecord *s) {
    // Transient streams are written directly by writeStream and have nothing to flush. The result
    // is ignored on purpose: a failed flush leaves the stream in ERROR, which the state query then
    // reports.
    if (!s->predefined && !s->transient) flushStreamBuffer(s);
    s->unseenFailure = 0;
}

// Close for LINEOUT(name) and CHAROUT(name): true when the stream's output
// was all written; else NOTREADY is raised.
bool closedCleanly(InvocationContext *ctx, StreamRecord *s, StringRef desc) {
    int code = 0;
    closeStream(ctx, s, &code);
    if (!code) return true;
    // The record is used again after closeStream, so a close that reports a failure must leave it
    // valid.
    s->unseenFailure = 0;
    notReady(ctx, desc);
    return false;
}

// A position or line argument: whole number, at least 1 (error 40 below).
int64_t positionArg(InvocationContext *ctx, StringRef v) {
    int32_t n = wholeNumberArg(ctx, v);
    if (n < 1) raiseError(ctx, 40);
    // The result counts from 1, while positionStream counts from 0, so callers subtract 1 for an
    // absolute position.
    return n;
}

// Find the stream, opening it for input when it is not in the table.
StreamRecord *inputStream(InvocationContext *ctx, StringRef name, int *code) {
    // *code must be 0 on entry. On return there is either a stream with code 0, or nullptr with a
    // nonzero code, so callers need to test only the pointer.
    StreamRecord *s = findStream(ctx, name, false, code);
    if (!s && *code == 0) s = openForInput(ctx, name, code);
    // A record that comes with a failure code is withheld, so that no caller reads from it.
    if (s && *code) return nullptr;
    if (!s && *code == 0) *code = 1;
    return s;
}

// Answer for a transient stream in CHARS and LINES. Standard input from a
// pipe or a file, a FIFO or another pipe answers 0 once it is exhausted, so
// that a loop on LINES() ends (waiting for data when none is buffered yet).
int transientCount(InvocationContext *ctx, StreamRecord *s) {
    // The output streams have nothing to read, so they answer 0 without being touched.
    if (s->predefined && (s->handle == PLATFORM_STDOUT || s->handle == PLATFORM_STDERR)) return 0;
    if (s->predefined && s->handle == PLATFORM_STDIN) {
        if (platformIsTerminal(PLATFORM_STDIN)) return platformKeyboardPeek() ? 1 : 0;
        // The byte read ahead has already left the input, so it must be checked first; otherwise
        // the last byte of a pipe could be missed.
        return s->pendingByte >= 0 || platformInputAvailable(&ctx->haltPending) ? 1 : 0;
    }
    // A FIFO, pipe or device: a byte read ahead (waiting for it) tells; a
    // terminal is only looked at.
    if (s->pendingByte >= 0) return 1;
    if (platformIsTerminal(s->handle)) return platformHandleReady(s->handle) ? 1 : 0;
    // This takes one byte and keeps it in pendingByte for the next read. At the end of data it
    // sets code -1 without raising anything: the first LINES() then answers 0 quietly, and the
    // next one finds the code and raises NOTREADY.
    return transientHasData(ctx, s) ? 1 : 0;
}

// Takes one line off the queue. A failure is recorded in the stream's state as well as in *code,
// so later calls and STREAM() see it too.
StringRef queueLine(InvocationContext *ctx, StreamRecord *s, int *code) {
    StringRef line;
    *code = pullQueueLine(ctx, true, &line);
    if (*code) {
        setStreamState(s, STREAM_NOTREADY, *code);
        return emptyString;
    }
    return line.isNoValue() ? noValue : line;
}

}  // namespace

// The numeric arguments are checked before the stream is looked up, so a bad one raises error 40
// without opening a file. Positioning comes next, then the failure test, then the read.
NREXX_BUILTIN(builtinCharin) {
    ensureStreams(ctx);
    StringRef name = streamName(argCount, args, nameStdin);
    StringRef desc = notReadyName(argCount, args, nameStdin);
    int64_t start = argGiven(argCount, args, 1) ? positionArg(ctx, args[1]) : 0;
    int32_t count = optionalCountArg(ctx, argCount, args, 2, 0, 1);
    int code = 0;
    StreamRecord *s = inputStream(ctx, name, &code);
    *result = emptyString;
    if (!s) { notReady(ctx, desc); return; }
    if (isQueue(s)) raiseError(ctx, 40);
    // positionArg never gives 0, so 0 stands for "not given". Start 5 becomes offset 4. The move
    // is made even when count is 0, so CHARIN(name, 5, 0) only positions.
    if (start) {
        positionStream(ctx, s, start - 1, SEEK_ABSOLUTE, &code);
        if (code) { notReady(ctx, desc); return; }
    }
    // Tested after positioning, so it judges the state which that step left, and before the count
    // test, so a failed stream raises NOTREADY even when no characters are wanted.
    if (hardError(s)) { notReady(ctx, desc); return; }
    if (count == 0) return;
    *result = readStreamChars(ctx, s, (size_t)count, &code);
    // The characters that were read stay in the result: asking for 5 with 3 left gives those 3 and
    // raises NOTREADY.
    if (code) notReady(ctx, desc);
}

// The result is the number of characters not written, so 0 means success, and a refusal before the
// write answers with the full length of the text. Closing answers 0 or 1 instead.
NREXX_BUILTIN(builtinCharout) {
    ensureStreams(ctx);
    StringRef name = streamName(argCount, args, nameStdout);
    StringRef desc = notReadyName(argCount, args, nameStdout);
    bool stringGiven = argGiven(argCount, args, 1);
    StringRef text = stringGiven ? args[1] : emptyString;
    bool startGiven = argGiven(argCount, args, 2);
    int64_t start = startGiven ? positionArg(ctx, args[2]) : 0;
    int code = 0;
    StreamRecord *s = findStream(ctx, name, false, &code);
    if (!s) {
        s = code ? nullptr : openForOutput(ctx, name, startGiven, &code);
        if (!s || code) {
            *result = countResult(ctx, text.length());
            notReady(ctx, desc);
            return;
        }
        // The stream was opened just now only to find that there is nothing to do, so an existing
        // file with content is closed again. This covers CHAROUT(name) and CHAROUT(name, '')
        // alike. A stream already in the table stays open in the second case.
        if (s->size > 0 && !startGiven && text.length() == 0) {
            *result = closedCleanly(ctx, s, desc) ? constZero : constOne;
            return;
        }
    }
    // Only leaving out both arguments closes; an explicit null string does not. The test stands
    // before hardError so that a stream that has failed can still be closed.
    if (!stringGiven && !startGiven) {
        *result = closedCleanly(ctx, s, desc) ? constZero : constOne;
        return;
    }
    if (hardError(s)) {
        *result = countResult(ctx, text.length());
        notReady(ctx, desc);
        return;
    }
    if (isQueue(s)) raiseError(ctx, 40);
    // Positioning happens even when the text is empty, so a start alone moves the stream and
    // answers 0.
    if (startGiven) {
        positionStream(ctx, s, start - 1, SEEK_ABSOLUTE, &code);
        if (code) {
            *result = countResult(ctx, text.length());
            notReady(ctx, desc);
            return;
        }
    }
    if (text.length() == 0) { *result = constZero; return; }
    // For a file, 0 left may mean only that the text is in the buffer. A failure when it is
    // written out later appears in the stream's state or at the close.
    size_t left = writeStream(ctx, s, text.start, text.length(), false, &code);
    *result = countResult(ctx, left);
    if (left) notReady(ctx, desc);
}

// Files answer with the exact count left, transient streams only with 1 or 0.
NREXX_BUILTIN(builtinChars) {
    ensureStreams(ctx);
    StringRef name = streamName(argCount, args, nameStdin);
    StringRef desc = notReadyName(argCount, args, nameStdin);
    int code = 0;
    StreamRecord *s = inputStream(ctx, name, &code);
    *result = constZero;
    if (!s) { notReady(ctx, desc); return; }
    // Stricter than hardError: code -1 counts too, so CHARS after a read that hit the end of data
    // answers 0 and raises NOTREADY.
    if (s->errorCode != 0) { s->unseenFailure = 0; notReady(ctx, desc); return; }
    if (isQueue(s)) raiseError(ctx, 40);
    if (!s->transient) {
        // With size 100 and position 40 this gives 60. When the size known from the open says
        // nothing is left, streamCharsLeft flushes, asks for the size again and at last tries to
        // read, so a file that has grown is noticed.
        int64_t left = streamCharsLeft(ctx, s, &code);
        if (code) { notReady(ctx, desc); return; }
        *result = countResult(ctx, (uint64_t)left);
        return;
    }
    *result = transientCount(ctx, s) ? constOne : constZero;
}

// Unlike CHARIN, this finds or opens the stream before it looks at the line and count arguments.
NREXX_BUILTIN(builtinLinein) {
    ensureStreams(ctx);
    StringRef name = streamName(argCount, args, nameStdin);
    StringRef desc = notReadyName(argCount, args, emptyString);
    int code = 0;
    StreamRecord *s = inputStream(ctx, name, &code);
    *result = emptyString;
    if (!s) { notReady(ctx, desc); return; }
    // The queue is served before the line and count arguments are examined, so they have no effect
    // on it.
    if (isQueue(s)) {
        *result = queueLine(ctx, s, &code);
        if (code) notReady(ctx, desc);
        return;
    }
    bool lineGiven = argGiven(argCount, args, 1);
    int32_t count = optionalCountArg(ctx, argCount, args, 2, 0, 1);
    if (lineGiven) {
        if (positionArg(ctx, args[1]) != 1) raiseError(ctx, 40);
        positionStream(ctx, s, 0, SEEK_ABSOLUTE, &code);
        if (code) { notReady(ctx, desc); return; }
    }
    // Comes before the failure test, the reverse of CHARIN: with a count of 0 a failed stream
    // raises nothing here.
    if (count == 0) return;
    if (hardError(s)) { notReady(ctx, desc); return; }
    *result = readStreamLine(ctx, s, &code);
    // A last line without a line end is returned in full, yet the read met the end of the file, so
    // NOTREADY is raised along with it.
    if (code) notReady(ctx, desc);
}

// The result is the number of lines not written, 0 or 1, whatever part of the line went out before
// a failure.
NREXX_BUILTIN(builtinLineout) {
    ensureStreams(ctx);
    StringRef name = streamName(argCount, args, nameStdout);
    StringRef desc = notReadyName(argCount, args, emptyString);
    bool stringGiven = argGiven(argCount, args, 1);
    bool lineGiven = argGiven(argCount, args, 2);
    int code = 0;
    StreamRecord *s = findStream(ctx, name, false, &code);
    // Tested before the close below, so unlike CHAROUT, LINEOUT(name) on a failed stream answers 1
    // and leaves it open.
    if (s && hardError(s)) {
        *result = constOne;
        notReady(ctx, desc);
        return;
    }
    if (s && isQueue(s)) {
        // Without a string there is nothing to add, and the queue is not closed. A line number
        // given for the queue is ignored.
        if (!stringGiven) { *result = constZero; return; }
        code = addQueueLine(ctx, args[1], false);
        if (code) {
            setStreamState(s, STREAM_NOTREADY, code);
            *result = constOne;
            notReady(ctx, desc);
            return;
        }
        *result = constZero;
        return;
    }
    if (!s) {
        // When the lookup itself failed no open is tried, and its code is kept.
        s = code ? nullptr : openForOutput(ctx, name, lineGiven, &code);
        if (!s || code) {
            *result = constOne;
            notReady(ctx, desc);
            return;
        }
    }
    if (!stringGiven && !lineGiven) {
        *result = closedCleanly(ctx, s, desc) ? constZero : constOne;
        return;
    }
    if (lineGiven) {
        if (positionArg(ctx, args[2]) != 1) raiseError(ctx, 40);
        positionStream(ctx, s, 0, SEEK_ABSOLUTE, &code);
        if (code) {
            *result = constOne;
            notReady(ctx, desc);
            return;
        }
    }
    if (!stringGiven) { *result = constZero; return; }
    // The count of unwritten bytes is not needed, since code alone decides between 0 and 1.
    // writeStream adds the line end as a separate LF.
    writeStream(ctx, s, args[1].start, args[1].length(), true, &code);
    if (code) {
        *result = constOne;
        notReady(ctx, desc);
        return;
    }
    *result = constZero;
}

// The queue answers with its real number of lines; files and transient streams only with 1 or 0,
// so a file is not scanned to count its lines.
NREXX_BUILTIN(builtinLines) {
    ensureStreams(ctx);
    StringRef name = streamName(argCount, args, nameStdin);
    StringRef desc = notReadyName(argCount, args, emptyString);
    int code = 0;
    StreamRecord *s = inputStream(ctx, name, &code);
    *result = constZero;
    if (!s) { notReady(ctx, desc); return; }
    // End of data (-1) counts here as in CHARS, so asking again after a read that hit the end
    // raises NOTREADY.
    if (s->errorCode != 0) { s->unseenFailure = 0; notReady(ctx, desc); return; }
    if (isQueue(s)) {
        uint32_t n = 0;
        code = queryQueueCount(ctx, &n);
        if (code) {
            setStreamState(s, STREAM_NOTREADY, code);
            notReady(ctx, desc);
            return;
        }
        *result = countResult(ctx, n);
        return;
    }
    if (s->transient) {
        *result = transientCount(ctx, s) ? constOne : constZero;
        return;
    }
    // A lone end-of-file character as the last byte of the file does not count as a line.
    bool more = streamHasLine(ctx, s, &code);
    if (code) { notReady(ctx, desc); return; }
    *result = more ? constOne : constZero;
}

// ---------------------------------------------------------------------------
// STREAM
// ---------------------------------------------------------------------------

namespace {

StringRef stateWord(const StreamRecord *s) {
    switch (s->state) {
    case STREAM_READY: return wordReady;
    case STREAM_NOTREADY: return wordNotReady;
    default: return wordError;
    }
}

// Copies the text, so callers may pass a buffer on their own stack.
StringRef textResult(InvocationContext *ctx, const char *text) { return copyResult(ctx, text, std::strlen(text)); }

// "READY:" or "NOTREADY:" with the code in decimal.
StringRef openResult(InvocationContext *ctx, int code) {
    if (code == 0) return wordReadyColon;
    char buf[32];
    std::snprintf(buf, sizeof buf, "NOTREADY:%d", code);
    return textResult(ctx, buf);
}

// Joins the state and its code: READY with 0 gives "READY:", NOTREADY with -1 gives
// "NOTREADY:EOF", and ERROR with 5 gives "ERROR:5".
StringRef describe(InvocationContext *ctx, const StreamRecord *s) {
    char buf[48];
    const char *w = s->state == STREAM_READY ? "READY:" : s->state == STREAM_NOTREADY ? "NOTREADY:" : "ERROR:";
    if (s->errorCode == 0) std::snprintf(buf, sizeof buf, "%s", w);
    else if (s->errorCode == -1) std::snprintf(buf, sizeof buf, "%sEOF", w);
    else std::snprintf(buf, sizeof buf, "%s%d", w, s->errorCode);
    return textResult(ctx, buf);
}

// An exact comparison in which case counts: "stdin" is not STDIN here.
bool nameIs(StringRef name, const char *w) {
    size_t n = std::strlen(w);
    return name.length() == n && std::memcmp(name.start, w, n) == 0;
}

// NUL-terminated copy of a stream name for the platform; false when too long.
bool plainName(StringRef name, char *out, int *code) {
    size_t n = name.length();
    // A name of exactly the limit is refused as well, because the final NUL needs a byte.
    if (n >= STREAM_NAME_LIMIT) { *code = STREAM_CODE_NAME_TOO_LONG; return false; }
    std::memcpy(out, name.start, n);
    out[n] = 0;
    // An embedded NUL would cut the name short for the platform and so address a different file.
    if (std::memchr(out, 0, n)) { *code = EINVAL; return false; }
    return true;
}

// Answers go by the name, not by a record in the stream table, so the stream need not be open. A
// failure returns the null string with *code set, and builtinStream turns that into NOTREADY.
StringRef queryStream(InvocationContext *ctx, StringRef name, const char *operand, size_t on, int *code) {
    // The operand has no closing NUL, so it must be compared by its length. It is already in upper
    // case; the name is not changed.
    auto is = [&](const char *w) { return on == std::strlen(w) && std::memcmp(operand, w, on) == 0; };
    char path[STREAM_NAME_LIMIT];
    if (on == 0) raiseError(ctx, 40);
    // The first letter only picks the branch. The whole word must then match, so an abbreviated
    // query raises error 40.
    switch (operand[0]) {
    case 'S':
        if (!is("SIZE")) raiseError(ctx, 40);
        // Standard streams and names ending in a colon have no file size and answer 1. At least
        // three characters are needed, so "C:" is treated as a path.
        if (nameIs(name, "STDIN") || nameIs(name, "STDOUT") || nameIs(name, "STDERR") ||
            (name.length() >= 3 && name.start[name.length() - 1] == ':'))
            return constOne;
        {
            if (!plainName(name, path, code)) return emptyString;
            // The size is read from the file system by name, so buffered output must be written
            // out first or it would be missing from the answer.
            flushAllStreams(ctx);
            PlatformFileInfo info;
            if (!platformFileInfoByName(path, &info)) {
                *code = errno ? errno : ENOENT;
                return emptyString;
            }
            return countResult(ctx, (uint64_t)info.fullSize);
        }
    case 'E': {
        if (!is("EXISTS") && !is("EXIST")) raiseError(ctx, 40);
        static const char *const std_names[] = {"STDIN", "STDIN:", "STDOUT", "STDOUT:", "STDERR", "STDERR:"};
        for (const char *w : std_names) {
            if (nameIs(name, w)) {
                char buf[16];
                // Adds the colon: "STDOUT" becomes "STDOUT:". For names that already have one this
                // would give two, so the next line replaces the text with the name as it stands.
                std::snprintf(buf, sizeof buf, "%.6s:", w);
                if (std::strchr(w, ':')) std::snprintf(buf, sizeof buf, "%s", w);
                return textResult(ctx, buf);
            }
        }
        if (!plainName(name, path, code)) return emptyString;
        size_t n = std::strlen(path);
        if (n && path[n - 1] == ':') path[n - 1] = 0;
        // A missing file is an ordinary answer to this question: the null string with *code left
        // at 0, so no NOTREADY follows.
        if (!platformIsFile(path)) return emptyString;
        char full[STREAM_BUFFER_NAME];
        StringRef plain = copyResult(ctx, path, std::strlen(path));
        int len = resolveStreamName(ctx, plain, full, sizeof full, code);
        if (len < 0) return emptyString;
        return copyResult(ctx, full, (size_t)len);
    }
    case 'D':
    case 'T': {
        // Both words share the lookup and differ only in layout. A file written on 5 March 2024 at
        // 09:07:00 gives "2024-03-05  09:07:00" for TIMESTAMP and "03-05-24  09:07:00" for
        // DATETIME, with two spaces before the time.
        bool timestamp = operand[0] == 'T';
        if (!is(timestamp ? "TIMESTAMP" : "DATETIME")) raiseError(ctx, 40);
        if (!plainName(name, path, code)) return emptyString;
        flushAllStreams(ctx);
        PlatformFileInfo info;
        if (!platformFileInfoByName(path, &info)) {
            *code = errno ? errno : ENOENT;
            return emptyString;
        }
        PlatformDateTime t;
        platformDateTimeAt(info.writeSeconds * 1000000, &t);
        char buf[64];
        if (timestamp)
            std::snprintf(buf, sizeof buf, "%04d-%02d-%02d  %02d:%02d:%02d", t.year, t.month, t.day, t.hours,
                          t.minutes, t.seconds);
        else
            std::snprintf(buf, sizeof buf, "%02d-%02d-%02d  %02d:%02d:%02d", t.month, t.day, t.year % 100,
                          t.hours, t.minutes, t.seconds);
        return textResult(ctx, buf);
    }
    default:
        raiseError(ctx, 40);
    }
}

// Works only on a stream that is already in the table; one that is not gives code 1 and the null
// string.
StringRef seekStream(InvocationContext *ctx, StringRef name, const char *operand, size_t on, int *code) {
    StreamRecord *s = findStream(ctx, name, false, code);
    if (!s) {
        if (*code == 0) *code = 1;
        return emptyString;
    }
    if (s->transient) raiseError(ctx, 40);
    // Without an operand nothing moves and the current position is reported, counted from 1:
    // offset 0 answers 1.
    if (on == 0) return countResult(ctx, (uint64_t)s->position + 1);
    int method = SEEK_ABSOLUTE;
    size_t i = 0;
    switch (operand[0]) {
    case '=': i = 1; break;
    case '<': method = SEEK_FROM_END; i = 1; break;
    case '+': method = SEEK_FORWARD; i = 1; break;
    case '-': method = SEEK_BACKWARD; i = 1; break;
    default: break;
    }
    StringRef number = copyResult(ctx, operand + i, on - i);
    int64_t n = wholeNumberArg(ctx, number);
    // Only an absolute position counts from 1: "=5" and "5" both mean offset 4. With '<', '+' and
    // '-' the number is a distance and is passed on unchanged.
    if (method == SEEK_ABSOLUTE) n -= 1;
    int64_t answer = positionStream(ctx, s, n, method, code);
    // The position is reported only when it lies on a byte of the file. In a file of 100 bytes
    // offset 99 answers 100, while offset 100, just past the end, gives the null string.
    if (answer >= 0 && answer < s->size) return countResult(ctx, (uint64_t)s->position + 1);
    return emptyString;
}

// Splits the command into its first word and the rest, then acts on an upper-case copy, so the
// program's own string is not altered.
StringRef streamCommand(InvocationContext *ctx, StringRef name, StringRef command, int *code) {
    size_t n = command.length();
    char *cmd = (char *)contextAlloc(ctx, n + 1);
    if (!cmd) raiseError(ctx, 5);
    std::memcpy(cmd, command.start, n);
    upperInPlace(cmd, n);
    size_t i = 0;
    while (i < n && cmd[i] == ' ') ++i;
    if (i == n) return emptyString;
    size_t w = i;
    while (i < n && cmd[i] != ' ') ++i;
    size_t wordLength = i - w;
    while (i < n && cmd[i] == ' ') ++i;
    const char *operand = cmd + i;
    // The operand runs to the end of the command, trailing blanks included, so "OPEN READ " with a
    // blank at the end has a five-character operand and raises error 40.
    size_t on = n - i;
    static const char *const names[] = {"CLOSE", "OPEN", "QUERY", "SEEK"};
    const char *chosen = nullptr;
    for (const char *c : names)
        if (c[0] == cmd[w]) chosen = c;
    // The first letter chooses and a second one, if present, must agree; the rest of the word is
    // not checked. "C" and "CL" both close, "CX" raises error 40.
    if (!chosen || (wordLength > 1 && cmd[w + 1] != chosen[1])) raiseError(ctx, 40);

    switch (chosen[0]) {
    case 'C': {
        if (on) raiseError(ctx, 40);
        StreamRecord *s = findStream(ctx, name, false, code);
        if (!s) {
            if (*code == 0) *code = 1;
            return emptyString;
        }
        closeStream(ctx, s, code);
        return openResult(ctx, *code);
    }
    case 'O': {
        int mode;
        if (on == 0) mode = STREAM_MODE_READ_WRITE;
        else if (on == 4 && std::memcmp(operand, "READ", 4) == 0) mode = STREAM_MODE_READ;
        else if (on == 5 && std::memcmp(operand, "WRITE", 5) == 0) mode = STREAM_MODE_WRITE;
        else raiseError(ctx, 40);
        StreamRecord *s = findStream(ctx, name, false, code);
        if (*code) return openResult(ctx, *code);
        // Predefined streams are not closed and reopened; OPEN only resets their state to READY.
        if (s && s->predefined) {
            setStreamState(s, STREAM_READY, 0);
            return wordReadyColon;
        }
        // An open stream is closed first. If that fails, the failure is the answer and no new open
        // is tried, so lost output is not hidden by a fresh READY.
        if (s) {
            closeStream(ctx, s, code);
            if (*code) return openResult(ctx, *code);
        }
        s = openStream(ctx, name, mode, true, code);
        if (!s && *code == 0) *code = 1;
        // Opening for WRITE starts at the end, so output is appended: with size 100 the next byte
        // goes to offset 100.
        if (s && !*code && mode == STREAM_MODE_WRITE && !s->transient) s->position = s->size;
        return openResult(ctx, *code);
    }
    case 'Q':
        return queryStream(ctx, name, operand, on, code);
    default:
        return seekStream(ctx, name, operand, on, code);
    }
}

}  // namespace

// Only the first letter of the option counts, in either case, and S is the default. Options D and
// S never open a stream: one not in the table is UNKNOWN.
NREXX_BUILTIN(builtinStream) {
    ensureStreams(ctx);
    if (!argGiven(argCount, args, 0) || args[0].length() == 0) raiseError(ctx, 40);
    StringRef name = args[0];
    char option = argGiven(argCount, args, 1) && args[1].length() ? upperChar(args[1].start[0]) : 'S';
    bool commandGiven = argGiven(argCount, args, 2);
    int code = 0;
    switch (option) {
    case 'C':
        *result = commandGiven ? streamCommand(ctx, name, args[2], &code) : emptyString;
        break;
    case 'D': {
        if (commandGiven) raiseError(ctx, 40);
        StreamRecord *s = findStream(ctx, name, false, &code);
        // Must come before the state is described, since writing out the buffer can itself turn
        // READY into ERROR.
        if (s) settleState(s);
        *result = s ? describe(ctx, s) : wordUnknownColon;
        break;
    }
    case 'S': {
        if (commandGiven) raiseError(ctx, 40);
        StreamRecord *s = findStream(ctx, name, false, &code);
        if (s) settleState(s);
        *result = s ? stateWord(s) : wordUnknown;
        break;
    }
    default:
        raiseError(ctx, 40);
    }
    // Raised after the result is set, so a failed OPEN with code 2 both returns "NOTREADY:2" and
    // raises the condition with the name as given.
    if (code) notReady(ctx, name);
}

NREXX_BUILTIN(builtinQueued) { *result = countResult(ctx, queuedCount(ctx)); }
