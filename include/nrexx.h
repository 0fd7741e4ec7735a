/* nrexx: public interface of the REXX interpreter library (libnrexx) and
   its API support module (libnrexxapi). Usable from C and C++. */
#ifndef NREXX_H
#define NREXX_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define NREXX_API __attribute__((visibility("default")))

/* A counted string. A null strptr means "no value"; an empty but present
   value has strlength 0 and a non-null strptr. */
typedef struct {
    uint32_t strlength;
    char    *strptr;
} RXSTRING, *PRXSTRING;

#define RXNULLSTRING(r)     (!(r).strptr)
#define RXZEROLENSTRING(r)  ((r).strptr && !(r).strlength)
#define RXVALIDSTRING(r)    ((r).strptr && (r).strlength)
#define RXSTRLEN(r)         (RXNULLSTRING(r) ? 0u : (r).strlength)
#define RXSTRPTR(r)         ((r).strptr)
#define MAKERXSTRING(r, p, l) ((r).strptr = (char *)(p), (r).strlength = (uint32_t)(l))

/* One entry of the exit list passed to RexxStart, ended by code RXENDLST. */
typedef struct {
    const char *sysexit_name;
    int32_t     sysexit_code;
} RXSYSEXIT, *PRXSYSEXIT;

/* Call types of RexxStart. */
#define RXCOMMAND    0
#define RXSUBROUTINE 1
#define RXFUNCTION   2

/* Run a REXX program. See the documentation of each argument in the manual. */
NREXX_API int32_t RexxStart(int32_t argc, PRXSTRING argv, const char *name,
                            PRXSTRING instore, const char *envname,
                            int32_t calltype, PRXSYSEXIT exits,
                            int16_t *retc, PRXSTRING result);

/* Memory handed across the API (results, images, fetched values). */
NREXX_API void *RexxAllocateMemory(size_t size);
NREXX_API int32_t RexxFreeMemory(void *ptr);

#ifdef __cplusplus
}
#endif

#endif /* NREXX_H */
