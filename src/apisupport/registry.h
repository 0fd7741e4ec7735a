// One table of registrations (subcommand handlers, functions or exits):
// a name maps to its executable-form registration and its library-form
// registrations, one per module. Each table has its own lock, held only
// while the table is read or changed, never while a handler runs or a
// module is being loaded.
#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>
#include "apisupport/api_memory.h"

enum RegistryResult {
    REG_OK,
    REG_DUPLICATE,         // the same name is already registered (in that module)
    REG_NOT_FOUND,
    REG_BAD_NAME,          // name, module or entry null or empty
    REG_MODULE_NOT_FOUND,
    REG_ENTRY_NOT_FOUND,
    REG_NO_MEMORY,         // the table is as it was
};

struct Registration {
    bool moduleForm;       // library form: module and entry are set
    ApiString module;
    ApiString entry;
    void *entryPoint;      // the handler; for the library form null until first use
    void *userData;
};

struct Registry {
    std::mutex lock;
    ApiNameMap<ApiVector<Registration>> byName;
    bool onePerName = false;  // a name may be registered only once, in any form
    int cacheSlot = 0;        // this table's entry in each thread's lookup cache
    std::atomic<uint64_t> generation{1};  // changes whenever a registration goes or comes
};

constexpr int REGISTRY_CACHE_SLOTS = 3;

// A table that lives until the process ends, built in place (no allocation).
template <int Slot>
Registry &staticRegistry(bool onePerName) {
    alignas(Registry) static unsigned char storage[sizeof(Registry)];
    static Registry *table = [onePerName] {
        Registry *t = new (storage) Registry;
        t->onePerName = onePerName;
        t->cacheSlot = Slot;
        return t;
    }();
    return *table;
}

// module null: executable form with entryPoint; else library form with entry.
RegistryResult registryAdd(Registry &reg, const char *name, const char *module,
                           const char *entry, void *entryPoint, void *userData);
// module null selects the executable form if there is one, else the oldest
// library form; otherwise the registration of that module.
RegistryResult registryRemove(Registry &reg, const char *name, const char *module);
RegistryResult registryQuery(Registry &reg, const char *name, const char *module, void **userData);
// Find the handler, loading its module on first use.
RegistryResult registryResolve(Registry &reg, const char *name, const char *module, void **entryPoint);
