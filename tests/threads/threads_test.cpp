// Programs running on many threads at once, with halt requests and break
// signals arriving from outside. Built against the public libraries only, so
// the same tests run under ThreadSanitizer.
#include <gtest/gtest.h>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>
#include "nrexx.h"

namespace {

pid_t threadId() { return (pid_t)syscall(SYS_gettid); }

// Run an in-store program as a function; the code, and the result when there is one.
int32_t runSource(const char *source, std::string *out = nullptr) {
    RXSTRING instore[2] = {{(uint32_t)std::strlen(source), (char *)source}, {0, nullptr}};
    RXSTRING result = {0, nullptr};
    int16_t retc = 0;
    int32_t rc = RexxStart(0, nullptr, "THREADS", instore, nullptr, RXFUNCTION, nullptr, &retc, &result);
    if (out) *out = result.strptr ? std::string(result.strptr, result.strlength) : std::string("<none>");
    RexxFreeMemory(result.strptr);
    RexxFreeMemory(instore[1].strptr);
    return rc;
}

// The break key when no program has the focus must not end the test.
void ignoreBreak(int) {}

TEST(Threads, ManyProgramsWithHaltsAndBreaks) {
    struct sigaction quiet = {}, previous;
    quiet.sa_handler = ignoreBreak;
    sigemptyset(&quiet.sa_mask);
    sigaction(SIGINT, &quiet, &previous);

    constexpr int workers = 32;
    std::atomic<pid_t> ids[workers];
    std::atomic<int> running{workers}, bad{0}, halted{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < workers; t++) {
        ids[t] = 0;
        threads.emplace_back([&, t] {
            ids[t] = threadId();
            for (int i = 0; i < 12; i++) {
                std::string r;
                int32_t rc;
                if ((t + i) % 2) {
                    rc = runSource("signal on halt; do i = 1 to 3000; x = i * 2; end; return 'done'\n"
                                   "halt: return 'halted'", &r);
                    // A second halt may arrive after the trap has been taken.
                    if (!(rc == 0 && (r == "done" || r == "halted")) && rc != -4) {
                        std::fprintf(stderr, "trapping program: %d %s\n", rc, r.c_str());
                        bad++;
                    }
                    if (r == "halted" || rc == -4) halted++;
                } else {
                    rc = runSource("do i = 1 to 3000; x = i || 'a'; end; return 'done'", &r);
                    if (!(rc == 0 && r == "done") && rc != -4) {
                        std::fprintf(stderr, "plain program: %d %s\n", rc, r.c_str());
                        bad++;
                    }
                    if (rc == -4) halted++;
                }
            }
            ids[t] = 0;
            running--;
        });
    }
    // Halt requests for every worker, and break signals to the process.
    std::thread requester([&] {
        for (int round = 0; running > 0; round++) {
            for (int t = 0; t < workers; t++) {
                pid_t id = ids[t];
                if (id && (round + t) % 7 == 0) {
                    uint32_t rc = RexxSetHalt(getpid(), id);
                    if (rc > 1) bad++;
                }
            }
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
    });
    while (running > 0) {
        kill(getpid(), SIGINT);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    for (auto &th : threads) th.join();
    requester.join();
    sigaction(SIGINT, &previous, nullptr);
    EXPECT_EQ(bad.load(), 0);
    EXPECT_GT(halted.load(), 0);
}

// A halt that RexxSetHalt reports as recorded is never lost, even when it
// arrives while the program is still starting.
TEST(Threads, HaltRecordedDuringStartUpIsKept) {
    int lost = 0;
    for (int attempt = 0; attempt < 200; attempt++) {
        std::atomic<pid_t> id{0};
        std::atomic<bool> recorded{false};
        int32_t rc = 0;
        std::thread worker([&] {
            id = threadId();
            rc = runSource("do 200000; end; return 'ran to the end'");
        });
        std::thread requester([&] {
            while (id == 0) std::this_thread::yield();
            for (int tries = 0; tries < 10000000 && !recorded; tries++)
                if (RexxSetHalt(getpid(), id) == 0) recorded = true;
        });
        requester.join();
        worker.join();
        if (recorded && rc != -4) lost++;
    }
    EXPECT_EQ(lost, 0);
}

// Lines said by programs on several threads come out whole, each on its own line.
TEST(Threads, ConcurrentSayKeepsLinesWhole) {
    char name[] = "/tmp/nrexx-say-XXXXXX";
    int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    fflush(stdout);
    int saved = dup(1);
    dup2(fd, 1);
    constexpr int workers = 16, lines = 300;
    std::vector<std::thread> threads;
    for (int t = 0; t < workers; t++) {
        threads.emplace_back([t] {
            std::string source = "do i = 1 to " + std::to_string(lines) + "; say 'T" + std::to_string(t) +
                                 "' copies('x', 60 + i // 40) 'end'; end";
            runSource(source.c_str());
        });
    }
    for (auto &th : threads) th.join();
    dup2(saved, 1);
    close(saved);
    FILE *f = fdopen(fd, "r");
    ASSERT_NE(f, nullptr);
    rewind(f);
    char line[512];
    int count = 0, mangled = 0;
    while (fgets(line, sizeof line, f)) {
        count++;
        int who = -1, taken = 0;
        size_t n = std::strlen(line);
        if (sscanf(line, "T%d %n", &who, &taken) != 1 || who < 0 || who >= workers || n < 6 ||
            std::strcmp(line + n - 5, " end\n") != 0 || std::strspn(line + taken, "x") != n - 5 - (size_t)taken)
            mangled++;
    }
    fclose(f);
    std::remove(name);
    EXPECT_EQ(count, workers * lines);
    EXPECT_EQ(mangled, 0);
}

}  // namespace
