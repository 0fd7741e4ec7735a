// Every built-in of the string, word, conversion and state families, called
// with arguments drawn from a pool of awkward values, either answers or
// raises one of the errors its argument checks allow: never a crash.
#include <gtest/gtest.h>
#include <random>
#include "builtin_call.h"

// One context serves all the names, so variables set by a VALUE call are still there for later
// calls. The argument count is drawn from the limits in the table row, which keeps the count check
// from hiding the checks on the values.
TEST(BuiltinRobustness, AwkwardArgumentsGiveResultsOrArgumentErrors) {
    const char *names[] = {"ABBREV", "B2X", "BITAND", "BITOR", "BITXOR", "C2D", "C2X", "CENTER", "COMPARE",
                           "COPIES", "D2C", "D2X", "DELSTR", "DELWORD", "INSERT", "LASTPOS", "LEFT", "LENGTH",
                           "OVERLAY", "POS", "REVERSE", "RIGHT", "SPACE", "STRIP", "SUBSTR", "SUBWORD",
                           "TRANSLATE", "VERIFY", "WORD", "WORDINDEX", "WORDLENGTH", "WORDPOS", "WORDS",
                           "X2B", "X2C", "X2D", "XRANGE", "ARG", "CONDITION", "SYMBOL", "VALUE", "DATE", "TIME"};
    // The two-byte entry is built with an explicit length, since its leading zero would otherwise
    // make it an empty string.
    const std::vector<std::optional<std::string>> pool = {
        std::nullopt, std::string(""), std::string(" "), std::string("0"), std::string("1"), std::string("2"),
        std::string("7"), std::string("-1"), std::string("250"), std::string("251"), std::string("100000"),
        std::string("1e3"), std::string("0.5"), std::string("abc"), std::string("a b  c "), std::string("FF"),
        std::string("1 0"), std::string("0F F0"), std::string("x."), std::string("B"), std::string("l"),
        std::string("\0\xff", 2), std::string(300, 'z'), std::string("  many   words  here  ")};
    // A fixed seed makes a failure repeatable. Changing the pool or the names shifts the draws
    // that follow.
    std::mt19937 rng(12345);
    InvocationContext *ctx = makeTestContext();
    ctx->r.numericDigits = 9;
    ctx->r.procedureLevel = 1;
    for (const char *name : names) {
        int32_t row = findBuiltin(name, std::strlen(name));
        // A failed lookup must end the test here, because a row of -1 would index before the
        // table.
        ASSERT_GE(row, 0) << name;
        const BuiltinRow &r = builtinTable[row];
        for (int iteration = 0; iteration < 300; iteration++) {
            // Both limits can be drawn: for a row of 2 to 4 arguments the remainder is 0, 1 or 2.
            int count = r.minArgs + (int)(rng() % (unsigned)(r.maxArgs - r.minArgs + 1));
            BuiltinArgs args;
            for (int i = 0; i < count; i++) args.push_back(pool[rng() % pool.size()]);
            if (count > 0 && !args.back()) args.back() = std::string("1");  // the count ends at a given argument
            if (std::string(name) == "VALUE" && count == 3) continue;      // would change the environment
            BuiltinOutcome o = callNamed(ctx, name, args);
            if (o.error) {
                EXPECT_TRUE(o.error == 40 || o.error == 26 || o.error == 5 || o.error == 30) << name << " " << o.error;
            } else {
                // An empty string counts as a result; only the absence of a value fails.
                EXPECT_FALSE(o.noValue) << name;
            }
        }
    }
    destroyTestContext(ctx);
}
