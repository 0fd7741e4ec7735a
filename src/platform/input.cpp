// The standard input buffer.
#include "platform/input.h"
#include <cerrno>
#include "platform/memory.h"
#include <cstdlib>
#include <cstring>
#include <new>
#include <mutex>
#include "platform/files.h"
#include "platform/output.h"

namespace {

constexpr size_t INPUT_CHUNK = 64 * 1024;

struct InputBuffer {
    std::mutex lock;
    char *data = nullptr;
    size_t capacity = 0;
    size_t start = 0;   // first unread byte
    size_t end = 0;     // end of the bytes read
    bool atEnd = false; // the system reported the end of the input during this call
    bool interrupted = false; // a wait of this call was ended (EINTR)
};

InputBuffer &inputBuffer() {
    // Lives until exit; built in place, so that no allocation can fail here.
    alignas(InputBuffer) static unsigned char storage[sizeof(InputBuffer)];
    static InputBuffer *buffer = new (storage) InputBuffer;
    return *buffer;
}

// Read more from the system, keeping the unread bytes. False at the end or on failure.
bool fill(InputBuffer &b, const std::atomic<uint8_t> *stop) {
    if (b.atEnd || b.interrupted) return false;
    if (b.start > 0) {
        std::memmove(b.data, b.data + b.start, b.end - b.start);
        b.end -= b.start;
        b.start = 0;
    }
    if (b.capacity - b.end < INPUT_CHUNK / 4) {
        size_t cap = b.capacity ? b.capacity * 2 : INPUT_CHUNK;
        char *grown = (char *)platformRealloc(b.data, cap);
        if (!grown) return false;
        b.data = grown;
        b.capacity = cap;
    }
    platformFlushOutput();
    long got = platformReadFile(PLATFORM_STDIN, b.data + b.end, b.capacity - b.end, stop);
    if (got < 0 && errno == EINTR) {
        b.interrupted = true;
        return false;
    }
    if (got <= 0) {
        b.atEnd = true;
        return false;
    }
    b.end += (size_t)got;
    return true;
}

}  // namespace

bool platformReadInputLine(const char **line, size_t *length, const std::atomic<uint8_t> *stop) {
    InputBuffer &b = inputBuffer();
    std::lock_guard<std::mutex> guard(b.lock);
    b.atEnd = false;  // a terminal may give more after an end of input
    b.interrupted = false;
    size_t scanned = 0;
    for (;;) {
        char *p = b.data + b.start;
        size_t avail = b.end - b.start;
        for (size_t i = scanned; i < avail; i++) {
            if (p[i] != '\n' && p[i] != '\r') continue;
            if (p[i] == '\r' && i + 1 == avail && !b.atEnd) {
                // A CR at the end of the buffer: the next byte may be its LF.
                if (fill(b, stop)) {
                    p = b.data + b.start;
                    avail = b.end - b.start;
                }
            }
            size_t skip = (p[i] == '\r' && i + 1 < avail && p[i + 1] == '\n') ? 2 : 1;
            *line = p;
            *length = i;
            b.start += i + skip;
            return true;
        }
        scanned = avail;
        if (!fill(b, stop)) break;
    }
    size_t avail = b.end - b.start;
    // An interrupted wait keeps a partial line for the next read.
    if (avail == 0 || b.interrupted) {
        *line = nullptr;
        *length = 0;
        return false;
    }
    *line = b.data + b.start;
    *length = avail;
    b.start = b.end;
    return true;
}

long platformReadInput(void *buffer, size_t n, const std::atomic<uint8_t> *stop) {
    InputBuffer &b = inputBuffer();
    std::lock_guard<std::mutex> guard(b.lock);
    b.atEnd = false;
    b.interrupted = false;
    if (n == 0) return 0;
    if (b.start == b.end) {
        if (b.atEnd) return 0;
        // Large reads go straight to the caller.
        if (n >= INPUT_CHUNK) {
            platformFlushOutput();
            long got = platformReadFile(PLATFORM_STDIN, buffer, n, stop);
            if (got == 0) b.atEnd = true;
            return got;
        }
        if (!fill(b, stop)) {
            if (!b.interrupted) return 0;
            errno = EINTR;
            return -1;
        }
    }
    size_t take = b.end - b.start < n ? b.end - b.start : n;
    std::memcpy(buffer, b.data + b.start, take);
    b.start += take;
    return (long)take;
}

bool platformInputBuffered() {
    InputBuffer &b = inputBuffer();
    std::lock_guard<std::mutex> guard(b.lock);
    return b.start < b.end;
}

bool platformInputAvailable(const std::atomic<uint8_t> *stop) {
    InputBuffer &b = inputBuffer();
    std::lock_guard<std::mutex> guard(b.lock);
    b.atEnd = false;
    b.interrupted = false;
    if (b.start < b.end) return true;
    return fill(b, stop);
}
