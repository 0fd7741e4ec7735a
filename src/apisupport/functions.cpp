// External functions registered by name: registration, query and call.
#include "apisupport/registry.h"
#include "nrexx.h"

namespace {

Registry &functionTable() { return staticRegistry<1>(true); }

// Unlike the exit codes, a missing module and a missing entry point keep separate results here.
uint32_t functionCode(RegistryResult r) {
    switch (r) {
    case REG_NO_MEMORY: return RXFUNC_NOMEM;
    case REG_OK: return RXFUNC_OK;
    case REG_DUPLICATE: return RXFUNC_DEFINED;
    case REG_NOT_FOUND: return RXFUNC_NOTREG;
    case REG_BAD_NAME: return RXFUNC_BADTYPE;
    case REG_MODULE_NOT_FOUND: return RXFUNC_MODNOTFND;
    case REG_ENTRY_NOT_FOUND: return RXFUNC_ENTNOTFND;
    }
    return RXFUNC_NOTREG;
}

}  // namespace

extern "C" {

NREXX_API uint32_t RexxRegisterFunctionExe(const char *name, RexxFunctionHandler *handler) {
    return functionCode(registryAdd(functionTable(), name, nullptr, nullptr, (void *)handler, nullptr));
}

NREXX_API uint32_t RexxRegisterFunctionDll(const char *name, const char *module, const char *entry) {
    // A null module would make this look like a registration by address, with no address given.
    if (!module) return RXFUNC_BADTYPE;
    return functionCode(registryAdd(functionTable(), name, module, entry, nullptr, nullptr));
}

NREXX_API uint32_t RexxDeregisterFunction(const char *name) {
    // Functions are found by name alone, so the module argument is null here, in the query and in
    // the call.
    return functionCode(registryRemove(functionTable(), name, nullptr));
}

NREXX_API uint32_t RexxQueryFunction(const char *name) {
    return functionCode(registryQuery(functionTable(), name, nullptr, nullptr));
}

// The frame that runs the function holds only plain values: a second break
// may abandon the function with a long jump through it.
NREXX_API uint32_t RexxCallFunction(const char *name, uint32_t argc, PRXSTRING argv, uint16_t *retc,
                                    PRXSTRING result, const char *queuename) {
    void *entry = nullptr;
    // Resolved before any output is touched: on failure *retc and result keep their old contents.
    uint32_t rc = functionCode(registryResolve(functionTable(), name, nullptr, &entry));
    if (rc != RXFUNC_OK) return rc;
    // Stands in when the caller passes no result, so the handler gets a valid pointer either way.
    RXSTRING localResult = {0, nullptr};
    uint32_t value = ((RexxFunctionHandler *)entry)(name, argc, argv, queuename ? queuename : "SESSION",
                                                    result ? result : &localResult);
    // The handler's value is data, not the status of the call: a handler returning 40 gives *retc
    // = 40 and still RXFUNC_OK.
    if (retc) *retc = (uint16_t)value;
    return RXFUNC_OK;
}

}  // extern "C"
