// Decimal arithmetic: operators, comparison, formatting, whole numbers.
#include <gtest/gtest.h>
#include <cstring>
#include <random>
#include <string>
#include "arith/arith.h"
#include "arith/arith_internal.h"
#include "test_context.h"

namespace {

// Runs one arithmetic operator on two texts under chosen DIGITS, FUZZ and FORM settings and turns
// the outcome into a string: the result, a comparison value or "E" with the error number. The
// tests build on that in two ways, comparing with expected texts or running the same operands
// twice, once with a trailing blank on the left one, so that the 64-bit and the decimal path must
// agree. Others call the whole number and integer entries directly on the context. One context
// serves a whole test, so settings stay in force until the next run replaces them.
struct Arith {
    InvocationContext *ctx;
    Arith() {
        ctx = makeTestContext();
        // Tests that call the arithmetic functions without run() work at this precision.
        ctx->r.numericDigits = 9;
    }
    ~Arith() { destroyTestContext(ctx); }

    StringRef ref(const std::string &s) { return stringFromBytes(ctx, s.data(), s.size()); }

    // The result text, or "E<n>" for an error.
    std::string run(int32_t digits, int32_t fuzz, int32_t form, const std::string &a, const std::string &op,
                    const std::string &b) {
        // All three settings are written on every run, so nothing carries over from the case
        // before.
        ctx->r.numericDigits = digits;
        ctx->r.numericFuzz = fuzz;
        ctx->r.numericForm = form;
        StringRef l = ref(a), r = ref(b), res = noValue;
        int cmp = 0;
        // An arithmetic error leaves the lambda early and shows as a nonzero v, with its number in
        // the context. res and cmp are captured by reference because they are assigned inside and
        // read afterwards.
        int v = runRecovering(ctx, [&] {
            if (op == "+") res = addNumbers(ctx, l, r);
            else if (op == "-") res = subtractNumbers(ctx, l, r);
            else if (op == "*") res = multiplyNumbers(ctx, l, r);
            else if (op == "/") res = divideNumbers(ctx, l, r);
            else if (op == "%") res = integerDivideNumbers(ctx, l, r);
            else if (op == "//") res = remainderNumbers(ctx, l, r);
            else if (op == "**") res = powerNumbers(ctx, l, r);
            else if (op == "p+") res = prefixPlus(ctx, r);
            else if (op == "p-") res = prefixMinus(ctx, r);
            else if (op == "cmp") cmp = compareNumbers(ctx, l, r);
        });
        // Tested first, because after an error res is still noValue and has no text to copy.
        if (v) return "E" + std::to_string(ctx->errorNumber);
        // compareNumbers returns its verdict as a value: -1, 0 or 1, and 41 when an operand is not
        // a number. That is why the row with "abc" expects "41" and not "E41".
        if (op == "cmp") return std::to_string(cmp);
        // Copies the text, so the result can be used after the context is gone.
        return std::string(res.data(), res.length());
    }
    // The common case: no FUZZ, and form 0, which is scientific notation.
    std::string run(int32_t digits, const std::string &a, const std::string &op, const std::string &b) {
        return run(digits, 0, 0, a, op, b);
    }
};

struct Case {
    int digits;
    // expect is compared as text, so trailing zeros count: 1.5 * 2 must give "3.0", not "3".
    const char *a, *op, *b, *expect;
};

// E41 marks an operand that is not a number, E42 a division by zero or an exponent out of range,
// E26 a value that is not whole or too long. Results round half up to DIGITS digits: 123456789 +
// 0.5 gives 123456790, while + 0.05 changes nothing. For % and // the integer quotient must fit in
// DIGITS: 1E9 // 3 works, as 333333333 has nine digits and leaves 1, but 1E10 // 3 has a ten-digit
// quotient and gives E26.
const Case cases[] = {
    // Recognition.
    {9, " - 12 ", "+", "0", "-12"},
    {9, "1e2", "+", "0", "100"},
    {9, ".", "+", "1", "E41"},
    {9, "", "+", "1", "E41"},
    {9, "-", "+", "1", "E41"},
    {9, "1 2", "+", "1", "E41"},
    {9, "1E", "+", "1", "E41"},
    {9, "1E+", "+", "1", "E41"},
    {9, ".5", "+", "0", "0.5"},
    {9, "5.", "+", "0", "5"},
    {9, "0.000", "+", "1", "1"},
    {9, "00012", "+", "0", "12"},
    {9, "+ 7", "+", "0", "7"},
    {9, "1E0000000005", "+", "0", "100000"},
    {9, "1E1234567890", "+", "0", "E41"},
    {9, "1E999999999", "+", "0", "1E+999999999"},
    {9, "1E1000000000", "+", "0", "E41"},
    {9, "12E999999999", "+", "0", "E41"},
    {9, "1E999999999", "*", "10", "E42"},
    {9, "1E-999999999", "+", "0", "1E-999999999"},
    {9, "1E-999999999", "/", "10", "E42"},
    {9, "1\t", "+", "0", "E41"},
    {9, "1234/678", "+", "0", "E41"},
    {9, "12345:78", "+", "0", "E41"},
    {9, "00000000012", "+", "0", "12"},
    {20, "12345678901234567", "+", "1", "12345678901234568"},
    {20, "1234567890123456x", "+", "1", "E41"},
    // Addition and subtraction.
    {9, "1.50", "+", "1", "2.50"},
    {9, "1.00000000", "-", "0.000000001", "1.00000000"},
    {9, "123456789", "+", "0.5", "123456790"},
    {9, "123456789", "+", "0.05", "123456789"},
    {9, "999999999", "+", "1", "1.00000000E+9"},
    {9, "1", "-", "1", "0"},
    {9, "1.0", "-", "1", "0"},
    {9, "-0", "+", "0", "0"},
    {9, "0.1", "+", "0.2", "0.3"},
    {9, "1E+10", "+", "0", "1E+10"},
    {9, "1E-20", "+", "0", "1E-20"},
    {9, "0.000001", "+", "0", "0.000001"},
    {9, "1.0E-20", "+", "0", "1.0E-20"},
    {9, "12345678901", "+", "0", "1.23456789E+10"},
    {9, "1234567890", "+", "0", "1.23456789E+9"},
    {9, "0.0000000000000000001", "+", "0", "1E-19"},
    {9, "0.000000000000000001", "+", "0", "0.000000000000000001"},
    {9, "-5", "-", "-5", "0"},
    {9, "10", "-", "10.001", "-0.001"},
    {5, "99999", "+", "1", "1.0000E+5"},
    {5, "12345", "+", "0.5", "12346"},
    {5, "1234567", "-", "1", "1.2346E+6"},
    {1, "5", "+", "5", "1E+1"},
    {1, "9", "+", "0.5", "1E+1"},
    {1, "1", "+", "1", "2"},
    {1, "0.5", "+", "0.04", "0.5"},
    // Multiplication.
    {9, "1.5", "*", "2", "3.0"},
    {9, "123456789", "*", "123456789", "1.52415788E+16"},
    {9, "-3", "*", "0", "0"},
    {9, "0.1", "*", "0.1", "0.01"},
    {9, "-2", "*", "-2.5", "5.0"},
    {20, "123456789", "*", "123456789", "15241578750190521"},
    // Division.
    {9, "1", "/", "3", "0.333333333"},
    {9, "2", "/", "3", "0.666666667"},
    {9, "1", "/", "4", "0.25"},
    {9, "10", "/", "4", "2.5"},
    {9, "10", "/", "0", "E42"},
    {9, "0", "/", "0", "E42"},
    {9, "0", "/", "7", "0"},
    {9, "1", "/", "7", "0.142857143"},
    {9, "100", "/", "2.50", "40"},
    {9, "-12", "/", "4", "-3"},
    {9, "1E9", "/", "3", "333333333"},
    {9, "2E9", "/", "3", "666666667"},
    {9, "7E10", "/", "7", "1E+10"},
    {9, "0.001", "/", "8", "0.000125"},
    {9, "999999999.5", "/", "1", "1E+9"},
    {5, "2", "/", "3", "0.66667"},
    {1, "2", "/", "3", "0.7"},
    {1, "10", "/", "3", "3"},
    {20, "1", "/", "3", "0.33333333333333333333"},
    // Integer division and remainder.
    {9, "7", "%", "2", "3"},
    {9, "-7", "%", "2", "-3"},
    {9, "7", "//", "2", "1"},
    {9, "-7", "//", "2", "-1"},
    {9, "7", "//", "-2", "1"},
    {9, "1", "%", "3", "0"},
    {9, "1", "//", "3", "1"},
    {9, "1E9", "%", "1", "E26"},
    {9, "999999999", "%", "1", "999999999"},
    {9, "1E9", "//", "3", "1"},
    {9, "1E10", "//", "3", "E26"},
    {9, "7.50", "//", "2", "1.50"},
    {9, "7.5", "%", "2", "3"},
    {9, "10", "//", "0.3", "0.1"},
    {9, "10", "%", "0.3", "33"},
    {9, "0.5", "//", "3", "0.5"},
    {9, "3.6", "//", "1.3", "1.0"},
    {9, "5", "%", "0", "E42"},
    {9, "5", "//", "0", "E42"},
    {9, "-4", "//", "2", "0"},
    {9, "123456789", "%", "0.5", "246913578"},
    {9, "123456789", "%", "0.1", "E26"},
    {1, "10", "%", "3", "3"},
    {1, "30", "%", "3", "E26"},
    {1, "10", "//", "3", "1"},
    // Power.
    {9, "2", "**", "3", "8"},
    {9, "2", "**", "-1", "0.5"},
    {9, "10", "**", "3", "1000"},
    {9, "10.0", "**", "1", "10"},
    {9, "-10", "**", "3", "-1000"},
    {9, "-10", "**", "2", "100"},
    {9, "2", "**", "0.5", "E26"},
    {9, "2", "**", "0", "1"},
    {9, "0", "**", "0", "1"},
    {9, "0", "**", "-1", "E42"},
    {9, "0", "**", "3", "0"},
    {9, "2", "**", "30", "1.07374182E+9"},
    {9, "2", "**", "29", "536870912"},
    {9, "-2", "**", "3", "-8"},
    {9, "1.1", "**", "2", "1.21"},
    {9, "0.5", "**", "3", "0.125"},
    {9, "2", "**", "-3", "0.125"},
    {9, "3", "**", "-1", "0.333333333"},
    {9, "10", "**", "-2", "0.01"},
    {9, "1E5", "**", "999999999", "E42"},
    {9, "10", "**", "1000000000", "E26"},
    {9, "1.000001", "**", "1000", "1.0010005"},
    {5, "2", "**", "20", "1.0486E+6"},
    {20, "2", "**", "64", "18446744073709551616"},
    {50, "2", "**", "100", "1267650600228229401496703205376"},
    // Prefix operators.
    {9, "", "p+", "007", "7"},
    {9, "", "p-", "007", "-7"},
    {9, "", "p-", "-0", "0"},
    {9, "", "p+", "1.50", "1.50"},
    {9, "", "p-", "1e2", "-100"},
    {9, "", "p-", "abc", "E41"},
    {9, "", "p+", "1234567891", "1.23456789E+9"},
    // Comparison.
    {9, "1", "cmp", "1.000000001", "0"},
    {9, "1", "cmp", "1.00000001", "-1"},
    {9, "2", "cmp", "1", "1"},
    {9, "-2", "cmp", "1", "-1"},
    {9, "0", "cmp", "-0.0", "0"},
    {9, "abc", "cmp", "1", "41"},
    {9, "1.0", "cmp", "1", "0"},
    {9, " 1 ", "cmp", "1", "0"},
    {9, "1E-5", "cmp", "0", "1"},
    {9, "-1E-5", "cmp", "-1E-4", "1"},
    {9, "123456789", "cmp", "123456790", "-1"},
    {9, "1234567890", "cmp", "1234567891", "0"},
    {20, "1234567890", "cmp", "1234567891", "-1"},
};

TEST(Arith, CaseTable) {
    // One context runs the whole table, so rows that follow an error row also check that the
    // context is usable again.
    Arith t;
    for (const Case &c : cases) {
        EXPECT_EQ(t.run(c.digits, c.a, c.op, c.b), c.expect)
            << "DIGITS " << c.digits << ": '" << c.a << "' " << c.op << " '" << c.b << "'";
    }
}

// Comparison works with DIGITS - FUZZ digits, so a larger FUZZ makes closer numbers equal.
TEST(Arith, FuzzComparisons) {
    Arith t;
    // 9 - 1 leaves 8 digits. 1.00000001 needs nine, so its last digit is lost, while 1.0000001
    // below just fits.
    EXPECT_EQ(t.run(9, 1, 0, "1", "cmp", "1.00000001"), "0");
    EXPECT_EQ(t.run(9, 1, 0, "1", "cmp", "1.0000001"), "-1");
    EXPECT_EQ(t.run(9, 0, 0, "1", "cmp", "1.00000001"), "-1");
    // Only one digit is left: 1.4 counts as 1 and is equal, 1.5 counts as 2 and is greater.
    EXPECT_EQ(t.run(9, 8, 0, "1", "cmp", "1.4"), "0");
    EXPECT_EQ(t.run(9, 8, 0, "1", "cmp", "1.5"), "-1");
    // Three digits are left, so 100.4 counts as 100, but 101 still differs.
    EXPECT_EQ(t.run(5, 2, 0, "100", "cmp", "100.4"), "0");
    EXPECT_EQ(t.run(5, 2, 0, "100", "cmp", "101"), "-1");
}

TEST(Arith, ScientificAndEngineering) {
    struct FormCase {
        int digits;
        const char *a, *op, *b, *sci, *eng;
    };
    // Engineering form makes the exponent a multiple of three and puts one to three digits before
    // the point: 1E+11 becomes 100E+9 and 1.5E-25 becomes 150E-27. When the exponent comes down to
    // zero it is dropped: 5 * 3 at one digit is 2E+1, which turns into 20.
    const FormCase formCases[] = {
        {9, "1.0E-20", "+", "0", "1.0E-20", "10E-21"},
        {9, "1E+10", "+", "0", "1E+10", "10E+9"},
        {9, "1E+11", "+", "0", "1E+11", "100E+9"},
        {9, "1E+12", "+", "0", "1E+12", "1E+12"},
        {9, "123456789", "*", "1000", "1.23456789E+11", "123.456789E+9"},
        {9, "1.5E-25", "+", "0", "1.5E-25", "150E-27"},
        {9, "-1.5E-25", "+", "0", "-1.5E-25", "-150E-27"},
        {9, "1", "/", "3E-20", "3.33333333E+19", "33.3333333E+18"},
        {1, "5", "*", "3", "2E+1", "20"},
        {3, "9995", "+", "0", "1.00E+4", "10.0E+3"},
        {3, "999.5", "+", "0", "1.00E+3", "1.00E+3"},
    };
    Arith t;
    // Both runs use the same operands, so only the layout of the number may differ between the two
    // texts.
    for (const FormCase &c : formCases) {
        EXPECT_EQ(t.run(c.digits, 0, 0, c.a, c.op, c.b), c.sci) << c.a << c.op << c.b;
        EXPECT_EQ(t.run(c.digits, 0, 1, c.a, c.op, c.b), c.eng) << c.a << c.op << c.b;
    }
}

TEST(Arith, WholeNumbers) {
    Arith t;
    struct W {
        const char *s;
        int err;
        // Compared only when err is 0.
        int32_t value;
    };
    // The value is rounded to nine digits before it is judged. 3.0000000001 becomes 3 and
    // 999999999.4 becomes 999999999, both accepted, but 9999999995 rounds to 1.00000000E+10, which
    // is too long. An exponent is no obstacle as long as the value is whole: 1.5E1 is 15.
    const W ws[] = {
        {"3.0", 0, 3},          {"3.0000000001", 0, 3}, {"3.5", 26, 0},      {"1234567890", 26, 0},
        {"999999999", 0, 999999999}, {"-12", 0, -12},   {" 7 ", 0, 7},       {"1E3", 0, 1000},
        {"abc", 26, 0},         {"", 26, 0},            {"0.4", 26, 0},      {"-0.0", 0, 0},
        {"9999999995", 26, 0},  {"1.5E1", 0, 15},       {"999999999.4", 0, 999999999},
    };
    for (const W &w : ws) {
        // -1 is not among the expected values, so a success that left v unwritten would be
        // noticed.
        int32_t v = -1;
        int err = toWholeNumber(t.ctx, t.ref(w.s), 9, &v);
        EXPECT_EQ(err, w.err) << w.s;
        if (!err) {
            EXPECT_EQ(v, w.value) << w.s;
        }
    }
    // Without the 9-digit limit, at larger precisions.
    EXPECT_EQ(checkWholeNumber(t.ctx, t.ref("123456789012"), 20), 0);
    // The same text passes or fails by precision alone: twelve digits fit in 20 but not in 9.
    EXPECT_EQ(checkWholeNumber(t.ctx, t.ref("123456789012"), 9), 26);
    EXPECT_EQ(checkWholeNumber(t.ctx, t.ref("12345678901.0"), 12), 0);
    EXPECT_EQ(checkWholeNumber(t.ctx, t.ref("1.5"), 12), 26);
    int32_t v;
    // Unlike checkWholeNumber, this keeps its nine-digit limit even at a precision of 20, as the
    // value goes into an int32_t.
    EXPECT_EQ(toWholeNumber(t.ctx, t.ref("123456789012"), 20, &v), 26);
    // This entry raises the error and doesn't return it, so it has to run under runRecovering.
    int rv = runRecovering(t.ctx, [&] { requireWholeNumber(t.ctx, t.ref("2.5")); });
    EXPECT_NE(rv, 0);
    EXPECT_EQ(t.ctx->errorNumber, 26);
}

// The decimal path, forced by writing an operand in a form the 64-bit path
// does not take (a trailing blank), must give the same text.
TEST(Arith, FastPathMatchesGeneralPath) {
    Arith t;
    const char *ops[] = {"+", "-", "*", "/", "%", "//", "**"};
    // The list goes from a single digit to 20, which is more than a signed 64-bit integer can hold
    // in full.
    const int digitsList[] = {1, 2, 5, 9, 18, 20};
    // Signs, zero, the edges of powers of ten, and values whose sums fit in 64 bits while their
    // products don't: 999999999999999999 squared is near 1E36.
    const long long values[] = {0, 1, -1, 2, -2, 3, 7, -7, 9, 10, 12, 99, 100, 255, -999, 1000, 4096, 12345,
                                99999, 100000, 999999, 123456789, 999999999, -999999999, 4294967296LL,
                                999999999999999999LL, -123456789012345678LL};
    int compared = 0;
    for (int digits : digitsList) {
        for (long long a : values) {
            for (long long b : values) {
                for (const char *op : ops) {
                    // Powers are compared for exponents from -3 to 70 only, which leaves ten of
                    // the 27 values as b. The other operators use every pair.
                    if (!std::strcmp(op, "**") && (b > 70 || b < -3)) continue;
                    std::string sa = std::to_string(a), sb = std::to_string(b);
                    std::string fast = t.run(digits, sa, op, sb);
                    // The blank changes the path but not the value, so errors must agree as well:
                    // division by zero gives "E42" both times.
                    std::string slow = t.run(digits, sa + " ", op, sb);
                    EXPECT_EQ(fast, slow) << "DIGITS " << digits << ": " << sa << " " << op << " " << sb;
                    compared++;
                }
                std::string fc = t.run(digits, std::to_string(a), "cmp", std::to_string(b));
                std::string sc = t.run(digits, std::to_string(a) + " ", "cmp", std::to_string(b));
                EXPECT_EQ(fc, sc) << "DIGITS " << digits << ": " << a << " cmp " << b;
            }
        }
    }
    // Guards against loops that compare nothing. The lists as they stand give 6 * (27 * 27 * 6 +
    // 27 * 10) = 27864 comparisons, with cmp not counted.
    EXPECT_GT(compared, 1000);
}

// The same for plain decimals (the scaled 64-bit path of +, -, *, / and the
// comparison).
TEST(Arith, DecimalFastPathMatchesGeneralPath) {
    Arith t;
    const char *ops[] = {"+", "-", "*", "/", "cmp"};
    const int digitsList[] = {1, 3, 5, 9, 18, 20};
    // The spellings matter as much as the values: a bare point at either end, leading and trailing
    // zeros, and signed zeros. "1.50" and "1.5" are equal but carry different numbers of decimals
    // into a result.
    const char *values[] = {"0", "0.00", "-0.0", "1", "1.50", "-1.5", "0.001", "123.456", "-99.99", "0.1",
                            "5.", ".5", "-.05", "1000.0", "999999999", "0.999999999", "12345678.9",
                            "1.00000000", "0.000000001", "100000000000000000.5", "-7.25", "00.0100", "4", "0.8",
                            "-250", "6.4", "1024", "3", "7", "0.0625", "1000000000"};
    for (int digits : digitsList) {
        for (const char *a : values) {
            for (const char *b : values) {
                for (const char *op : ops) {
                    std::string fast = t.run(digits, a, op, b);
                    std::string slow = t.run(digits, std::string(a) + " ", op, b);
                    EXPECT_EQ(fast, slow) << "DIGITS " << digits << ": " << a << " " << op << " " << b;
                }
            }
        }
    }
}

// Random plain decimals through every operator: the 64-bit paths against
// the decimal path.
TEST(Arith, RandomOperandsMatchGeneralPath) {
    Arith t;
    // The fixed seed gives the same operands on every run, so a failure can be repeated.
    std::mt19937_64 rng(20261222);
    const char *ops[] = {"+", "-", "*", "/", "%", "//", "cmp"};
    for (int iter = 0; iter < 20000; iter++) {
        int digits = 1 + (int)(rng() % 20);
        auto number = [&] {
            // At most DIGITS digits and never more than 18, so the digits fit a 64-bit integer and
            // the operand needs no rounding to the precision.
            int n = 1 + (int)(rng() % (digits < 18 ? digits : 18));
            std::string s;
            for (int i = 0; i < n; i++) s += (char)('0' + rng() % 10);
            // The point goes in at position 1 to n - 1, leaving a digit on each side. n > 1 is
            // tested before the modulus, which would otherwise divide by zero.
            if (rng() % 2 && n > 1) s.insert(1 + rng() % (n - 1), ".");
            // The sign is added last, so the position of the point above counts digits only.
            if (rng() % 3 == 0) s.insert(0, "-");
            return s;
        };
        std::string a = number(), b = number();
        // The 7 is the number of entries in ops and must change with it.
        const char *op = ops[rng() % 7];
        EXPECT_EQ(t.run(digits, a, op, b), t.run(digits, a + " ", op, b))
            << "DIGITS " << digits << ": " << a << " " << op << " " << b;
    }
}

// Nothing here goes through run(), so the nine digits set by the constructor apply throughout.
TEST(Arith, IntegerEntries) {
    Arith t;
    auto text = [](StringRef r) { return std::string(r.data(), r.length()); };
    EXPECT_EQ(text(addInt(t.ctx, t.ref("41"), 1)), "42");
    EXPECT_EQ(text(addInt(t.ctx, t.ref("1.5"), 1)), "2.5");
    // The sum has ten digits, so it is rounded to nine and gets an exponent.
    EXPECT_EQ(text(addInt(t.ctx, t.ref("999999999"), 1)), "1.00000000E+9");
    EXPECT_EQ(text(arithmeticOperatorInt(t.ctx, ARITH_REMAINDER, 49, 7)), "0");
    EXPECT_EQ(text(arithmeticOperatorInt(t.ctx, ARITH_DIVIDE, 1, 8)), "0.125");
    // This conversion follows DIGITS, while wholeNumberToString and unsignedToString below write
    // all 19 or 20 digits whatever the precision.
    EXPECT_EQ(text(integerToNumber(t.ctx, 1234567890)), "1.23456789E+9");
    EXPECT_EQ(text(integerToNumber(t.ctx, -42)), "-42");
    // The smallest 64-bit value is written as a subtraction because 9223372036854775808 is too
    // large for a long long literal.
    EXPECT_EQ(text(wholeNumberToString(t.ctx, -9223372036854775807LL - 1)), "-9223372036854775808");
    EXPECT_EQ(text(unsignedToString(t.ctx, 18446744073709551615ULL)), "18446744073709551615");
    // Around every power of ten, in both signs.
    int64_t p = 1;
    for (int k = 0; k <= 18; k++) {
        // The number of digits changes at these values, as with 999, 1000 and 1001. For k = 0 the
        // list includes zero.
        for (int64_t x : {p - 1, p, p + 1, -(p - 1), -p, -(p + 1)})
            EXPECT_EQ(text(wholeNumberToString(t.ctx, x)), std::to_string(x));
        // p stops at 10^18, since one more multiplication would overflow int64_t.
        if (k < 18) p *= 10;
    }
    int64_t v;
    // Leading zeros and a minus sign are accepted.
    EXPECT_TRUE(smallInteger(t.ctx, t.ref("-0042"), &v));
    EXPECT_EQ(v, -42);
    EXPECT_FALSE(smallInteger(t.ctx, t.ref("1234567890"), &v));  // more than DIGITS digits
    // A blank makes smallInteger decline the text, although isNumber below accepts blanks around a
    // number. False therefore doesn't mean that the text is not a number.
    EXPECT_FALSE(smallInteger(t.ctx, t.ref(" 1"), &v));
    EXPECT_TRUE(isNumber(t.ctx, t.ref(" 1.5E3 ")));
    EXPECT_FALSE(isNumber(t.ctx, t.ref("1.5E3x")));
}

}  // namespace

namespace {

TEST(Arith, LargePrecisions) {
    Arith t;
    std::string sevenths;
    for (int i = 0; i < 166; i++) sevenths += "142857";
    // 166 groups of six give 996 digits. The next four are 1428, followed by a 5, so the last one
    // rounds up to 1429.
    EXPECT_EQ(t.run(1000, "1", "/", "7"), "0." + sevenths + "1429");
    EXPECT_EQ(t.run(50, "1", "/", "7"), "0.14285714285714285714285714285714285714285714285714");
    EXPECT_EQ(t.run(1000, "1", "/", "3"), "0." + std::string(1000, '3'));
    // The power has 302 digits, so it must come out exact and without an exponent.
    EXPECT_EQ(t.run(1000, "2", "**", "1000"), "10715086071862673209484250490600018105614048117055336074437503883703510511249361224931983788156958581275946729175531468251871452856923140435984577574698574803934567774824230985421074605062371141877954182153046474983581941267398767559165543946077062914571196477686542167660429831652624386837205668069376");
    EXPECT_EQ(t.run(1000, "3", "**", "500"), "36360291795869936842385267079543319118023385026001623040346035832580600191583895484198508262979388783308179702534403855752855931517013066142992430916562025780021771247847643450125342836565813209972590371590152578728008385990139795377610001");
    // One digit, 998 zeros and the final 1 make exactly 1000 digits, so nothing is rounded away.
    EXPECT_EQ(t.run(1000, "1E-999", "+", "1"), "1." + std::string(998, '0') + "1");
    // Plain notation holds up to 2 * DIGITS decimal places, here 2000. One more place, as in the
    // next check, brings the exponent; 2001 is a multiple of three, so engineering form leaves it
    // as it is.
    EXPECT_EQ(t.run(1000, "1E-2000", "+", "0"), "0." + std::string(1999, '0') + "1");
    EXPECT_EQ(t.run(1000, 0, 1, "1E-2001", "+", "0"), "1E-2001");
    // The sum is 10^1000, which has 1001 digits, one more than DIGITS, so it is written with an
    // exponent.
    EXPECT_EQ(t.run(1000, std::string(1000, '9'), "+", "1"), "1." + std::string(999, '0') + "E+1000");
    EXPECT_EQ(t.run(50, "123456789012345678901234567890", "*", "987654321098765432109876543210"),
              "1.2193263113702179522618503273362292333223746380111E+59");
    EXPECT_EQ(t.run(50, "99999999999999999999999999999999999999999999999999", "%", "7"),
              "14285714285714285714285714285714285714285714285714");
    EXPECT_EQ(t.run(20, "1", "cmp", "1.0000000000000000001"), "-1");
    // One decimal place more than above falls outside the 20 digits, so the two compare equal.
    EXPECT_EQ(t.run(20, "1", "cmp", "1.00000000000000000001"), "0");
    EXPECT_EQ(t.run(1000, "2", "**", "-1"), "0.5");
    // Long products: (10^n - 1)^2 = 9...98 0...01, exact within DIGITS.
    for (int n : {30, 600, 4500}) {
        std::string nines(n, '9');
        // For n = 2 this builds "9" "8" "0" "1", and 99 * 99 = 9801.
        std::string square = std::string(n - 1, '9') + "8" + std::string(n - 1, '0') + "1";
        EXPECT_EQ(t.run(2 * n, nines, "*", nines), square) << n;
        // The ".0" adds a decimal place that the product keeps, so one more digit of precision is
        // needed for an exact result.
        EXPECT_EQ(t.run(2 * n + 1, nines + ".0", "*", "-" + nines), "-" + square + ".0") << n;
    }
}

// A long result remembers the operand its text converts to; text that
// changes in place, a block whose record is made anew (as a reused block's
// is) and a view into the block are converted from their characters.
TEST(Arith, RememberedLongResultsFollowTheirText) {
    Arith t;
    InvocationContext *ctx = t.ctx;
    ctx->r.numericDigits = 50;
    auto text = [](StringRef r) { return std::string(r.data(), r.length()); };
    // Adding zero makes the operand go through conversion to a number, so the text returned shows
    // which value was used for it.
    auto plusZero = [&](StringRef r) { return text(addNumbers(ctx, r, t.ref("0"))); };
    StringRef r = divideNumbers(ctx, t.ref("1"), t.ref("7"));
    // A copy, because the characters of r are overwritten below.
    const std::string sevenths = text(r);
    ASSERT_EQ(sevenths, "0.14285714285714285714285714285714285714285714285714");
    EXPECT_EQ(plusZero(r), sevenths);
    // Index 2 is the first digit after "0.", so 0.142... turns into 0.942...
    r.start[2] = '9';
    // Must follow a change in place: it tells the string code that what it remembers for this
    // block no longer fits the text.
    stringTextChanged(r.block);
    EXPECT_EQ(plusZero(r), "0.94285714285714285714285714285714285714285714285714");
    StringRef again = divideNumbers(ctx, t.ref("2"), t.ref("7"));
    again.start[3] = '0';
    // Here the record itself is reset and stringTextChanged isn't called. Index 3 is the second
    // decimal, so 0.285714... reads as 0.205714... and that value must come back.
    again.block->numberState = NUMBER_UNKNOWN;
    EXPECT_EQ(plusZero(again), "0.20571428571428571428571428571428571428571428571429");
    StringRef third = divideNumbers(ctx, t.ref("3"), t.ref("7"));
    // The view skips "0.4" and shares the block of third, so an operand looked up by block alone
    // would give 0.428... and not the 49-digit integer that the view spells.
    StringRef view = {third.block, third.start + 3};
    EXPECT_EQ(plusZero(view), "2857142857142857142857142857142857142857142857143");
}

}  // namespace
