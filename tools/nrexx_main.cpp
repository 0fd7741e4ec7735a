// nrexx: run a REXX program from the command line.
//
//   nrexx [options] program [arguments...]
//
// The arguments are joined by single blanks into the one argument string a
// command receives. Exit status: the program's return code modulo 256, or n
// after an untrapped REXX error n, or 2 when the command line is wrong or the
// program cannot be found or set up. Output that could not be written (to
// standard output, or a stream's data when the program ended) is reported
// on standard error and makes a zero status 1. A program ended by SIGTERM,
// SIGHUP or SIGPIPE has its output written, then ends by that signal.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include "nrexx.h"

#ifndef NREXX_VERSION
#define NREXX_VERSION "0"
#endif

namespace {

const int EXIT_SETUP = 2;
const int EXIT_LOST_OUTPUT = 1;

// The host's own printing (version, help) is checked the same way.
int hostOutputChecked(int status) {
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return status;
    std::fprintf(stderr, "nrexx: error writing standard output: %s\n", std::strerror(errno ? errno : EIO));
    return status ? status : EXIT_LOST_OUTPUT;
}

// A failed standard output is reported once; lost output makes a zero status 1.
int outputChecked(int status) {
    int32_t lostStreams = 0;
    int32_t failure = RexxQueryOutputFailure(&lostStreams);
    if (failure) std::fprintf(stderr, "nrexx: error writing standard output: %s\n", std::strerror(failure));
    if ((failure || lostStreams) && status == 0) status = EXIT_LOST_OUTPUT;
    return hostOutputChecked(status);
}

void usage(FILE *to) {
    std::fprintf(to,
                 "usage: nrexx [options] program [arguments...]\n"
                 "       nrexx [options] -e source [arguments...]\n"
                 "options:\n"
                 "  -e source     run the REXX source text given on the command line\n"
                 "  -t            translate the program only; do not run it\n"
                 "  -v, --version print the version and exit\n"
                 "  -h, --help    print this help and exit\n"
                 "The arguments are passed to the program as one string, joined by blanks.\n");
}

bool isFile(const std::string &name) {
    struct stat st;
    return stat(name.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

std::string lowerFileName(const std::string &name) {
    std::string s = name;
    size_t from = s.rfind('/');
    from = from == std::string::npos ? 0 : from + 1;
    for (size_t i = from; i < s.size(); i++)
        if (s[i] >= 'A' && s[i] <= 'Z') s[i] = (char)(s[i] - 'A' + 'a');
    return s;
}

// Whether the interpreter's program search can find name: candidates
// name.CMD and name when it has no extension, each also with its file-name
// part in lower case; a name with a '/' as given, others in the current
// directory and then along PATH.
bool programExists(const std::string &name) {
    size_t slash = name.rfind('/');
    std::string file = slash == std::string::npos ? name : name.substr(slash + 1);
    size_t dot = file.rfind('.');
    bool hasExtension = dot != std::string::npos && file.find_first_not_of(". ", dot) != std::string::npos;
    std::string candidates[4];
    int count = 0;
    if (!hasExtension) {
        candidates[count++] = name + ".CMD";
        candidates[count++] = lowerFileName(name + ".CMD");
    }
    candidates[count++] = name;
    candidates[count++] = lowerFileName(name);
    for (int i = 0; i < count; i++) {
        if (slash != std::string::npos) {
            if (isFile(candidates[i])) return true;
            continue;
        }
        if (isFile(candidates[i])) return true;
        const char *path = std::getenv("PATH");
        while (path && *path) {
            const char *end = std::strchr(path, ':');
            std::string dir = end ? std::string(path, (size_t)(end - path)) : std::string(path);
            if (!dir.empty() && isFile(dir + "/" + candidates[i])) return true;
            if (!end) break;
            path = end + 1;
        }
    }
    return false;
}

}  // namespace

int main(int argc, char **argv) {
    const char *source = nullptr;
    bool translateOnly = false;
    int i = 1;
    for (; i < argc; i++) {
        const char *a = argv[i];
        if (std::strcmp(a, "--") == 0) {
            i++;
            break;
        }
        if (a[0] != '-' || a[1] == 0) break;
        if (std::strcmp(a, "-v") == 0 || std::strcmp(a, "--version") == 0) {
            std::printf("nrexx %s\n", NREXX_VERSION);
            return hostOutputChecked(0);
        }
        if (std::strcmp(a, "-h") == 0 || std::strcmp(a, "--help") == 0) {
            usage(stdout);
            return hostOutputChecked(0);
        }
        if (std::strcmp(a, "-t") == 0) {
            translateOnly = true;
        } else if (std::strcmp(a, "-e") == 0) {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "nrexx: -e needs the source text\n");
                return EXIT_SETUP;
            }
            source = argv[++i];
            i++;
            break;
        } else {
            std::fprintf(stderr, "nrexx: unknown option %s\n", a);
            usage(stderr);
            return EXIT_SETUP;
        }
    }
    const char *program = "-e";
    if (!source) {
        if (i >= argc) {
            std::fprintf(stderr, "nrexx: no program named\n");
            usage(stderr);
            return EXIT_SETUP;
        }
        program = argv[i++];
        if (!*program) {
            std::fprintf(stderr, "nrexx: the program name is empty\n");
            return EXIT_SETUP;
        }
        if (!programExists(program)) {
            std::fprintf(stderr, "nrexx: program not found: %s\n", program);
            return EXIT_SETUP;
        }
    }

    std::string joined;
    bool haveArgument = i < argc;
    for (int k = i; k < argc; k++) {
        if (k > i) joined += ' ';
        joined += argv[k];
    }
    if (translateOnly) {
        joined += "//T";
        haveArgument = true;
    }
    RXSTRING arg;
    MAKERXSTRING(arg, joined.data(), joined.size());

    RXSTRING instore[2];
    if (source) {
        MAKERXSTRING(instore[0], source, std::strlen(source));
        instore[1].strlength = 0;
        instore[1].strptr = nullptr;
    }

    int16_t retc = 0;
    RXSTRING result = {0, nullptr};
    int32_t rc = RexxStart(haveArgument ? 1 : 0, haveArgument ? &arg : nullptr, program,
                           source ? instore : nullptr, "CMD", RXCOMMAND, nullptr, &retc, &result);
    if (result.strptr) RexxFreeMemory(result.strptr);
    if (source && instore[1].strptr) RexxFreeMemory(instore[1].strptr);
    int status = EXIT_SETUP;
    if (rc == 0) {
        status = (int)(uint8_t)(uint16_t)retc;
    } else if (rc == -3) {
        std::fprintf(stderr, "nrexx: %s: the program could not be run\n", source ? "source text" : program);
    } else if (rc == 5) {
        // -5 is also the code of an untrapped error 5, which the interpreter
        // has reported already; a lock failure (the other meaning) cannot
        // happen in a single-threaded host.
        std::fprintf(stderr, "nrexx: the interpreter could not start (code %d)\n", (int)rc);
    } else if (rc < 0) {
        status = (int)(-rc & 0xff);
    }
    return outputChecked(status);
}
