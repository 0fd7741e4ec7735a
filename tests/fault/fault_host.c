/* Host calls under allocation failure: every call answers success or its
   documented out-of-memory code (a program: 0 or -5), and a failed call
   leaves the library usable. Prints "host done" and exits 0 when every
   answer was acceptable; otherwise names the call and exits 1. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include "nrexx.h"

/* Becomes 1 at the first unacceptable answer and is not reset; main returns it as the exit status. */
static int bad;

/* Accepts exactly two answers, ok and nomem. Another one is reported and the run goes on, so one
   run can name several calls. */
static void check(const char *what, long rc, long ok, long nomem) {
    if (rc != ok && rc != nomem) {
        printf("%s answered %ld\n", what, rc);
        bad = 1;
    }
}

static uint32_t envHandler(PRXSTRING command, uint16_t *flags, PRXSTRING result) {
    (void)command;
    *flags = 0;
    /* The two digits are written only when the offered buffer can hold them; there is no
       terminating zero, as the length tells the size. */
    if (result->strptr && result->strlength >= 2) {
        memcpy(result->strptr, "17", 2);
        result->strlength = 2;
    }
    return 0;
}

static uint32_t twice(const char *name, uint32_t argc, PRXSTRING argv, const char *queue, PRXSTRING result) {
    (void)name; (void)queue;
    if (argc != 1) return 40;
    SHVBLOCK b;
    /* Clearing the block also leaves its chain pointer null, so the request consists of this one
       block. */
    memset(&b, 0, sizeof b);
    char var[] = "FROMHOST";
    char value[] = "set by the function";
    /* A symbolic set, so the name is treated as the program would treat it; the program shows the
       value through fromhost. */
    b.shvcode = RXSHV_SYSET;
    b.shvname.strptr = var;
    b.shvname.strlength = strlen(var);
    b.shvvalue.strptr = value;
    b.shvvalue.strlength = strlen(value);
    RexxVariablePool(&b);
    /* New memory for the result, as a function with a long one would take
       (when there is none the function answers in the offered buffer). */
    char *p = (char *)RexxAllocateMemory(2 * argv[0].strlength + 1);
    if (!p) p = result->strptr;
    /* The argument is laid down twice, end to end. For ab, 5 bytes are asked for and 4 are filled
       with abab, giving length 4. */
    memcpy(p, argv[0].strptr, argv[0].strlength);
    memcpy(p + argv[0].strlength, argv[0].strptr, argv[0].strlength);
    result->strptr = p;
    result->strlength = 2 * argv[0].strlength;
    return 0;
}

static int32_t sayExit(int32_t code, int32_t sub, PEXIT block) {
    (void)code; (void)block;
    return sub == RXSIOSAY ? RXEXIT_NOT_HANDLED : RXEXIT_NOT_HANDLED;
}

static long run(const char *source, int argc, const char *arg, PRXSYSEXIT exits, int keepImage) {
    RXSTRING argv[1];
    argv[0].strptr = (char *)arg;
    argv[0].strlength = arg ? (uint32_t)strlen(arg) : 0;
    /* The first entry is the source. The second starts empty and receives the translated image,
       which the caller has to free. */
    RXSTRING instore[2] = {{(uint32_t)strlen(source), (char *)source}, {0, NULL}};
    RXSTRING result = {0, NULL};
    int16_t retc = 0;
    int32_t rc = RexxStart(argc, argv, "FAULTHOST", instore, "HOSTENV", RXFUNCTION, exits, &retc, &result);
    if (rc == 0 && result.strptr) printf("result %.*s\n", (int)result.strlength, result.strptr);
    RexxFreeMemory(result.strptr);
    /* An image exists only after a successful run, so the second run depends on both the return
       code and the pointer. */
    if (keepImage && rc == 0 && instore[1].strptr) {
        /* Run again from the image alone. */
        RXSTRING again[2] = {{0, NULL}, instore[1]};
        RXSTRING r2 = {0, NULL};
        int32_t rc2 = RexxStart(argc, argv, "FAULTHOST", again, "HOSTENV", RXFUNCTION, exits, &retc, &r2);
        check("RexxStart from the image", rc2, 0, -5);
        RexxFreeMemory(r2.strptr);
    }
    /* The second run used this same pointer, so the image must not be freed earlier. */
    RexxFreeMemory(instore[1].strptr);
    /* Only the first run's code is returned; the second was checked above. */
    return rc;
}

int main(int argc, char **argv) {
    const char *macroFile = argc > 1 ? argv[1] : "fault-host.macros";
    /* subcom, fn and ex remember which registrations worked. They decide whether the program that
       needs them runs and what is deregistered at the end. */
    int subcom = RexxRegisterSubcomExe("HOSTENV", envHandler, NULL) == 0;
    check("RexxRegisterSubcomExe", subcom ? 0 : 1002, 0, RXSUBCOM_NOEMEM);
    int fn = RexxRegisterFunctionExe("TWICE", twice) == 0;
    check("RexxRegisterFunctionExe", fn ? 0 : 20, 0, RXFUNC_NOMEM);
    int ex = RexxRegisterExitExe("SAYEXIT", sayExit, NULL) == 0;
    check("RexxRegisterExitExe", ex ? 0 : 1002, 0, RXEXIT_NOEMEM);

    char qname[256];
    uint32_t dup = 0;
    uint32_t created = RexxCreateQueue(qname, sizeof qname, "FAULTQ", &dup);
    check("RexxCreateQueue", created, 0, RXQUEUE_NOEMEM);
    for (int i = 0; i < 5; i++) {
        char text[32];
        snprintf(text, sizeof text, "queued line %d", i);
        RXSTRING line = {(uint32_t)strlen(text), text};
        /* Without a queue of its own the test passes NULL, because qname has not been filled in. */
        check("RexxAddQueue", RexxAddQueue(created == 0 ? qname : NULL, &line, RXQUEUE_FIFO), 0, RXQUEUE_NOEMEM);
    }
    uint32_t count = 0;
    check("RexxQueryQueue", RexxQueryQueue(created == 0 ? qname : NULL, &count), 0, RXQUEUE_NOEMEM);
    RXSTRING got = {0, NULL};
    REXXDATETIME stamp;
    uint32_t pulled = RexxPullQueue(created == 0 ? qname : NULL, &got, &stamp, RXQUEUE_NOWAIT);
    /* An empty queue is acceptable too, since each of the adds may have failed for want of memory. */
    if (pulled != RXQUEUE_EMPTY) check("RexxPullQueue", pulled, 0, RXQUEUE_NOEMEM);
    RexxFreeMemory(got.strptr);

    /* One pass through the command handler, the function, the SAY exit and the queue. With
       argument ab and enough memory x is abab and rc is 17, so the result is abab 17. */
    const char *program =
        "parse arg a\n"
        "'some command'\n"
        "x = twice(a)\n"
        "say 'said' x rc fromhost\n"
        "queue 'from the program'\n"
        "do queued(); pull .; end\n"
        "return x rc";
    RXSYSEXIT exits[] = {{"SAYEXIT", RXSIO}, {NULL, RXENDLST}};
    /* Run only with all three handlers in place; otherwise the program could fail for a reason
       other than memory. */
    if (subcom && fn && ex) check("RexxStart", run(program, 1, "ab", exits, 1), 0, -5);
    check("RexxStart (no function)", run("return 'plain' || 'text'", 0, NULL, NULL, 0), 0, -5);

    const char *macroSource = "return 'macro' arg(1)";
    RXSTRING instore[2] = {{(uint32_t)strlen(macroSource), (char *)macroSource}, {0, NULL}};
    /* //T asks for translation without execution, so the only product is the image in instore[1]. */
    RXSTRING option = {3, (char *)"//T"};
    int16_t retc = 0;
    int32_t translated = RexxStart(1, &option, "MACROSRC", instore, NULL, RXCOMMAND, NULL, &retc, NULL);
    check("RexxStart (translate only)", translated, 0, -5);
    if (translated == 0 && instore[1].strptr) {
        uint32_t added = RexxAddMacroImage("FAULTMAC", &instore[1], RXMACRO_SEARCH_BEFORE);
        check("RexxAddMacroImage", added, 0, RXMACRO_NO_STORAGE);
        if (added == 0) {
            check("RexxStart (macro)", run("return faultmac('x')", 0, NULL, NULL, 0), 0, -5);
            /* A count of 0 with no name list means the whole macro space. */
            uint32_t saved = RexxSaveMacroSpace(0, NULL, macroFile);
            check("RexxSaveMacroSpace", saved, 0, RXMACRO_NO_STORAGE);
            uint32_t dropped = RexxDropMacro("FAULTMAC");
            check("RexxDropMacro", dropped, 0, RXMACRO_NO_STORAGE);
            /* Loading needs both the file written by the save and a macro space that no longer
               holds the name. */
            if (saved == 0 && dropped == 0) {
                uint32_t loaded = RexxLoadMacroSpace(0, NULL, macroFile);
                check("RexxLoadMacroSpace", loaded, 0, RXMACRO_NO_STORAGE);
            }
            remove(macroFile);
            uint16_t pos = 0;
            uint32_t q = RexxQueryMacro("FAULTMAC", &pos);
            /* Not found is a fair answer, because the load may have failed or been skipped after
               the drop. */
            if (q != RXMACRO_NOT_FOUND) check("RexxQueryMacro", q, 0, RXMACRO_NO_STORAGE);
            uint32_t cleared = RexxClearMacroSpace();
            if (cleared != RXMACRO_NOT_FOUND) check("RexxClearMacroSpace", cleared, 0, RXMACRO_NO_STORAGE);
        }
    }
    RexxFreeMemory(instore[1].strptr);

    if (created == 0) check("RexxDeleteQueue", RexxDeleteQueue(qname), 0, RXQUEUE_NOEMEM);
    if (subcom) RexxDeregisterSubcom("HOSTENV", NULL);
    if (fn) RexxDeregisterFunction("TWICE");
    if (ex) RexxDeregisterExit("SAYEXIT", NULL);
    /* Printed whatever the checks found; the exit status tells whether they passed. */
    printf("host done\n");
    return bad;
}
