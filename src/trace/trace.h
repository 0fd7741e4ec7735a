// Trace settings and trace output: clause lines rebuilt from the image,
// value lines, command and return-code lines.
#pragma once
#include <cstddef>
#include <cstdint>
#include "api/storage/strings.h"

struct InvocationContext;

// Bits of the trace setting.
constexpr uint16_t TRACE_RESULTS = 0x0001;
constexpr uint16_t TRACE_COMMANDS = 0x0002;
constexpr uint16_t TRACE_CLAUSES = 0x0004;
constexpr uint16_t TRACE_LABELS = 0x0008;
constexpr uint16_t TRACE_INTERMEDIATES = 0x0010;
constexpr uint16_t TRACE_ERRORS = 0x0020;
constexpr uint16_t TRACE_FAILURES = 0x0040;
constexpr uint16_t TRACE_NORMAL_SETTING = 0x0080;
constexpr uint16_t TRACE_INTERACTIVE_BIT = 0x8000;

// Parse and apply a setting ("?R", "off", "-3", ...). Not forced (the TRACE
// instruction): no effect while interactive tracing is on, unless the line
// was typed at a pause. Error 24 for a bad setting.
void applyTraceSetting(InvocationContext *ctx, const char *text, size_t length, bool forced);
// The setting as TRACE() reports it: "?" when interactive, then a letter.
StringRef traceSettingText(InvocationContext *ctx);

// The "*-*" line of the clause whose head is clause.
void traceClause(InvocationContext *ctx, const uint8_t *clause);
// A value line (">>>", ">V>", ">L>", ">C>", ">F>", ">P>", ">O>", ">.>").
void traceValue(InvocationContext *ctx, const char *prefix, StringRef value);
// A command shown with ">>>" when commands are traced but results are not.
void traceCommand(InvocationContext *ctx, StringRef command);
// The "+++ RC(n)" line after a command that ended in error or failure.
void traceReturnCode(InvocationContext *ctx, StringRef rc);
// The "+++" line of a clause (error trace-back).
void traceBack(InvocationContext *ctx, const uint8_t *clause);
// The clause's text as trace lines show it.
StringRef rebuildClause(InvocationContext *ctx, const uint8_t *clause);

// The TRACE built-in function (a row of the built-in table).
#include "builtins/table.h"
NREXX_BUILTIN(builtinTrace);
