#include "apisupport/modules.h"
#include <dlfcn.h>
#include <cstring>
#include <string>

void *openModule(const char *module) {
    if (!module || !*module) return nullptr;
    if (!strchr(module, '/')) {
        std::string name = std::string("lib") + module + ".so";
        if (void *h = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL)) return h;
        name = std::string(module) + ".so";
        if (void *h = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL)) return h;
    }
    return dlopen(module, RTLD_NOW | RTLD_LOCAL);
}

void *findModuleEntry(void *handle, const char *entry) {
    if (!handle || !entry || !*entry) return nullptr;
    dlerror();
    return dlsym(handle, entry);
}
