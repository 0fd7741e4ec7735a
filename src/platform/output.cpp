// The standard output buffer.
#include "platform/output.h"
#include <cerrno>
#include <cstring>
#include <mutex>
#include <new>
#include "platform/files.h"

namespace {

constexpr size_t OUTPUT_BUFFER_SIZE = 64 * 1024;

struct OutputBuffer {
    std::mutex lock;
    char data[OUTPUT_BUFFER_SIZE];
    size_t used = 0;
    int lineMode = -1;  // -1 not yet known, 0 block, 1 line buffered
    int failure = 0;    // the system's code for the first failed write
    bool stalled = false; // a wait was ended: later writes do not wait
};

const std::atomic<uint8_t> noWaiting{1};

OutputBuffer &outputBuffer() {
    // Lives until exit; built in place, so that no allocation can fail here.
    alignas(OutputBuffer) static unsigned char storage[sizeof(OutputBuffer)];
    static OutputBuffer *buffer = new (storage) OutputBuffer;
    return *buffer;
}

// Once a wait has been ended (a reader that does not read, and a break),
// output is written only as far as it goes without waiting, until a write
// is complete again: the error report and the end of the run must not hang.
bool written(OutputBuffer &b, const char *data, size_t n, const std::atomic<uint8_t> *stop) {
    if (b.stalled) stop = &noWaiting;
    if (platformWriteFile(PLATFORM_STDOUT, data, n, stop) == (long)n) {
        b.stalled = false;
        return true;
    }
    if (errno == EINTR) b.stalled = true;
    if (!b.failure) b.failure = errno ? errno : EIO;
    return false;
}

// What cannot be written (a failure, or a wait ended by a break or a
// termination signal) is dropped.
bool drain(OutputBuffer &b, const std::atomic<uint8_t> *stop = nullptr) {
    if (!b.used) return true;
    bool ok = written(b, b.data, b.used, stop);
    b.used = 0;
    return ok;
}

// Append n bytes, then a line end when lineEnd is set, under one hold of the
// lock, so that a line written by one thread never mixes with another's.
bool appendOutput(const char *data, size_t n, bool lineEnd, const std::atomic<uint8_t> *stop) {
    OutputBuffer &b = outputBuffer();
    std::lock_guard<std::mutex> guard(b.lock);
    if (b.lineMode < 0) b.lineMode = platformIsTerminal(PLATFORM_STDOUT) ? 1 : 0;
    bool ok = true;
    size_t total = n + (lineEnd ? 1 : 0);
    if (total >= OUTPUT_BUFFER_SIZE) {
        ok = drain(b, stop);
        ok = written(b, data, n, stop) && ok;
        return (!lineEnd || written(b, "\n", 1, stop)) && ok;
    }
    if (b.used + total > OUTPUT_BUFFER_SIZE) ok = drain(b, stop);
    if (n) std::memcpy(b.data + b.used, data, n);
    b.used += n;
    if (lineEnd) b.data[b.used++] = '\n';
    if (b.lineMode == 1 && (lineEnd || std::memchr(data, '\n', n))) ok = drain(b, stop) && ok;
    return ok;
}

struct FlushAtExit {
    ~FlushAtExit() { platformFlushOutput(); }
} flushAtExit;

}  // namespace

bool platformWriteOutput(const char *data, size_t n, const std::atomic<uint8_t> *stop) {
    return appendOutput(data, n, false, stop);
}

bool platformWriteOutputLine(const char *data, size_t n, const std::atomic<uint8_t> *stop) {
    return appendOutput(data, n, true, stop);
}

bool platformFlushOutput() {
    OutputBuffer &b = outputBuffer();
    std::lock_guard<std::mutex> guard(b.lock);
    return drain(b);
}

bool platformWriteError(const char *data, size_t n) {
    platformFlushOutput();
    return platformWriteFile(PLATFORM_STDERR, data, n) == (long)n;
}

bool platformWriteErrorLine(const char *data, size_t n) {
    platformFlushOutput();
    return platformWriteLine(PLATFORM_STDERR, data, n);
}

int platformOutputFailure() {
    OutputBuffer &b = outputBuffer();
    std::lock_guard<std::mutex> guard(b.lock);
    return b.failure;
}
