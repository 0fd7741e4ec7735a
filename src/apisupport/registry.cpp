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
thread_local ResolveCache resolveCache[REGISTRY_CACHE_SLOTS];

void *cachedEntry(Registry &reg, const char *name) {
    ResolveCache &c = resolveCache[reg.cacheSlot];
    if (c.generation != reg.generation.load(std::memory_order_acquire)) return nullptr;
    return strcmp(c.name, name) == 0 ? c.entryPoint : nullptr;
}

void remember(Registry &reg, uint64_t generation, const char *name, void *entryPoint) {
    ResolveCache &c = resolveCache[reg.cacheSlot];
    size_t n = strlen(name);
    if (n >= sizeof c.name) return;
    memcpy(c.name, name, n + 1);
    c.entryPoint = entryPoint;
    c.generation = generation;
}

void changed(Registry &reg) { reg.generation.fetch_add(1, std::memory_order_acq_rel); }

Registration *selectRegistration(std::vector<Registration> &list, const char *module) {
    if (module) {
        for (Registration &r : list)
            if (r.moduleForm && r.module == module) return &r;
        return nullptr;
    }
    for (Registration &r : list)
        if (!r.moduleForm) return &r;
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
    if (it == reg.byName.end()) it = reg.byName.emplace(std::string(name), std::vector<Registration>()).first;
    std::vector<Registration> &list = it->second;
    if (reg.onePerName && !list.empty()) return REG_DUPLICATE;
    for (const Registration &r : list)
        if (r.moduleForm == (module != nullptr) && (!module || r.module == module)) return REG_DUPLICATE;
    Registration r;
    r.moduleForm = module != nullptr;
    if (module) { r.module = module; r.entry = entry; }
    r.entryPoint = module ? nullptr : entryPoint;
    r.userData = userData;
    list.push_back(std::move(r));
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
    if (!module) {
        if (void *hit = cachedEntry(reg, name)) {
            *entryPoint = hit;
            return REG_OK;
        }
    }
    std::string moduleName, entryName;
    {
        std::lock_guard<std::mutex> hold(reg.lock);
        Registration *r = findRegistration(reg, name, module);
        if (!r) return REG_NOT_FOUND;
        if (r->entryPoint) {
            *entryPoint = r->entryPoint;
            if (!module) remember(reg, reg.generation.load(std::memory_order_relaxed), name, r->entryPoint);
            return REG_OK;
        }
        moduleName = r->module;
        entryName = r->entry;
    }
    // Load outside the lock: the module's initialisation may register handlers.
    void *handle = openModule(moduleName.c_str());
    if (!handle) return REG_MODULE_NOT_FOUND;
    void *address = findModuleEntry(handle, entryName.c_str());
    if (!address) return REG_ENTRY_NOT_FOUND;
    {
        std::lock_guard<std::mutex> hold(reg.lock);
        Registration *r = findRegistration(reg, name, module);
        if (r && r->moduleForm && r->module == moduleName && r->entry == entryName) r->entryPoint = address;
    }
    *entryPoint = address;
    return REG_OK;
}
