// The queue channel's server: one thread polls the listening socket and the
// connected clients, and applies each complete request to the queues
// through the queue interface. Requests of one client are applied in
// order; a line is added whole, so lines of concurrent clients never mix.
#include "host/queue_channel.h"
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <strings.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include "host/queue_protocol.h"
#include "nrexx.h"

namespace {

// Serves queue requests over a local socket from a background thread. openQueueChannel creates the
// socket and a wake pipe, starts serve and publishes the socket path in the environment;
// closeQueueChannel writes to the pipe, joins the thread and undoes the rest. Both hold
// channel.lock, while serve reads the descriptors without it: they are set before the thread
// starts and reset only after it is joined. Within the thread, bytes collect in a client's buffer,
// serveClient cuts them into requests for applyRequest, and a false result makes serve drop that
// client.
constexpr int MAX_CLIENTS = 64;

// fd is -1 in a free slot. The bytes in use are the first `used` of `capacity`, and they start at
// a request header whenever serveClient returns true.
struct Client {
    int fd;
    uint8_t *buffer;     // bytes received and not yet applied
    size_t used, capacity;
    uint32_t firstError;  // first failed add since the last SYNC
};

struct Channel {
    pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
    bool open = false;
    bool atExitSet = false;
    int listenFd = -1;
    int wake[2] = {-1, -1};
    pthread_t thread;
    char directory[80];
    char socketPath[108];
    char *inherited = nullptr;  // NREXX_QUEUE as the process had it before
};

Channel channel;

// Also works on a free slot, and leaves the slot ready for the next connection.
void closeClient(Client &c) {
    if (c.fd >= 0) close(c.fd);
    free(c.buffer);
    c = Client{-1, nullptr, 0, 0, 0};
}

// A stream socket may take only part of the data, so this loops until all n bytes are out.
// MSG_NOSIGNAL turns a vanished client into an error return instead of SIGPIPE.
bool sendAll(int fd, const uint8_t *p, size_t n) {
    while (n) {
        ssize_t k = send(fd, p, n, MSG_NOSIGNAL);
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) return false;
        p += k;
        n -= (size_t)k;
    }
    return true;
}

bool replyWord(int fd, uint32_t rc) {
    uint8_t w[4];
    putWord(w, rc);
    return sendAll(fd, w, 4);
}

// Empties the queue by pulling without waiting until it reports empty, so lines added by others
// meanwhile go too. Any other failure stops it and is returned.
uint32_t clearQueue(const char *name) {
    for (;;) {
        RXSTRING line = {0, nullptr};
        uint32_t rc = RexxPullQueue(name, &line, nullptr, RXQUEUE_NOWAIT);
        if (rc == RXQUEUE_EMPTY) return RXQUEUE_OK;
        if (rc != RXQUEUE_OK) return rc;
        free(line.strptr);
    }
}

// Apply one request; false when the client must be dropped.
bool applyRequest(Client &c, uint8_t op, const char *name, uint8_t *data, uint32_t length) {
    switch (op) {
    case QUEUE_ADD_FIFO:
    case QUEUE_ADD_LIFO: {
        RXSTRING line = {length, (char *)data};
        uint32_t rc = RexxAddQueue(name, &line, op == QUEUE_ADD_LIFO ? RXQUEUE_LIFO : RXQUEUE_FIFO);
        // Adds are not answered, so only the first failure is kept: if two adds fail with
        // different codes, the next SYNC reports the earlier one and the SYNC after it reports 0.
        if (rc != RXQUEUE_OK && c.firstError == 0) c.firstError = rc;
        return true;
    }
    case QUEUE_SYNC: {
        uint32_t rc = c.firstError;
        c.firstError = 0;
        return replyWord(c.fd, rc);
    }
    case QUEUE_COUNT: {
        uint32_t count = 0;
        uint32_t rc = RexxQueryQueue(name, &count);
        uint8_t w[8];
        putWord(w, rc);
        putWord(w + 4, count);
        return sendAll(c.fd, w, 8);
    }
    case QUEUE_CLEAR: return replyWord(c.fd, clearQueue(name));
    case QUEUE_PULL: {
        RXSTRING line = {0, nullptr};
        uint32_t rc = RexxPullQueue(name, &line, nullptr, RXQUEUE_NOWAIT);
        uint8_t w[8];
        putWord(w, rc);
        // The length word is sent even when no line was pulled, as 0, so the client can read eight
        // bytes before it looks at the code.
        putWord(w + 4, rc == RXQUEUE_OK ? (uint32_t)line.strlength : 0);
        bool ok = sendAll(c.fd, w, 8) && (rc != RXQUEUE_OK || sendAll(c.fd, (uint8_t *)line.strptr, line.strlength));
        free(line.strptr);
        return ok;
    }
    default: return false;
    }
}

// Read what the client sent and apply every complete request.
bool serveClient(Client &c) {
    // Keeps at least 65536 bytes free for each read. With 70000 of 131072 bytes used, 61072 are
    // left, so the buffer doubles to 262144. A request larger than the buffer grows it over
    // several calls.
    if (c.capacity - c.used < 65536) {
        size_t want = c.capacity ? c.capacity * 2 : 131072;
        uint8_t *p = (uint8_t *)realloc(c.buffer, want);
        if (!p) return false;
        c.buffer = p;
        c.capacity = want;
    }
    // One read per call: bytes still waiting make the next poll report the client again, so a busy
    // client cannot keep the others from their turn.
    ssize_t k = recv(c.fd, c.buffer + c.used, c.capacity - c.used, 0);
    if (k < 0 && (errno == EINTR || errno == EAGAIN)) return true;
    if (k <= 0) return false;
    c.used += (size_t)k;
    size_t at = 0;
    while (c.used - at >= QUEUE_HEADER_BYTES) {
        const uint8_t *h = c.buffer + at;
        uint32_t nameLength = getWord(h + 1), dataLength = getWord(h + 5);
        // Checked before waiting for the rest of the request, so a header with a huge length
        // cannot make the buffer grow without end. It also guarantees that the name and its
        // terminator fit below.
        if (nameLength > QUEUE_NAME_MAX || dataLength > QUEUE_LINE_MAX) return false;
        size_t whole = QUEUE_HEADER_BYTES + nameLength + (size_t)dataLength;
        // The request is incomplete; its first part stays in the buffer until more bytes arrive.
        if (c.used - at < whole) break;
        char name[QUEUE_NAME_MAX + 1];
        std::memcpy(name, h + QUEUE_HEADER_BYTES, nameLength);
        name[nameLength] = 0;
        if (!applyRequest(c, h[0], nameLength ? name : nullptr, c.buffer + at + QUEUE_HEADER_BYTES + nameLength,
                          dataLength))
            return false;
        at += whole;
    }
    // Moves the unfinished tail to the front once, after all complete requests. The data pointers
    // given to applyRequest point into this buffer, so it must not move earlier.
    if (at) {
        std::memmove(c.buffer, c.buffer + at, c.used - at);
        c.used -= at;
    }
    return true;
}

void *serve(void *) {
    Client clients[MAX_CLIENTS];
    for (Client &c : clients) c = Client{-1, nullptr, 0, 0, 0};
    const uid_t owner = geteuid();
    for (;;) {
        pollfd fds[MAX_CLIENTS + 2];
        // map[k] is the client slot behind fds[k]; the wake pipe and the listening socket, always
        // entries 0 and 1, have none.
        int map[MAX_CLIENTS + 2];
        int n = 0;
        fds[n] = {channel.wake[0], POLLIN, 0};
        map[n++] = -1;
        fds[n] = {channel.listenFd, POLLIN, 0};
        map[n++] = -1;
        for (int i = 0; i < MAX_CLIENTS; i++) {
            if (clients[i].fd < 0) continue;
            fds[n] = {clients[i].fd, POLLIN, 0};
            map[n++] = i;
        }
        if (poll(fds, (nfds_t)n, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (fds[0].revents) break;
        if (fds[1].revents & POLLIN) {
            int fd = accept4(channel.listenFd, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0) {
                int slot = -1;
                for (int i = 0; i < MAX_CLIENTS && slot < 0; i++)
                    if (clients[i].fd < 0) slot = i;
                // A connection is closed at once when all slots are taken or the peer belongs to
                // another user. An accepted one is first polled in the next round, as fds was
                // built before it came.
                if (slot < 0 || !queuePeerAllowed(fd, owner)) close(fd);
                else clients[slot].fd = fd;
            }
        }
        for (int k = 2; k < n; k++) {
            // Hang-ups and errors count too: the read in serveClient then fails or returns 0, and
            // the client is closed.
            if (!fds[k].revents) continue;
            Client &c = clients[map[k]];
            if (!serveClient(c)) closeClient(c);
        }
    }
    for (Client &c : clients) closeClient(c);
    return nullptr;
}

// The socket goes first because rmdir removes only an empty directory. Clearing the paths makes a
// second call do nothing.
void removeFiles() {
    if (channel.socketPath[0]) unlink(channel.socketPath);
    if (channel.directory[0]) rmdir(channel.directory);
    channel.socketPath[0] = channel.directory[0] = 0;
}

void closeAtExit() { closeQueueChannel(); }

// Open the listening socket in a new private directory; false if it cannot.
bool openSocket() {
    const char *base = getenv("TMPDIR");
    // A base of at most 60 characters gives a directory of at most 73 and a socket path of at most
    // 79, which fit their arrays and sun_path.
    if (!base || !*base || std::strlen(base) > 60) base = "/tmp";
    std::snprintf(channel.directory, sizeof channel.directory, "%s/nrexx-XXXXXX", base);
    if (!mkdtemp(channel.directory)) {
        channel.directory[0] = 0;
        return false;
    }
    // The umask can take bits from the mode mkdtemp asks for; chmod sets it exactly.
    chmod(channel.directory, 0700);
    std::snprintf(channel.socketPath, sizeof channel.socketPath, "%s/queue", channel.directory);
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr = {};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, channel.socketPath, std::strlen(channel.socketPath) + 1);
    if (fd < 0 || bind(fd, (sockaddr *)&addr, sizeof addr) != 0 || listen(fd, 16) != 0) {
        if (fd >= 0) close(fd);
        removeFiles();
        return false;
    }
    channel.listenFd = fd;
    return true;
}

}  // namespace

// Takes no lock, since the interrupted thread may hold it, and leaves the stored paths unchanged.
void removeQueueChannelFiles() {
    if (channel.socketPath[0]) unlink(channel.socketPath);
    if (channel.directory[0]) rmdir(channel.directory);
}

// The kernel supplies the peer's user id, so the client cannot choose it. If it cannot be read,
// the answer is no.
bool queuePeerAllowed(int socket, uid_t owner) {
    struct ucred cred;
    socklen_t size = sizeof cred;
    if (getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &cred, &size) != 0 || size != sizeof cred) return false;
    return cred.uid == owner;
}

void openQueueChannel() {
    pthread_mutex_lock(&channel.lock);
    const char *sw = getenv(QUEUE_CHANNEL_SWITCH);
    bool off = sw && (strcasecmp(sw, "off") == 0 || strcmp(sw, "0") == 0);
    // Switched off, commands reach no queue (not even one of a program that
    // started this process).
    if (off) unsetenv(QUEUE_CHANNEL_VARIABLE);
    if (!channel.open && !off && openSocket()) {
        if (pipe2(channel.wake, O_CLOEXEC) != 0) {
            close(channel.listenFd);
            channel.listenFd = -1;
            removeFiles();
        } else {
            // The server thread takes no signals: the program's thread handles them.
            sigset_t all, old;
            sigfillset(&all);
            // A new thread inherits its creator's mask, so signals are blocked before the creation
            // and the old mask is restored whether or not it succeeds.
            pthread_sigmask(SIG_SETMASK, &all, &old);
            int started = pthread_create(&channel.thread, nullptr, serve, nullptr);
            pthread_sigmask(SIG_SETMASK, &old, nullptr);
            if (started != 0) {
                close(channel.listenFd);
                close(channel.wake[0]);
                close(channel.wake[1]);
                channel.listenFd = channel.wake[0] = channel.wake[1] = -1;
                removeFiles();
            } else {
                channel.open = true;
                const char *before = getenv(QUEUE_CHANNEL_VARIABLE);
                free(channel.inherited);
                // Copied because the setenv below replaces the value that getenv points to;
                // closing puts it back.
                channel.inherited = before ? strdup(before) : nullptr;
                setenv(QUEUE_CHANNEL_VARIABLE, channel.socketPath, 1);
                if (!channel.atExitSet) {
                    atexit(closeAtExit);
                    channel.atExitSet = true;
                }
            }
        }
    }
    pthread_mutex_unlock(&channel.lock);
}

void closeQueueChannel() {
    pthread_mutex_lock(&channel.lock);
    if (channel.open) {
        char byte = 0;
        ssize_t ignored = write(channel.wake[1], &byte, 1);
        (void)ignored;
        // Waits until serve has closed its clients. Only then may the descriptors it polls be
        // closed.
        pthread_join(channel.thread, nullptr);
        close(channel.listenFd);
        close(channel.wake[0]);
        close(channel.wake[1]);
        channel.listenFd = channel.wake[0] = channel.wake[1] = -1;
        removeFiles();
        if (channel.inherited) setenv(QUEUE_CHANNEL_VARIABLE, channel.inherited, 1);
        else unsetenv(QUEUE_CHANNEL_VARIABLE);
        free(channel.inherited);
        channel.inherited = nullptr;
        channel.open = false;
    }
    pthread_mutex_unlock(&channel.lock);
}
