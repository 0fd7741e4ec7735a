// The interactive session of nrexx: lines read one by one, each run as if by
// INTERPRET inside one long-lived program.
#pragma once
#include <cstdint>

// Run a session until EXIT or the end of input. terminal: standard input is
// a terminal (a prompt, line editing when built with it). Returns what
// RexxStart returned; *retc receives the exit's return code.
int runSession(bool terminal, int16_t *retc);
