// Shared parts of the utility functions: the call record, argument checks,
// results, variables of the calling program and error numbers.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include "nrexx.h"

// One call of a utility function: its arguments and the result buffer.
struct UtilCall {
    uint32_t argc;
    PRXSTRING argv;
    PRXSTRING retstr;
};

typedef void UtilHandler(UtilCall &call);

// Thrown by the checks below: the function returns non-zero, which the
// interpreter reports as error 40 (incorrect call to routine).
struct IncorrectCall {};
[[noreturn]] void incorrectCall();

// Runs a handler, turning an incorrect call or exhausted memory into the
// non-zero answer of the handler interface.
uint32_t runUtilCall(UtilHandler *handler, uint32_t argc, PRXSTRING argv, PRXSTRING retstr);

// Defines the exported entry point NAME that runs the handler fn.
#define NREXXUTIL_ENTRY(NAME, fn)                                                                        \
    extern "C" NREXX_API uint32_t NAME(const char *, uint32_t argc, PRXSTRING argv, const char *,     \
                                       PRXSTRING retstr) {                                              \
        return runUtilCall(fn, argc, argv, retstr);                                                    \
    }

// Arguments (index from 0).
void argumentCount(const UtilCall &call, uint32_t minimum, uint32_t maximum);
bool given(const UtilCall &call, uint32_t i);
std::string_view argument(const UtilCall &call, uint32_t i);  // empty when omitted
std::string_view requiredArgument(const UtilCall &call, uint32_t i);
// A file name: given, not empty, without NUL characters.
std::string pathArgument(const UtilCall &call, uint32_t i);
// A REXX whole number (blanks around it allowed).
bool parseWhole(std::string_view text, long long &value);
// A whole number in [minimum, maximum], or fallback when omitted.
long wholeArgument(const UtilCall &call, uint32_t i, long fallback, long minimum, long maximum);
// The first letter of an option, upper-cased, which must be one of allowed;
// fallback when omitted.
char optionArgument(const UtilCall &call, uint32_t i, const char *allowed, char fallback);
// A stem name: a symbol, upper-cased, ending in a period.
std::string stemArgument(const UtilCall &call, uint32_t i);

// Results.
void answer(UtilCall &call, std::string_view text);
void answerNumber(UtilCall &call, long long n);

// Variables of the calling program, by symbolic name.
void setVariable(const std::string &name, std::string_view value);
// The value, or false when the variable has none (value then holds the name).
bool fetchVariable(const std::string &name, std::string &value);
void dropVariable(const std::string &name);
// stem.0 as a whole number >= 0 (an incorrect call otherwise).
long stemCount(const std::string &stem);
std::string stemItem(const std::string &stem, long i);

// An errno value as the number scripts test: 2 file not found, 3 path not
// found, 5 access denied and the like; other values unchanged. path is the
// name concerned, which tells a missing file from a missing directory.
long classicError(int err, const std::string &path);

// Waits until fd (or -1: nothing) is readable or timeoutNs nanoseconds (-1: no limit)
// passes. Only the break key and termination signals end the wait early:
// other signals are held back until it is over. Answers 1 readable,
// 0 timed out, -1 interrupted.
int interruptibleWait(int fd, long long timeoutNs);
