// Tone and keyboard peek.
#pragma once
#include <cstdint>

// Sound a tone: the bell on a terminal standard error, then wait for the duration.
void platformTone(uint32_t frequency, uint32_t milliseconds);
// Whether a keystroke is waiting on a terminal standard input (never waits).
bool platformKeyboardPeek();
// Whether a byte can be read from handle now (never waits).
bool platformHandleReady(int handle);
