/* Handlers loaded by name from the tests of the API support module. */
#include <stdio.h>
#include <string.h>
#include "nrexx.h"

/* The header gives C the same packed layouts as C++. */
#define PTR sizeof(void *)
_Static_assert(sizeof(RXFNCCAL_PARM) == 1 + PTR + 2 + PTR + 2 + 2 + PTR + sizeof(RXSTRING), "RXFNCCAL_PARM");
_Static_assert(sizeof(RXCMDHST_PARM) == 1 + PTR + 2 + PTR + 2 + 2 * sizeof(RXSTRING), "RXCMDHST_PARM");
_Static_assert(sizeof(RXMSQPSH_PARM) == 1 + sizeof(RXSTRING), "RXMSQPSH_PARM");
_Static_assert(sizeof(RXHLTTST_PARM) == 1 && sizeof(RXTRCTST_PARM) == 1, "flag blocks");
_Static_assert(sizeof(RXSYSEXIT16) == 6 && sizeof(SHVBLOCK16) == 30 && sizeof(RXSTRING16) == 8, "16-bit records");

static void setResult(PRXSTRING r, const char *text) {
    size_t n = strlen(text);
    if (r->strptr && r->strlength >= n) {
        memcpy(r->strptr, text, n);
        r->strlength = (uint32_t)n;
    }
}

/* Answers "module:" followed by the command; the return code is its length. */
NREXX_API uint32_t moduleSubcom(PRXSTRING command, uint16_t *flags, PRXSTRING retstr) {
    char text[300];
    snprintf(text, sizeof text, "module:%.*s", (int)command->strlength, command->strptr);
    setResult(retstr, text);
    *flags = command->strlength == 0 ? RXSUBCOM_ERROR : 0;
    return command->strlength;
}

/* Answers the argument count and the queue name; an incorrect call without arguments. */
NREXX_API uint32_t moduleFunction(const char *name, uint32_t argc, PRXSTRING argv, const char *queuename,
                                  PRXSTRING retstr) {
    char text[300];
    (void)argv;
    if (argc == 0) return 40;
    snprintf(text, sizeof text, "%s %u %s", name, argc, queuename);
    setResult(retstr, text);
    return 0;
}

/* Handles SAY lines, leaves everything else to the interpreter. */
NREXX_API int32_t moduleExit(int32_t exitcode, int32_t subfunction, PEXIT parmblock) {
    (void)parmblock;
    return exitcode == RXSIO && subfunction == RXSIOSAY ? RXEXIT_HANDLED : RXEXIT_NOT_HANDLED;
}
