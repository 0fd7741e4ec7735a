// The built-in and system function tables: order, lookup and count checks.
#include <gtest/gtest.h>
#include <cstring>
#include "builtin_call.h"

TEST(BuiltinTable, RowsAreSortedAndEachIsFound) {
    // Each row must be found at its own index, and its stored length must match its name.
    for (int32_t i = 0; i < BUILTIN_COUNT; i++) {
        const BuiltinRow &r = builtinTable[i];
        EXPECT_EQ(std::strlen(r.name), r.nameLength);
        EXPECT_EQ(findBuiltin(r.name, r.nameLength), i) << r.name;
        if (i > 0) {
            const BuiltinRow &p = builtinTable[i - 1];
            // Names are compared as bytes over their common length, and a name that begins another
            // comes first, as WORD does before WORDINDEX. The order is strict, so a duplicate
            // fails too.
            size_t n = std::min(p.nameLength, r.nameLength);
            int c = std::memcmp(p.name, r.name, n);
            EXPECT_TRUE(c < 0 || (c == 0 && p.nameLength < r.nameLength)) << p.name << " " << r.name;
        }
        EXPECT_LE(r.minArgs, r.maxArgs);
    }
    // The constants are row indexes, so adding a row means renumbering them in step.
    EXPECT_EQ(findBuiltin("SUBSTR", 6), BIF_SUBSTR);
    EXPECT_EQ(findBuiltin("XRANGE", 6), BIF_XRANGE);
    EXPECT_EQ(findBuiltin("ABBREV", 6), BIF_ABBREV);
    EXPECT_EQ(builtinTable[BIF_MAX].maxArgs, 20);
}

TEST(BuiltinTable, NamesMatchExactly) {
    // The misses cover wrong case, a name cut short or extended, a system function, and a byte
    // above all letters.
    const char *misses[] = {"substr", "Substr", "SUBST", "SUBSTRX", "DB", "WORDSX", "A", "ZZZ", "BEEP", "\xff"};
    for (const char *m : misses) EXPECT_EQ(findBuiltin(m, std::strlen(m)), -1) << m;
    EXPECT_EQ(findBuiltin("", 0), -1);
}

TEST(SystemFunctionTable, RowsAreSortedAndEachIsFound) {
    for (int32_t i = 0; i < SYSTEM_FUNCTION_COUNT; i++) {
        const SystemFunctionRow &r = systemFunctionTable[i];
        EXPECT_EQ(findSystemFunction(r.name, r.nameLength), i) << r.name;
        if (i > 0) {
            EXPECT_LT(std::strcmp(systemFunctionTable[i - 1].name, r.name), 0);
        }
    }
    // System names are matched in upper case only, and built-in names must not be found here.
    EXPECT_EQ(findSystemFunction("SETLOCAL", 8), SYS_SETLOCAL);
    EXPECT_EQ(findSystemFunction("setlocal", 8), -1);
    EXPECT_EQ(findSystemFunction("RXFUNC", 6), -1);
    EXPECT_EQ(findSystemFunction("SUBSTR", 6), -1);
}

TEST(BuiltinDispatch, CountOutsideTheRowIsError40) {
    InvocationContext *ctx = makeTestContext();
    EXPECT_EQ(callNamed(ctx, "SUBSTR", {"abc"}).error, 40);
    EXPECT_EQ(callNamed(ctx, "COPIES", {"a", "2", "3"}).error, 40);
    // Twenty arguments is the largest count a row allows, that of MAX, but far too many for
    // LENGTH.
    BuiltinArgs twenty(20, std::string("1"));
    EXPECT_EQ(callNamed(ctx, "LENGTH", twenty).error, 40);
    EXPECT_EQ(callNamed(ctx, "BEEP", {"440"}, true).error, 40);
    EXPECT_EQ(callNamed(ctx, "RXMESSAGEBOX", {"text"}, true).error, 40);
    // Here the count is right and the value is refused: 99 is accepted and 100 is not, while text
    // that is no number gives 26.
    EXPECT_EQ(callNamed(ctx, "ERRORTEXT", {"100"}).error, 40);
    EXPECT_EQ(callNamed(ctx, "ERRORTEXT", {"-1"}).error, 40);
    EXPECT_EQ(callNamed(ctx, "ERRORTEXT", {"x"}).error, 26);
    EXPECT_EQ(callNamed(ctx, "ERRORTEXT", {"99"}).error, 0);
    destroyTestContext(ctx);
}
