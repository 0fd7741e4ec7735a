// The stream table: finding, opening, positioning and closing streams.
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "context/context.h"
#include "platform/files.h"
#include "platform/output.h"
#include "errors/raise.h"
#include "streams/stream_buffer.h"
#include "streams/streams.h"

namespace {

// Keeps the table of open and predefined streams of one invocation and takes a stream from its
// name to a handle, a position and a close. Each record sits on the doubly linked list at
// ctx->streams and on two hash chains of ctx->streamIndex, and the three must change together.
// Lookups try the name as given and then the resolved name; opening gets the platform handle first
// and only then finds or makes the record. The table must be set up through ensureStreams or
// initStreams before a lookup, and closeAllStreams writes out what is buffered and tears it down.
// Failures go into the record's state and the caller's code, while a lack of memory for records or
// the index raises an error.
bool equalFolded(const char *a, const char *b, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        unsigned char x = (unsigned char)a[i], y = (unsigned char)b[i];
        if (x >= 'a' && x <= 'z') x = (unsigned char)(x - 32);
        if (y >= 'a' && y <= 'z') y = (unsigned char)(y - 32);
        if (x != y) return false;
    }
    return true;
}

bool isPredefined(const StreamRecord *s) { return s->predefined; }

// Names of the predefined streams match in any case; file names on this
// system are case-sensitive, so they match exactly.
bool sameName(const StreamRecord *s, const char *p, size_t n, bool full) {
    size_t len = full ? (size_t)s->fullNameLength : (size_t)s->givenNameLength;
    const char *text = full ? s->fullName.start : s->name.start;
    if (len != n) return false;
    // "stdin" therefore finds STDIN, while "Data.txt" and "data.txt" are two different streams.
    return isPredefined(s) ? equalFolded(text, p, n) : std::memcmp(text, p, n) == 0;
}

// Folds letters exactly as equalFolded does, so that a predefined name lands on the same chain in
// any case. File names that differ only in case share a hash too; sameName tells them apart.
inline uint32_t foldedHash(const char *p, size_t n) {
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < n; ++i) {
        unsigned char c = (unsigned char)p[i];
        if (c >= 'a' && c <= 'z') c = (unsigned char)(c - 32);
        h = (h ^ c) * 16777619u;
    }
    return h;
}

// ---- The name index: every record is on one chain by its given name and one
// by its full name, so finding a stream does not depend on how many are open.

StreamRecord **zeroedBuckets(InvocationContext *ctx, uint32_t n) {
    auto **b = (StreamRecord **)contextAlloc(ctx, (size_t)n * sizeof(StreamRecord *));
    if (b) std::memset(b, 0, (size_t)n * sizeof(StreamRecord *));
    return b;
}

// The bucket count must be a power of two, because the mask made from it picks the bucket by its
// low bits: 64 buckets give mask 63.
StreamIndex *newIndex(InvocationContext *ctx, uint32_t buckets) {
    auto *x = (StreamIndex *)contextAlloc(ctx, sizeof(StreamIndex));
    if (!x) raiseError(ctx, 5);
    std::memset(x, 0, sizeof *x);
    x->givenBuckets = zeroedBuckets(ctx, buckets);
    x->fullBuckets = zeroedBuckets(ctx, buckets);
    if (!x->givenBuckets || !x->fullBuckets) raiseError(ctx, 5);
    x->mask = buckets - 1;
    return x;
}

void freeIndex(InvocationContext *ctx, StreamIndex *x) {
    if (!x) return;
    contextFree(ctx, x->givenBuckets);
    contextFree(ctx, x->fullBuckets);
    contextFree(ctx, x);
}

// Puts the record at the front of both chains. The buckets follow from the stored hashes, so those
// must be set before this call and must not change while the record is in the index.
void hang(StreamIndex *x, StreamRecord *s) {
    StreamRecord **g = &x->givenBuckets[s->givenHash & x->mask];
    s->givenLink = *g;
    *g = s;
    StreamRecord **f = &x->fullBuckets[s->fullHash & x->mask];
    s->fullLink = *f;
    *f = s;
}

void indexAdd(InvocationContext *ctx, StreamRecord *s) {
    StreamIndex *x = ctx->streamIndex;
    // True once there are as many records as buckets: with 64 buckets the mask is 63, so adding
    // the 65th record doubles them to 128 and the mask becomes 127.
    if (x->count > x->mask) {
        // Twice the buckets; when that cannot be had the chains just grow.
        uint32_t n = (x->mask + 1) * 2;
        // n is 0 if doubling overflowed 32 bits; that is treated like a failed allocation, and the
        // old buckets stay in use.
        StreamRecord **g = n ? zeroedBuckets(ctx, n) : nullptr;
        StreamRecord **f = g ? zeroedBuckets(ctx, n) : nullptr;
        if (f) {
            // The copy keeps the old arrays and mask reachable for the walk and the frees below,
            // after the index itself has switched to the new ones.
            StreamIndex old = *x;
            x->givenBuckets = g;
            x->fullBuckets = f;
            x->mask = n - 1;
            for (uint32_t i = 0; i <= old.mask; ++i) {
                for (StreamRecord *r = old.givenBuckets[i]; r;) {
                    // The link field is reused for the new chain on the next line, so the rest of
                    // the old chain has to be remembered first.
                    StreamRecord *next = r->givenLink;
                    r->givenLink = g[r->givenHash & x->mask];
                    g[r->givenHash & x->mask] = r;
                    r = next;
                }
                for (StreamRecord *r = old.fullBuckets[i]; r;) {
                    StreamRecord *next = r->fullLink;
                    r->fullLink = f[r->fullHash & x->mask];
                    f[r->fullHash & x->mask] = r;
                    r = next;
                }
            }
            contextFree(ctx, old.givenBuckets);
            contextFree(ctx, old.fullBuckets);
        } else if (g) {
            // Only the first array was obtained; it is of no use without the second.
            contextFree(ctx, g);
        }
    }
    hang(x, s);
    x->count++;
}

// Takes the record off both chains by walking pointers to links, so that the first record of a
// bucket needs no special case. It has to run before releaseRecord, since it reads the record's
// hashes and links.
void indexRemove(InvocationContext *ctx, StreamRecord *s) {
    StreamIndex *x = ctx->streamIndex;
    // findStream reads lastFound without checking that the record still exists, so a pointer to a
    // record about to be freed must not stay there.
    if (x->lastFound == s) x->lastFound = nullptr;
    for (StreamRecord **p = &x->givenBuckets[s->givenHash & x->mask]; *p; p = &(*p)->givenLink)
        if (*p == s) {
            *p = s->givenLink;
            break;
        }
    for (StreamRecord **p = &x->fullBuckets[s->fullHash & x->mask]; *p; p = &(*p)->fullLink)
        if (*p == s) {
            *p = s->fullLink;
            break;
        }
    x->count--;
}

// The record outlives the call that named it, so its copy is marked as shared here; releaseRecord
// undoes that with stringUnshare.
StringRef keptCopy(InvocationContext *ctx, const char *p, size_t n) {
    StringRef r = stringFromBytes(ctx, p, n);
    stringShare(r);
    return r;
}

void pushFront(InvocationContext *ctx, StreamRecord *s) {
    s->previous = nullptr;
    s->next = ctx->streams;
    if (ctx->streams) ctx->streams->previous = s;
    ctx->streams = s;
}

void unlink(InvocationContext *ctx, StreamRecord *s) {
    if (s->previous) s->previous->next = s->next;
    else ctx->streams = s->next;
    if (s->next) s->next->previous = s->previous;
    s->previous = s->next = nullptr;
}

// Makes a record that is in neither the list nor the index; the caller adds it with pushFront and
// indexAdd. Zeroing covers all fields whose empty value is 0.
StreamRecord *newRecord(InvocationContext *ctx, const char *name, size_t n, const char *full, size_t fn) {
    auto *s = (StreamRecord *)contextAlloc(ctx, sizeof(StreamRecord));
    if (!s) raiseError(ctx, 5);
    std::memset(s, 0, sizeof *s);
    s->name = keptCopy(ctx, name, n);
    s->givenNameLength = (int)n;
    s->fullName = keptCopy(ctx, full, fn);
    s->fullNameLength = (int)fn;
    s->givenHash = foldedHash(name, n);
    s->fullHash = foldedHash(full, fn);
    // Not open yet: -1 is taken by the queue, and 0 and up are real handles.
    s->handle = -2;
    // 0 is a valid byte, so "nothing read ahead" needs a value outside the byte range.
    s->pendingByte = -1;
    return s;
}

// Frees only the record and what it owns. It neither closes the handle nor writes out the buffer,
// and the record must be off the list and the index unless the whole table is going away.
void releaseRecord(InvocationContext *ctx, StreamRecord *s) {
    stringUnshare(ctx, s->name);
    stringUnshare(ctx, s->fullName);
    if (s->buffer) contextFree(ctx, s->buffer);
    contextFree(ctx, s);
}

void predefine(InvocationContext *ctx, const char *name, int handle, int64_t size, const char *full) {
    StreamRecord *s = newRecord(ctx, name, std::strlen(name), full, std::strlen(full));
    s->handle = handle;
    s->size = size;
    s->transient = 1;
    s->predefined = true;
    s->writable = true;
    pushFront(ctx, s);
    indexAdd(ctx, s);
    if (handle == 0) ctx->streamIndex->standardInput = s;
}

}  // namespace

void setStreamState(StreamRecord *s, int state, int errorCode) {
    s->state = state;
    s->errorCode = errorCode;
}

void initStreams(InvocationContext *ctx) {
    ctx->streams = nullptr;
    // The index must exist before the first predefine, which adds to it.
    ctx->streamIndex = newIndex(ctx, 64);
    predefine(ctx, "STDERR", 2, 1, "STDERR:");
    predefine(ctx, "QUEUE:", STREAM_QUEUE_HANDLE, 0, "QUEUE:");
    predefine(ctx, "STDIN", 0, 1, "STDIN:");
    predefine(ctx, "STDOUT", 1, 1, "STDOUT:");
    ctx->streamsReady = 1;
}

void ensureStreams(InvocationContext *ctx) {
    if (!ctx->streamsReady) initStreams(ctx);
}

// Builds the name under which different spellings of one stream meet. A name ending in a colon is
// kept as it is, a bare standard name gets its colon, and the rest goes through platformFullName.
// An empty name raises an error instead of returning a code.
int resolveStreamName(InvocationContext *ctx, StringRef name, char *buf, size_t bufSize, int *code) {
    size_t n = name.length();
    *code = 0;
    if (n == 0) raiseError(ctx, 40);
    const char *p = name.start;
    if (p[n - 1] == ':') {
        // Equal length is refused as well, because the closing NUL needs a byte.
        if (n >= bufSize) { *code = STREAM_CODE_NAME_TOO_LONG; return -1; }
        std::memcpy(buf, p, n);
        buf[n] = 0;
        return (int)n;
    }
    static const char *const standard[] = {"STDIN", "STDOUT", "STDERR"};
    for (const char *w : standard) {
        size_t wn = std::strlen(w);
        // Only the exact capitals match here: "STDIN" becomes "STDIN:" with length 6.
        if (n == wn && std::memcmp(p, w, n) == 0) {
            std::memcpy(buf, w, wn);
            buf[wn] = ':';
            buf[wn + 1] = 0;
            return (int)wn + 1;
        }
    }
    if (n >= STREAM_NAME_LIMIT) { *code = STREAM_CODE_NAME_TOO_LONG; return -1; }
    char plain[STREAM_NAME_LIMIT];
    std::memcpy(plain, p, n);
    plain[n] = 0;
    // platformFullName takes a C string, so an embedded NUL would silently cut the name and could
    // match another file.
    if (std::memchr(plain, 0, n)) { *code = EINVAL; return -1; }
    if (!platformFullName(plain, buf, bufSize)) { *code = ENAMETOOLONG; return -1; }
    return (int)std::strlen(buf);
}

// Returns null with code 0 when the stream is just not in the table and create is false; null with
// another code means that the name could not be resolved. A record created here has no open handle
// yet.
StreamRecord *findStream(InvocationContext *ctx, StringRef name, bool create, int *code) {
    *code = 0;
    size_t n = name.length();
    StreamIndex *x = ctx->streamIndex;
    // Given names are unique in the table, so a program that keeps using
    // one stream finds it without hashing the name.
    StreamRecord *last = x->lastFound;
    if (last && sameName(last, name.start, n, false)) return last;
    StreamRecord *found = nullptr;
    uint32_t h = foldedHash(name.start, n);
    for (StreamRecord *s = x->givenBuckets[h & x->mask]; s; s = s->givenLink) {
        if (s->givenHash == h && sameName(s, name.start, n, false)) { found = s; break; }
    }
    // Only a match on the given name is remembered, because the shortcut above compares given
    // names.
    if (found) x->lastFound = found;
    char full[STREAM_BUFFER_NAME];
    // Stays -1 only when the given name matched. Creating a record needs a failed lookup, so full
    // and fn are always filled in by then.
    int fn = -1;
    if (!found) {
        fn = resolveStreamName(ctx, name, full, sizeof full, code);
        if (fn < 0) return nullptr;
        h = foldedHash(full, (size_t)fn);
        for (StreamRecord *s = x->fullBuckets[h & x->mask]; s; s = s->fullLink) {
            if (s->fullHash == h && sameName(s, full, (size_t)fn, true)) { found = s; break; }
        }
    }
    if (found) return found;
    if (!create) return nullptr;
    StreamRecord *s = newRecord(ctx, name.start, n, full, (size_t)fn);
    pushFront(ctx, s);
    indexAdd(ctx, s);
    return s;
}

// Success needs both a record and code 0. A file whose details cannot be read comes back as a
// record in the ERROR state with the code set, so callers must look at both. An empty name gives
// null with code 0.
StreamRecord *openStream(InvocationContext *ctx, StringRef name, int mode, bool createAllowed, int *code) {
    *code = 0;
    size_t n = name.length();
    if (n == 0) return nullptr;
    if (n >= STREAM_NAME_LIMIT) { *code = STREAM_CODE_NAME_TOO_LONG; return nullptr; }
    char path[STREAM_NAME_LIMIT];
    std::memcpy(path, name.start, n);
    path[n] = 0;
    if (std::memchr(path, 0, n)) { *code = EINVAL; return nullptr; }
    // A trailing colon is dropped for the platform call, and such a name never creates a file.
    if (path[n - 1] == ':') {
        path[n - 1] = 0;
        createAllowed = false;
    }
    int flags = mode == STREAM_MODE_READ ? OPEN_READ : mode == STREAM_MODE_WRITE ? OPEN_WRITE : OPEN_READ_WRITE;
    if (mode != STREAM_MODE_READ && createAllowed) flags |= OPEN_CREATE;
    int handle = platformOpenFile(path, flags);
    if (handle < 0) {
        *code = errno ? errno : EIO;
        return nullptr;
    }
    // The table is touched only after the platform open succeeded, so a name that cannot be opened
    // leaves no record behind. An existing record may come back, hence the reset of its fields
    // below.
    StreamRecord *s = findStream(ctx, name, true, code);
    if (!s) {
        platformCloseFile(handle);
        return nullptr;
    }
    s->handle = handle;
    s->position = 0;
    s->size = 0;
    s->readWrite = mode == STREAM_MODE_READ_WRITE;
    s->writable = mode != STREAM_MODE_READ;
    s->unseenFailure = 0;
    s->noReservation = false;
    s->reservedStart = s->reservedEnd = s->reservedLimit = 0;
    s->bufferLength = 0;
    s->bufferDirty = false;
    s->pendingByte = -1;
    s->awaitingWriter = mode == STREAM_MODE_READ && platformIsFifo(path);
    if (platformHandleType(handle) != HANDLE_FILE) {
        // Devices and pipes have no meaningful size; a fixed 1 stands in, and transient keeps
        // positionStream and openForOutput from using it as a file size.
        s->size = 1;
        s->transient = 1;
        stringUnshare(ctx, s->fullName);
        s->fullName = keptCopy(ctx, name.start, n);
        s->fullNameLength = (int)n;
    } else {
        s->transient = 0;
        PlatformFileInfo info;
        if (!platformFileInfo(handle, &info)) {
            setStreamState(s, STREAM_ERROR, errno ? errno : EIO);
            *code = s->errorCode;
            return s;
        }
        s->size = info.fullSize;
    }
    setStreamState(s, STREAM_READY, 0);
    return s;
}

// Returns 0 on success, not the new offset, which is left in s->position. On failure the result
// may be a size, -1 or a platform code, so the caller has to test *code.
int64_t positionStream(InvocationContext *ctx, StreamRecord *s, int64_t n, int method, int *code) {
    *code = 0;
    if (s->transient) raiseError(ctx, 40);
    // A backward move is turned into an offset from the start: from position 100, back 30 gives
    // 70, which the default case below seeks to.
    int64_t v = method == SEEK_BACKWARD ? s->position - n : n;
    // The size dates from the open and the position may have passed it since, so an absolute
    // offset is refused only when it lies beyond both. With size 100 and position 0, offset 500
    // returns 100 with code 1; a negative offset returns -1 with code 1.
    if (v < 0 || (v > s->position && v > s->size)) {
        *code = 1;
        setStreamState(s, STREAM_NOTREADY, -1);
        return v < 0 ? -1 : s->size;
    }
    if (!flushStreamBuffer(s)) {
        *code = s->errorCode;
        return *code;
    }
    int64_t target;
    switch (method) {
    case SEEK_FORWARD: target = platformSeekFile(s->handle, s->position + v, 0); break;
    // v counts back from the end here, so it is negated for the seek.
    case SEEK_FROM_END: target = platformSeekFile(s->handle, -v, 2); break;
    default: target = platformSeekFile(s->handle, v, 0); break;
    }
    if (target < 0) {
        setStreamState(s, STREAM_ERROR, errno ? errno : EIO);
        *code = s->errorCode;
        return *code;
    }
    s->position = target;
    setStreamState(s, STREAM_READY, 0);
    return 0;
}

// After success for a stream that is not predefined, s is freed and must not be used again. On
// failure the record stays in the table, carrying the error.
void closeStream(InvocationContext *ctx, StreamRecord *s, int *code) {
    *code = 0;
    // Predefined streams are never closed or removed; closing one only clears its state.
    if (s->predefined) {
        if (s->handle == PLATFORM_STDOUT) platformFlushOutput();
        setStreamState(s, STREAM_READY, 0);
        return;
    }
    bool flushed = flushStreamBuffer(s);
    // Giving back reserved space needs the open handle, so it comes before the close, and after
    // the buffered output has been written.
    if (flushed && s->reservedLimit) platformReleaseFileSpace(s->handle, s->reservedLimit);
    if (!flushed || !platformCloseFile(s->handle)) {
        // When the write-out failed, its own error code is kept for the caller.
        if (flushed) setStreamState(s, STREAM_ERROR, errno ? errno : EIO);
        *code = s->errorCode;
        s->unseenFailure = 0;  // the caller reports it
        return;
    }
    // Both removals read the record's links, so the release comes last.
    unlink(ctx, s);
    indexRemove(ctx, s);
    releaseRecord(ctx, s);
}

// A failure does not stop the loop, and an earlier code that the program has not yet seen is kept
// over a later one.
void flushAllStreams(InvocationContext *ctx) {
    if (!ctx->streamsReady) return;
    for (StreamRecord *s = ctx->streams; s; s = s->next)
        if (!flushStreamBuffer(s) && !s->unseenFailure) s->unseenFailure = s->errorCode;
}

namespace {

std::atomic<int32_t> lostStreams{0};

// "nrexx: error writing NAME: reason" on standard error.
void reportLostOutput(const StreamRecord *s) {
    char text[STREAM_BUFFER_NAME + 160];
    int n = std::snprintf(text, sizeof text, "nrexx: error writing %.*s: %s\n", s->fullNameLength,
                          s->fullName.start, std::strerror(s->errorCode > 0 ? s->errorCode : EIO));
    // snprintf returns the length the full text would have had, which can exceed the buffer; only
    // the bytes really stored may be written.
    if (n > (int)sizeof text - 1) n = (int)sizeof text - 1;
    if (n > 0) platformWriteError(text, (size_t)n);
    // Just a counter for the whole process, with no other data published through it, so relaxed
    // order is enough.
    lostStreams.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

int32_t streamsLostCount() { return lostStreams.load(std::memory_order_relaxed); }

void closeAllStreams(InvocationContext *ctx) {
    if (!ctx->streamsReady) return;
    StreamRecord *s = ctx->streams;
    while (s) {
        // Read before releaseRecord frees the record below.
        StreamRecord *next = s->next;
        if (!s->predefined) {
            // The write-out is tried even if an earlier one failed, but the earlier failure still
            // counts as lost output.
            bool written = flushStreamBuffer(s) && !s->unseenFailure;
            if (!written && s->unseenFailure) s->errorCode = s->unseenFailure;
            if (s->reservedLimit) platformReleaseFileSpace(s->handle, s->reservedLimit);
            // A failed close is a loss only for a writable stream that had no failure so far, so
            // one stream is reported at most once.
            if (!platformCloseFile(s->handle) && written && s->writable && errno != EBADF) {
                setStreamState(s, STREAM_ERROR, errno ? errno : EIO);
                written = false;
            }
            if (!written) reportLostOutput(s);
        }
        releaseRecord(ctx, s);
        s = next;
    }
    ctx->streams = nullptr;
    freeIndex(ctx, ctx->streamIndex);
    ctx->streamIndex = nullptr;
    // Lets ensureStreams build a new table if a stream is used again.
    ctx->streamsReady = 0;
    platformFlushOutput();
}

StreamRecord *openForInput(InvocationContext *ctx, StringRef name, int *code) {
    // A FIFO opened for reading and writing would hold its own write end and
    // never see the end of the data.
    char path[STREAM_NAME_LIMIT];
    size_t n = name.length();
    // An empty or overlong name skips the FIFO test and is left to openStream to refuse.
    if (n && n < sizeof path) {
        std::memcpy(path, name.start, n);
        path[n] = 0;
        if (path[n - 1] == ':') path[n - 1] = 0;
        if (platformIsFifo(path)) return openStream(ctx, name, STREAM_MODE_READ, false, code);
    }
    StreamRecord *s = openStream(ctx, name, STREAM_MODE_READ_WRITE, false, code);
    // Files that may not be written fail the first attempt and are opened for reading only.
    // Neither attempt creates a file.
    if (!s || *code) s = openStream(ctx, name, STREAM_MODE_READ, false, code);
    return s;
}

StreamRecord *openForOutput(InvocationContext *ctx, StringRef name, bool positionGiven, int *code) {
    StreamRecord *s = openStream(ctx, name, STREAM_MODE_READ_WRITE, true, code);
    // A file that may be written but not read (or a directory-less write-only
    // device) is opened for writing only.
    if (!s && (*code == EACCES || *code == EISDIR || *code == EPERM))
        s = openStream(ctx, name, STREAM_MODE_WRITE, true, code);
    if (!s || *code) return s;
    // Output goes to the end of an existing file by default. With a position given by the caller,
    // the stream stays at 0 as openStream left it.
    if (s->size > 0 && !s->transient && !positionGiven) {
        // Looking at the last byte needs read access. If it is the end-of-file character, output
        // starts on top of it: a 100-byte file ending in byte 26 gets position 99, otherwise 100.
        if (s->readWrite) {
            unsigned char last = 0;
            if (platformSeekFile(s->handle, s->size - 1, 0) >= 0 && platformReadFile(s->handle, &last, 1) == 1 &&
                last == EOF_CHARACTER)
                s->position = s->size - 1;
            else
                s->position = s->size;
        } else {
            s->position = s->size;
        }
    }
    return s;
}
