// Tracing: the trace setting, trace lines, rebuilt clause texts, trace-back
// lines, error reports and the interactive pause.
#pragma once
#include <cstddef>
#include <cstdint>
#include "context/context.h"

// Trace setting bits.
constexpr uint16_t TRACE_RESULTS = 0x0001;
constexpr uint16_t TRACE_COMMANDS = 0x0002;
constexpr uint16_t TRACE_CLAUSES = 0x0004;
constexpr uint16_t TRACE_LABELS = 0x0008;
constexpr uint16_t TRACE_INTERMEDIATES = 0x0010;
constexpr uint16_t TRACE_ERRORS = 0x0020;
constexpr uint16_t TRACE_FAILURES = 0x0040;
constexpr uint16_t TRACE_NORMAL = 0x0080;
constexpr uint16_t TRACE_INTERACTIVE = 0x8000;
constexpr uint16_t TRACE_LETTER_BITS = 0x00FF;

inline bool tracingClauses(const InvocationContext *ctx) { return (ctx->r.traceSetting & TRACE_CLAUSES) != 0; }
inline bool tracingCommands(const InvocationContext *ctx) { return (ctx->r.traceSetting & TRACE_COMMANDS) != 0; }
inline bool tracingLabels(const InvocationContext *ctx) { return (ctx->r.traceSetting & TRACE_LABELS) != 0; }
// Command errors are traced under E; failures under F, E and N.
inline bool tracingCommandErrors(const InvocationContext *ctx) { return (ctx->r.traceSetting & TRACE_ERRORS) != 0; }
inline bool tracingCommandFailures(const InvocationContext *ctx) {
    return (ctx->r.traceSetting & (TRACE_FAILURES | TRACE_NORMAL)) != 0;
}
inline bool tracingInteractive(const InvocationContext *ctx) { return (ctx->r.traceSetting & TRACE_INTERACTIVE) != 0; }

// ---- Settings ------------------------------------------------------------------

// The setting a program starts with: N, or interactive Results when RXTRACE
// holds ON (any case, optionally followed by blanks).
uint16_t initialTraceSetting();

// Parse and apply a setting text: "?" prefixes toggle interactive tracing,
// then a letter (A C E F I L N O R, the rest of the word ignored) or a whole
// number (a count of pauses to skip, or of clauses to hide when negative).
// Error 24 for anything else. Not forced (the TRACE instruction): no effect
// while interactive tracing is on, unless a line typed at a pause runs.
void applyTraceSetting(InvocationContext *ctx, const char *text, size_t length, bool forced);

// The TRACE instruction, with currentCell after the head (KW_TRACE,
// CL_TRACE_SETTING, CL_TRACE_EXPR or CL_TRACE_VALUE).
void executeTrace(InvocationContext *ctx, int code);

// The setting as TRACE() shows it: "?" when interactive, then the letter.
size_t traceSettingText(uint16_t setting, char out[3]);

// ---- Trace lines -----------------------------------------------------------------

// Text of the clause whose head cell is clause, in a heap buffer the caller
// frees with contextFree; *length receives its length.
char *rebuildClause(InvocationContext *ctx, const uint8_t *clause, size_t *length);

// The "*-*" line of a clause.
void traceClause(InvocationContext *ctx, const uint8_t *clause);
// The "+++" line of a clause (error trace-back).
void traceBack(InvocationContext *ctx, const uint8_t *clause);
// A value line: prefix ">>>", ">V>", ">L>", ">C>", ">F>", ">P>", ">O>", ">.>".
void traceValue(InvocationContext *ctx, const char *prefix, StringRef value);
// A command shown with ">>>" (commands traced, results not).
void traceCommand(InvocationContext *ctx, StringRef command);
// The "+++ RC(n)" line after a command that ended in error or failure.
void traceReturnCode(InvocationContext *ctx, StringRef rc);
// Write a finished trace line through the trace-output path.
void writeTraceText(InvocationContext *ctx, const char *text, size_t length);

// ---- Errors ----------------------------------------------------------------------

// The message of an untrapped error n at the line given (messages 100 and
// 101, or 126 while a typed line runs, then message n), written through the
// trace-output path. Trace-back lines are written by the callers.
void reportErrorMessage(InvocationContext *ctx, int errorNumber, int32_t line);

// The text of message n without its identifier and line end; false when it
// cannot be fetched.
bool getMessageText(int number, char *buffer, size_t size, size_t *length);

// ---- Interactive debugging -------------------------------------------------------

// Called after a traced clause (before it takes effect for LEAVE, ITERATE,
// SELECT, plain DO and INTERPRET). Returns 1 when the user asked for the
// clause to be executed again (currentCell is back on it).
int pauseAfterClause(InvocationContext *ctx);
