// Process services on POSIX calls.
#include "platform/process.h"
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include "platform/output.h"

// Wraps process, environment, directory, mutex and command calls of the system in simple results,
// mostly true or false. Most functions stand alone; the mutex calls share the created flag in
// PlatformMutex, and the stack check keeps a limit for each thread.
extern char **environ;

pid_t platformProcessId() {
    return getpid();
}

pid_t platformThreadId() {
    static thread_local pid_t tid = 0;
    if (!tid) tid = gettid();
    return tid;
}

bool platformIsGraphicalSession() {
    return false;
}

const char *platformGetEnvironment(const char *name) {
    return getenv(name);
}

bool platformSetEnvironment(const char *name, const char *value) {
    if (!name || !*name || std::strchr(name, '=')) return false;
    // A null value removes the variable.
    return (value ? setenv(name, value, 1) : unsetenv(name)) == 0;
}

bool platformCurrentDirectory(char *out, size_t outSize) {
    return getcwd(out, outSize) != nullptr;
}

bool platformSetCurrentDirectory(const char *path) {
    return chdir(path) == 0;
}

void platformSleep(uint32_t milliseconds) {
    struct timespec ts = {(time_t)(milliseconds / 1000), (long)(milliseconds % 1000) * 1000000L};
    // An interrupted nanosleep stores the remaining time in ts, so the loop sleeps only the rest.
    // 1500 ms starts as 1 s and 500000000 ns.
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

bool platformMutexCreate(PlatformMutex *mx) {
    // The flag is tested without a lock, so the first creation must not race with another thread.
    if (mx->created) return true;
    if (pthread_mutex_init(&mx->m, nullptr) != 0) return false;
    mx->created = true;
    return true;
}

bool platformMutexRequest(PlatformMutex *mx) {
    return mx->created && pthread_mutex_lock(&mx->m) == 0;
}

void platformMutexRelease(PlatformMutex *mx) {
    pthread_mutex_unlock(&mx->m);
}

void platformMutexClose(PlatformMutex *mx) {
    if (!mx->created) return;
    pthread_mutex_destroy(&mx->m);
    mx->created = false;
}

int platformRunCommand(const char *command) {
    // Otherwise text still in the buffer would appear after the command's own output.
    platformFlushOutput();
    const char *processor = getenv("COMSPEC");
    if (!processor || !*processor) processor = "/bin/sh";
    char *argv[] = {(char *)processor, (char *)"-c", (char *)command, nullptr};
    pid_t pid;
    if (posix_spawnp(&pid, processor, nullptr, nullptr, argv, environ) != 0) return 127;
    int status;
    // A signal handled during the wait must not abandon the child, so EINTR waits again.
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return 127;
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    // Exit code 3 gives 3, and an end by signal 9 gives -9. 127 also stands for a command
    // processor that could not be started.
    if (WIFSIGNALED(status)) return -WTERMSIG(status);
    return 127;
}

namespace {
// Room kept free below the deepest check: the most that one nesting level
// (a routine call or INTERPRET with its expression and argument frames) and
// the error report that follows can use, with the instrumented build's
// larger frames.
constexpr uintptr_t STACK_RESERVE = 256 * 1024;
thread_local uintptr_t stackLimit = 0;   // lowest usable address + reserve; 1: unknown
}  // namespace

bool platformStackNearlyFull() {
    uintptr_t here = (uintptr_t)__builtin_frame_address(0);
    if (stackLimit == 0) {
        // Set first, so that a failed query is not repeated: no address lies below 1, and the
        // check then answers false.
        stackLimit = 1;
        pthread_attr_t attr;
        if (pthread_getattr_np(pthread_self(), &attr) == 0) {
            void *base = nullptr;
            size_t size = 0;
            // The limit counts only if the current frame lies within the reported stack. An 8 MiB
            // stack keeps 256 KiB free; one of 512 KiB or less keeps a quarter, so 256 KiB keeps
            // 64.
            if (pthread_attr_getstack(&attr, &base, &size) == 0 && base && size > STACK_RESERVE * 2 &&
                here > (uintptr_t)base && here - (uintptr_t)base <= size)
                stackLimit = (uintptr_t)base + STACK_RESERVE;
            else if (base && size > 0 && here > (uintptr_t)base && here - (uintptr_t)base <= size)
                stackLimit = (uintptr_t)base + size / 4;
            pthread_attr_destroy(&attr);
        }
    }
    // The stack grows downwards, so a lower address means less room.
    return here < stackLimit;
}
