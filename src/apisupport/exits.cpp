// Exit handlers: registration, query and the call the interpreter makes at
// each exit point.
#include "apisupport/registry.h"
#include "nrexx.h"

namespace {

// Every call below reaches the exit table through this accessor, so they all work on the same
// registry.
Registry &exitTable() { return staticRegistry<2>(false); }

// A missing module and a missing entry point both become RXEXIT_LOADERR, so an exit's caller
// cannot tell the two apart.
uint32_t exitCode(RegistryResult r) {
    switch (r) {
    case REG_NO_MEMORY: return RXEXIT_NOEMEM;
    case REG_OK: return RXEXIT_OK;
    case REG_DUPLICATE: return RXEXIT_DUP;
    case REG_NOT_FOUND: return RXEXIT_NOTREG;
    case REG_BAD_NAME: return RXEXIT_BADENTRY;
    case REG_MODULE_NOT_FOUND:
    case REG_ENTRY_NOT_FOUND: return RXEXIT_LOADERR;
    }
    // Reached only when r matches none of the cases.
    return RXEXIT_NOTREG;
}

}  // namespace

extern "C" {

NREXX_API uint32_t RexxRegisterExitExe(const char *name, RexxExitHandler *handler, void *userdata) {
    return exitCode(registryAdd(exitTable(), name, nullptr, nullptr, (void *)handler, userdata));
}

NREXX_API uint32_t RexxRegisterExitDll(const char *name, const char *module, const char *entry,
                                       void *userdata, uint32_t dropauth) {
    (void)dropauth;
    // A null module is how RexxRegisterExitExe marks a handler given by address, so it must not
    // get through from here.
    if (!module) return RXEXIT_BADENTRY;
    return exitCode(registryAdd(exitTable(), name, module, entry, nullptr, userdata));
}

NREXX_API uint32_t RexxDeregisterExit(const char *name, const char *module) {
    return exitCode(registryRemove(exitTable(), name, module));
}

NREXX_API uint32_t RexxQueryExit(const char *name, const char *module, uint16_t *flag, void **userdata) {
    uint32_t rc = exitCode(registryQuery(exitTable(), name, module, userdata));
    // Written on failure too, so the caller reads 0 and not whatever the variable held before.
    if (flag) *flag = rc == RXEXIT_OK ? RXEXIT_ISREG : 0;
    return rc;
}

// A handler that is not registered, or whose module cannot be loaded, counts
// as a failing handler.
NREXX_API int32_t RexxCallExit(const char *name, const char *module, int32_t exitcode, int32_t subfunction,
                               PEXIT parmblock) {
    void *entry = nullptr;
    if (registryResolve(exitTable(), name, module, &entry) != REG_OK) return RXEXIT_RAISE_ERROR;
    // The handler's result goes back unchanged; a handler that itself returns RXEXIT_RAISE_ERROR
    // looks the same as one that could not be resolved.
    return ((RexxExitHandler *)entry)(exitcode, subfunction, parmblock);
}

}  // extern "C"
