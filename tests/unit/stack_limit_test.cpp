// Nesting that could exhaust the C stack ends with error 11: nested RexxStart
// calls (each starts a new count of nesting levels) and programs run on a
// host thread with a small stack.
#include <gtest/gtest.h>
#include <pthread.h>
#include <cstring>
#include <string>
#include "nrexx.h"

namespace {

int32_t runSource(const char *source, const char *name) {
    RXSTRING instore[2];
    MAKERXSTRING(instore[0], source, std::strlen(source));
    MAKERXSTRING(instore[1], nullptr, 0);
    RXSTRING result = {0, nullptr};
    int16_t retc = 0;
    char arg[] = "0";
    RXSTRING argv[1];
    MAKERXSTRING(argv[0], arg, 1);
    int32_t rc = RexxStart(1, argv, name, instore, nullptr, RXFUNCTION, nullptr, &retc, &result);
    if (result.strptr) RexxFreeMemory(result.strptr);
    if (instore[1].strptr) RexxFreeMemory(instore[1].strptr);
    return rc;
}

// A registered function that runs a program calling the function again.
int deepest = 0;
int32_t innermostCode = 0;
uint32_t nestAgain(const char *, uint32_t, PRXSTRING, const char *, PRXSTRING ret) {
    static const char *src = "return stacknest()";
    deepest++;
    int32_t rc = runSource(src, "STACKNEST");
    if (innermostCode == 0) innermostCode = rc;
    ret->strlength = 0;
    return rc == 0 ? 0 : 40;
}

TEST(StackLimit, NestedRexxStartEndsWithError11) {
    ASSERT_EQ(RexxRegisterFunctionExe("STACKNEST", nestAgain), 0u);
    int32_t rc = runSource("return stacknest()", "STACKNEST");
    EXPECT_EQ(rc, -40);
    EXPECT_EQ(innermostCode, -11);
    EXPECT_GT(deepest, 50);
    RexxDeregisterFunction("STACKNEST");
}

void *runDeep(void *out) {
    *(int32_t *)out = runSource("parse arg n; return r(n)\n"
                                "r: procedure; parse arg n; interpret 'x = r(' n + 1 ')'; return x",
                                "SMALLSTACK");
    return nullptr;
}

TEST(StackLimit, SmallThreadStackEndsWithError11) {
    for (size_t size : {512 * 1024, 1024 * 1024}) {
        pthread_attr_t attr;
        pthread_attr_init(&attr);
        pthread_attr_setstacksize(&attr, size);
        int32_t rc = 0;
        pthread_t t;
        ASSERT_EQ(pthread_create(&t, &attr, runDeep, &rc), 0);
        pthread_join(t, nullptr);
        pthread_attr_destroy(&attr);
        EXPECT_EQ(rc, -11) << size;
    }
}

}  // namespace
