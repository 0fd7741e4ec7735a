// Argument checks, results and variable access shared by the utility functions.
#include "util.h"
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <sys/stat.h>

// Carries each utility call from the exported entry points to its handler and back, and gives
// handlers their access to arguments, the result buffer and the caller's variables. Checks do not
// return error codes: they throw, and runUtilCall turns the exception into the function's return
// code. A handler usually checks its arguments first, then reads or changes stem items through the
// variable pool, and last stores its result. Variables set before a throw stay set, as nothing
// here rolls them back.
void incorrectCall() { throw IncorrectCall{}; }

// The catch-all keeps std::bad_alloc and other exceptions from leaving through the extern "C"
// entry points; the caller sees 40 in either case.
uint32_t runUtilCall(UtilHandler *handler, uint32_t argc, PRXSTRING argv, PRXSTRING retstr) {
    UtilCall call{argc, argv, retstr};
    try {
        handler(call);
        return 0;
    } catch (const IncorrectCall &) {
        return 40;
    } catch (...) {
        return 40;
    }
}

void argumentCount(const UtilCall &call, uint32_t minimum, uint32_t maximum) {
    if (call.argc > maximum) incorrectCall();
    for (uint32_t i = 0; i < minimum; i++)
        if (!given(call, i)) incorrectCall();
}

// A null strptr marks an omitted argument, so an empty string with a non-null pointer still counts
// as given.
bool given(const UtilCall &call, uint32_t i) { return i < call.argc && call.argv[i].strptr; }

std::string_view argument(const UtilCall &call, uint32_t i) {
    if (!given(call, i)) return {};
    return {call.argv[i].strptr, call.argv[i].strlength};
}

std::string_view requiredArgument(const UtilCall &call, uint32_t i) {
    if (!given(call, i)) incorrectCall();
    return argument(call, i);
}

std::string pathArgument(const UtilCall &call, uint32_t i) {
    std::string_view a = requiredArgument(call, i);
    if (a.empty() || a.find('\0') != std::string_view::npos) incorrectCall();
    return std::string(a);
}

namespace {

bool blank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

bool parseWhole(std::string_view a, long long &v) {
    while (!a.empty() && blank(a.front())) a.remove_prefix(1);
    while (!a.empty() && blank(a.back())) a.remove_suffix(1);
    bool negative = false;
    if (!a.empty() && (a.front() == '-' || a.front() == '+')) {
        negative = a.front() == '-';
        a.remove_prefix(1);
    }
    // At most 18 digits, leading zeros included, keeps the sum below within long long without an
    // overflow test.
    if (a.empty() || a.size() > 18) return false;
    v = 0;
    for (char c : a) {
        if (c < '0' || c > '9') return false;
        // For " -12 " v goes 0, 1, 12 and is negated to -12 at the end.
        v = v * 10 + (c - '0');
    }
    if (negative) v = -v;
    return true;
}

long wholeArgument(const UtilCall &call, uint32_t i, long fallback, long minimum, long maximum) {
    // The fallback is returned without a range check, so the caller must pass one that suits it.
    if (!given(call, i)) return fallback;
    long long v;
    if (!parseWhole(argument(call, i), v) || v < minimum || v > maximum) incorrectCall();
    return (long)v;
}

char optionArgument(const UtilCall &call, uint32_t i, const char *allowed, char fallback) {
    if (!given(call, i)) return fallback;
    std::string_view a = argument(call, i);
    if (a.empty()) incorrectCall();
    char c = a.front();
    if (c >= 'a' && c <= 'z') c = (char)(c - 'a' + 'A');
    if (!std::strchr(allowed, c)) incorrectCall();
    return c;
}

std::string stemArgument(const UtilCall &call, uint32_t i) {
    std::string_view a = requiredArgument(call, i);
    if (a.empty()) incorrectCall();
    std::string stem;
    for (char c : a) {
        if (c >= 'a' && c <= 'z') c = (char)(c - 'a' + 'A');
        bool symbolChar = (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || std::strchr(".!?_@#$", c);
        // strchr also matches the terminator of its list, so a NUL character has to be refused
        // separately.
        if (!symbolChar || c == 0) incorrectCall();
        stem += c;
    }
    if (stem[0] >= '0' && stem[0] <= '9') incorrectCall();
    if (stem[0] == '.') incorrectCall();
    // The closing period lets callers append "0" or an item number directly: "list" becomes
    // "LIST.", and its third item "LIST.3".
    if (stem.back() != '.') stem += '.';
    return stem;
}

void answer(UtilCall &call, std::string_view text) {
    PRXSTRING r = call.retstr;
    // On entry strlength is the capacity of the caller's buffer; a longer result goes into new
    // memory from RexxAllocateMemory.
    if (!r->strptr || text.size() > r->strlength) {
        char *p = (char *)RexxAllocateMemory(text.size() + 1);
        if (!p) throw std::bad_alloc();
        r->strptr = p;
    }
    if (!text.empty()) std::memcpy(r->strptr, text.data(), text.size());
    r->strlength = (uint32_t)text.size();
}

void answerNumber(UtilCall &call, long long n) { answer(call, std::to_string(n)); }

namespace {

uint32_t poolRequest(uint8_t code, const std::string &name, SHVBLOCK &block) {
    std::memset(&block, 0, sizeof block);
    block.shvcode = code;
    MAKERXSTRING(block.shvname, name.data(), name.size());
    uint32_t rc = RexxVariablePool(&block);
    // RXSHV_NOAVL is compared as a whole value, while the other codes are flags that may be
    // combined.
    if (rc == RXSHV_NOAVL || (rc & (RXSHV_BADN | RXSHV_BADF))) incorrectCall();
    if (rc & RXSHV_MEMFL) throw std::bad_alloc();
    return rc;
}

}  // namespace

void setVariable(const std::string &name, std::string_view value) {
    SHVBLOCK block;
    std::memset(&block, 0, sizeof block);
    block.shvcode = RXSHV_SET;
    MAKERXSTRING(block.shvname, name.data(), name.size());
    // An empty value still needs a non-null pointer.
    MAKERXSTRING(block.shvvalue, value.empty() ? "" : value.data(), value.size());
    uint32_t rc = RexxVariablePool(&block);
    if (rc == RXSHV_NOAVL || (rc & (RXSHV_BADN | RXSHV_BADF))) incorrectCall();
    if (rc & RXSHV_MEMFL) throw std::bad_alloc();
}

bool fetchVariable(const std::string &name, std::string &value) {
    SHVBLOCK block;
    uint32_t rc = poolRequest(RXSHV_FETCH, name, block);
    // The zeroed block passed no value buffer, so the interpreter supplies one, which is copied by
    // length before it is released.
    value.assign(block.shvvalue.strptr ? block.shvvalue.strptr : "", block.shvvalue.strlength);
    if (block.shvvalue.strptr) RexxFreeMemory(block.shvvalue.strptr);
    return !(rc & RXSHV_NEWV);
}

void dropVariable(const std::string &name) {
    SHVBLOCK block;
    poolRequest(RXSHV_DROPV, name, block);
}

long stemCount(const std::string &stem) {
    std::string value;
    if (!fetchVariable(stem + "0", value)) incorrectCall();
    long long n;
    if (!parseWhole(value, n) || n < 0 || n > 999999999) incorrectCall();
    return (long)n;
}

std::string stemItem(const std::string &stem, long i) { return stem + std::to_string(i); }

long classicError(int err, const std::string &path) {
    switch (err) {
    case 0: return 0;
    case ENOENT: {
        // A missing directory on the way is "path not found".
        size_t slash = path.find_last_of('/');
        // For "/a/b/c" the directory "/a/b" is tested: 3 if it cannot be reached, otherwise 2.
        // Names without a slash, or directly under the root, give 2.
        if (slash != std::string::npos && slash > 0) {
            struct stat st;
            if (stat(path.substr(0, slash).c_str(), &st) != 0) return 3;
        }
        return 2;
    }
    case ENOTDIR: return 3;
    case EPERM:
    case EACCES:
    case EISDIR: return 5;
    case EMFILE:
    case ENFILE: return 4;
    case ENOMEM: return 8;
    case EBUSY: return 16;
    case EROFS: return 19;
    case ETXTBSY: return 32;
    case EEXIST: return 183;
    case EINVAL: return 87;
    case ENOSPC: return 112;
    case ENOTEMPTY: return 145;
    case ENAMETOOLONG: return 206;
    default: return err;
    }
}
