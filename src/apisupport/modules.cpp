#include "apisupport/modules.h"
#include <dlfcn.h>
#include <cstdlib>
#include <cstring>
#include "apisupport/api_memory.h"

namespace {

bool sameNameIgnoringCase(const char *a, size_t n, const char *b) {
    if (strlen(b) != n) return false;
    for (size_t i = 0; i < n; i++) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = (char)(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = (char)(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// The module that NREXX_MODULE_ALIAS ("name=module,name=module...") puts in
// place of module, which is matched without regard to case; module itself
// when the variable does not name it. Programs written for another
// interpreter can so load the equivalent module unchanged.
ApiString aliasedModule(const char *module) {
    const char *list = getenv("NREXX_MODULE_ALIAS");
    for (const char *p = list; p && *p;) {
        const char *end = strchr(p, ',');
        if (!end) end = p + strlen(p);
        const char *eq = (const char *)memchr(p, '=', (size_t)(end - p));
        if (eq) {
            const char *from = p, *fromEnd = eq, *to = eq + 1, *toEnd = end;
            while (from < fromEnd && *from == ' ') from++;
            while (fromEnd > from && fromEnd[-1] == ' ') fromEnd--;
            while (to < toEnd && *to == ' ') to++;
            while (toEnd > to && toEnd[-1] == ' ') toEnd--;
            if (to < toEnd && sameNameIgnoringCase(from, (size_t)(fromEnd - from), module))
                return ApiString(to, (size_t)(toEnd - to));
        }
        p = *end ? end + 1 : end;
    }
    return module;
}

// The directory of this library (with its final "/"), where the modules
// installed with it live; "" when unknown.
ApiString ownDirectory() {
    Dl_info info;
    if (!dladdr((void *)&openModule, &info) || !info.dli_fname) return "";
    const char *slash = strrchr(info.dli_fname, '/');
    return slash ? ApiString(info.dli_fname, (size_t)(slash - info.dli_fname + 1)) : "";
}

// lib<module>.so, then <module>.so, in dir ("": along the search path).
void *openIn(const ApiString &dir, const char *module) {
    ApiString name = dir + "lib" + module + ".so";
    if (void *h = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL)) return h;
    name = dir + module + ".so";
    return dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
}

}  // namespace

void *openModule(const char *given) {
    if (!given || !*given) return nullptr;
    ApiString alias = aliasedModule(given);
    const char *module = alias.c_str();
    if (!strchr(module, '/')) {
        if (void *h = openIn("", module)) return h;
        ApiString here = ownDirectory();
        if (!here.empty())
            if (void *h = openIn(here, module)) return h;
    }
    return dlopen(module, RTLD_NOW | RTLD_LOCAL);
}

void *findModuleEntry(void *handle, const char *entry) {
    if (!handle || !entry || !*entry) return nullptr;
    dlerror();
    return dlsym(handle, entry);
}
