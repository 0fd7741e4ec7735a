// The stream table: files, devices, the standard streams and the queue
// stream of one invocation, with their READY / NOTREADY / ERROR states.
//
// Operations report a result code through an out-parameter (0 = success);
// the stream built-ins raise NOTREADY when it is not 0. Platform failures
// never raise REXX errors here: they become the stream's state.
//
// Files are read and written through a buffer per stream, so a line read or
// LINES() on buffered data costs no system call. `position` is the logical
// offset the program sees; buffered output is written out before any read,
// positioning, state query or close of the stream, before commands and host
// calls (flushAllStreams), and when the invocation ends.
//
// A write never answers success for bytes that may be lost: output is taken
// into the buffer only where disk space for it has been reserved
// (platformReserveFileSpace), so that writing it out later cannot fail for
// want of space. Where no space can be reserved (a full disk, a quota, a file
// size limit, a file system that cannot reserve) the stream writes through:
// the buffer is written out and the call's own bytes are written at once, and
// the call answers for them. Devices, pipes and the standard streams are
// always written through. A failure in writing out the buffer later (an I/O
// error) is reported to the program at its next use of the stream or state
// query, or, if it never looks, on standard error when the invocation ends.
#pragma once
#include <cstddef>
#include <cstdint>
#include "storage/strings.h"

struct InvocationContext;

enum StreamState : int { STREAM_READY = 0, STREAM_NOTREADY = 1, STREAM_ERROR = 2 };

constexpr int STREAM_QUEUE_HANDLE = -1;
constexpr unsigned char EOF_CHARACTER = 26;
constexpr size_t STREAM_NAME_LIMIT = 260;       // names this long or longer: code 161
constexpr int STREAM_CODE_NAME_TOO_LONG = 161;
constexpr uint32_t STREAM_BUFFER_BYTES = 65536;
constexpr size_t STREAM_BUFFER_NAME = 4096;      // room for a resolved name

struct StreamRecord {
    StringRef name;           // as the program first gave it
    int givenNameLength;
    StringRef fullName;       // resolved name used for matching
    int fullNameLength;
    int handle;               // 0, 1, 2 standard streams; -1 the queue
    int64_t position;         // next read or write (0-based)
    int64_t size;             // taken at open
    int transient;            // devices, pipes, standard streams, queue
    int state;
    int errorCode;            // 0; -1 end of data; else the platform's code
    StreamRecord *previous, *next;

    // Buffer: read data for file offsets [bufferStart, bufferStart + bufferLength)
    // or, while bufferDirty, output not yet written, to go at bufferStart.
    char *buffer;
    int64_t bufferStart;
    uint32_t bufferLength;
    bool bufferDirty;
    bool readWrite;           // opened for reading and writing
    bool writable;            // not opened for reading only
    int unseenFailure;        // code of a write-out failure the program has not been shown, or 0
    bool noReservation;       // the file system cannot reserve space
    bool awaitingWriter;      // a FIFO opened for reading: no writer seen yet
    int64_t reservedStart, reservedEnd; // file range with space reserved for output
    int64_t reservedLimit;    // end of the furthest reservation (given back at close)
    int pendingByte;          // devices and pipes: a byte read ahead after CR, or -1
    bool predefined;          // STDIN, STDOUT, STDERR, QUEUE:
    uint32_t givenHash, fullHash;       // hashes of the names (letters folded)
    StreamRecord *givenLink, *fullLink; // chains of the name index
};

// Index of the stream table by given and by full name (one bucket array,
// two chains per record), and the standard input's record.
struct StreamIndex {
    StreamRecord **givenBuckets;
    StreamRecord **fullBuckets;
    uint32_t mask;            // bucket count - 1 (a power of two)
    uint32_t count;
    StreamRecord *standardInput;
    StreamRecord *lastFound;  // found by its given name in the last lookup
};

// Open modes of openStream.
enum StreamMode : int { STREAM_MODE_READ_WRITE = 0, STREAM_MODE_READ = 1, STREAM_MODE_WRITE = 2 };

// Positioning methods of positionStream.
enum StreamSeek : int {
    SEEK_ABSOLUTE = 0,
    SEEK_FORWARD = 1,
    SEEK_FROM_END = -1,
    SEEK_BACKWARD = -2,
};

void initStreams(InvocationContext *ctx);
// initStreams unless the table is already set up.
void ensureStreams(InvocationContext *ctx);

StreamRecord *findStream(InvocationContext *ctx, StringRef name, bool create, int *code);
// The resolved name in buf (NUL-terminated); returns its length, or -1 with *code.
int resolveStreamName(InvocationContext *ctx, StringRef name, char *buf, size_t bufSize, int *code);
StreamRecord *openStream(InvocationContext *ctx, StringRef name, int mode, bool createAllowed, int *code);
int64_t positionStream(InvocationContext *ctx, StreamRecord *s, int64_t offset, int method, int *code);
void closeStream(InvocationContext *ctx, StreamRecord *s, int *code);
// Close every stream; buffered output that cannot be written is reported on
// standard error with the stream's name, and counted (streamsLostCount).
void closeAllStreams(InvocationContext *ctx);
// Streams whose output could not be written when they were closed at the end
// of an invocation, in this process.
int32_t streamsLostCount();
// Write out the buffered output of every stream (before commands and host calls).
void flushAllStreams(InvocationContext *ctx);

StringRef readStreamLine(InvocationContext *ctx, StreamRecord *s, int *code);
StringRef readStreamChars(InvocationContext *ctx, StreamRecord *s, size_t count, int *code);
// Bytes not written.
size_t writeStream(InvocationContext *ctx, StreamRecord *s, const char *text, size_t n, bool addLineEnd,
                   int *code);
void setStreamState(StreamRecord *s, int state, int errorCode);

// First output to a stream not in the table (LINEOUT, CHAROUT).
StreamRecord *openForOutput(InvocationContext *ctx, StringRef name, bool positionGiven, int *code);
// Implicit open for input (LINEIN, CHARIN, LINES, CHARS).
StreamRecord *openForInput(InvocationContext *ctx, StringRef name, int *code);

// Bytes known to remain in a file stream from its position: the file's
// size now, or, when the system reports no more (files of /proc, a file
// still growing), the bytes a read finds.
int64_t streamCharsLeft(InvocationContext *ctx, StreamRecord *s, int *code);

// Whether a FIFO, pipe or device has data: a byte is read ahead, waiting
// for it (a break ends the wait: false).
bool transientHasData(InvocationContext *ctx, StreamRecord *s);

// Whether a file stream has at least one more line to read.
bool streamHasLine(InvocationContext *ctx, StreamRecord *s, int *code);

// PARSE LINEIN: a line of the default input stream; *notReady set at the end
// of data or on failure.
StringRef readDefaultInputLine(InvocationContext *ctx, int *notReady);
