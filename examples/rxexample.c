/* An example library of external REXX functions. A program loads them with
   RXFUNCADD, for instance:

       call rxfuncadd 'ExReverse', 'rxexample', 'ExReverse'
       say exreverse('abc')

   Each function gets its arguments as counted strings, answers through
   retstr (a 256-byte buffer it may replace with malloc memory) and returns
   0 for a valid call, non-zero for an incorrect one (REXX error 40). */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include "nrexx.h"

/* Copy text into the result, taking new memory when it does not fit. */
static int answer(PRXSTRING retstr, const char *text, size_t n) {
    if (n > retstr->strlength) {
        char *p = (char *)RexxAllocateMemory(n + 1);
        if (!p) return 1;
        retstr->strptr = p;
    }
    memcpy(retstr->strptr, text, n);
    retstr->strlength = (uint32_t)n;
    return 0;
}

/* EXREVERSE(string): the string backwards. */
NREXX_API uint32_t ExReverse(const char *name, uint32_t argc, PRXSTRING argv, const char *queue,
                             PRXSTRING retstr) {
    (void)name;
    (void)queue;
    if (argc != 1 || !argv[0].strptr) return 1;
    uint32_t n = argv[0].strlength;
    char *text = (char *)malloc(n + 1);
    if (!text) return 1;
    for (uint32_t i = 0; i < n; i++) text[i] = argv[0].strptr[n - 1 - i];
    int rc = answer(retstr, text, n);
    free(text);
    return (uint32_t)rc;
}

/* EXSUM(n1, n2, ...): the sum of whole numbers; omitted arguments count 0. */
NREXX_API uint32_t ExSum(const char *name, uint32_t argc, PRXSTRING argv, const char *queue, PRXSTRING retstr) {
    (void)name;
    (void)queue;
    long long sum = 0;
    for (uint32_t i = 0; i < argc; i++) {
        if (!argv[i].strptr) continue;
        char *end;
        long long v = strtoll(argv[i].strptr, &end, 10);
        if (end == argv[i].strptr || *end) return 1;
        sum += v;
    }
    char text[32];
    int n = snprintf(text, sizeof text, "%lld", sum);
    return (uint32_t)answer(retstr, text, (size_t)n);
}

/* EXSETVAR(name, value): sets the caller's variable through the
   shared-variable interface; answers the previous value. */
NREXX_API uint32_t ExSetVar(const char *name, uint32_t argc, PRXSTRING argv, const char *queue,
                            PRXSTRING retstr) {
    (void)name;
    (void)queue;
    if (argc != 2 || !argv[0].strptr || !argv[1].strptr) return 1;
    SHVBLOCK fetch, set;
    memset(&fetch, 0, sizeof fetch);
    memset(&set, 0, sizeof set);
    fetch.shvnext = &set;
    fetch.shvcode = RXSHV_SYFET;
    fetch.shvname = argv[0];
    set.shvcode = RXSHV_SYSET;
    set.shvname = argv[0];
    set.shvvalue = argv[1];
    uint32_t rc = RexxVariablePool(&fetch);
    if (rc & (RXSHV_BADN | RXSHV_BADF | RXSHV_MEMFL)) return 1;
    int bad = answer(retstr, fetch.shvvalue.strptr, fetch.shvvalue.strlength);
    RexxFreeMemory(fetch.shvvalue.strptr);
    return (uint32_t)bad;
}

/* EXQUEUE(): the name of the program's active data queue. */
NREXX_API uint32_t ExQueue(const char *name, uint32_t argc, PRXSTRING argv, const char *queue,
                           PRXSTRING retstr) {
    (void)name;
    (void)argv;
    if (argc != 0) return 1;
    return (uint32_t)answer(retstr, queue, strlen(queue));
}
