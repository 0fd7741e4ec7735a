// SysTempFileName: a new file whose name fills the template's placeholders.
#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>
#include <vector>
#include "functions.h"

namespace {

// Names tried at most; past that the template is taken as full.
constexpr unsigned long long MOST_TRIES = 1000000;

unsigned long long randomNumber() {
    unsigned long long r = 0;
    if (getrandom(&r, sizeof r, GRND_NONBLOCK) != (ssize_t)sizeof r)
        r = (unsigned long long)getpid() * 2654435761ULL ^ (unsigned long long)time(nullptr);
    return r;
}

}  // namespace

// SysTempFileName(template [, filler]): each filler character (? when
// omitted) of template becomes a digit; the first such name that does not
// exist is created (empty, readable and writable by the owner only) and
// answered. Creating the file with O_EXCL is what reserves the name, so
// two processes never get the same one. "" when no name can be made (every
// name taken, or the directory missing or not writable).
void sysTempFileName(UtilCall &call) {
    argumentCount(call, 1, 2);
    std::string name = pathArgument(call, 0);
    char filler = '?';
    if (given(call, 1)) {
        std::string_view f = argument(call, 1);
        if (f.size() != 1 || f[0] == '\0') incorrectCall();
        filler = f[0];
    }
    std::vector<size_t> places;
    for (size_t i = 0; i < name.size(); i++)
        if (name[i] == filler) places.push_back(i);
    unsigned long long space = 1;
    for (size_t i = 0; i < places.size() && space < MOST_TRIES; i++) space *= 10;
    // Names are tried in turn from a random one, so that every name is
    // reached before the template counts as full.
    unsigned long long start = randomNumber() % space;
    for (unsigned long long k = 0; k < space; k++) {
        unsigned long long v = (start + k) % space;
        for (size_t i = places.size(); i-- > 0;) {
            name[places[i]] = (char)('0' + v % 10);
            v /= 10;
        }
        int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            close(fd);
            answer(call, name);
            return;
        }
        if (errno != EEXIST) break;
    }
    answer(call, "");
}
