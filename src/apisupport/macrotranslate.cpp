// Adding a macro from a source file. The source is translated by the
// interpreter library itself, found in the process at run time (this module
// does not link against it): RexxStart with the source in store and the
// translate-only option hands back the program image.
#include <cerrno>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include "apisupport/macrospace.h"
#include "nrexx.h"

namespace {

using RexxStartEntry = int32_t(int32_t, PRXSTRING, const char *, PRXSTRING, const char *, int32_t, PRXSYSEXIT,
                               int16_t *, PRXSTRING);
using RexxFreeEntry = int32_t(void *);

bool readSource(const char *file, ApiString &text) {
    int fd = open(file, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && (uint64_t)st.st_size < ((uint64_t)1 << 32);
    char chunk[65536];
    while (ok) {
        ssize_t r = read(fd, chunk, sizeof chunk);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) ok = false;
        if (r <= 0) break;
        try {
            text.append(chunk, (size_t)r);
        } catch (const std::bad_alloc &) {
            close(fd);
            throw;
        }
        if (text.size() >= ((size_t)1 << 32)) ok = false;
    }
    close(fd);
    return ok;
}

// An entry of the interpreter library: in the global scope, or in the
// library itself when the host loaded it privately.
void *interpreterEntry(const char *name) {
    if (void *p = dlsym(RTLD_DEFAULT, name)) return p;
    for (const char *lib : {"libnrexx.so.0", "libnrexx.so"}) {
        void *h = dlopen(lib, RTLD_NOW | RTLD_NOLOAD);
        if (!h) continue;
        void *p = dlsym(h, name);
        dlclose(h);  // drops only the reference NOLOAD took
        if (p) return p;
    }
    return nullptr;
}

void releaseImage(char *p) {
    auto *release = (RexxFreeEntry *)interpreterEntry("RexxFreeMemory");
    if (release) release(p);
    else free(p);
}

}  // namespace

extern "C" NREXX_API uint32_t RexxAddMacro(const char *name, const char *sourcefile, uint32_t position) {
    if (!validMacroName(name)) return RXMACRO_NOT_FOUND;
    if (!validMacroPosition(position)) return RXMACRO_INVALID_POSITION;
    ApiString text;
    try {
        if (!nameGiven(sourcefile) || !readSource(sourcefile, text)) return RXMACRO_SOURCE_NOT_FOUND;
        // Two empty in-store strings would ask for a macro: an empty source is
        // given as one empty line.
        if (text.empty()) text.push_back('\n');
    } catch (const std::bad_alloc &) {
        return RXMACRO_NO_STORAGE;
    }
    auto *start = (RexxStartEntry *)interpreterEntry("RexxStart");
    if (!start) return RXMACRO_NOT_INIT;

    char option[] = "//T";
    RXSTRING argument = {3, option};
    RXSTRING instore[2] = {{(uint32_t)text.size(), text.data()}, {0, nullptr}};
    int16_t retc = 0;
    int32_t rc = start(1, &argument, sourcefile, instore, nullptr, RXCOMMAND, nullptr, &retc, nullptr);
    // Error 5: the translation ran out of memory.
    if (rc == -5) {
        if (instore[1].strptr) releaseImage(instore[1].strptr);
        return RXMACRO_NO_STORAGE;
    }
    if (rc != 0 || !instore[1].strptr || !instore[1].strlength) {
        if (instore[1].strptr) releaseImage(instore[1].strptr);
        return RXMACRO_TRANSLATION_ERROR;
    }
    MacroImage image = {macroCopyBytes(instore[1].strptr, instore[1].strlength), instore[1].strlength, false};
    releaseImage(instore[1].strptr);
    if (!image.bytes) return RXMACRO_NO_STORAGE;
    MacroSpace &space = macroSpace();
    std::lock_guard<std::mutex> hold(space.lock);
    return macroStore(space, name, (uint16_t)position, image) ? RXMACRO_OK : RXMACRO_NO_STORAGE;
}
