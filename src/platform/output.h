// Buffered standard output shared by every context of the process.
//
// Output keeps its order as a user sees it: callers flush before running a
// command, calling host code, reading input and writing to standard error.
// When standard output is a terminal every line is written as it ends.
#pragma once
#include <cstddef>
#include <atomic>
#include <cstdint>

// Append to standard output; false once a write has failed. A write that
// waits (a pipe nobody reads) ends, dropping what it could not write, on a
// break, a termination signal or when *stop (a halt request) is set.
bool platformWriteOutput(const char *data, size_t n, const std::atomic<uint8_t> *stop = nullptr);
// Append one line: the text and its line end go out together.
bool platformWriteOutputLine(const char *data, size_t n, const std::atomic<uint8_t> *stop = nullptr);
// Write everything buffered; false if the write failed.
bool platformFlushOutput();
// Write to standard error, after flushing standard output.
bool platformWriteError(const char *data, size_t n);
// Write one line to standard error in one write: the text and its line end.
bool platformWriteErrorLine(const char *data, size_t n);
// The system's code for the first write to standard output that failed
// in this process, or 0.
int platformOutputFailure();
