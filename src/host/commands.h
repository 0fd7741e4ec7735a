// Commands: delivery of a command string to the environment in effect.
#pragma once
#include <cstdint>
#include "storage/strings.h"

struct InvocationContext;

enum CommandCondition : int {
    COMMAND_OK = 0,
    COMMAND_ERROR = 1,
    COMMAND_FAILURE = 2,
};

struct CommandOutcome {
    StringRef rc;       // value for RC (noValue when an RXCMD exit gave none)
    int condition;      // CommandCondition
};

// Deliver command to ctx->r.currentEnvironment: the RXCMD exit, then the
// subcommand handler registered under the environment name, then (for CMD
// only) the system command processor. Raises only error 48 (failing exit).
CommandOutcome issueCommand(InvocationContext *ctx, StringRef command);

// The built-in CMD environment: run command (NUL-terminated) with the
// command processor and wait. Answers its exit status, minus the signal
// that ended it, or 127 when it could not be started. *failure is set when
// the answer means the command could not run at all (127, or a signal).
int runCommandProcessor(InvocationContext *ctx, const char *command, bool *failure);

// A command clause's delivery: issue command (the caller holds a share of
// it), assign RC unless interactive debug input is being run, and answer the
// condition to raise.
int sendCommand(InvocationContext *ctx, StringRef command);
// Raise ERROR or FAILURE for the command (its description) when condition
// says so; then give back the caller's share of command.
void finishCommand(InvocationContext *ctx, StringRef command, int condition);
