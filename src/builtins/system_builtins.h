// Built-ins that reach the operating environment: the clock (DATE, TIME),
// the process environment (VALUE with a selector), and what SETLOCAL saves.
#pragma once
#include "builtins/table.h"

struct PlatformDateTime;
struct DateTimeSnapshot;

// VALUE(name, newValue, selector) on the process environment.
void valueInEnvironment(InvocationContext *ctx, int32_t argCount, StringRef *args, StringRef *result);

// Set (valueGiven) or remove an environment variable; 0 on success, 1 when
// the change cannot be made. name and value are NUL-terminated.
int changeEnvironmentVariable(const char *name, const char *value, bool valueGiven);

// The clock reading of the current clause, taken on first use in a clause.
void takeClockSnapshot(InvocationContext *ctx);
// DATE and TIME results of a given reading, by option letter (error 40 for
// an unknown one; TIME's E and R are not among them).
StringRef formatDate(InvocationContext *ctx, char option, const DateTimeSnapshot &s);
StringRef formatTime(InvocationContext *ctx, char option, const DateTimeSnapshot &s);
// Whether y is a leap year, and the day of the year of a date (1-366).
bool leapYear(int y);
int dayOfYear(int year, int month, int day);

// Tests replace the clock reading (null restores the platform clock).
using ClockSource = void (*)(PlatformDateTime *out);
void setClockSource(ClockSource source);

// At the end of a program: undo the SETLOCAL states still outstanding, so
// that directory and environment are as before the first of them.
void setlocalEndProgram(InvocationContext *ctx);
