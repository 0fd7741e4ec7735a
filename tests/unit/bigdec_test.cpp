// Long decimals: random operands at DIGITS 5..2000 through + - * / % // **
// and the comparison, checked against results recorded from the digit-array
// arithmetic that the limb arithmetic replaced (one hash of the results per
// case in data/bigdec_results.txt). Set NREXX_BIGDEC_WRITE=path to record the
// file anew; a mismatch prints the case so that it can be rerun by hand.
#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>
#include "arith/arith.h"
#include "test_context.h"

namespace {

// splitmix64: the same sequence on every platform and library.
struct Rng {
    uint64_t s;
    uint64_t next() {
        uint64_t z = (s += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    int64_t below(int64_t n) { return n <= 1 ? 0 : (int64_t)(next() % (uint64_t)n); }
    int64_t range(int64_t lo, int64_t hi) { return lo + below(hi - lo + 1); }
    bool chance(int percent) { return below(100) < percent; }
};

// A precision from 5 to 2000, most of them small, some at limb edges.
int32_t randomDigits(Rng &r) {
    switch (r.below(4)) {
    case 0: return (int32_t)r.range(5, 40);
    case 1: return (int32_t)(9 * r.range(1, 60) + r.range(-1, 1));
    case 2: return (int32_t)r.range(41, 400);
    default: return (int32_t)r.range(401, 2000);
    }
}

std::string randomDigitString(Rng &r, int64_t length) {
    std::string s;
    const int64_t shape = r.below(10);
    for (int64_t i = 0; i < length; i++) {
        char c;
        if (shape == 0) c = '9';                                    // all nines
        else if (shape == 1) c = i == 0 ? '1' : '0';                // a power of ten
        else if (shape == 2) c = i == 0 ? (char)('1' + r.below(9)) : (r.chance(90) ? '0' : '1');  // sparse
        else if (shape == 3 && i > length / 2) c = '0';             // trailing zeros
        else c = (char)('0' + r.below(10));
        s += c;
    }
    if (s[0] == '0' && !r.chance(10)) s[0] = (char)('1' + r.below(9));
    return s;
}

// A number of about `length` digits: plain, with a point, or with an exponent.
std::string randomNumber(Rng &r, int64_t length) {
    std::string d = randomDigitString(r, length < 1 ? 1 : length);
    std::string s = r.chance(15) ? "-" : "";
    const int64_t form = r.below(10);
    if (form < 6) {
        s += d;
    } else if (form < 9) {
        int64_t point = r.below((int64_t)d.size() + 3);
        if (point > (int64_t)d.size()) s += "0." + std::string((size_t)(point - (int64_t)d.size()), '0') + d;
        else s += d.substr(0, (size_t)point) + "." + d.substr((size_t)point);
    } else {
        s += d + "E" + std::to_string(r.range(-3 * length - 20, 3 * length + 20));
    }
    return s;
}

// A length for an operand at precision p.
int64_t randomLength(Rng &r, int32_t p) {
    switch (r.below(6)) {
    case 0: return r.range(1, 9);             // one limb
    case 1: return r.range(10, 27);           // a few limbs
    case 2: return r.range(p - 2, p + 2);     // around DIGITS
    case 3: return r.range(p + 1, 2 * p);     // longer than DIGITS
    default: return r.range(1, p);
    }
}

struct Context {
    InvocationContext *ctx = makeTestContext();
    ~Context() { destroyTestContext(ctx); }
};

std::string apply(InvocationContext *ctx, const char *op, const std::string &a, const std::string &b) {
    StringRef l = stringFromBytes(ctx, a.data(), a.size()), r = stringFromBytes(ctx, b.data(), b.size());
    StringRef res = noValue;
    int cmp = 0;
    const std::string o = op;
    int v = runRecovering(ctx, [&] {
        if (o == "+") res = addNumbers(ctx, l, r);
        else if (o == "-") res = subtractNumbers(ctx, l, r);
        else if (o == "*") res = multiplyNumbers(ctx, l, r);
        else if (o == "/") res = divideNumbers(ctx, l, r);
        else if (o == "%") res = integerDivideNumbers(ctx, l, r);
        else if (o == "//") res = remainderNumbers(ctx, l, r);
        else if (o == "**") res = powerNumbers(ctx, l, r);
        else cmp = compareNumbers(ctx, l, r);
    });
    if (v) return "E" + std::to_string(ctx->errorNumber);
    if (o == "cmp") return std::to_string(cmp);
    return std::string(res.data(), res.length());
}

uint64_t fnv(uint64_t h, const std::string &s) {
    for (unsigned char c : s) h = (h ^ c) * 0x100000001B3ULL;
    return (h ^ '\n') * 0x100000001B3ULL;
}

struct CaseResult {
    int32_t digits, fuzz, form;
    std::string a, b, c;                    // c: right operand of the integer division pair
    std::vector<std::string> results;
};

const int CASES = 2500;

CaseResult runCase(InvocationContext *ctx, Rng &r) {
    CaseResult k;
    k.digits = randomDigits(r);
    k.form = r.chance(10) ? 1 : 0;
    k.fuzz = r.chance(10) ? (int32_t)r.range(1, k.digits - 1) : 0;
    k.a = randomNumber(r, randomLength(r, k.digits));
    k.b = randomNumber(r, randomLength(r, k.digits));
    // A divisor that leaves an integer quotient of at most DIGITS digits.
    std::string ad = k.a;
    const int64_t aLen = (int64_t)(ad.size());
    k.c = randomDigitString(r, r.range(aLen > k.digits ? aLen - k.digits + 1 : 1, aLen > 1 ? aLen - 1 : 1));
    if (r.chance(20)) k.c = "-" + k.c;
    ctx->r.numericDigits = k.digits;
    ctx->r.numericFuzz = k.fuzz;
    ctx->r.numericForm = k.form;
    std::string power = std::to_string(r.range(-12, 40));
    for (const char *op : {"+", "-", "*", "/", "%", "//", "cmp"}) k.results.push_back(apply(ctx, op, k.a, k.b));
    for (const char *op : {"%", "//", "/"}) k.results.push_back(apply(ctx, op, k.a, k.c));
    k.results.push_back(apply(ctx, "**", k.b.size() > 60 ? k.b.substr(0, 60) : k.b, power));
    k.results.push_back(apply(ctx, "**", "1." + std::string((size_t)r.range(1, 5), '0') + "7", power));
    ctx->r.numericFuzz = 0;
    ctx->r.numericForm = 0;
    return k;
}

TEST(BigDecimal, RandomOperandsMatchRecordedResults) {
    Context c;
    Rng r{20260517};
    const char *writePath = std::getenv("NREXX_BIGDEC_WRITE");
    std::vector<uint64_t> expected;
    if (!writePath) {
        std::ifstream in(NREXX_UNIT_DATA_DIR "/bigdec_results.txt");
        ASSERT_TRUE(in) << "missing " NREXX_UNIT_DATA_DIR "/bigdec_results.txt";
        std::string line;
        while (std::getline(in, line))
            if (!line.empty() && line[0] != '#') expected.push_back(std::strtoull(line.c_str(), nullptr, 16));
        ASSERT_EQ(expected.size(), (size_t)CASES);
    }
    std::FILE *out = writePath ? std::fopen(writePath, "w") : nullptr;
    if (writePath) {
        ASSERT_TRUE(out);
        std::fprintf(out, "# One FNV-1a hash per case of bigdec_test.cpp (results of + - * / %% // cmp **)\n");
    }
    int failures = 0;
    for (int i = 0; i < CASES; i++) {
        CaseResult k = runCase(c.ctx, r);
        uint64_t h = 0xCBF29CE484222325ULL;
        for (const std::string &s : k.results) h = fnv(h, s);
        if (out) {
            std::fprintf(out, "%016llx\n", (unsigned long long)h);
        } else if (h != expected[(size_t)i] && ++failures <= 5) {
            std::string shown;
            for (const std::string &s : k.results) shown += "\n  = " + s;
            ADD_FAILURE() << "case " << i << ": DIGITS " << k.digits << " FUZZ " << k.fuzz << " FORM " << k.form
                          << "\n  a " << k.a << "\n  b " << k.b << "\n  c " << k.c << shown;
        }
    }
    if (out) std::fclose(out);
    EXPECT_EQ(failures, 0);
}

}  // namespace
