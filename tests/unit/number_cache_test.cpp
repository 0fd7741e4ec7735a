// Numbers remembered in string blocks: the record answers exactly as parsing
// the text would, follows changes of the text, and integer text is exact.
#include <gtest/gtest.h>
#include <climits>
#include <cstring>
#include <vector>
#include <string>
#include "arith/arith.h"
#include "arith/number_cache.h"
#include "test_context.h"

namespace {

// Gives each test a context of its own at DIGITS 9. A block returned by ref is given back with
// stringRelease; text copies by length.
struct Cache {
    InvocationContext *ctx;
    Cache() {
        ctx = makeTestContext();
        ctx->r.numericDigits = 9;
    }
    ~Cache() { destroyTestContext(ctx); }
    StringRef ref(const std::string &s) { return stringFromBytes(ctx, s.data(), s.size()); }
    static std::string text(StringRef r) { return std::string(r.data(), r.length()); }
};

// Chosen around the rules of the parsers: signed zeros, leading zeros, blanks at either end,
// exponents, misplaced or missing digits, and values on both sides of 18 digits, such as
// 999999999999999999 and 1000000000000000000.
const char *const texts[] = {"0", "-0", "+0", "7", "-7", "+5", "007", "-007", "0000", "12", "999999999",
                             "1000000000", "-999999999999999999", "999999999999999999", "1000000000000000000",
                             "00000000000000000001", "000000000000000000001", "1E3", "1e3", " 5", "5 ", "",
                             "-", "+", "1.50", ".5", "5.", "-.05", "0.00", "1.2.3", "12a", "0x10",
                             "123456789012345678.9", "0.000000000000000001"};

// First use fills the record, later uses read it: both answer as the parsers.
TEST(NumberCache, RecordAnswersAsTheParsers) {
    Cache t;
    for (const char *s : texts) {
        StringRef r = t.ref(s);
        const size_t n = std::strlen(s);
        // The very first call on r fills the record, so the second pass is answered from it
        // throughout, at limits both below and above the one in force when it was filled.
        for (int pass = 0; pass < 2; pass++) {
            for (int32_t m = 1; m <= 18; m++) {
                int64_t a = 0, b = 0, ea = 0, eb = 0;
                int32_t sig, ca = 0, cb = 0;
                // The parsers get the plain characters and know nothing of the block, which makes
                // them the reference.
                bool expected = parseSmall(s, n, m, &a, &sig);
                EXPECT_EQ(integerValue(r, m, &b), expected) << "'" << s << "' at " << m;
                // The outputs are compared only when the text is accepted; for a refused text only
                // the refusal itself has to agree.
                if (expected) {
                    EXPECT_EQ(a, b) << s;
                }
                expected = parseSmallDecimal(s, n, m, &a, &ea, &ca);
                EXPECT_EQ(decimalValue(r, m, &b, &eb, &cb), expected) << "'" << s << "' at " << m;
                if (expected) {
                    EXPECT_EQ(a, b) << s;
                    EXPECT_EQ(ea, eb) << s;
                    EXPECT_EQ(ca, cb) << s;
                }
            }
            // Holds for texts such as "12a" too: that a text is not a number is remembered as
            // well.
            EXPECT_NE(r.block->numberState, NUMBER_UNKNOWN) << s;
        }
        stringRelease(t.ctx, r.block);
    }
}

// A view into a block and a borrowed block are parsed, never recorded.
TEST(NumberCache, ViewsAndBorrowedTextAreParsed) {
    Cache t;
    StringRef whole = t.ref("9912");
    // Starts two characters in and shares the block, so it reads "12". The record belongs to the
    // block as a whole: filled from the view, it would make "9912" answer 12.
    StringRef view{whole.block, whole.start + 2};
    int64_t v = 0;
    EXPECT_TRUE(integerValue(view, 9, &v));
    EXPECT_EQ(v, 12);
    EXPECT_EQ(whole.block->numberState, NUMBER_UNKNOWN);
    EXPECT_TRUE(integerValue(whole, 9, &v));
    EXPECT_EQ(v, 9912);
    // Asked again now that the block has a record: the view must still give 12 and not the
    // remembered 9912.
    EXPECT_TRUE(integerValue(view, 9, &v));
    EXPECT_EQ(v, 12);
    char caller[] = "345";
    StringRef borrowed = bytesToRef(t.ctx, caller, 3);
    EXPECT_TRUE(integerValue(borrowed, 9, &v));
    EXPECT_EQ(v, 345);
    // The characters stay in the caller's array, which can change without any notice to the cache,
    // so 345 has to become 645 on the next call.
    caller[0] = '6';
    EXPECT_TRUE(integerValue(borrowed, 9, &v));
    EXPECT_EQ(v, 645);
    refRelease(t.ctx, borrowed);
}

// Text changed in place: a new length is noticed by itself, a change of the
// same length through stringTextChanged; a reused block starts afresh.
TEST(NumberCache, ChangedTextIsConvertedAgain) {
    Cache t;
    StringRef r = t.ref("12");
    int64_t v = 0;
    ASSERT_TRUE(integerValue(r, 9, &v));
    // Appending turns "12" into "123". No call announces it: the length going from 2 to 3 is
    // enough to drop the remembered 12.
    r.block->dataEnd[0] = '3';  // capacity 44: room to grow in place
    r.block->dataEnd++;
    EXPECT_TRUE(integerValue(r, 9, &v));
    EXPECT_EQ(v, 123);
    // "x23" has the same length as "123", so the length cannot reveal the change. Code that
    // overwrites characters in place must call stringTextChanged, or the old 123 would still be
    // answered.
    r.start[0] = 'x';
    stringTextChanged(r.block);
    EXPECT_FALSE(integerValue(r, 9, &v));
    // Kept only to compare addresses after the release.
    StringBlock *b = r.block;
    stringRelease(t.ctx, b);
    StringRef again = t.ref("4.5");
    // The check means something only if the same block is handed out again, hence ASSERT. Its old
    // record must not survive into the new text.
    ASSERT_EQ(again.block, b);
    EXPECT_FALSE(integerValue(again, 9, &v));
    int64_t m, e;
    int32_t c;
    EXPECT_TRUE(decimalValue(again, 9, &m, &e, &c));
    // 4.5 is held as 45 with exponent -1.
    EXPECT_EQ(m, 45);
    EXPECT_EQ(e, -1);
}

// Integer text written eight digits at a time, and the result blocks.
TEST(NumberCache, IntegerTextIsExact) {
    Cache t;
    // INT64_MIN is listed by itself because its negation does not fit in 64 bits.
    std::vector<int64_t> values = {0, 1, -1, 9, 10, 99, 100, INT64_MAX, INT64_MIN, INT64_MIN + 1};
    int64_t p = 1;
    for (int k = 0; k < 19; k++) {
        // One below, at and one above each power of ten, with both signs: the places where the
        // number of digits changes, as from 99 to 100.
        for (int64_t d : {-1, 0, 1}) {
            values.push_back(p + d);
            values.push_back(-(p + d));
        }
        // After k = 18 p is 10 to the 18th; another multiplication would exceed INT64_MAX, about
        // 9.2 times 10 to the 18th.
        if (k < 18) p *= 10;
    }
    // Spreads values evenly up to 123,700,000 either side of zero, so some need more than one
    // group of eight digits.
    for (int64_t v = -100000; v <= 100000; v += 7) values.push_back(v * 1237);
    for (int64_t v : values) {
        char buf[32];
        const int n = writeIntegerText(v, buf);
        EXPECT_EQ(std::string(buf, n), std::to_string(v));
        // The longest text is that of INT64_MIN: 19 digits and a sign, 20 characters.
        char exact[24];
        EXPECT_EQ(std::string(exact, integerText(v, exact)), std::to_string(v));
        // Result blocks are tried for values of at most 18 digits, the largest limit used with
        // integerValue here.
        if (v > -1000000000000000000LL && v < 1000000000000000000LL) {
            StringRef r = integerResult(t.ctx, v);
            EXPECT_EQ(Cache::text(r), std::to_string(v));
            int64_t back = 0;
            EXPECT_TRUE(integerValue(r, 18, &back));
            EXPECT_EQ(back, v);
            stringRelease(t.ctx, r.block);
        }
    }
}

// A remembered value serves every later DIGITS exactly as its text does.
TEST(NumberCache, RememberedValuesUnderChangingDigits) {
    Cache t;
    const char *ops[] = {"+", "*", "//", "%", "cmp"};
    const char *values[] = {"123456", "999999999", "-99999", "7", "100000", "999999999999999999"};
    for (const char *a : values) {
        for (const char *b : values) {
            // la and rb live through all settings of DIGITS, so what they remember at 9 must still
            // serve at 5, 3 or 20. At DIGITS 5, for instance, 123456 no longer fits and has to be
            // rounded just as its text would be.
            StringRef la = t.ref(a), rb = t.ref(b);
            // The setting moves both up and down and returns to 9, so a value rounded for a small
            // DIGITS and then kept would show up at the next larger one.
            for (int digits : {9, 5, 3, 18, 1, 20, 9}) {
                t.ctx->r.numericDigits = digits;
                for (const char *op : ops) {
                    // The same operands as views (never remembered) give the reference.
                    StringRef va = t.ref(std::string(" ") + a), vb = t.ref(std::string(" ") + b);
                    // Skipping the added blank leaves the same characters as in la and rb, but as
                    // a view that starts inside its block.
                    StringRef pa{va.block, va.start + 1}, pb{vb.block, vb.start + 1};
                    auto run = [&](StringRef x, StringRef y) {
                        std::string out;
                        // An operation may raise an error at a small DIGITS. The error becomes
                        // part of the compared text, so both ways must fail alike.
                        int rc = runRecovering(t.ctx, [&] {
                            if (!std::strcmp(op, "cmp")) {
                                out = std::to_string(compareNumbers(t.ctx, x, y));
                                return;
                            }
                            StringRef r = !std::strcmp(op, "+")    ? addNumbers(t.ctx, x, y)
                                          : !std::strcmp(op, "*")  ? multiplyNumbers(t.ctx, x, y)
                                          : !std::strcmp(op, "//") ? remainderNumbers(t.ctx, x, y)
                                                                   : integerDivideNumbers(t.ctx, x, y);
                            out = Cache::text(r);
                        });
                        return rc ? "E" + std::to_string(rc) : out;
                    };
                    EXPECT_EQ(run(la, rb), run(pa, pb)) << "DIGITS " << digits << ": " << a << op << b;
                    stringRelease(t.ctx, va.block);
                    stringRelease(t.ctx, vb.block);
                }
            }
            stringRelease(t.ctx, la.block);
            stringRelease(t.ctx, rb.block);
        }
    }
}

}  // namespace
