// The terminal: reading one key, clearing the screen, the cursor position
// and the screen size.
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#include "functions.h"

namespace {

void writeAll(int fd, std::string_view text) {
    while (!text.empty()) {
        ssize_t w = write(fd, text.data(), text.size());
        if (w <= 0) return;
        text.remove_prefix((size_t)w);
    }
}

// Puts a terminal into character mode (no line editing), with or without
// echo, and back as it was.
struct CharacterMode {
    int fd;
    bool active;
    struct termios saved;
};

CharacterMode enterCharacterMode(int fd, bool echo) {
    CharacterMode m{fd, false, {}};
    if (!isatty(fd) || tcgetattr(fd, &m.saved) != 0) return m;
    struct termios t = m.saved;
    t.c_lflag &= (tcflag_t) ~ICANON;
    if (echo)
        t.c_lflag |= ECHO;
    else
        t.c_lflag &= (tcflag_t) ~ECHO;
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    m.active = tcsetattr(fd, TCSANOW, &t) == 0;
    return m;
}

void leaveCharacterMode(const CharacterMode &m) {
    if (m.active) tcsetattr(m.fd, TCSANOW, &m.saved);
}

// One byte from fd once it is readable; false at the end of the input, on
// an error, after the timeout or when the break key ends the wait.
bool readByte(int fd, long long timeoutNs, char &c) {
    if (interruptibleWait(fd, timeoutNs) != 1) return false;
    return read(fd, &c, 1) == 1;
}

// The cursor position asked from the terminal (0-based), or false when
// there is no terminal or it does not answer within half a second.
bool queryCursor(long &row, long &column) {
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) return false;
    CharacterMode m = enterCharacterMode(STDIN_FILENO, false);
    if (!m.active) return false;
    writeAll(STDOUT_FILENO, "\x1b[6n");
    // The answer is ESC [ row ; column R.
    std::string reply;
    char c;
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    long long deadline = (long long)now.tv_sec * 1000000000LL + now.tv_nsec + 500000000LL;
    for (;;) {
        clock_gettime(CLOCK_MONOTONIC, &now);
        long long left = deadline - ((long long)now.tv_sec * 1000000000LL + now.tv_nsec);
        if (left <= 0 || reply.size() >= 32 || !readByte(STDIN_FILENO, left, c)) break;
        reply += c;
        if (c == 'R') break;
    }
    leaveCharacterMode(m);
    int r, col;
    size_t start = reply.rfind("\x1b[");
    if (start == std::string::npos || sscanf(reply.c_str() + start, "\x1b[%d;%dR", &r, &col) != 2) return false;
    row = r - 1;
    column = col - 1;
    return true;
}

}  // namespace

// SysGetKey([option]): the next key typed (one character), read from a
// terminal without waiting for Enter; option ECHO (the default) shows it,
// NOECHO does not. From a file or pipe, the next character of standard
// input. "" at the end of the input or when the break key ends the wait.
void sysGetKey(UtilCall &call) {
    argumentCount(call, 0, 1);
    bool echo = true;
    if (given(call, 0)) {
        std::string word;
        for (char c : argument(call, 0)) word += (char)(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
        if (word == "NOECHO" || word == "N")
            echo = false;
        else if (word != "ECHO" && word != "E")
            incorrectCall();
    }
    CharacterMode m = enterCharacterMode(STDIN_FILENO, echo);
    char c;
    bool got = readByte(STDIN_FILENO, -1, c);
    leaveCharacterMode(m);
    answer(call, got ? std::string_view(&c, 1) : std::string_view());
}

// SysCls(): clears the screen and puts the cursor at its top left corner.
void sysCls(UtilCall &call) {
    argumentCount(call, 0, 0);
    writeAll(STDOUT_FILENO, "\x1b[H\x1b[2J");
    answer(call, "");
}

// SysCurPos([row, column]): the cursor position as "row column" (0-based;
// "0 0" when the terminal cannot tell), after which the cursor moves to
// row and column when they are given.
void sysCurPos(UtilCall &call) {
    argumentCount(call, 0, 2);
    if (given(call, 0) != given(call, 1)) incorrectCall();
    long row = 0, column = 0;
    if (given(call, 0)) {
        row = wholeArgument(call, 0, 0, 0, 9999);
        column = wholeArgument(call, 1, 0, 0, 9999);
    }
    long oldRow = 0, oldColumn = 0;
    queryCursor(oldRow, oldColumn);
    if (given(call, 0)) writeAll(STDOUT_FILENO, "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H");
    answer(call, std::to_string(oldRow) + " " + std::to_string(oldColumn));
}

// SysTextScreenSize(): "rows columns" of the terminal; without one, from
// the LINES and COLUMNS environment variables, else "25 80".
void sysTextScreenSize(UtilCall &call) {
    argumentCount(call, 0, 0);
    struct winsize w = {};
    for (int fd : {STDOUT_FILENO, STDIN_FILENO, STDERR_FILENO}) {
        if (ioctl(fd, TIOCGWINSZ, &w) == 0 && w.ws_row && w.ws_col) {
            answer(call, std::to_string(w.ws_row) + " " + std::to_string(w.ws_col));
            return;
        }
    }
    long rows = 25, columns = 80;
    if (const char *l = getenv("LINES")) rows = atol(l) > 0 ? atol(l) : rows;
    if (const char *c = getenv("COLUMNS")) columns = atol(c) > 0 ? atol(c) : columns;
    answer(call, std::to_string(rows) + " " + std::to_string(columns));
}
