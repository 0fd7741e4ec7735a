// Named data queues: order, names, waiting pulls.
#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>
#include "nrexx.h"

namespace {

uint32_t add(const char *queue, const char *line, uint32_t flag) {
    RXSTRING r = {(uint32_t)strlen(line), (char *)line};
    return RexxAddQueue(queue, &r, flag);
}

// Pull into a fresh 256-byte buffer; answers the line or a "<rc>" marker.
std::string pull(const char *queue, uint32_t wait = RXQUEUE_NOWAIT) {
    char buffer[RXAUTOBUFLEN];
    // On the way in strlength is the capacity of the buffer; after a successful pull it is the
    // length of the line.
    RXSTRING r = {sizeof buffer, buffer};
    uint32_t rc = RexxPullQueue(queue, &r, nullptr, wait);
    if (rc) return "<" + std::to_string(rc) + ">";
    std::string s(r.strptr, r.strlength);
    // A line too long for the buffer comes back in new memory that the caller owns, recognised by
    // the changed pointer.
    if (r.strptr != buffer) free(r.strptr);
    return s;
}

// The odd starting value makes a query that reports success without storing a count show up as a
// wrong number.
uint32_t count(const char *queue) {
    uint32_t n = 12345;
    EXPECT_EQ(RexxQueryQueue(queue, &n), RXQUEUE_OK);
    return n;
}

// 251 bytes hold the longest accepted name, 250 characters, and its NUL. A null request asks for a
// generated name, and failures come back as a "<rc>" marker as in pull().
std::string create(const char *requested, uint32_t *dup) {
    char name[251];
    uint32_t rc = RexxCreateQueue(name, sizeof name, requested, dup);
    return rc ? "<" + std::to_string(rc) + ">" : std::string(name);
}

}  // namespace

TEST(ApiQueue, SessionExistsAndKeepsLifoFifoOrder) {
    // SESSION is shared by the whole process, so lines left by others are drained first; "<8>" is
    // the answer for an empty queue.
    while (pull("SESSION") != "<8>") {}
    EXPECT_EQ(count("session"), 0u);
    EXPECT_EQ(add("SESSION", "a", RXQUEUE_FIFO), RXQUEUE_OK);
    EXPECT_EQ(add("SESSION", "b", RXQUEUE_FIFO), RXQUEUE_OK);
    // LIFO puts c ahead of a and b, while the empty FIFO line goes last, so the pulls below give
    // c, a, b and then "".
    EXPECT_EQ(add(nullptr, "c", RXQUEUE_LIFO), RXQUEUE_OK);  // null names SESSION
    // An empty line is a real entry: it is counted, and its pull answers "" rather than "<8>".
    EXPECT_EQ(add("Session", "", RXQUEUE_FIFO), RXQUEUE_OK);
    EXPECT_EQ(count(nullptr), 4u);
    EXPECT_EQ(pull("SESSION"), "c");
    EXPECT_EQ(pull("SESSION"), "a");
    EXPECT_EQ(pull(nullptr), "b");
    EXPECT_EQ(pull("SESSION"), "");
    EXPECT_EQ(pull("SESSION"), "<8>");  // empty
    EXPECT_EQ(RexxDeleteQueue("SESSION"), RXQUEUE_ACCESS);
}

TEST(ApiQueue, CreateNamesDuplicatesAndDelete) {
    // Starting at 7 proves that the call writes 0 when there is no duplicate.
    uint32_t dup = 7;
    EXPECT_EQ(create("myQueue", &dup), "MYQUEUE");
    EXPECT_EQ(dup, 0u);
    // The name is taken: a unique one is made and the duplicate reported.
    std::string second = create("MYQUEUE", &dup);
    EXPECT_EQ(dup, 1u);
    EXPECT_NE(second, "MYQUEUE");
    // Without a "<" the answer is a name and not an error marker.
    EXPECT_EQ(second.find('<'), std::string::npos);
    EXPECT_EQ(create("SESSION", &dup).find('<'), std::string::npos);
    EXPECT_EQ(dup, 1u);

    std::set<std::string> names;
    for (int i = 0; i < 50; i++) {
        std::string n = create(nullptr, &dup);
        EXPECT_EQ(dup, 0u);
        // insert() reports false for a name already in the set, so a repeated generated name fails
        // here.
        EXPECT_TRUE(names.insert(n).second) << n;
        EXPECT_EQ(RexxQueryQueue(n.c_str(), nullptr), RXQUEUE_OK);
    }

    EXPECT_EQ(add("myqueue", "line", RXQUEUE_FIFO), RXQUEUE_OK);
    EXPECT_EQ(count("MYQUEUE"), 1u);
    EXPECT_EQ(RexxDeleteQueue("MyQueue"), RXQUEUE_OK);
    EXPECT_EQ(RexxDeleteQueue("MYQUEUE"), RXQUEUE_NOTREG);
    EXPECT_EQ(add("MYQUEUE", "x", RXQUEUE_FIFO), RXQUEUE_NOTREG);
    EXPECT_EQ(pull("MYQUEUE"), "<9>");  // no such queue
    uint32_t n = 0;
    EXPECT_EQ(RexxQueryQueue("MYQUEUE", &n), RXQUEUE_NOTREG);
    EXPECT_EQ(RexxDeleteQueue(second.c_str()), RXQUEUE_OK);
}

TEST(ApiQueue, BadArguments) {
    uint32_t dup = 0;
    EXPECT_EQ(create("A B", &dup), "<5>");
    EXPECT_EQ(create("", &dup), "<5>");
    // 251 characters is one too many; the next line checks that 250 is still accepted.
    EXPECT_EQ(create(std::string(251, 'Q').c_str(), &dup), "<5>");
    EXPECT_EQ(create(std::string(250, 'Q').c_str(), &dup), std::string(250, 'Q'));
    char tiny[4];
    // LONGNAME needs 9 bytes with its NUL, and only 4 are offered.
    EXPECT_EQ(RexxCreateQueue(tiny, sizeof tiny, "LONGNAME", &dup), RXQUEUE_STORAGE);
    EXPECT_EQ(RexxQueryQueue("LONGNAME", nullptr), RXQUEUE_NOTREG);  // nothing was created
    EXPECT_EQ(add("SESSION", "x", 2), RXQUEUE_PRIORITY);
    char buffer[10];
    RXSTRING r = {sizeof buffer, buffer};
    EXPECT_EQ(RexxPullQueue("SESSION", &r, nullptr, 2), RXQUEUE_BADWAITFLAG);
    EXPECT_EQ(RexxPullQueue("SESSION", nullptr, nullptr, 0), RXQUEUE_STORAGE);
    // Null stands for SESSION when adding, pulling or counting, but deleting insists on a name.
    EXPECT_EQ(RexxDeleteQueue(nullptr), RXQUEUE_BADQNAME);
    EXPECT_EQ(add("bad name", "x", RXQUEUE_FIFO), RXQUEUE_BADQNAME);
}

TEST(ApiQueue, PulledLineUsesBufferOrNewMemory) {
    std::string q = create("BUFQ", nullptr);
    ASSERT_EQ(q, "BUFQ");
    std::string longLine(300, 'z');
    add("BUFQ", "abc", RXQUEUE_FIFO);
    add("BUFQ", longLine.c_str(), RXQUEUE_FIFO);
    add("BUFQ", "xyz", RXQUEUE_FIFO);

    char buffer[8];
    memset(buffer, '#', sizeof buffer);
    RXSTRING r = {sizeof buffer, buffer};
    REXXDATETIME when;
    memset(&when, 0, sizeof when);
    ASSERT_EQ(RexxPullQueue("BUFQ", &r, &when, RXQUEUE_NOWAIT), RXQUEUE_OK);
    EXPECT_EQ(r.strptr, buffer);
    EXPECT_EQ(r.strlength, 3u);
    EXPECT_STREQ(buffer, "abc");  // a NUL follows when there is room
    EXPECT_EQ(when.valid, 1);
    EXPECT_GE(when.year, 2024);

    // r is reused as the first pull left it, so it now offers 3 bytes instead of 8; 300 characters
    // fit in neither.
    ASSERT_EQ(RexxPullQueue("BUFQ", &r, nullptr, RXQUEUE_NOWAIT), RXQUEUE_OK);
    EXPECT_NE(r.strptr, buffer);  // too long for the buffer: new memory
    EXPECT_EQ(std::string(r.strptr, r.strlength), longLine);
    free(r.strptr);

    // With no buffer at all even a short line arrives in new memory, which is NUL-terminated and
    // must be freed.
    RXSTRING none = {0, nullptr};
    ASSERT_EQ(RexxPullQueue("BUFQ", &none, nullptr, RXQUEUE_NOWAIT), RXQUEUE_OK);
    EXPECT_EQ(std::string(none.strptr, none.strlength), "xyz");
    EXPECT_EQ(none.strptr[3], '\0');
    free(none.strptr);
    RexxDeleteQueue("BUFQ");
}

TEST(ApiQueue, PullWithWaitGetsLineFromAnotherThread) {
    ASSERT_EQ(create("WAITQ", nullptr), "WAITQ");
    std::atomic<bool> done{false};
    std::string got;
    std::thread puller([&] {
        got = pull("WAITQ", RXQUEUE_WAIT);
        done = true;
    });
    // The pause gives the puller time to block; a pull that did not wait would have set done by
    // now.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(done.load());
    EXPECT_EQ(add("WAITQ", "wake", RXQUEUE_FIFO), RXQUEUE_OK);
    // Joining first makes it safe to read got, which is a plain string written by the other
    // thread.
    puller.join();
    EXPECT_EQ(got, "wake");

    // Several waiters, several lines: each line goes to exactly one waiter.
    std::vector<std::thread> pullers;
    std::vector<std::string> lines(4);
    // Each thread writes only its own element of lines, so no lock is needed.
    for (int i = 0; i < 4; i++) pullers.emplace_back([&, i] { lines[i] = pull("WAITQ", RXQUEUE_WAIT); });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    for (int i = 0; i < 4; i++) add("WAITQ", std::to_string(i).c_str(), RXQUEUE_FIFO);
    for (auto &t : pullers) t.join();
    // Which waiter gets which line is not fixed, so the lines are compared without regard to
    // order; a lost or doubled line still shows.
    std::multiset<std::string> seen(lines.begin(), lines.end());
    EXPECT_EQ(seen, (std::multiset<std::string>{"0", "1", "2", "3"}));

    // Deleting the queue releases a waiter with "no such queue".
    std::thread orphan([&] { got = pull("WAITQ", RXQUEUE_WAIT); });
    // The pause lets the pull start waiting before the queue goes. If the delete came first, the
    // pull would still answer "<9>", so the timing cannot make this check fail.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(RexxDeleteQueue("WAITQ"), RXQUEUE_OK);
    orphan.join();
    EXPECT_EQ(got, "<9>");
}
