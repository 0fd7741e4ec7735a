// The extended dialect: an opt-in switch that accepts constructs of other
// classic REXX dialects ("@#$" in symbols, "--" comments, "var =", the
// assignment operators, UPPER, PARSE LOWER and CASELESS, more built-ins,
// deeper nesting). Asked for by the word EXTENDED in NREXX_OPTIONS (which
// `nrexx --dialect=extended` sets), or by OPTIONS 'EXTENDED' as a program's
// first clause. The translated image records it.
#pragma once
#include <cstdint>

struct InvocationContext;

// Whether NREXX_OPTIONS holds the word EXTENDED (any case).
bool extendedDialectRequested();

// Whether a text holds the word EXTENDED (any case) among blank-separated words.
bool hasExtendedWord(const char *text, int32_t length);
