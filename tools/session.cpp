// The interactive session: a small REXX driver program, run in-store, reads
// each line and interprets it. SIGNAL ON SYNTAX and SIGNAL ON HALT bring an
// error or a break back to the driver, which reports it and reads the next
// line, so variables, NUMERIC settings, ADDRESS and the other traps stay.
//
// On a terminal the driver reads through two functions registered here (a
// prompt, and line editing and history when built with libedit). Otherwise
// it reads with LINEIN, so that the lines it runs and their own PULL and
// LINEIN share one input buffer and take the input in order.
//
// The interpreter knows the driver by its program name and never traces its
// clauses: a TRACE typed in the session applies to the lines that follow.
#include "session.h"
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include "nrexx.h"
#ifdef NREXX_HAVE_LIBEDIT
#include <editline/readline.h>
#endif

namespace {

// The interpreter's name for the driver (src/exec/session.h).
const char DRIVER_NAME[] = "<session>";
const char PROMPT[] = "nrexx> ";

// Every line of the driver is on line 1, so that traced lines show line 1.
const char DRIVER_LOOP[] =
    "nrexx_session_next: signal on syntax name nrexx_session_error; signal on halt name nrexx_session_error; ";
const char READ_TERMINAL[] =
    "if \\nrexx_session_read() then exit; interpret nrexx_session_line(); signal nrexx_session_next\n";
const char READ_INPUT[] = "if lines() = 0 then exit; interpret linein(); signal nrexx_session_next\n";
const char DRIVER_REPORT[] =
    "nrexx_session_error: if condition('C') = 'HALT' then rc = 4; "
    "if lineout('STDERR', 'REX'right(rc, 4, 0)'E Error' rc':' errortext(rc)) then nop; "
    "signal nrexx_session_next\n";

std::string currentLine;
volatile sig_atomic_t interrupted = 0;

void onInterrupt(int) { interrupted = 1; }

void setResult(PRXSTRING result, const char *text, size_t length) {
    if (length > result->strlength) {
        char *p = (char *)RexxAllocateMemory(length ? length : 1);
        if (!p) {
            result->strlength = 0;
            return;
        }
        result->strptr = p;
    }
    std::memcpy(result->strptr, text, length);
    result->strlength = (uint32_t)length;
}

#ifndef NREXX_HAVE_LIBEDIT
// One line from the terminal without line editing; false at the end of
// input. A break discards what was typed of the line.
bool readPlainLine(std::string &line, bool &broken) {
    std::fputs(PROMPT, stdout);
    std::fflush(stdout);
    line.clear();
    for (;;) {
        char c;
        ssize_t n = read(0, &c, 1);
        if (n == 1) {
            if (c == '\n') return true;
            line += c;
            continue;
        }
        if (n < 0 && errno == EINTR) {
            if (!interrupted) continue;
            broken = true;
            return true;
        }
        return !line.empty();
    }
}
#endif

// Reads the next line into currentLine: 1, or 0 at the end of input. The
// break key, while the line is typed, discards it and prompts again.
uint32_t sessionRead(const char *, uint32_t argc, PRXSTRING, const char *, PRXSTRING result) {
    if (argc != 0) return 1;
    struct sigaction ours = {}, saved = {};
    ours.sa_handler = onInterrupt;
    sigemptyset(&ours.sa_mask);
    sigaction(SIGINT, &ours, &saved);
    bool got = false;
    for (;;) {
        interrupted = 0;
        bool broken = false;
#ifdef NREXX_HAVE_LIBEDIT
        char *text = readline(PROMPT);
        if (interrupted) broken = true;
        if (text) {
            currentLine = text;
            if (!broken && currentLine.find_first_not_of(" \t") != std::string::npos) add_history(text);
            std::free(text);
            got = true;
        } else {
            got = false;
        }
#else
        got = readPlainLine(currentLine, broken);
#endif
        if (broken) {
            std::fputc('\n', stdout);
            continue;
        }
        break;
    }
    sigaction(SIGINT, &saved, nullptr);
    if (!got) {
        // The end of input leaves the shell's prompt on a line of its own.
        std::fputc('\n', stdout);
        currentLine.clear();
    }
    std::fflush(stdout);
    setResult(result, got ? "1" : "0", 1);
    return 0;
}

// The line read last.
uint32_t sessionLine(const char *, uint32_t argc, PRXSTRING, const char *, PRXSTRING result) {
    if (argc != 0) return 1;
    setResult(result, currentLine.data(), currentLine.size());
    return 0;
}

}  // namespace

int runSession(bool terminal, int16_t *retc) {
    std::string driver = std::string(DRIVER_LOOP) + (terminal ? READ_TERMINAL : READ_INPUT) + DRIVER_REPORT;
    if (terminal) {
        RexxRegisterFunctionExe("NREXX_SESSION_READ", sessionRead);
        RexxRegisterFunctionExe("NREXX_SESSION_LINE", sessionLine);
#ifdef NREXX_HAVE_LIBEDIT
        rl_readline_name = "nrexx";
        using_history();
#endif
        std::fprintf(stderr, "nrexx %s interactive session: EXIT or the end of input (Ctrl-D) leaves.\n",
                     NREXX_VERSION);
    }
    RXSTRING instore[2];
    MAKERXSTRING(instore[0], driver.data(), driver.size());
    instore[1].strlength = 0;
    instore[1].strptr = nullptr;
    RXSTRING result = {0, nullptr};
    int32_t rc = RexxStart(0, nullptr, DRIVER_NAME, instore, "CMD", RXCOMMAND, nullptr, retc, &result);
    if (result.strptr) RexxFreeMemory(result.strptr);
    if (instore[1].strptr) RexxFreeMemory(instore[1].strptr);
    if (terminal) {
        RexxDeregisterFunction("NREXX_SESSION_READ");
        RexxDeregisterFunction("NREXX_SESSION_LINE");
    }
    return rc;
}
