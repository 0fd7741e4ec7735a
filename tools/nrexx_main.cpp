// nrexx: run a REXX program from the command line.
//
//   nrexx [options] program [arguments...]
//   nrexx [options] - [arguments...]       the program from standard input
//   nrexx [-i]                             an interactive session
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
#include "session.h"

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
                 "       nrexx [options] - [arguments...]\n"
                 "       nrexx [-i]\n"
                 "options:\n"
                 "  -e source     run the REXX source text given on the command line\n"
                 "  -             read the program from standard input\n"
                 "  -i            run an interactive session (the default on a terminal)\n"
                 "  -t            translate the program only; do not run it\n"
                 "  -x, --dialect=extended\n"
                 "                accept constructs of other classic dialects (see nrexx(1))\n"
                 "  -v, --version print the version and exit\n"
                 "  -h, --help    print this help and exit\n"
                 "The arguments are passed to the program as one string, joined by blanks.\n");
}

// The whole of standard input, as the text of a program.
bool readStandardInput(std::string &text) {
    char buffer[65536];
    for (;;) {
        ssize_t n = read(0, buffer, sizeof buffer);
        if (n > 0) {
            text.append(buffer, (size_t)n);
        } else if (n == 0) {
            return true;
        } else if (errno != EINTR) {
            return false;
        }
    }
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
    bool session = false;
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
        } else if (std::strcmp(a, "-x") == 0 || std::strcmp(a, "--dialect=extended") == 0) {
            // The library reads the switch from NREXX_OPTIONS, as for any host.
            const char *options = std::getenv("NREXX_OPTIONS");
            std::string value = options && *options ? std::string(options) + " EXTENDED" : std::string("EXTENDED");
            setenv("NREXX_OPTIONS", value.c_str(), 1);
        } else if (std::strncmp(a, "--dialect=", 10) == 0 && std::strcmp(a + 10, "standard") != 0) {
            std::fprintf(stderr, "nrexx: unknown dialect %s (extended or standard)\n", a + 10);
            return EXIT_SETUP;
        } else if (std::strcmp(a, "--dialect=standard") == 0) {
            unsetenv("NREXX_OPTIONS");
        } else if (std::strcmp(a, "-i") == 0) {
            session = true;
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
    if (session || (!source && i >= argc && !translateOnly && isatty(0))) {
        if (source || i < argc || translateOnly) {
            std::fprintf(stderr, "nrexx: -i takes no program, arguments or other options\n");
            return EXIT_SETUP;
        }
        int16_t retc = 0;
        int32_t rc = runSession(isatty(0) != 0, &retc);
        if (rc == 0) return outputChecked((int)(uint8_t)(uint16_t)retc);
        if (rc < 0 && rc != -3) return outputChecked((int)(-rc & 0xff));
        std::fprintf(stderr, "nrexx: the interactive session could not start (code %d)\n", (int)rc);
        return EXIT_SETUP;
    }

    // The program is run in-store from -e's text or from standard input.
    const char *program = "-e";
    std::string sourceText = source ? source : "";
    bool inStore = source != nullptr;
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
        if (std::strcmp(program, "-") == 0) {
            // The program takes all of standard input: its own PULL and
            // LINEIN then find the end of input (on a terminal, they read
            // the lines typed after the end-of-input key).
            if (!readStandardInput(sourceText)) {
                std::fprintf(stderr, "nrexx: cannot read the program from standard input: %s\n",
                             std::strerror(errno));
                return EXIT_SETUP;
            }
            inStore = true;
        } else if (!programExists(program)) {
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
    if (inStore) {
        MAKERXSTRING(instore[0], sourceText.data(), sourceText.size());
        instore[1].strlength = 0;
        instore[1].strptr = nullptr;
    }

    int16_t retc = 0;
    RXSTRING result = {0, nullptr};
    int32_t rc = RexxStart(haveArgument ? 1 : 0, haveArgument ? &arg : nullptr, program,
                           inStore ? instore : nullptr, "CMD", RXCOMMAND, nullptr, &retc, &result);
    if (result.strptr) RexxFreeMemory(result.strptr);
    if (inStore && instore[1].strptr) RexxFreeMemory(instore[1].strptr);
    int status = EXIT_SETUP;
    if (rc == 0) {
        status = (int)(uint8_t)(uint16_t)retc;
    } else if (rc == -3) {
        std::fprintf(stderr, "nrexx: %s: the program could not be run\n",
                     std::strcmp(program, "-e") == 0 ? "source text" : program);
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
