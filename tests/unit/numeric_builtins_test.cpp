// The numeric built-in functions, called through the built-in table.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "arith/arith.h"
#include "builtins/table.h"
#include "test_context.h"

namespace {

// Marks an argument left out of the call, which differs from an empty one: DATATYPE gives CHAR for
// "" but raises error 40 when its first argument is omitted. It is recognised by content, and its
// first byte keeps it apart from the real arguments used here.
constexpr const char *OMIT = "\x01omitted";

// Runs each built-in the way a program's call would reach it, by table row with an argument array
// and a count, and turns either outcome into text that a test can compare.
struct Calls {
    InvocationContext *ctx;
    Calls() {
        ctx = makeTestContext();
        ctx->r.numericDigits = 9;
    }
    ~Calls() { destroyTestContext(ctx); }

    // Result of name(args...), or "E<n>" when it raises error n.
    std::string call(const char *name, std::vector<const char *> argv) {
        StringRef args[MAX_CALL_ARGUMENTS];
        // Slots beyond the count and slots marked OMIT both hold noValue. An omitted argument
        // still counts, so OMIT, OMIT, "12345" is a call with three arguments.
        for (auto &a : args) a = noValue;
        int32_t count = (int32_t)argv.size();
        for (int32_t i = 0; i < count; i++)
            if (std::strcmp(argv[i], OMIT) != 0) args[i] = stringFromText(ctx, argv[i]);
        int32_t row = findBuiltin(name, std::strlen(name));
        EXPECT_GE(row, 0) << name;
        StringRef result = noValue;
        // Cleared first, so that a number left by an earlier call cannot be taken for the outcome
        // of this one.
        ctx->errorNumber = 0;
        int v = runRecovering(ctx, [&] { callBuiltin(ctx, row, count, args, &result); });
        // A raised error leaves callBuiltin early and result is not filled, so it must not be read
        // in that case.
        if (v) return "E" + std::to_string(ctx->errorNumber);
        return std::string(result.data(), result.length());
    }
};

// Results are compared as text, not by value, so blanks, trailing zeros and the form of the
// exponent all matter: "1.50" and "1.5" are different answers.
struct Case {
    const char *name;
    std::vector<const char *> args;
    const char *expect;
};

TEST(NumericBuiltins, CaseTable) {
    // Arguments are rounded to DIGITS 9 first: TRUNC of 1.9999999999 works on 2, and the SIGN case
    // with exponent 999999999 overflows when rounding carries into the exponent. In FORMAT the
    // sign takes a place of the integer width, so -3 fails in 1 and fits in 2. A zero exponent
    // leaves as many blanks as the exponent would take: 1.5 with three exponent digits ends in
    // five blanks, the width of "E+001". Equal numbers in MAX and MIN give the one that came
    // first, in its own form.
    const Case cases[] = {
        {"ABS", {"-12.30"}, "12.30"},
        {"ABS", {"abc"}, "E41"},
        {"ABS", {"-0"}, "0"},
        {"ABS", {" -7 "}, "7"},
        {"ABS", {"-1234567891"}, "1.23456789E+9"},
        {"SIGN", {"-0.0"}, "0"},
        {"SIGN", {" 7 "}, "1"},
        {"SIGN", {"-3E-5"}, "-1"},
        {"SIGN", {"9.9999999999E999999999"}, "E42"},
        {"TRUNC", {"12.789"}, "12"},
        {"TRUNC", {"12.789", "2"}, "12.78"},
        {"TRUNC", {"-0.5"}, "0"},
        {"TRUNC", {"1.5", "3"}, "1.500"},
        {"TRUNC", {"-12.789", "1"}, "-12.7"},
        {"TRUNC", {"1.9999999999"}, "2"},
        {"TRUNC", {"1E+12"}, "1000000000000"},
        {"TRUNC", {"1.5", "-1"}, "E40"},
        {"TRUNC", {"1.5", "x"}, "E26"},
        {"TRUNC", {"x"}, "E41"},
        {"TRUNC", {"-0.05", "1"}, "0.0"},
        {"FORMAT", {"3", "4"}, "   3"},
        {"FORMAT", {"-3", "1"}, "E40"},
        {"FORMAT", {"-3", "2"}, "-3"},
        {"FORMAT", {"1.73", "4", "0"}, "   2"},
        {"FORMAT", {"1.5", OMIT, "3"}, "1.500"},
        {"FORMAT", {"12345.73", OMIT, OMIT, "2", "2"}, "1.234573E+04"},
        {"FORMAT", {"1.234573E+04", OMIT, OMIT, "0"}, "12345.73"},
        {"FORMAT", {"12345.73", OMIT, OMIT, "1", "2"}, "1.234573E+4"},
        {"FORMAT", {"1E+100", OMIT, OMIT, "1"}, "E40"},
        {"FORMAT", {"12345.73", OMIT, OMIT, "10", "2"}, "E40"},
        {"FORMAT", {"1.5", OMIT, OMIT, "3", "0"}, "1.5     "},
        {"FORMAT", {"15", OMIT, OMIT, "3", "0"}, "1.5E+001"},
        {"FORMAT", {"0.0004", OMIT, "2"}, "0.00"},
        {"FORMAT", {"0.005", OMIT, "2"}, "0.01"},
        {"FORMAT", {"-0.004", OMIT, "2"}, "-0.00"},
        {"FORMAT", {"-0.004", OMIT, "0"}, "0"},
        {"FORMAT", {"-0.006", OMIT, "2"}, "-0.01"},
        {"FORMAT", {"-0.004", "1", "2"}, "E40"},
        {"FORMAT", {"-0.004", "2", "2"}, "-0.00"},
        {"FORMAT", {"9.996", OMIT, "2"}, "10.00"},
        {"FORMAT", {"99999.6", OMIT, "0", OMIT, "5"}, "1E+5"},
        {"FORMAT", {"9.99E+5", OMIT, "1", OMIT, "3"}, "1.0E+6"},
        {"FORMAT", {"1E-20"}, "1E-20"},
        {"FORMAT", {"1.0E-20", OMIT, "3"}, "1.000E-20"},
        {"FORMAT", {"0"}, "0"},
        {"FORMAT", {"0.000", OMIT, "2"}, "0.00"},
        {"FORMAT", {"-1.5", "5", "2"}, "   -1.50"},
        {"FORMAT", {"1.50"}, "1.50"},
        {"FORMAT", {"12345678901"}, "1.23456789E+10"},
        {"FORMAT", {"1.5", "0"}, "E40"},
        {"FORMAT", {""}, "E40"},
        {"FORMAT", {"abc"}, "E41"},
        {"FORMAT", {"1", "-1"}, "E40"},
        {"FORMAT", {"1", OMIT, OMIT, OMIT, "-1"}, "E40"},
        {"MAX", {"1", "3", "2"}, "3"},
        {"MIN", {"1", "3", "2"}, "1"},
        {"MAX", {"1", OMIT, "2"}, "E40"},
        {"MAX", {"2", "x"}, "E41"},
        {"MAX", {"1.0", "1"}, "1.0"},
        {"MIN", {"1", "1.0"}, "1"},
        {"MAX", {"-1E+3", "-5.50"}, "-5.50"},
        {"MIN", {"0.1", "1E-1", "-0"}, "0"},
        {"MAX", {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10",
                 "11", "12", "13", "14", "15", "16", "17", "18", "19", "20"}, "20"},
        {"DIGITS", {}, "9"},
        {"FUZZ", {}, "0"},
        {"FORM", {}, "SCIENTIFIC"},
        {"RANDOM", {"5", "5"}, "5"},
        {"RANDOM", {"10", "5"}, "E40"},
        {"RANDOM", {"0", "100001"}, "E40"},
        {"RANDOM", {"-1"}, "E40"},
        {"RANDOM", {OMIT, OMIT, "-1"}, "E40"},
        {"RANDOM", {OMIT, OMIT, "1000000000"}, "E26"},
        {"DATATYPE", {""}, "CHAR"},
        {"DATATYPE", {" 12 "}, "NUM"},
        {"DATATYPE", {"1e"}, "CHAR"},
        {"DATATYPE", {"", "X"}, "1"},
        {"DATATYPE", {"", "Q"}, "0"},
        {"DATATYPE", {"ab", "Q"}, "E40"},
        {"DATATYPE", {"ab", ""}, "E40"},
        {"DATATYPE", {"1 1", "B"}, "0"},
        {"DATATYPE", {"0110", "b"}, "1"},
        {"DATATYPE", {"0F 1", "X"}, "0"},
        {"DATATYPE", {"0F 12", "X"}, "1"},
        {"DATATYPE", {"F 12 ab", "X"}, "1"},
        {"DATATYPE", {" 12", "X"}, "0"},
        {"DATATYPE", {"3.0", "W"}, "1"},
        {"DATATYPE", {"3.5", "W"}, "0"},
        {"DATATYPE", {"1E9", "W"}, "0"},
        {"DATATYPE", {"Ab1", "A"}, "1"},
        {"DATATYPE", {"Ab 1", "A"}, "0"},
        {"DATATYPE", {"abc", "L"}, "1"},
        {"DATATYPE", {"aBc", "L"}, "0"},
        {"DATATYPE", {"abc", "C"}, "1"},
        {"DATATYPE", {"aBc", "M"}, "1"},
        {"DATATYPE", {"ABC", "U"}, "1"},
        {"DATATYPE", {"AbC", "Upper"}, "0"},
        {"DATATYPE", {"1.5e3", "N"}, "1"},
        {"DATATYPE", {"1.5e", "N"}, "0"},
        {"DATATYPE", {OMIT, "N"}, "E40"},
    };
    // One context serves the whole table, so a case must not rely on changed settings, and an
    // error raised by one case must not disturb the next.
    Calls t;
    // In DATATYPE a hexadecimal string may have blanks only between groups, and groups after the
    // first need an even number of digits: "F 12 ab" passes while "0F 1" does not. 1E9 is not
    // whole for W at DIGITS 9, because written out it has ten digits.
    for (const Case &c : cases) {
        std::string shown = c.name;
        // The label for a failure message; an omitted argument appears as empty brackets.
        for (auto a : c.args) shown += std::string(" [") + (std::strcmp(a, OMIT) ? a : "") + "]";
        EXPECT_EQ(t.call(c.name, c.args), c.expect) << shown;
    }
}

TEST(NumericBuiltins, UnderOtherSettings) {
    Calls t;
    // Set directly in the context, so the calls below see the values without a NUMERIC instruction
    // being run.
    t.ctx->r.numericDigits = 20;
    t.ctx->r.numericFuzz = 3;
    EXPECT_EQ(t.call("DIGITS", {}), "20");
    EXPECT_EQ(t.call("FUZZ", {}), "3");
    EXPECT_EQ(t.call("DATATYPE", {"123456789012345", "W"}), "1");
    // Eleven digits fit into 20, so no exponent appears; the same call at DIGITS 9 in the table
    // gives 1.23456789E+10.
    EXPECT_EQ(t.call("FORMAT", {"12345678901"}), "12345678901");
    // MAX and MIN compare without FUZZ.
    EXPECT_EQ(t.call("MAX", {"1", "1.0000000000000001"}), "1.0000000000000001");
    t.ctx->r.numericDigits = 5;
    t.ctx->r.numericFuzz = 0;
    // Comparison at no fewer than 9 digits, values formatted at DIGITS.
    EXPECT_EQ(t.call("MAX", {"1.2345", "1.23456"}), "1.2346");
    EXPECT_EQ(t.call("ABS", {"-123456"}), "1.2346E+5");
    // 1 selects engineering form, where the exponent is a multiple of three. 123456 rounds to
    // 1.2346E+5 at DIGITS 5 and is then written 123.46E+3; 1.0E-20 becomes 10E-21.
    t.ctx->r.numericForm = 1;
    EXPECT_EQ(t.call("FORM", {}), "ENGINEERING");
    EXPECT_EQ(t.call("FORMAT", {"123456"}), "123.46E+3");
    EXPECT_EQ(t.call("FORMAT", {"12345.73", OMIT, OMIT, "2", "2"}), "12.346E+03");
    EXPECT_EQ(t.call("ABS", {"-1.0E-20"}), "10E-21");
}

TEST(NumericBuiltins, DatatypeDoubleByteTests) {
    Calls t;
    // First and last lead byte of the range, so 82 60 and 82 61 are each one character.
    t.ctx->dbcsRanges[0] = 0x81;
    t.ctx->dbcsRanges[1] = 0x9F;
    EXPECT_EQ(t.call("DATATYPE", {"\x82\x60\x82\x61", "D"}), "0");  // without EXMODE: as L
    // The range alone is not enough: the double-byte tests take effect only with this flag. D then
    // asks for double-byte characters throughout, while C accepts a mixture but needs at least
    // one, so "abc" fails. A lead byte at the end without its second byte fails too.
    t.ctx->r.exmodeActive = 1;
    EXPECT_EQ(t.call("DATATYPE", {"\x82\x60\x82\x61", "D"}), "1");
    EXPECT_EQ(t.call("DATATYPE", {"\x82\x60\x82\x61", "C"}), "1");
    EXPECT_EQ(t.call("DATATYPE", {"a\x82\x60", "D"}), "0");
    EXPECT_EQ(t.call("DATATYPE", {"a\x82\x60", "C"}), "1");
    EXPECT_EQ(t.call("DATATYPE", {"abc", "C"}), "0");
    EXPECT_EQ(t.call("DATATYPE", {"a\x82", "C"}), "0");
}

TEST(NumericBuiltins, RandomRepeatsForASeed) {
    Calls t;
    std::vector<std::string> first, second;
    // The third argument is the seed. Both runs begin with the same seeded call and go on with 20
    // unseeded ones, which continue the sequence kept in the context.
    first.push_back(t.call("RANDOM", {"1", "1000", "12345"}));
    for (int i = 0; i < 20; i++) first.push_back(t.call("RANDOM", {"1", "1000"}));
    second.push_back(t.call("RANDOM", {"1", "1000", "12345"}));
    for (int i = 0; i < 20; i++) second.push_back(t.call("RANDOM", {"1", "1000"}));
    EXPECT_EQ(first, second);
    // Without this check a generator that gave the same number each time would pass the comparison
    // above.
    bool varied = false;
    for (auto &s : first) {
        int v = std::stoi(s);
        EXPECT_GE(v, 1);
        EXPECT_LE(v, 1000);
        if (s != first[0]) varied = true;
    }
    EXPECT_TRUE(varied);
    // The generator: seed = ~12345 stepped 13 times, then once per result;
    // the result is the bit-reversed seed modulo the range.
    uint32_t seed = ~12345u;
    // 14 steps are the 13 of the seeding and the one for the first result. Unsigned arithmetic
    // wraps at 32 bits, and the generator relies on that.
    for (int i = 0; i < 14; i++) seed = seed * 1664525u + 1u;
    uint32_t reversed = 0;
    // Moves bit i to position 31 - i, so the lowest bit of the seed becomes the highest of the
    // result.
    for (int i = 0; i < 32; i++) reversed |= ((seed >> i) & 1u) << (31 - i);
    // With minimum and maximum omitted the result lies between 0 and 999, hence the remainder by
    // 1000 with nothing added.
    EXPECT_EQ(t.call("RANDOM", {OMIT, OMIT, "12345"}), std::to_string(reversed % 1000));
    // min = max does not advance the sequence.
    t.call("RANDOM", {OMIT, OMIT, "7"});
    // The first number after seed 7. The same seed is then set again with RANDOM(5, 5) in between;
    // had that call taken a step, the last call would give the second number instead.
    std::string a = t.call("RANDOM", {});
    t.call("RANDOM", {OMIT, OMIT, "7"});
    EXPECT_EQ(t.call("RANDOM", {"5", "5"}), "5");
    EXPECT_EQ(t.call("RANDOM", {}), a);
    // A lone maximum has no range limit.
    std::string big = t.call("RANDOM", {"1000000"});
    // An error would come back as text starting with E and a number starts with a digit. The
    // table's call with 0 and 100001 is refused, while this larger maximum given alone is
    // accepted.
    EXPECT_NE(big[0], 'E');
}

}  // namespace
