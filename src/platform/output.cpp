// The standard output buffer.
#include "platform/output.h"
#include <cstring>
#include <new>
#include <mutex>
#include "platform/files.h"

namespace {

constexpr size_t OUTPUT_BUFFER_SIZE = 64 * 1024;

struct OutputBuffer {
    std::mutex lock;
    char data[OUTPUT_BUFFER_SIZE];
    size_t used = 0;
    int lineMode = -1;  // -1 not yet known, 0 block, 1 line buffered
};

OutputBuffer &outputBuffer() {
    // Lives until exit; built in place, so that no allocation can fail here.
    alignas(OutputBuffer) static unsigned char storage[sizeof(OutputBuffer)];
    static OutputBuffer *buffer = new (storage) OutputBuffer;
    return *buffer;
}

bool drain(OutputBuffer &b) {
    if (!b.used) return true;
    long w = platformWriteFile(PLATFORM_STDOUT, b.data, b.used);
    bool ok = w == (long)b.used;
    b.used = 0;
    return ok;
}

struct FlushAtExit {
    ~FlushAtExit() { platformFlushOutput(); }
} flushAtExit;

// Append n bytes, then a line end when lineEnd is set, under one hold of the
// lock, so that a line written by one thread never mixes with another's.
bool appendOutput(const char *data, size_t n, bool lineEnd) {
    OutputBuffer &b = outputBuffer();
    std::lock_guard<std::mutex> guard(b.lock);
    if (b.lineMode < 0) b.lineMode = platformIsTerminal(PLATFORM_STDOUT) ? 1 : 0;
    bool ok = true;
    size_t total = n + (lineEnd ? 1 : 0);
    if (total >= OUTPUT_BUFFER_SIZE) {
        ok = drain(b);
        if (lineEnd) return platformWriteLine(PLATFORM_STDOUT, data, n) && ok;
        return platformWriteFile(PLATFORM_STDOUT, data, n) == (long)n && ok;
    }
    if (b.used + total > OUTPUT_BUFFER_SIZE) ok = drain(b);
    if (n) std::memcpy(b.data + b.used, data, n);
    b.used += n;
    if (lineEnd) b.data[b.used++] = '\n';
    if (b.lineMode == 1 && (lineEnd || std::memchr(data, '\n', n))) ok = drain(b) && ok;
    return ok;
}

}  // namespace

bool platformWriteOutput(const char *data, size_t n) {
    return appendOutput(data, n, false);
}

bool platformWriteOutputLine(const char *data, size_t n) {
    return appendOutput(data, n, true);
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
