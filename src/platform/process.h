// Process services: ids, environment, current directory, locks, sleeping
// and running commands.
#pragma once
#include <cstddef>
#include <cstdint>
#include <pthread.h>
#include <sys/types.h>

pid_t platformProcessId();
pid_t platformThreadId();
// There are no graphical sessions: always false.
bool platformIsGraphicalSession();

// The value of an environment variable, or null.
const char *platformGetEnvironment(const char *name);
// Set (value non-null) or remove (value null) a variable; false if refused.
bool platformSetEnvironment(const char *name, const char *value);

// The absolute path of the current directory; false if it does not fit.
bool platformCurrentDirectory(char *out, size_t outSize);
bool platformSetCurrentDirectory(const char *path);

void platformSleep(uint32_t milliseconds);

// A mutual-exclusion lock.
struct PlatformMutex {
    pthread_mutex_t m;
    bool created;
};
bool platformMutexCreate(PlatformMutex *mx);
bool platformMutexRequest(PlatformMutex *mx);  // waits indefinitely
void platformMutexRelease(PlatformMutex *mx);
void platformMutexClose(PlatformMutex *mx);

// Run a command through the command processor (COMSPEC, else /bin/sh) as
// "processor -c command", waiting for it. Answers the exit status, or minus
// the signal number that ended it; 127 when the processor cannot be started.
int platformRunCommand(const char *command);

// True when less than a safe reserve of the calling thread's C stack is left
// (the interpreter then refuses to nest deeper, with error 11, rather than
// overflow the stack: a host thread may have a small stack, and nested
// RexxStart calls each begin a new count of nesting levels).
bool platformStackNearlyFull();
