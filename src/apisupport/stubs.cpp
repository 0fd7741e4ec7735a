// Temporary entry points of the API support module until the real tables land.
#include "nrexx.h"

extern "C" {
// Registration fails with the out-of-memory code whatever the arguments, so a caller does not go
// on believing that its handler is in place.
NREXX_API uint32_t RexxRegisterSubcomExe(const char *, RexxSubcomHandler *, void *) { return RXSUBCOM_NOEMEM; }
NREXX_API uint32_t RexxRegisterSubcomDll(const char *, const char *, const char *, void *, uint32_t) { return RXSUBCOM_NOEMEM; }
NREXX_API uint32_t RexxDeregisterSubcom(const char *, const char *) { return RXSUBCOM_NOTREG; }
// The flag is cleared as well, so a caller that tests it instead of the return code also sees no
// registration. The user data pointer is not written.
NREXX_API uint32_t RexxQuerySubcom(const char *, const char *, uint16_t *flag, void **) { if (flag) *flag = 0; return RXSUBCOM_NOTREG; }
// No handler runs, and the flags, return code and result stay as the caller left them; check the
// answer before reading them.
NREXX_API uint32_t RexxCallSubcom(const char *, const char *, PRXSTRING, uint16_t *, uint16_t *, PRXSTRING) { return RXSUBCOM_NOTREG; }
NREXX_API uint32_t RexxRegisterFunctionExe(const char *, RexxFunctionHandler *) { return RXFUNC_NOMEM; }
NREXX_API uint32_t RexxRegisterFunctionDll(const char *, const char *, const char *) { return RXFUNC_NOMEM; }
NREXX_API uint32_t RexxDeregisterFunction(const char *) { return RXFUNC_NOTREG; }
NREXX_API uint32_t RexxQueryFunction(const char *) { return RXFUNC_NOTREG; }
NREXX_API uint32_t RexxCallFunction(const char *, uint32_t, PRXSTRING, uint16_t *, PRXSTRING, const char *) { return RXFUNC_NOTREG; }
NREXX_API uint32_t RexxRegisterExitExe(const char *, RexxExitHandler *, void *) { return RXEXIT_NOEMEM; }
NREXX_API uint32_t RexxRegisterExitDll(const char *, const char *, const char *, void *, uint32_t) { return RXEXIT_NOEMEM; }
NREXX_API uint32_t RexxDeregisterExit(const char *, const char *) { return RXEXIT_NOTREG; }
NREXX_API uint32_t RexxQueryExit(const char *, const char *, uint16_t *flag, void **) { if (flag) *flag = 0; return RXEXIT_NOTREG; }
// Unlike the other exit entries this answers a signed exit result, so the failure is reported as a
// raised error, not as an unregistered name.
NREXX_API int32_t RexxCallExit(const char *, const char *, int32_t, int32_t, PEXIT) { return RXEXIT_RAISE_ERROR; }
NREXX_API uint32_t RexxAddMacro(const char *, const char *, uint32_t) { return RXMACRO_NOT_INIT; }
NREXX_API uint32_t RexxAddMacroImage(const char *, const RXSTRING *, uint32_t) { return RXMACRO_NO_STORAGE; }
NREXX_API uint32_t RexxDropMacro(const char *) { return RXMACRO_NOT_FOUND; }
// Clearing answers not found, not success, so callers must be ready for a failure code even when
// there is nothing to clear.
NREXX_API uint32_t RexxClearMacroSpace(void) { return RXMACRO_NOT_FOUND; }
NREXX_API uint32_t RexxQueryMacro(const char *, uint16_t *) { return RXMACRO_NOT_FOUND; }
NREXX_API uint32_t RexxReorderMacro(const char *, uint32_t) { return RXMACRO_NOT_FOUND; }
NREXX_API uint32_t RexxSaveMacroSpace(uint32_t, const char **, const char *) { return RXMACRO_NOT_FOUND; }
// No file is opened; the name lists are ignored and loading fails as a file error.
NREXX_API uint32_t RexxLoadMacroSpace(uint32_t, const char **, const char *) { return RXMACRO_FILE_ERROR; }
NREXX_API uint32_t RexxExecuteMacroFunction(const char *, PRXSTRING) { return RXMACRO_NOT_FOUND; }
NREXX_API uint32_t RexxCreateQueue(char *, uint32_t, const char *, uint32_t *) { return RXQUEUE_NOEMEM; }
NREXX_API uint32_t RexxDeleteQueue(const char *) { return RXQUEUE_NOTREG; }
NREXX_API uint32_t RexxAddQueue(const char *, PRXSTRING, uint32_t) { return RXQUEUE_NOEMEM; }
// Returns at once whatever the last argument says, with the string and the time stamp untouched.
NREXX_API uint32_t RexxPullQueue(const char *, PRXSTRING, REXXDATETIME *, uint32_t) { return RXQUEUE_EMPTY; }
// The one entry here that answers OK: whatever its name, a queue looks present with a count of 0,
// which agrees with the empty answer of RexxPullQueue.
NREXX_API uint32_t RexxQueryQueue(const char *, uint32_t *count) { if (count) *count = 0; return RXQUEUE_OK; }
}
