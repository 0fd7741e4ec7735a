// Module loading on dlopen/dlsym.
#include "platform/modules.h"
#include "platform/memory.h"
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>

// Turns a module name into a dlopen handle by trying decorated file names before the plain one,
// and looks up entry points in it; the handle from platformLoadModule is what platformFindEntry
// and platformFreeModule expect.
static void *openWith(const char *prefix, const char *name, const char *suffix) {
    size_t n = std::strlen(prefix) + std::strlen(name) + std::strlen(suffix) + 1;
    char *full = (char *)platformMalloc(n);
    if (!full) return nullptr;
    std::strcpy(full, prefix);
    std::strcat(full, name);
    std::strcat(full, suffix);
    // RTLD_NOW makes a module with unresolved symbols fail here and not at a later call;
    // RTLD_LOCAL keeps its symbols from resolving those of other modules.
    void *h = dlopen(full, RTLD_NOW | RTLD_LOCAL);
    std::free(full);
    return h;
}

void *platformLoadModule(const char *name) {
    if (!name || !*name) return nullptr;
    void *h = nullptr;
    // A name with a directory part is taken as a file name only.
    if (!std::strchr(name, '/')) {
        h = openWith("lib", name, ".so");
        if (!h) h = openWith("", name, ".so");
    }
    if (!h) h = dlopen(name, RTLD_NOW | RTLD_LOCAL);
    return h;
}

void *platformFindEntry(void *module, const char *entryName) {
    if (!module || !entryName) return nullptr;
    return dlsym(module, entryName);
}

void platformFreeModule(void *module) {
    if (module) dlclose(module);
}
