// The per-stream buffer of file streams.
#pragma once
#include "streams/streams.h"

// Write out buffered output; false (with the stream in ERROR) on failure.
bool flushStreamBuffer(StreamRecord *s);
