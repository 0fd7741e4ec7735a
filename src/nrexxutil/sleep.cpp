// SysSleep: pausing the program.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include "functions.h"

namespace {

// Longest pause accepted: about 68 years.
constexpr double LONGEST_SECONDS = 2147483647.0;

// A REXX number of seconds (digits, a period and an exponent), >= 0.
bool parseSeconds(std::string_view text, double &seconds) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    if (text.empty() || text.size() > 64) return false;
    bool digit = false;
    for (char c : text) {
        if (c >= '0' && c <= '9') digit = true;
        else if (!std::strchr(".eE+-", c)) return false;
    }
    if (!digit) return false;
    std::string copy(text);
    char *end = nullptr;
    seconds = strtod(copy.c_str(), &end);
    return end && !*end && std::isfinite(seconds) && seconds >= 0 && seconds <= LONGEST_SECONDS;
}

}  // namespace

// SysSleep(seconds): pauses for seconds, which may have a fraction. The
// break key ends the pause at once; the program then stops with HALT (or
// reaches its SIGNAL ON HALT). Answers 0.
void sysSleep(UtilCall &call) {
    argumentCount(call, 1, 1);
    double seconds;
    if (!parseSeconds(argument(call, 0), seconds)) incorrectCall();
    interruptibleWait(-1, (long long)std::llround(seconds * 1e9));
    answerNumber(call, 0);
}
