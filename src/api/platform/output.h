// Buffered standard output shared by every context of the process.
//
// Output keeps its order as a user sees it: callers flush before running a
// command, calling host code, reading input and writing to standard error.
// When standard output is a terminal every line is written as it ends.
#pragma once
#include <cstddef>

// Append to standard output; false once a write has failed.
bool platformWriteOutput(const char *data, size_t n);
// Write everything buffered; false if the write failed.
bool platformFlushOutput();
// Write to standard error, after flushing standard output.
bool platformWriteError(const char *data, size_t n);
// The system's code for the first write to standard output that failed
// in this process, or 0.
int platformOutputFailure();
