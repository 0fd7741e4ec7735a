// rxqueue: a filter that adds the lines of its standard input to a queue of
// the REXX program that started it, reached through the queue channel named
// by NREXX_QUEUE.
//
//   rxqueue [queuename] [/FIFO | /LIFO | /CLEAR]
//
// The queue is the one named, else the one RXQUEUE names, else SESSION.
// Lines end with LF or CR LF; a last line without an end counts. The filter
// returns once every line is in the queue.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include "host/queue_protocol.h"

namespace {

void usage() {
    std::fprintf(stderr, "usage: rxqueue [queuename] [/FIFO | /LIFO | /CLEAR]\n");
}

[[noreturn]] void fail(const char *what) {
    std::fprintf(stderr, "rxqueue: %s\n", what);
    std::exit(1);
}

int connectChannel() {
    const char *path = std::getenv(QUEUE_CHANNEL_VARIABLE);
    if (!path || !*path) fail("no REXX program's queue can be reached (NREXX_QUEUE is not set)");
    sockaddr_un addr = {};
    addr.sun_family = AF_UNIX;
    if (std::strlen(path) >= sizeof addr.sun_path) fail("the queue channel's address is too long");
    std::memcpy(addr.sun_path, path, std::strlen(path) + 1);
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0 || connect(fd, (sockaddr *)&addr, sizeof addr) != 0) {
        std::fprintf(stderr, "rxqueue: the REXX program's queue cannot be reached: %s\n", std::strerror(errno));
        std::exit(1);
    }
    return fd;
}

// Requests are gathered and sent in large writes.
struct Sender {
    int fd;
    std::string pending;

    void flush() {
        const char *p = pending.data();
        size_t n = pending.size();
        while (n) {
            ssize_t k = send(fd, p, n, MSG_NOSIGNAL);
            if (k < 0 && errno == EINTR) continue;
            if (k <= 0) fail("the REXX program's queue went away");
            p += k;
            n -= (size_t)k;
        }
        pending.clear();
    }

    void request(uint8_t op, const std::string &name, const char *data, size_t length) {
        if (length > QUEUE_LINE_MAX) fail("a line is longer than the queue takes (64 MiB)");
        uint8_t h[QUEUE_HEADER_BYTES];
        h[0] = op;
        putWord(h + 1, (uint32_t)name.size());
        putWord(h + 5, (uint32_t)length);
        pending.append((const char *)h, sizeof h);
        pending.append(name);
        pending.append(data, length);
        if (pending.size() >= 256 * 1024) flush();
    }
};

uint32_t readWord(int fd) {
    uint8_t w[4];
    size_t got = 0;
    while (got < 4) {
        ssize_t k = recv(fd, w + got, 4 - got, 0);
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) fail("the REXX program's queue went away");
        got += (size_t)k;
    }
    return getWord(w);
}

void reportQueueError(uint32_t rc, const std::string &name) {
    const char *shown = name.empty() ? "SESSION" : name.c_str();
    if (rc == 9) std::fprintf(stderr, "rxqueue: queue %s does not exist\n", shown);
    else if (rc == 5) std::fprintf(stderr, "rxqueue: %s is not a valid queue name\n", shown);
    else if (rc == 4) std::fprintf(stderr, "rxqueue: out of memory adding to queue %s\n", shown);
    else std::fprintf(stderr, "rxqueue: adding to queue %s failed (code %u)\n", shown, rc);
}

}  // namespace

int main(int argc, char **argv) {
    std::string name;
    uint8_t op = QUEUE_ADD_FIFO;
    bool clear = false, named = false;
    for (int i = 1; i < argc; i++) {
        const char *a = argv[i];
        if (a[0] == '/' || (a[0] == '-' && a[1] == '-')) {
            const char *o = a + (a[0] == '/' ? 1 : 2);
            if (strcasecmp(o, "FIFO") == 0) op = QUEUE_ADD_FIFO;
            else if (strcasecmp(o, "LIFO") == 0) op = QUEUE_ADD_LIFO;
            else if (strcasecmp(o, "CLEAR") == 0) clear = true;
            else if (strcasecmp(o, "HELP") == 0 || strcasecmp(o, "?") == 0) {
                usage();
                return 0;
            } else {
                std::fprintf(stderr, "rxqueue: unknown option %s\n", a);
                usage();
                return 2;
            }
        } else if (!named) {
            name = a;
            named = true;
        } else {
            usage();
            return 2;
        }
    }
    if (!named) {
        const char *env = std::getenv("RXQUEUE");
        if (env && *env) name = env;
    }
    if (name.size() > QUEUE_NAME_MAX) fail("the queue name is longer than 250 characters");
    // SESSION is the program's session queue: sent as no name.
    if (strcasecmp(name.c_str(), "SESSION") == 0) name.clear();

    int fd = connectChannel();
    Sender out{fd, {}};
    if (clear) {
        out.request(QUEUE_CLEAR, name, nullptr, 0);
        out.flush();
        uint32_t rc = readWord(fd);
        if (rc != 0) {
            reportQueueError(rc, name);
            return 1;
        }
        return 0;
    }

    // Read standard input in blocks and send each line as one request.
    std::string line;
    char buffer[65536];
    for (;;) {
        ssize_t k = read(0, buffer, sizeof buffer);
        if (k < 0 && errno == EINTR) continue;
        if (k < 0) fail("standard input cannot be read");
        if (k == 0) break;
        const char *p = buffer, *end = buffer + k;
        while (p < end) {
            const char *nl = (const char *)std::memchr(p, '\n', (size_t)(end - p));
            if (!nl) {
                line.append(p, (size_t)(end - p));
                break;
            }
            line.append(p, (size_t)(nl - p));
            if (!line.empty() && line.back() == '\r') line.pop_back();
            out.request(op, name, line.data(), line.size());
            line.clear();
            p = nl + 1;
        }
    }
    if (!line.empty()) {
        if (line.back() == '\r') line.pop_back();
        out.request(op, name, line.data(), line.size());
    }
    // The reply to SYNC comes once every line before it is queued.
    out.request(QUEUE_SYNC, name, nullptr, 0);
    out.flush();
    uint32_t rc = readWord(fd);
    if (rc != 0) {
        reportQueueError(rc, name);
        return 1;
    }
    return 0;
}
