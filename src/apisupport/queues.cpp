// Named data queues held in the process. SESSION always exists. A pull may
// wait for a line; deleting a queue wakes its waiters, which then report
// that the queue is gone. When memory runs out a call answers RXQUEUE_NOEMEM
// and the queue is as it was.
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <unistd.h>
#include <unordered_map>
#include "apisupport/api_memory.h"
#include "nrexx.h"

namespace {

constexpr size_t MAX_QUEUE_NAME = 250;
const char SESSION_QUEUE[] = "SESSION";

struct QueueLine {
    ApiString text;
    struct timespec queued;
};

// Held through shared_ptr, so a pull that is waiting keeps the queue and its condition variable
// alive after the table has let go of it.
struct LineQueue {
    ApiString name;                   // upper case
    ApiDeque<QueueLine> lines;
    std::condition_variable arrived;  // a line was added or the queue deleted
    bool deleted = false;
};

struct QueueTable {
    std::mutex lock;
    ApiNameMap<std::shared_ptr<LineQueue>> byName;
    // Number for the next generated queue name; guarded by lock.
    uint64_t nextUnique = 1;
};

QueueTable &queueTable() {
    // Never destroyed: other threads may still use queues while the process exits.
    // Made on first use; when memory runs out std::bad_alloc leaves it unmade
    // and the next call tries again.
    static QueueTable *table = [] {
        QueueTable *t = apiSupportNew<QueueTable>();
        try {
            auto session = std::allocate_shared<LineQueue>(ApiAllocator<LineQueue>());
            session->name = SESSION_QUEUE;
            t->byName.emplace(session->name, session);
        } catch (const std::bad_alloc &) {
            // The table was built through the module's own allocation, so it is destroyed and
            // freed by hand when the SESSION queue cannot be made.
            t->~QueueTable();
            apiSupportFree(t);
            throw;
        }
        return t;
    }();
    return *table;
}

bool queueNameChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           c == '.' || c == '!' || c == '?' || c == '_' || c == '@' || c == '#' || c == '$';
}

// Needs a non-null name. 250 characters pass; a 251st is refused at n = 250, so an overlong string
// is not read further. An empty name fails the final test.
bool validQueueName(const char *name) {
    size_t n = 0;
    for (; name[n]; n++)
        if (n >= MAX_QUEUE_NAME || !queueNameChar(name[n])) return false;
    return n > 0;
}

// The queue of that name (null name: SESSION), or null. Lock held.
std::shared_ptr<LineQueue> findQueue(QueueTable &t, const char *name) {
    auto it = t.byName.find(std::string_view(name ? name : SESSION_QUEUE));
    return it == t.byName.end() ? nullptr : it->second;
}

void fillTimestamp(const struct timespec &ts, REXXDATETIME *out) {
    struct tm tmv;
    time_t secs = ts.tv_sec;
    // Cleared first, so a time that cannot be converted leaves valid at 0 along with every other
    // field.
    memset(out, 0, sizeof *out);
    if (!localtime_r(&secs, &tmv)) return;
    out->hours = (uint16_t)tmv.tm_hour;
    out->minutes = (uint16_t)tmv.tm_min;
    out->seconds = (uint16_t)tmv.tm_sec;
    // Hundredths and microseconds both come from the same nanoseconds: 987654321 gives 98 and
    // 987654.
    out->hundredths = (uint16_t)(ts.tv_nsec / 10000000);
    out->day = (uint16_t)tmv.tm_mday;
    // The C library counts months and days of the year from 0 and years from 1900, hence the
    // additions here and below.
    out->month = (uint16_t)(tmv.tm_mon + 1);
    out->year = (uint16_t)(tmv.tm_year + 1900);
    out->weekday = (uint16_t)tmv.tm_wday;
    out->microseconds = (uint32_t)(ts.tv_nsec / 1000);
    out->yearday = (uint16_t)(tmv.tm_yday + 1);
    out->valid = 1;
}

// Hand the head line to the caller (buffer or new memory) and remove it.
// Lock held. The line stays queued when no memory can be had.
uint32_t takeHeadLine(LineQueue &q, PRXSTRING line, REXXDATETIME *timestamp) {
    QueueLine &head = q.lines.front();
    size_t n = head.text.size();
    // A line that fits exactly is stored without a terminator: a 5-byte buffer takes a 5-byte line
    // as it is, while a 6-byte buffer also gets a null byte.
    if (line->strptr && line->strlength >= n) {
        if (n) memcpy(line->strptr, head.text.data(), n);
        if (line->strlength > n) line->strptr[n] = '\0';
    } else {
        // With no buffer, or one too small, the caller gets a new block and strptr is changed to
        // it. The extra byte holds a terminator that strlength does not count.
        char *p = (char *)apiSupportAllocate(n + 1);
        if (!p) return RXQUEUE_NOEMEM;
        if (n) memcpy(p, head.text.data(), n);
        p[n] = '\0';
        line->strptr = p;
    }
    line->strlength = (uint32_t)n;
    if (timestamp) fillTimestamp(head.queued, timestamp);
    // Removed last, because head refers to the element inside the deque.
    q.lines.pop_front();
    return RXQUEUE_OK;
}

// A requested name that is taken does not fail the call: a generated name is used instead and
// *dupflag is set to 1. The caller must therefore read the real name from buffer.
uint32_t createQueueBody(char *buffer, uint32_t buflen, const char *requested, uint32_t *dupflag) {
    if (dupflag) *dupflag = 0;
    if (!buffer) return RXQUEUE_STORAGE;
    if (requested && !validQueueName(requested)) return RXQUEUE_BADQNAME;
    QueueTable &t = queueTable();
    std::lock_guard<std::mutex> hold(t.lock);
    ApiString name;
    if (requested) {
        name = upperCopy(requested);
        if (t.byName.count(name)) {
            if (dupflag) *dupflag = 1;
            // An empty name is what sends control into the generating loop below.
            name.clear();
        }
    }
    // Repeats until the name is free, since a program may have requested one of this form itself.
    // In process 1234 the first try is S1234Q1.
    while (name.empty()) {
        char made[64];
        snprintf(made, sizeof made, "S%dQ%llu", (int)getpid(), (unsigned long long)t.nextUnique++);
        if (!t.byName.count(std::string_view(made))) name = made;
    }
    // The terminator needs room too: S1234Q1 has 7 characters and takes a buffer of 8. The flag
    // goes back to 0 because no queue was made.
    if (name.size() + 1 > buflen) {
        if (dupflag) *dupflag = 0;
        return RXQUEUE_STORAGE;
    }
    // The steps that can run out of memory come before the copy to buffer, so the caller never
    // receives the name of a queue that does not exist.
    auto q = std::allocate_shared<LineQueue>(ApiAllocator<LineQueue>());
    q->name = name;
    t.byName.emplace(name, q);
    memcpy(buffer, name.c_str(), name.size() + 1);
    return RXQUEUE_OK;
}

uint32_t deleteQueueBody(const char *name) {
    if (!nameGiven(name) || !validQueueName(name)) return RXQUEUE_BADQNAME;
    // A null name stands for SESSION in the other calls, which count on that queue being there.
    if (sameNameFolded(name, SESSION_QUEUE)) return RXQUEUE_ACCESS;
    QueueTable &t = queueTable();
    std::lock_guard<std::mutex> hold(t.lock);
    auto it = t.byName.find(std::string_view(name));
    if (it == t.byName.end()) return RXQUEUE_NOTREG;
    // The flag must be set before the waiters are woken, or their wait condition would send them
    // back to sleep. They run on only once the lock is free, and their own references keep the
    // queue alive past the erase.
    it->second->deleted = true;
    it->second->lines.clear();
    it->second->arrived.notify_all();
    t.byName.erase(it);
    return RXQUEUE_OK;
}

uint32_t addQueueBody(const char *name, PRXSTRING line, uint32_t flag) {
    if (flag != RXQUEUE_FIFO && flag != RXQUEUE_LIFO) return RXQUEUE_PRIORITY;
    if (name && !validQueueName(name)) return RXQUEUE_BADQNAME;
    // The line is copied and timestamped before the lock is taken, so a long line does not hold up
    // other queues. A null or empty line is queued as an empty one.
    QueueLine entry;
    if (line && line->strptr && line->strlength) entry.text.assign(line->strptr, line->strlength);
    clock_gettime(CLOCK_REALTIME, &entry.queued);
    QueueTable &t = queueTable();
    std::lock_guard<std::mutex> hold(t.lock);
    std::shared_ptr<LineQueue> q = findQueue(t, name);
    if (!q) return RXQUEUE_NOTREG;
    // Pulls take from the front. After A and B are added FIFO and C LIFO, they come out as C, A,
    // B.
    if (flag == RXQUEUE_LIFO) q->lines.push_front(std::move(entry));
    else q->lines.push_back(std::move(entry));
    q->arrived.notify_one();
    return RXQUEUE_OK;
}

uint32_t pullQueueBody(const char *name, PRXSTRING line, REXXDATETIME *timestamp, uint32_t wait) {
    if (wait != RXQUEUE_NOWAIT && wait != RXQUEUE_WAIT) return RXQUEUE_BADWAITFLAG;
    if (!line) return RXQUEUE_STORAGE;
    if (name && !validQueueName(name)) return RXQUEUE_BADQNAME;
    QueueTable &t = queueTable();
    std::unique_lock<std::mutex> hold(t.lock);
    std::shared_ptr<LineQueue> q = findQueue(t, name);
    if (!q) return RXQUEUE_NOTREG;
    if (q->lines.empty()) {
        if (wait == RXQUEUE_NOWAIT) return RXQUEUE_EMPTY;
        // The lock is released while waiting and held again on return. The condition is tested
        // again after each wake-up, as another pull may have taken the line first.
        q->arrived.wait(hold, [&] { return q->deleted || !q->lines.empty(); });
        // Must come before the head line is taken: deletion has emptied the queue, so there is no
        // front element.
        if (q->deleted) return RXQUEUE_NOTREG;
    }
    // This can fail for lack of memory with the line still queued; the wake-up below then gives
    // another waiter the chance to take it.
    uint32_t rc = takeHeadLine(*q, line, timestamp);
    // A waiter woken for a line that another pull took first sleeps again;
    // pass the wake-up on while lines remain.
    if (!q->lines.empty()) q->arrived.notify_one();
    return rc;
}

uint32_t queryQueueBody(const char *name, uint32_t *count) {
    if (name && !validQueueName(name)) return RXQUEUE_BADQNAME;
    QueueTable &t = queueTable();
    std::lock_guard<std::mutex> hold(t.lock);
    std::shared_ptr<LineQueue> q = findQueue(t, name);
    if (!q) return RXQUEUE_NOTREG;
    // Only a snapshot: other threads may add or pull lines as soon as the lock is released.
    if (count) *count = (uint32_t)(q->lines.size() > UINT32_MAX ? UINT32_MAX : q->lines.size());
    return RXQUEUE_OK;
}

}  // namespace

extern "C" {

NREXX_API uint32_t RexxCreateQueue(char *buffer, uint32_t buflen, const char *requested, uint32_t *dupflag) {
    try {
        return createQueueBody(buffer, buflen, requested, dupflag);
    } catch (const std::bad_alloc &) {
        // The body may already have set the flag to 1 for a taken name before memory ran out, and
        // no queue exists now.
        if (dupflag) *dupflag = 0;
        return RXQUEUE_NOEMEM;
    }
}

NREXX_API uint32_t RexxDeleteQueue(const char *name) {
    try {
        // Even a call that stores nothing can run out of memory, because the first use of any
        // queue call builds the table.
        return deleteQueueBody(name);
    } catch (const std::bad_alloc &) {
        return RXQUEUE_NOEMEM;
    }
}

NREXX_API uint32_t RexxAddQueue(const char *name, PRXSTRING line, uint32_t flag) {
    try {
        return addQueueBody(name, line, flag);
    } catch (const std::bad_alloc &) {
        return RXQUEUE_NOEMEM;
    }
}

NREXX_API uint32_t RexxPullQueue(const char *name, PRXSTRING line, REXXDATETIME *timestamp, uint32_t wait) {
    try {
        // If an exception leaves the body, unwinding releases the lock before the code is
        // returned.
        return pullQueueBody(name, line, timestamp, wait);
    } catch (const std::bad_alloc &) {
        return RXQUEUE_NOEMEM;
    }
}

NREXX_API uint32_t RexxQueryQueue(const char *name, uint32_t *count) {
    try {
        return queryQueueBody(name, count);
    } catch (const std::bad_alloc &) {
        return RXQUEUE_NOEMEM;
    }
}

}  // extern "C"
