/*
 * Maps names to their registrations and turns a name into a callable address, loading the module
 * behind it on first use. Adding, removing and querying work under the table's lock. Resolving
 * first tries a per-thread cache without the lock, then the table, then the module loader with the
 * lock released. A successful add or remove raises the table's generation before it lets go of the
 * lock, which makes the entries of all threads for that table stale at once.
 */
#include "apisupport/registry.h"
#include <cstring>
#include "apisupport/modules.h"

namespace {

// The last handler each thread resolved in each table. The interpreter asks
// for the same exit before every clause when halt or trace exits are set, so
// a hit must cost no lock. A hit needs the table unchanged since the entry
// was made and the same name (exact bytes); anything else takes the table.
struct ResolveCache {
    uint64_t generation;  // 0: empty
    void *entryPoint;
    char name[56];
};
// One entry per table, not per name: a thread that alternates between two names of one table
// misses each time.
thread_local ResolveCache resolveCache[REGISTRY_CACHE_SLOTS];

void *cachedEntry(Registry &reg, const char *name) {
    ResolveCache &c = resolveCache[reg.cacheSlot];
    // A table's generation starts at 1 and grows, so a zeroed slot does not match.
    if (c.generation != reg.generation.load(std::memory_order_acquire)) return nullptr;
    return strcmp(c.name, name) == 0 ? c.entryPoint : nullptr;
}

void remember(Registry &reg, uint64_t generation, const char *name, void *entryPoint) {
    ResolveCache &c = resolveCache[reg.cacheSlot];
    size_t n = strlen(name);
    // A name of 55 bytes still fits with its terminator; a longer one is not cached and takes the
    // lock on each call.
    if (n >= sizeof c.name) return;
    memcpy(c.name, name, n + 1);
    c.entryPoint = entryPoint;
    c.generation = generation;
}

// Call with the lock held, after the list has changed. Adding counts too: a new executable form
// must displace a library handler already cached for that name.
void changed(Registry &reg) { reg.generation.fetch_add(1, std::memory_order_acq_rel); }

// The answer points into the list, so it is good only while the lock is held and the list stays
// unchanged.
Registration *selectRegistration(ApiVector<Registration> &list, const char *module) {
    if (module) {
        for (Registration &r : list)
            if (r.moduleForm && r.module == module) return &r;
        return nullptr;
    }
    for (Registration &r : list)
        if (!r.moduleForm) return &r;
    // Only library forms are left here. Adding appends and removing keeps the order, so the front
    // is the oldest.
    return list.empty() ? nullptr : &list.front();
}

Registration *findRegistration(Registry &reg, const char *name, const char *module) {
    auto it = reg.byName.find(std::string_view(name));
    if (it == reg.byName.end()) return nullptr;
    return selectRegistration(it->second, module);
}

}  // namespace

RegistryResult registryAdd(Registry &reg, const char *name, const char *module,
                           const char *entry, void *entryPoint, void *userData) {
    if (!nameGiven(name)) return REG_BAD_NAME;
    if (module ? (!*module || !nameGiven(entry)) : !entryPoint) return REG_BAD_NAME;
    std::lock_guard<std::mutex> hold(reg.lock);
    auto it = reg.byName.find(std::string_view(name));
    if (it != reg.byName.end()) {
        if (reg.onePerName && !it->second.empty()) return REG_DUPLICATE;
        // A name may hold one executable form and one library form per module: after module A,
        // module B is accepted, but A again is a duplicate even with a different entry.
        for (const Registration &r : it->second)
            if (r.moduleForm == (module != nullptr) && (!module || r.module == module)) return REG_DUPLICATE;
    }
    try {
        // Everything is built before the table changes.
        Registration r;
        r.moduleForm = module != nullptr;
        if (module) { r.module = module; r.entry = entry; }
        r.entryPoint = module ? nullptr : entryPoint;
        r.userData = userData;
        if (it == reg.byName.end()) {
            ApiVector<Registration> list;
            list.push_back(std::move(r));
            reg.byName.emplace(ApiString(name), std::move(list));
        } else {
            it->second.push_back(std::move(r));
        }
    } catch (const std::bad_alloc &) {
        return REG_NO_MEMORY;
    }
    changed(reg);
    return REG_OK;
}

RegistryResult registryRemove(Registry &reg, const char *name, const char *module) {
    if (!nameGiven(name)) return REG_BAD_NAME;
    std::lock_guard<std::mutex> hold(reg.lock);
    auto it = reg.byName.find(std::string_view(name));
    if (it == reg.byName.end()) return REG_NOT_FOUND;
    Registration *r = selectRegistration(it->second, module);
    if (!r) return REG_NOT_FOUND;
    it->second.erase(it->second.begin() + (r - it->second.data()));
    // Drop the name with its last registration, so that the map keeps no empty lists.
    if (it->second.empty()) reg.byName.erase(it);
    changed(reg);
    return REG_OK;
}

RegistryResult registryQuery(Registry &reg, const char *name, const char *module, void **userData) {
    if (!nameGiven(name)) return REG_BAD_NAME;
    std::lock_guard<std::mutex> hold(reg.lock);
    Registration *r = findRegistration(reg, name, module);
    if (!r) return REG_NOT_FOUND;
    if (userData) *userData = r->userData;
    return REG_OK;
}

RegistryResult registryResolve(Registry &reg, const char *name, const char *module, void **entryPoint) {
    if (!nameGiven(name)) return REG_BAD_NAME;
    // The cache entry does not record a module, so only lookups without one may use it.
    if (!module) {
        if (void *hit = cachedEntry(reg, name)) {
            *entryPoint = hit;
            return REG_OK;
        }
    }
    // Copies, because the registration may be gone once the lock is released.
    ApiString moduleName, entryName;
    try {
        std::lock_guard<std::mutex> hold(reg.lock);
        Registration *r = findRegistration(reg, name, module);
        if (!r) return REG_NOT_FOUND;
        // The executable form is never stored with a null address, so null means a library form
        // not loaded yet.
        if (r->entryPoint) {
            *entryPoint = r->entryPoint;
            // Relaxed is enough: the generation changes only under this lock, so it belongs to the
            // registration just read.
            if (!module) remember(reg, reg.generation.load(std::memory_order_relaxed), name, r->entryPoint);
            return REG_OK;
        }
        moduleName = r->module;
        entryName = r->entry;
    } catch (const std::bad_alloc &) {
        return REG_NO_MEMORY;
    }
    // Load outside the lock: the module's initialisation may register handlers.
    void *handle;
    try {
        handle = openModule(moduleName.c_str());
    } catch (const std::bad_alloc &) {
        return REG_NO_MEMORY;
    }
    if (!handle) return REG_MODULE_NOT_FOUND;
    void *address = findModuleEntry(handle, entryName.c_str());
    if (!address) return REG_ENTRY_NOT_FOUND;
    {
        // The registration may have been removed or replaced during the load, so it is looked up
        // again and gets the address only if module and entry still agree. The caller gets the
        // address either way.
        std::lock_guard<std::mutex> hold(reg.lock);
        Registration *r = findRegistration(reg, name, module);
        if (r && r->moduleForm && r->module == moduleName && r->entry == entryName) r->entryPoint = address;
    }
    *entryPoint = address;
    return REG_OK;
}
