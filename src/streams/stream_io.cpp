// Reading and writing streams: lines and characters, through the stream's
// buffer for files and byte by byte for devices and pipes.
#include <cerrno>
#include <cstring>

#include "context/context.h"
#include "platform/files.h"
#include "platform/input.h"
#include "platform/interrupts.h"
#include "platform/output.h"
#include "errors/raise.h"
#include "streams/stream_buffer.h"
#include "streams/streams.h"
#include "builtins/dbcs.h"

namespace {

int lastError() { return errno ? errno : EIO; }

// Bytes collected for one line that spans several buffer fills.
struct Collector {
    char *data;
    size_t length, capacity;
};

void collect(InvocationContext *ctx, Collector &c, const char *p, size_t n) {
    if (n == 0) return;
    if (c.length + n > c.capacity) {
        size_t cap = c.capacity ? c.capacity * 2 : 256;
        while (cap < c.length + n) cap *= 2;
        char *d = (char *)contextRealloc(ctx, c.data, cap);
        if (!d) raiseError(ctx, 5);
        c.data = d;
        c.capacity = cap;
    }
    std::memcpy(c.data + c.length, p, n);
    c.length += n;
}

StringRef finish(InvocationContext *ctx, Collector &c, const char *tail, size_t tailLength) {
    StringRef r;
    if (c.length == 0) {
        r = tailLength ? stringFromBytes(ctx, tail, tailLength) : emptyString;
    } else {
        collect(ctx, c, tail, tailLength);
        r = stringFromBytes(ctx, c.data, c.length);
    }
    if (c.data) contextFree(ctx, c.data);
    return r;
}

bool ensureBuffer(InvocationContext *ctx, StreamRecord *s) {
    if (!s->buffer) {
        s->buffer = (char *)contextAlloc(ctx, STREAM_BUFFER_BYTES);
        if (!s->buffer) raiseError(ctx, 5);
        s->bufferLength = 0;
        s->bufferDirty = false;
    }
    return true;
}

// Fill the buffer with file data from offset pos; bytes read, or -1 with the
// stream in ERROR.
long fillBuffer(InvocationContext *ctx, StreamRecord *s, int64_t pos) {
    ensureBuffer(ctx, s);
    if (!flushStreamBuffer(s)) return -1;
    s->bufferLength = 0;
    if (platformSeekFile(s->handle, pos, 0) < 0) {
        setStreamState(s, STREAM_ERROR, lastError());
        return -1;
    }
    long got = platformReadFile(s->handle, s->buffer, STREAM_BUFFER_BYTES);
    if (got < 0) {
        setStreamState(s, STREAM_ERROR, lastError());
        return -1;
    }
    s->bufferStart = pos;
    s->bufferLength = (uint32_t)got;
    return got;
}

// Buffered bytes available at the stream's position (filling when needed);
// -1 on failure, 0 at the end of the file.
long available(InvocationContext *ctx, StreamRecord *s, const char **at) {
    if (s->bufferDirty || !s->buffer || s->position < s->bufferStart ||
        s->position >= s->bufferStart + (int64_t)s->bufferLength) {
        long got = fillBuffer(ctx, s, s->position);
        if (got <= 0) return got;
    }
    int64_t off = s->position - s->bufferStart;
    *at = s->buffer + off;
    return (long)(s->bufferLength - off);
}

bool isStandardInput(const StreamRecord *s) { return s->predefined && s->handle == PLATFORM_STDIN; }

// A wait that a break, a halt request or a termination signal ended: the
// read or write stops there and the halt is acted on before the next clause.
bool interrupted(long result) { return result < 0 && errno == EINTR; }

// Up to n bytes from a device or pipe, waiting until some come; 0 at the end
// of data, -1 on failure or an ended wait (errno EINTR).
long readTransient(InvocationContext *ctx, StreamRecord *s, void *to, size_t n) {
    if (s->awaitingWriter) {
        if (!platformWaitForWriter(s->handle, &ctx->haltPending)) return -1;
        s->awaitingWriter = false;
    }
    return isStandardInput(s) ? platformReadInput(to, n, &ctx->haltPending)
                              : platformReadFile(s->handle, to, n, &ctx->haltPending);
}

// One byte from a device or pipe: 1, 0 at the end of data, -1 on failure.
int readByte(InvocationContext *ctx, StreamRecord *s, unsigned char *c) {
    if (s->pendingByte >= 0) {
        *c = (unsigned char)s->pendingByte;
        s->pendingByte = -1;
        return 1;
    }
    long got = readTransient(ctx, s, c, 1);
    return got < 0 ? -1 : (int)got;
}

// Under EXMODE a lead byte and the byte after it are line data whatever
// that byte is.
static bool leadBytesAreData(InvocationContext *ctx, uint8_t lead[256]) {
    if (!ctx->r.exmodeActive || !ctx->dbcsRanges[0]) return false;
    for (int b = 0; b < 256; b++) lead[b] = isDbcsLeadByte((unsigned char)b, ctx->dbcsRanges);
    return true;
}

StringRef readFileLine(InvocationContext *ctx, StreamRecord *s, int *code) {
    Collector c = {nullptr, 0, 0};
    uint8_t lead[256];
    bool dbcs = leadBytesAreData(ctx, lead);
    bool partner = false;  // the chunk starts with the second byte of a character
    for (;;) {
        const char *p;
        long n = available(ctx, s, &p);
        if (n < 0) {
            *code = s->errorCode;
            return finish(ctx, c, nullptr, 0);
        }
        if (n == 0) {
            setStreamState(s, STREAM_NOTREADY, -1);
            *code = 1;
            return finish(ctx, c, nullptr, 0);
        }
        const char *e = p + n;
        const char *q = p;
        if (dbcs) {
            if (partner) ++q;
            partner = false;
            while (q < e && *q != '\n' && *q != '\r' && (unsigned char)*q != EOF_CHARACTER) {
                if (lead[(unsigned char)*q]) {
                    if (q + 1 == e) partner = true;
                    q += q + 1 < e ? 2 : 1;
                } else {
                    ++q;
                }
            }
        } else {
            while (q < e && *q != '\n' && *q != '\r' && (unsigned char)*q != EOF_CHARACTER) ++q;
        }
        if (q == e) {
            collect(ctx, c, p, (size_t)n);
            s->position += n;
            continue;
        }
        size_t len = (size_t)(q - p);
        s->position += (int64_t)len + 1;
        if (*q == '\n') {
            setStreamState(s, STREAM_READY, 0);
        } else if (*q == '\r') {
            // A complete line: READY, as for LF (a CR LF file must not keep an
            // earlier end-of-data state).
            setStreamState(s, STREAM_READY, 0);
            StringRef r = finish(ctx, c, p, len);
            const char *after;
            long more = available(ctx, s, &after);
            if (more > 0 && *after == '\n') s->position += 1;
            return r;
        } else {
            setStreamState(s, STREAM_NOTREADY, -1);
            *code = 1;
        }
        return finish(ctx, c, p, len);
    }
}

StringRef readTransientLine(InvocationContext *ctx, StreamRecord *s, int *code) {
    if (isStandardInput(s)) platformFlushOutput();
    Collector c = {nullptr, 0, 0};
    char chunk[128];
    size_t used = 0;
    uint8_t lead[256];
    bool dbcs = leadBytesAreData(ctx, lead);
    bool partner = false;  // this byte is the second of a character
    for (;;) {
        unsigned char b;
        int r = readByte(ctx, s, &b);
        if (r < 0 && interrupted(r)) break;
        if (r < 0) {
            setStreamState(s, STREAM_ERROR, lastError());
            *code = s->errorCode;
            break;
        }
        if (r == 0) {
            setStreamState(s, STREAM_NOTREADY, -1);
            *code = 1;
            break;
        }
        bool data = partner;
        partner = !partner && dbcs && lead[b];
        if (data) {
            // taken as it is
        } else if (b == '\n') {
            setStreamState(s, STREAM_READY, 0);
            break;
        } else if (b == '\r') {
            // A CR LF pair ends the line; a byte other than LF after a lone CR
            // is kept for the next read.
            unsigned char next;
            setStreamState(s, STREAM_READY, 0);
            int r2 = readByte(ctx, s, &next);
            if (r2 < 0 && !interrupted(r2)) setStreamState(s, STREAM_ERROR, lastError());
            else if (r2 == 1 && next != '\n') s->pendingByte = next;
            break;
        } else if (b == EOF_CHARACTER) {
            setStreamState(s, STREAM_NOTREADY, -1);
            *code = 1;
            break;
        }
        if (used == sizeof chunk) {
            collect(ctx, c, chunk, used);
            used = 0;
        }
        chunk[used++] = (char)b;
    }
    return finish(ctx, c, chunk, used);
}

// Write at the handle's position; bytes not written.
size_t writeRaw(InvocationContext *ctx, StreamRecord *s, const char *text, size_t n, int *code) {
    long w;
    errno = 0;
    if (s->predefined && s->handle == PLATFORM_STDOUT)
        w = platformWriteOutput(text, n, ctx ? &ctx->haltPending : nullptr) ? (long)n : -1;
    else if (s->predefined && s->handle == PLATFORM_STDERR) w = platformWriteError(text, n) ? (long)n : -1;
    else w = platformWriteFile(s->handle, text, n, ctx ? &ctx->haltPending : nullptr);
    if (w < 0 || (size_t)w < n) {
        setStreamState(s, STREAM_ERROR, lastError());
        *code = s->errorCode;
        return w < 0 ? n : n - (size_t)w;
    }
    return 0;
}

// Whether disk space is reserved for output at [at, at + n). Reservations
// start at 4 KiB and double up to a buffer's worth, so that a small file
// does not hold much more than its blocks (some file systems keep space
// reserved past the end until the file is truncated); when that much cannot
// be had, just n bytes.
bool spaceReserved(StreamRecord *s, int64_t at, size_t n) {
    if (at >= s->reservedStart && at + (int64_t)n <= s->reservedEnd) return true;
    if (s->noReservation) return false;
    int64_t length = 2 * (s->reservedEnd - s->reservedStart);
    if (length < 4096) length = 4096;
    if (length > (int64_t)STREAM_BUFFER_BYTES) length = STREAM_BUFFER_BYTES;
    if (length < (int64_t)n) length = (int64_t)n;
    bool ok = platformReserveFileSpace(s->handle, at, length);
    if (!ok && (errno == EOPNOTSUPP || errno == ENOSYS || errno == ENODEV)) {
        s->noReservation = true;
        return false;
    }
    if (!ok) {
        length = (int64_t)n;
        ok = platformReserveFileSpace(s->handle, at, length);
    }
    if (!ok) return false;
    s->reservedStart = at;
    s->reservedEnd = at + length;
    if (s->reservedEnd > s->reservedLimit) s->reservedLimit = s->reservedEnd;
    return true;
}

// Write through: the buffer first, then n bytes at the stream's position.
size_t writeThrough(InvocationContext *ctx, StreamRecord *s, const char *text, size_t n, int *code) {
    if (!flushStreamBuffer(s)) { *code = s->errorCode; return n; }
    if (platformSeekFile(s->handle, s->position, 0) < 0) {
        setStreamState(s, STREAM_ERROR, lastError());
        *code = s->errorCode;
        return n;
    }
    size_t left = writeRaw(ctx, s, text, n, code);
    s->position += (int64_t)(n - left);
    return left;
}

// Append output for a file at the stream's position through the buffer.
size_t writeFileBytes(InvocationContext *ctx, StreamRecord *s, const char *text, size_t n, int *code) {
    ensureBuffer(ctx, s);
    if (s->bufferDirty && s->position != s->bufferStart + (int64_t)s->bufferLength) {
        if (!flushStreamBuffer(s)) { *code = s->errorCode; return n; }
    }
    if (!s->bufferDirty) {
        s->bufferLength = 0;
        s->bufferStart = s->position;
        s->bufferDirty = true;
    }
    if (n >= STREAM_BUFFER_BYTES || !spaceReserved(s, s->position, n)) return writeThrough(ctx, s, text, n, code);
    if (s->bufferLength + n > STREAM_BUFFER_BYTES) {
        if (!flushStreamBuffer(s)) { *code = s->errorCode; return n; }
        s->bufferStart = s->position;
        s->bufferDirty = true;
    }
    std::memcpy(s->buffer + s->bufferLength, text, n);
    s->bufferLength += (uint32_t)n;
    s->position += (int64_t)n;
    return 0;
}

}  // namespace

bool flushStreamBuffer(StreamRecord *s) {
    if (!s->bufferDirty) return true;
    s->bufferDirty = false;
    uint32_t n = s->bufferLength;
    s->bufferLength = 0;
    if (n == 0) return true;
    if (platformSeekFile(s->handle, s->bufferStart, 0) < 0) {
        setStreamState(s, STREAM_ERROR, lastError());
        return false;
    }
    int code = 0;
    writeRaw(nullptr, s, s->buffer, n, &code);
    return code == 0;
}

StringRef readStreamLine(InvocationContext *ctx, StreamRecord *s, int *code) {
    *code = 0;
    return s->transient ? readTransientLine(ctx, s, code) : readFileLine(ctx, s, code);
}

StringRef readStreamChars(InvocationContext *ctx, StreamRecord *s, size_t count, int *code) {
    *code = 0;
    if (count == 0) return emptyString;
    StringRef r = stringAlloc(ctx, count);
    char *out = r.start;
    size_t got = 0;
    bool failed = false;
    if (!s->transient) {
        while (got < count) {
            const char *p;
            long n = available(ctx, s, &p);
            if (n < 0) { failed = true; break; }
            if (n == 0) break;
            size_t take = (size_t)n < count - got ? (size_t)n : count - got;
            std::memcpy(out + got, p, take);
            got += take;
            s->position += (int64_t)take;
        }
    } else {
        if (isStandardInput(s)) platformFlushOutput();
        if (s->pendingByte >= 0) {
            out[got++] = (char)s->pendingByte;
            s->pendingByte = -1;
        }
        // Standard input that is not a terminal is read until the count is
        // complete or the input ends.
        bool keepReading = isStandardInput(s) && !platformIsTerminal(PLATFORM_STDIN);
        do {
            if (got == count) break;
            long n = readTransient(ctx, s, out + got, count - got);
            if (interrupted(n)) { r.block->dataEnd = r.start + got; return r; }
            if (n < 0) { failed = true; break; }
            if (n == 0) break;
            got += (size_t)n;
        } while (keepReading);
    }
    r.block->dataEnd = r.start + got;
    if (failed) {
        setStreamState(s, STREAM_ERROR, lastError());
        *code = s->errorCode;
    } else if (got < count) {
        setStreamState(s, STREAM_NOTREADY, -1);
        *code = 1;
    } else {
        setStreamState(s, STREAM_READY, 0);
    }
    return r;
}

size_t writeStream(InvocationContext *ctx, StreamRecord *s, const char *text, size_t n, bool addLineEnd,
                   int *code) {
    *code = 0;
    if (!s->writable) {
        // Opened for reading only: refused at once.
        setStreamState(s, STREAM_ERROR, EBADF);
        *code = EBADF;
        return n + (addLineEnd ? 1 : 0);
    }
    if (s->transient) {
        if (n) {
            size_t left = writeRaw(ctx, s, text, n, code);
            if (left) return left;
        }
        if (addLineEnd) {
            size_t left = writeRaw(ctx, s, "\n", 1, code);
            if (left) return left;
        }
    } else {
        if (n) {
            size_t left = writeFileBytes(ctx, s, text, n, code);
            if (left) return left;
        }
        if (addLineEnd) {
            size_t left = writeFileBytes(ctx, s, "\n", 1, code);
            if (left) return left;
        }
    }
    setStreamState(s, STREAM_READY, 0);
    return 0;
}

bool transientHasData(InvocationContext *ctx, StreamRecord *s) {
    unsigned char c;
    int r = readByte(ctx, s, &c);
    if (r == 0) setStreamState(s, STREAM_NOTREADY, -1);
    if (r != 1) return false;
    s->pendingByte = c;
    return true;
}

int64_t streamCharsLeft(InvocationContext *ctx, StreamRecord *s, int *code) {
    *code = 0;
    if (s->position < s->size) return s->size - s->position;
    // The size taken at the open says nothing is left: ask again, then read.
    if (s->bufferDirty && !flushStreamBuffer(s)) {
        *code = s->errorCode;
        return 0;
    }
    PlatformFileInfo info;
    int64_t size = platformFileInfo(s->handle, &info) ? info.fullSize : s->size;
    if (s->position < size) return size - s->position;
    const char *p;
    long n = available(ctx, s, &p);
    if (n < 0) {
        *code = s->errorCode;
        return 0;
    }
    return n;
}

bool streamHasLine(InvocationContext *ctx, StreamRecord *s, int *code) {
    int64_t left = streamCharsLeft(ctx, s, code);
    if (left <= 0) return false;
    const char *p;
    long n = available(ctx, s, &p);
    if (n < 0) {
        *code = s->errorCode;
        return false;
    }
    if (n == 0) return false;
    // Only a final end-of-file byte left: no more lines.
    if (left == 1 && (unsigned char)*p == EOF_CHARACTER) return false;
    return true;
}

StringRef readDefaultInputLine(InvocationContext *ctx, int *notReady) {
    ensureStreams(ctx);
    StreamRecord *s = ctx->streamIndex->standardInput;
    int code = 0;
    StringRef line = readStreamLine(ctx, s, &code);
    *notReady = code != 0;
    return line;
}
