#include "apisupport/modules.h"
#include <dlfcn.h>
#include <cstring>
#include "apisupport/api_memory.h"

void *openModule(const char *module) {
    if (!module || !*module) return nullptr;
    if (!strchr(module, '/')) {
        ApiString name = ApiString("lib") + module + ".so";
        if (void *h = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL)) return h;
        name.erase(0, 3);
        if (void *h = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL)) return h;
    }
    return dlopen(module, RTLD_NOW | RTLD_LOCAL);
}

void *findModuleEntry(void *handle, const char *entry) {
    if (!handle || !entry || !*entry) return nullptr;
    dlerror();
    return dlsym(handle, entry);
}
