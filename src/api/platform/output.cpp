// The standard output buffer.
#include "api/platform/output.h"
#include <cerrno>
#include <cstring>
#include <mutex>
#include "api/platform/files.h"

namespace {

constexpr size_t OUTPUT_BUFFER_SIZE = 64 * 1024;

struct OutputBuffer {
    std::mutex lock;
    char data[OUTPUT_BUFFER_SIZE];
    size_t used = 0;
    int lineMode = -1;  // -1 not yet known, 0 block, 1 line buffered
    int failure = 0;    // the system's code for the first failed write
};

OutputBuffer &outputBuffer() {
    static OutputBuffer *buffer = new OutputBuffer;  // lives until exit
    return *buffer;
}

bool written(OutputBuffer &b, const char *data, size_t n) {
    if (platformWriteFile(PLATFORM_STDOUT, data, n) == (long)n) return true;
    if (!b.failure) b.failure = errno ? errno : EIO;
    return false;
}

// What cannot be written (a failure, or a wait ended by a break or a
// termination signal) is dropped.
bool drain(OutputBuffer &b) {
    if (!b.used) return true;
    bool ok = written(b, b.data, b.used);
    b.used = 0;
    return ok;
}

struct FlushAtExit {
    ~FlushAtExit() { platformFlushOutput(); }
} flushAtExit;

}  // namespace

bool platformWriteOutput(const char *data, size_t n) {
    OutputBuffer &b = outputBuffer();
    std::lock_guard<std::mutex> guard(b.lock);
    if (b.lineMode < 0) b.lineMode = platformIsTerminal(PLATFORM_STDOUT) ? 1 : 0;
    bool ok = true;
    if (n >= OUTPUT_BUFFER_SIZE) {
        ok = drain(b);
        return written(b, data, n) && ok;
    }
    if (b.used + n > OUTPUT_BUFFER_SIZE) ok = drain(b);
    std::memcpy(b.data + b.used, data, n);
    b.used += n;
    if (b.lineMode == 1 && std::memchr(data, '\n', n)) ok = drain(b) && ok;
    return ok;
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

int platformOutputFailure() {
    OutputBuffer &b = outputBuffer();
    std::lock_guard<std::mutex> guard(b.lock);
    return b.failure;
}
