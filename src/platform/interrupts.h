// Signals that end waits: the break key and the termination signals
// (SIGTERM, SIGHUP, SIGPIPE). Signal handlers only record them here (atomic
// stores, async-signal-safe); waits in poll check the record between slices.
#pragma once
#include <atomic>
#include <cstdint>

// From a signal handler: a break or a termination signal arrived.
void platformNoteInterrupt();
// From a signal handler: the process is to end for signal sig, once its
// output is written. The first such signal is kept.
void platformNoteTermination(int sig);
// The termination signal recorded, or 0.
int platformTerminationSignal();
// Counts the signals noted; a wait ends when it changes.
uint32_t platformInterruptCount();

// Wait until handle can be read (forWrite false) or written without
// blocking. False, with errno EINTR, when a break or a termination signal
// has arrived since the count was `since` (platformInterruptCount), when
// *stop is set (a halt request of the waiting program), or when a
// termination is pending; never false while the handle is ready. Regular
// files are always ready.
bool platformWaitHandle(int handle, bool forWrite, const std::atomic<uint8_t> *stop, uint32_t since);

// A FIFO opened for reading before any writer: wait until a writer has
// opened it (it is there, or its data is). The system reports a FIFO that
// never had a writer as at its end, so this looks every 20 ms; a writer
// that comes and goes without writing anything in between is not seen.
// False, with errno EINTR, when the wait is ended as for platformWaitHandle.
bool platformWaitForWriter(int handle, const std::atomic<uint8_t> *stop);
