// Subcommand handlers: registration, query and the call that delivers a
// command to the handler of an environment.
#include "apisupport/registry.h"
#include "nrexx.h"

namespace {

// Cache slot 0 must belong to this table alone: tables count generations from the same start, so a
// shared slot could answer with another table's handler. False lets one environment have an
// executable form and several library forms.
Registry &subcomTable() { return staticRegistry<0>(false); }

uint32_t subcomCode(RegistryResult r) {
    switch (r) {
    case REG_NO_MEMORY: return RXSUBCOM_NOEMEM;
    case REG_OK: return RXSUBCOM_OK;
    case REG_DUPLICATE: return RXSUBCOM_DUP;
    case REG_NOT_FOUND: return RXSUBCOM_NOTREG;
    case REG_BAD_NAME: return RXSUBCOM_BADENTRY;
    case REG_MODULE_NOT_FOUND:
    case REG_ENTRY_NOT_FOUND: return RXSUBCOM_LOADERR;
    }
    return RXSUBCOM_NOTREG;
}

}  // namespace

extern "C" {

NREXX_API uint32_t RexxRegisterSubcomExe(const char *envname, RexxSubcomHandler *handler, void *userdata) {
    return subcomCode(registryAdd(subcomTable(), envname, nullptr, nullptr, (void *)handler, userdata));
}

NREXX_API uint32_t RexxRegisterSubcomDll(const char *envname, const char *module, const char *entry,
                                         void *userdata, uint32_t dropauth) {
    (void)dropauth;
    // A null module would mean the executable form to registryAdd; an empty one is refused there.
    if (!module) return RXSUBCOM_BADENTRY;
    return subcomCode(registryAdd(subcomTable(), envname, module, entry, nullptr, userdata));
}

NREXX_API uint32_t RexxDeregisterSubcom(const char *envname, const char *module) {
    return subcomCode(registryRemove(subcomTable(), envname, module));
}

NREXX_API uint32_t RexxQuerySubcom(const char *envname, const char *module, uint16_t *flag, void **userdata) {
    uint32_t rc = subcomCode(registryQuery(subcomTable(), envname, module, userdata));
    // Written on failure too, as 0, whereas the user data is set only when the registration is
    // found.
    if (flag) *flag = rc == RXSUBCOM_OK ? RXSUBCOM_ISREG : 0;
    return rc;
}

// The frame that runs the handler holds only plain values: a second break
// may abandon the handler with a long jump through it.
NREXX_API uint32_t RexxCallSubcom(const char *envname, const char *module, PRXSTRING command,
                                  uint16_t *flags, uint16_t *retc, PRXSTRING result) {
    // Checked before resolving, so a call without a command loads no module.
    if (!command) return RXSUBCOM_BADENTRY;
    void *entry = nullptr;
    uint32_t rc = subcomCode(registryResolve(subcomTable(), envname, module, &entry));
    if (rc != RXSUBCOM_OK) return rc;
    uint16_t localFlags = 0;
    RXSTRING localResult = {0, nullptr};
    // The handler gets usable flag and result pointers even when the caller passed null. A
    // caller's own flag word goes in with the value it already holds.
    uint16_t *flagWord = flags ? flags : &localFlags;
    uint32_t value = ((RexxSubcomHandler *)entry)(command, flagWord, result ? result : &localResult);
    // Only the low 16 bits are kept: 65537 arrives as 1.
    if (retc) *retc = (uint16_t)value;
    // OK says that the handler was called; how the command fared is in the flags and the return
    // code.
    return RXSUBCOM_OK;
}

}  // extern "C"
