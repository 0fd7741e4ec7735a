// Buffered standard input shared by every reader in the process (terminal
// reads, PULL from an empty queue, the STDIN stream), so that none of them
// loses what another has read ahead. Standard output is flushed before each
// read that has to wait for the system.
//
// A wait for input ends when a break or a termination signal arrives, or
// when *stop (a program's halt request, when given) is set: a line read then
// answers false and keeps a partial line for the next read, a byte read
// answers -1 with errno EINTR.
#pragma once
#include <cstddef>
#include <atomic>
#include <cstdint>

// Next line without its line end (LF, CR LF or CR). *line points into the
// buffer and stays valid until the next input call. False at the end of the
// input when nothing is left; a last line without a line end is still a line.
bool platformReadInputLine(const char **line, size_t *length, const std::atomic<uint8_t> *stop = nullptr);
// Up to n bytes; 0 at the end of the input, -1 on failure.
long platformReadInput(void *buffer, size_t n, const std::atomic<uint8_t> *stop = nullptr);
// Whether bytes are already buffered (a read would not wait for the system).
bool platformInputBuffered();
// Whether a byte can be read: when nothing is buffered, waits for the system
// to deliver more. False at the end of the input.
bool platformInputAvailable(const std::atomic<uint8_t> *stop = nullptr);
