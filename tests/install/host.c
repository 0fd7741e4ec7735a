/* A host program in C, built against the installed interpreter. */
#include <stdio.h>
#include <string.h>
#include <nrexx.h>

static int failures = 0;
#define CHECK(cond) do { if (!(cond)) { printf("FAILED: %s (line %d)\n", #cond, __LINE__); failures++; } } while (0)

int main(void) {
    RXSTRING arg;
    RXSTRING result;
    int16_t retc = 12345;
    char name[64];
    uint32_t dup = 0, count = 99;
    RXSTRING line;
    char *mem;

    MAKERXSTRING(arg, "an argument", 11);
    result.strlength = 0;
    result.strptr = NULL;
    /* A program that does not exist cannot be set up; retc is left alone. */
    CHECK(RexxStart(1, &arg, "no-such-program-for-the-install-test", NULL, "CMD", RXCOMMAND,
                    NULL, &retc, &result) == -3);
    CHECK(retc == 12345);
    CHECK(result.strptr == NULL);

    mem = (char *)RexxAllocateMemory(100);
    CHECK(mem != NULL);
    strcpy(mem, "memory for the API");
    CHECK(RexxFreeMemory(mem) == 0);

    /* The API support module is linked too. */
    CHECK(RexxCreateQueue(name, sizeof name, "INSTALLTEST", &dup) == 0);
    MAKERXSTRING(line, "queued", 6);
    CHECK(RexxAddQueue(name, &line, 0) == 0);
    CHECK(RexxQueryQueue(name, &count) == 0);
    CHECK(count == 1);
    CHECK(RexxDeleteQueue(name) == 0);

    if (failures) return 1;
    printf("install host ok\n");
    return 0;
}
