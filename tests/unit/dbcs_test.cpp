// Double-byte support: mixed-string helpers, the DB functions and the EXMODE
// forms of the string and word functions, with the lead bytes of code page
// 932 (81-9F, E0-FC).
#include <gtest/gtest.h>
#include <cstring>
#include <random>
#include "builtin_call.h"
#include "builtins/dbcs.h"

namespace {

// An argument left out of the call, which differs from an empty string: one is an absent optional,
// the other a value of length zero.
const std::nullopt_t OMIT = std::nullopt;

// Full-width A, B, C, the double-byte blank and a lone lead byte.
const std::string A2 = "\x82\x60", B2 = "\x82\x61", C2 = "\x82\x62", SP2 = "\x81\x40", LEAD = "\x82";

using Case = BuiltinCase;

// The two modes share the same lead-byte ranges and code page and differ only in the EXMODE flag,
// so tests can run one call both ways and compare. The caller owns the context and must pass it to
// destroyTestContext.
InvocationContext *makeDbcsContext(bool exmode) {
    InvocationContext *ctx = makeTestContext();
    // Pairs of low and high lead byte, both ends included, closed by a zero. Copying sizeof ranges
    // takes the closing zero along, five bytes in all.
    const uint8_t ranges[] = {0x81, 0x9f, 0xe0, 0xfc, 0};
    std::memcpy(ctx->dbcsRanges, ranges, sizeof ranges);
    ctx->dbcsCodePage = 932;
    ctx->r.exmodeActive = exmode ? 1 : 0;
    return ctx;
}

// Makes raw bytes readable in failure messages. Printable ASCII passes through and other bytes
// become hex in angle brackets, so the double-byte pair 82 60 shows as <82> followed by a
// backquote, since 60 is itself printable.
std::string show(const std::string &s) {
    std::string out;
    // The loop variable is unsigned so that a byte such as 82 is compared and formatted as 82, not
    // as a negative number widened to FFFFFF82.
    for (unsigned char c : s) {
        if (c >= 0x20 && c < 0x7f) out += (char)c;
        else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "<%02X>", c);
            out += buf;
        }
    }
    return out;
}

// Each case gives the function name, its arguments, the expected value and the expected error
// number, where 0 means that the call succeeds. All cases of one table share a single context, and
// show formats the strings of a failing case.
void runCases(const std::vector<Case> &cases, bool exmode = true) {
    InvocationContext *ctx = makeDbcsContext(exmode);
    expectBuiltinCases(ctx, cases, show);
    destroyTestContext(ctx);
}

}  // namespace

TEST(Dbcs, ClassifyAndLeadBytes) {
    InvocationContext *ctx = makeDbcsContext(true);
    DbcsLeads t;
    dbcsLoadLeads(ctx, &t);
    struct {
        std::string s;
        char kind;
    } cases[] = {
        {"", 'S'}, {"abc", 'S'}, {A2 + B2, 'D'}, {"x" + A2, 'C'}, {A2 + LEAD, 'I'}, {LEAD, 'I'},
        // A lead byte takes the next byte whatever it is, a lead byte too.
        {"\x82\x82", 'D'}, {"\xe0\x20", 'D'}, {"\xa0\xfd", 'S'}, {"\xfc", 'I'},
    };
    for (auto &c : cases) EXPECT_EQ(classifyMixedString(&t, c.s.data(), c.s.size()), c.kind) << show(c.s);
    // Checks the edges of the ranges: 81 and FC are the first and last lead bytes, A0 falls in the
    // gap after 9F, and FD is one past the end.
    EXPECT_TRUE(isDbcsLeadByte(0x81, ctx->dbcsRanges));
    EXPECT_TRUE(isDbcsLeadByte(0xfc, ctx->dbcsRanges));
    EXPECT_FALSE(isDbcsLeadByte(0xa0, ctx->dbcsRanges));
    EXPECT_FALSE(isDbcsLeadByte(0xfd, ctx->dbcsRanges));
    destroyTestContext(ctx);
}

TEST(Dbcs, ConversionTables) {
    // The table is indexed by the single-byte code and holds the double-byte code as one 16-bit
    // number, lead byte high. The string for 'a' is therefore the byte 82 followed by 81. A code
    // page without double-byte characters, such as 850, has no table and gives a null pointer.
    const uint16_t *t = sbcsToDbcsTable(932);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t[' '], 0x8140);
    EXPECT_EQ(t['0'], 0x824F);
    EXPECT_EQ(t['a'], 0x8281);
    EXPECT_EQ(t[0xB1], 0x8341);
    EXPECT_EQ(sbcsToDbcsTable(934)['A'], 0x81BF);
    EXPECT_EQ(sbcsToDbcsTable(850), nullptr);
    // Counts of characters with an equivalent, and no two alike (so that
    // the way back is unique) in the non-IBM tables.
    const uint32_t pages[] = {932, 934, 936, 938, 942, 944, 946, 948};
    // Same order as pages: 158 belongs to 932 and 163 to 942, and the other six have 95 each. A
    // page added to one array needs its count here and a new loop bound below.
    const int counts[] = {158, 95, 95, 95, 163, 95, 95, 95};
    for (int k = 0; k < 8; k++) {
        const uint16_t *tab = sbcsToDbcsTable(pages[k]);
        ASSERT_NE(tab, nullptr);
        int n = 0;
        // A zero entry marks a byte without an equivalent, so the nonzero entries are the
        // characters that can be converted.
        for (int i = 0; i < 256; i++) n += tab[i] != 0;
        EXPECT_EQ(n, counts[k]) << pages[k];
        // Page 942 is exempt from the uniqueness check only; its count has already been compared
        // above.
        if (pages[k] == 942) continue;
        // Compares every pair once. The test on tab[i] keeps the many zero entries from being
        // reported as duplicates of each other; a zero tab[j] needs no test, as it differs from a
        // nonzero tab[i] anyway.
        for (int i = 0; i < 256; i++)
            for (int j = i + 1; j < 256; j++)
                if (tab[i]) {
                    EXPECT_NE(tab[i], tab[j]) << pages[k] << " " << i << " " << j;
                }
    }
}

// Lengths in these functions are widths in bytes: one for a single-byte character and two for a
// double-byte one, so A2 + "B" has width 3. Error 23 reports a string or pad that ends in a lone
// lead byte, and error 40 a bad count, option or pad. DBVALIDATE answers 0 for such a string
// instead of raising 23. A count may be written 2.0 but not 1.5.
TEST(Dbcs, DbFunctions) {
    // Padding with a double-byte character fills an odd remainder with one blank: "AB" to width 5
    // with B2 needs three bytes, giving B2 and a blank. DBRIGHT of "A" + B2 + C2 to 3 has one byte
    // left beside C2, too few for B2, so the pad stands there. DBCENTER of B2 + C2 to 2 drops one
    // byte at each end, cuts both characters and leaves two pads. With B2 as the pad, cutting A2 +
    // B2 + C2 to 4 leaves one free byte on each side, too narrow for the pad, so blanks are used.
    runCases({
        {"DBWIDTH", {"ABC"}, "3", 0},
        {"DBWIDTH", {A2 + "B"}, "3", 0},
        {"DBWIDTH", {"A" + LEAD}, "", 23},
        {"DBWIDTH", {"A", "x"}, "", 40},
        {"DBWIDTH", {"A", ""}, "", 40},
        {"DBVALIDATE", {A2 + "x"}, "1", 0},
        {"DBVALIDATE", {"x" + LEAD}, "0", 0},
        {"DBVALIDATE", {"x", "c"}, "1", 0},
        {"DBVALIDATE", {"x", "Y"}, "", 40},
        {"DBADJUST", {"a b", "r"}, "a b", 0},
        {"DBADJUST", {"a b", "x"}, "", 40},
        {"DBADJUST", {OMIT}, "", 40},
        {"DBBRACKET", {A2}, A2, 0},
        {"DBUNBRACKET", {A2}, A2, 0},
        {"DBTODBCS", {"A1"}, "\x82\x60\x82\x50", 0},
        {"DBTODBCS", {"a " + B2}, "\x82\x81" + SP2 + B2, 0},
        {"DBTODBCS", {LEAD}, "", 23},
        {"DBTOSBCS", {"\x82\x60\x82\x50"}, "A1", 0},
        {"DBTOSBCS", {SP2 + "x" + "\x88\x9f"}, " x\x88\x9f", 0},
        {"DBTOSBCS", {"\x83\x41"}, "\xb1", 0},
        {"DBTOSBCS", {"x" + LEAD}, "", 23},
        // DBLEFT / DBRIGHT: a cut double-byte character is left out.
        {"DBLEFT", {A2 + "B", "1", "*"}, "*", 0},
        {"DBLEFT", {A2 + "B", "2"}, A2, 0},
        {"DBLEFT", {A2 + "B", "5", "."}, A2 + "B..", 0},
        {"DBLEFT", {"AB", "5", B2}, "AB" + B2 + " ", 0},
        {"DBLEFT", {"AB", "0"}, "", 0},
        {"DBLEFT", {"AB", "-1"}, "", 40},
        {"DBLEFT", {"AB", "x"}, "", 40},
        {"DBRLEFT", {"AB", "1.5"}, "", 40},
        {"DBLEFT", {"AB", "2.0"}, "AB", 0},
        {"DBLEFT", {"AB", "2", "**"}, "", 40},
        {"DBLEFT", {"AB", "2", LEAD}, "", 23},
        {"DBLEFT", {"AB", "2", " ", "Q"}, "", 40},
        {"DBLEFT", {"AB", "2", " ", "n"}, "AB", 0},
        {"DBRIGHT", {"B" + A2, "1", "*"}, "*", 0},
        {"DBRIGHT", {"B" + A2, "2"}, A2, 0},
        {"DBRIGHT", {"AB", "5", B2}, " " + B2 + "AB", 0},
        {"DBRIGHT", {"A" + B2 + C2, "4", "-"}, B2 + C2, 0},
        {"DBRIGHT", {"A" + B2 + C2, "3", "-"}, "-" + C2, 0},
        // DBCENTER: the right side gets the larger half; a cut character
        // becomes one pad.
        {"DBCENTER", {"AB", "5", "*"}, "*AB**", 0},
        {"DBCENTER", {"AB", "7", B2}, B2 + "AB" + B2 + " ", 0},
        {"DBCENTER", {"A" + B2 + "C", "2"}, B2, 0},
        {"DBCENTER", {B2 + C2, "2", "*"}, "**", 0},
        {"DBCENTER", {"A" + B2 + "C", "3", "*"}, "A" + B2, 0},
        {"DBCENTER", {"AB" + C2 + "DE", "4", "*"}, "B" + C2 + "D", 0},
        {"DBCENTER", {A2 + B2 + C2, "4", B2}, " " + B2 + " ", 0},
        // DBRLEFT / DBRRIGHT: a cut character stays.
        {"DBRLEFT", {"ABC", "1"}, "BC", 0},
        {"DBRLEFT", {"A" + B2 + "C", "2"}, B2 + "C", 0},
        {"DBRLEFT", {"ABC", "9"}, "", 0},
        {"DBRRIGHT", {"ABC", "5"}, "", 0},
        {"DBRRIGHT", {"ABC", "0"}, "ABC", 0},
        {"DBRRIGHT", {"A" + B2 + "C", "2"}, "A" + B2, 0},
        {"DBRRIGHT", {"ABC", "1", "x"}, "", 40},
        {"DBRRIGHT", {"AB" + LEAD, "1"}, "", 23},
    });
}

// Only the flag is cleared here; the lead-byte ranges stay loaded, and they are what these
// functions work from. DBLEFT still refuses to split A2 at width 1.
TEST(Dbcs, DbFunctionsWithoutExmode) {
    // The DB functions do not depend on OPTIONS EXMODE.
    runCases({
        {"DBLEFT", {A2 + "B", "1", "*"}, "*", 0},
        {"DBTODBCS", {"A"}, A2, 0},
        {"DBVALIDATE", {"x" + LEAD}, "0", 0},
    }, false);
}

// With EXMODE on, lengths and positions count characters, and so do pads: one pad fills one
// position whether it takes one byte or two. An argument is checked as a whole, so SUBSTR of "ab"
// + LEAD raises 23 although only the first character is asked for. A pad of two characters, such
// as A2 + "b", raises 40, while a lone lead byte as pad raises 23.
TEST(Dbcs, ExmodeStringFunctions) {
    const std::string S = A2 + B2 + "c";  // three characters, five bytes
    // Some results worked out: CENTER of S to 1 drops one character at each end and leaves B2.
    // CENTRE of "ab" to 5 needs three pads, one on the left and two on the right. INSERT of "x"
    // after position 3 of the one-character A2 first adds two pads to reach position 3, then "x"
    // padded to length 2. COMPARE answers 3 for the strings ending in 60 and 60 60, because the
    // third character meets the default blank. TRANSLATE with an empty output table and pad C2
    // turns A2 into C2.
    runCases({
        {"LENGTH", {S}, "3", 0},
        {"LENGTH", {""}, "0", 0},
        {"LENGTH", {S + LEAD}, "", 23},
        {"SUBSTR", {S, "2", "1"}, B2, 0},
        {"SUBSTR", {S, "2"}, B2 + "c", 0},
        {"SUBSTR", {S, "3", "3", B2}, "c" + B2 + B2, 0},
        {"SUBSTR", {S, "5", "2", "."}, "..", 0},
        {"SUBSTR", {S, "5"}, "", 0},
        {"SUBSTR", {"ab" + LEAD, "1", "1"}, "", 23},
        {"SUBSTR", {S, "0"}, "", 40},
        {"SUBSTR", {S, "1", "1", "ab"}, "", 40},
        {"SUBSTR", {S, "1", "1", A2 + "b"}, "", 40},
        {"SUBSTR", {S, "1", "1", LEAD}, "", 23},
        {"LEFT", {S, "2"}, A2 + B2, 0},
        {"LEFT", {S, "5", "*"}, S + "**", 0},
        {"RIGHT", {S, "2"}, B2 + "c", 0},
        {"RIGHT", {S, "4", C2}, C2 + S, 0},
        {"CENTER", {S, "5", "-"}, "-" + S + "-", 0},
        {"CENTER", {S, "1"}, B2, 0},
        {"CENTRE", {"ab", "5", A2}, A2 + "ab" + A2 + A2, 0},
        {"COPIES", {S, "2"}, S + S, 0},
        {"COPIES", {S + LEAD, "2"}, "", 23},
        {"REVERSE", {S}, "c" + B2 + A2, 0},
        {"STRIP", {SP2 + "a" + SP2, "B", SP2}, "a", 0},
        {"STRIP", {"  " + A2 + " "}, A2, 0},
        {"STRIP", {A2 + A2 + "x" + A2, "L", A2}, "x" + A2, 0},
        {"STRIP", {"x" + A2 + A2, "t", A2}, "x", 0},
        // "\x82" is not stripped from inside a double-byte character.
        {"STRIP", {A2 + "\x82\x82", "B", "\x82\x82"}, A2, 0},
        {"STRIP", {"a", "X"}, "", 40},
        {"POS", {B2, S}, "2", 0},
        {"POS", {"c", S}, "3", 0},
        {"POS", {B2, S, "3"}, "0", 0},
        // The bytes 60 82 61 occur across a boundary only: no match.
        {"POS", {"\x60\x82\x61", S}, "0", 0},
        {"POS", {"", S}, "0", 0},
        {"LASTPOS", {A2, A2 + "x" + A2}, "3", 0},
        {"LASTPOS", {A2, A2 + "x" + A2, "2"}, "1", 0},
        {"VERIFY", {S, A2 + B2}, "3", 0},
        {"VERIFY", {S, "c", "M"}, "3", 0},
        {"VERIFY", {S, B2, "M", "3"}, "0", 0},
        {"VERIFY", {S, A2 + B2 + "c"}, "0", 0},
        // 82 is a lead byte, so "\x82" cannot match a single-byte character.
        {"VERIFY", {"\x82\x60", "\x60"}, "1", 0},
        {"OVERLAY", {B2, "abc", "2"}, "a" + B2 + "c", 0},
        {"OVERLAY", {B2, "a", "3", "2", "."}, "a." + B2 + ".", 0},
        {"OVERLAY", {"x", A2 + B2 + C2, "2"}, A2 + "x" + C2, 0},
        {"INSERT", {B2, A2 + C2, "1"}, A2 + B2 + C2, 0},
        {"INSERT", {"x", A2, "3", "2", B2}, A2 + B2 + B2 + "x" + B2, 0},
        {"DELSTR", {S, "2", "1"}, A2 + "c", 0},
        {"DELSTR", {S, "2"}, A2, 0},
        {"DELSTR", {S, "9"}, S, 0},
        {"ABBREV", {A2 + B2 + C2, A2 + B2, "2"}, "1", 0},
        {"ABBREV", {A2 + B2 + C2, A2, "2"}, "0", 0},
        {"ABBREV", {A2, "\x82"}, "", 23},
        {"COMPARE", {S, S}, "0", 0},
        {"COMPARE", {S, A2 + C2}, "2", 0},
        {"COMPARE", {A2, A2 + B2 + B2, B2}, "0", 0},
        {"COMPARE", {A2 + "\x60", A2 + "\x60\x60"}, "3", 0},
        {"TRANSLATE", {"ab\x82\x81"}, "AB\x82\x81", 0},
        {"TRANSLATE", {"a" + A2 + "b", B2 + "x", A2 + "b"}, "a" + B2 + "x", 0},
        {"TRANSLATE", {"a" + A2, "", A2, C2}, "a" + C2, 0},
        {"TRANSLATE", {"abc", "x" + C2, "ab"}, "x" + C2 + "c", 0},
        {"TRANSLATE", {"a", LEAD}, "", 23},
    });
}

TEST(Dbcs, ExmodeWordFunctions) {
    // By character, "one" takes positions 1 to 3, the double-byte blank 4, the second word 5 and
    // 6, two single blanks 7 and 8, "x" 9 and the closing blank 10. That is where the WORDINDEX
    // answers 5 and 9 come from. Both kinds of blank separate words, and WORDPOS ignores how many
    // blanks stand between the words of its phrase.
    const std::string S = "one" + SP2 + A2 + B2 + "  x" + SP2;
    runCases({
        {"WORDS", {"a" + SP2 + "b"}, "2", 0},
        {"WORDS", {S}, "3", 0},
        {"WORDS", {SP2 + SP2}, "0", 0},
        {"WORDS", {"a" + LEAD}, "", 23},
        {"WORD", {S, "2"}, A2 + B2, 0},
        {"WORD", {S, "4"}, "", 0},
        {"SUBWORD", {S, "2"}, A2 + B2 + "  x", 0},
        {"SUBWORD", {S, "1", "2"}, "one" + SP2 + A2 + B2, 0},
        {"WORDINDEX", {S, "2"}, "5", 0},
        {"WORDINDEX", {S, "3"}, "9", 0},
        {"WORDLENGTH", {S, "2"}, "2", 0},
        {"WORDPOS", {A2 + B2 + " x", S}, "2", 0},
        {"WORDPOS", {"x", S, "3"}, "3", 0},
        {"WORDPOS", {"one", S, "2"}, "0", 0},
        {"DELWORD", {S, "2", "1"}, "one" + SP2 + "x" + SP2, 0},
        {"DELWORD", {S, "2"}, "one" + SP2, 0},
        {"SPACE", {S}, "one " + A2 + B2 + " x", 0},
        {"SPACE", {S, "2", SP2}, "one" + SP2 + SP2 + A2 + B2 + SP2 + SP2 + "x", 0},
        {"SPACE", {S, "0"}, "one" + A2 + B2 + "x", 0},
        // The bytes 81 40 inside 82 81 40 are no double-byte blank.
        {"WORDS", {"\x82\x81\x40"}, "1", 0},
    });
}

// The ranges are loaded but the flag is off, so S counts as five bytes, SUBSTR can return the
// second half of A2, the double-byte blank separates no words, and a lone lead byte raises no
// error.
TEST(Dbcs, WithoutExmodeBytesCount) {
    const std::string S = A2 + B2 + "c";
    runCases({
        {"LENGTH", {S}, "5", 0},
        {"SUBSTR", {S, "2", "1"}, "\x60", 0},
        {"WORDS", {"a" + SP2 + "b"}, "1", 0},
        {"LENGTH", {"a" + LEAD}, "2", 0},
    }, false);
}

// This context comes straight from makeTestContext, so no ranges are copied in. With no lead bytes
// defined each byte is a character: A2 + "c" has length 3, a lone 82 is valid, and DBTODBCS
// returns its argument unchanged.
TEST(Dbcs, ExmodeWithoutRangesUsesSingleByteForms) {
    InvocationContext *ctx = makeTestContext();
    ctx->r.exmodeActive = 1;
    EXPECT_EQ(callNamed(ctx, "LENGTH", {A2 + "c"}).value, "3");
    EXPECT_EQ(callNamed(ctx, "DBVALIDATE", {"x" + LEAD}).value, "1");
    EXPECT_EQ(callNamed(ctx, "DBTODBCS", {"A"}).value, "A");
    destroyTestContext(ctx);
}

namespace {

// Shared by the three randomised tests below, which look up each name in builtinTable and take the
// allowed number of arguments from its row. A name added here must exist in that table.
const char *stringFunctions[] = {"ABBREV", "CENTER", "CENTRE", "COMPARE", "COPIES", "DELSTR", "DELWORD",
                                 "INSERT", "LASTPOS", "LEFT", "LENGTH", "OVERLAY", "POS", "REVERSE", "RIGHT",
                                 "SPACE", "STRIP", "SUBSTR", "SUBWORD", "TRANSLATE", "VERIFY", "WORD",
                                 "WORDINDEX", "WORDLENGTH", "WORDPOS", "WORDS"};

}  // namespace

// Strings without lead bytes hold single-byte characters only: there every
// EXMODE form must answer what the single-byte form answers, errors included.
TEST(Dbcs, ExmodeFormsAgreeWithSingleByteFormsOnSingleByteText) {
    // Counts, option letters, blanks and words are mixed so that both valid calls and argument
    // errors turn up. The bytes A1 and B1 are above 7F but lie between the two lead-byte ranges,
    // so they remain single-byte characters.
    const std::vector<std::optional<std::string>> pool = {
        std::nullopt, std::string(""), std::string(" "), std::string("0"), std::string("1"), std::string("2"),
        std::string("3"), std::string("-1"), std::string("12"), std::string("a"), std::string("b"),
        std::string("M"), std::string("t"), std::string("ab"), std::string("ba"), std::string("a b  c "),
        std::string("  b a  "), std::string("\xa1\xb1"), std::string("xyz"), std::string("l"),
        std::string("  many   words  here  "), std::string("1.0")};
    // The fixed seed gives the same calls on every run, so a failure can be repeated. Changing the
    // pool, the name list or the order of the draws changes every later call.
    std::mt19937 rng(4321);
    InvocationContext *single = makeDbcsContext(false);
    InvocationContext *mixed = makeDbcsContext(true);
    // Both contexts need identical settings apart from the EXMODE flag, otherwise a difference in
    // results would say nothing about the two forms.
    for (InvocationContext *ctx : {single, mixed}) {
        ctx->r.numericDigits = 9;
        ctx->r.procedureLevel = 1;
    }
    for (const char *name : stringFunctions) {
        const BuiltinRow &r = builtinTable[findBuiltin(name, std::strlen(name))];
        for (int iteration = 0; iteration < 400; iteration++) {
            // Picks a count from minArgs to maxArgs inclusive; a row with 1 and 3 gives 1, 2 or 3.
            // The added 1 also keeps the divisor from being zero when both limits are equal.
            int count = r.minArgs + (int)(rng() % (unsigned)(r.maxArgs - r.minArgs + 1));
            BuiltinArgs args;
            for (int i = 0; i < count; i++) args.push_back(pool[rng() % pool.size()]);
            // Omitted arguments may occur only in front of a given one, so an omitted last
            // argument becomes "1". The test on count comes first because back() must not be
            // called on an empty vector.
            if (count > 0 && !args.back()) args.back() = std::string("1");
            BuiltinOutcome a = callNamed(single, name, args);
            BuiltinOutcome b = callNamed(mixed, name, args);
            std::string desc = name;
            for (auto &x : args) desc += x ? " [" + show(*x) + "]" : " <omitted>";
            // An error must be matched by the same error number, not merely by some failure.
            EXPECT_EQ(a.error, b.error) << desc;
            EXPECT_EQ(show(a.value), show(b.value)) << desc;
        }
    }
    destroyTestContext(single);
    destroyTestContext(mixed);
}

// Random mixed strings: every EXMODE form and DB function answers, or raises
// an error its checks allow.
TEST(Dbcs, RandomMixedArgumentsGiveResultsOrArgumentErrors) {
    std::mt19937 rng(99);
    // Each row holds up to two bytes and a closing zero. The lone 82 joins whatever follows it:
    // before "a" it forms one double-byte character, and at the end of a string it makes the
    // string invalid. The pair 82 20 has a second byte that looks like a blank but is not one.
    const char pieces[][3] = {"a", " ", "\x81\x40", "\x82\x60", "\x82\x61", "\xe0\xfc", "\x82", "1", "2",
                              "0", "b", "\xa1", "\x82\x20", "-1"};
    // Leaves the argument out about once in eight draws; otherwise joins zero to five pieces, so
    // empty strings occur as well.
    auto randomArg = [&]() -> std::optional<std::string> {
        unsigned k = rng() % 8;
        if (k == 0) return std::nullopt;
        std::string s;
        unsigned n = rng() % 6;
        for (unsigned i = 0; i < n; i++) s += pieces[rng() % (sizeof pieces / sizeof pieces[0])];
        return s;
    };
    // Starts from the shared list and adds the twelve DB functions, which the two comparison tests
    // leave out.
    std::vector<const char *> names(std::begin(stringFunctions), std::end(stringFunctions));
    for (const char *n : {"DBADJUST", "DBBRACKET", "DBCENTER", "DBLEFT", "DBRIGHT", "DBRLEFT", "DBRRIGHT",
                          "DBTODBCS", "DBTOSBCS", "DBUNBRACKET", "DBVALIDATE", "DBWIDTH"})
        names.push_back(n);
    InvocationContext *ctx = makeDbcsContext(true);
    ctx->r.numericDigits = 9;
    for (const char *name : names) {
        const BuiltinRow &r = builtinTable[findBuiltin(name, std::strlen(name))];
        for (int iteration = 0; iteration < 500; iteration++) {
            int count = r.minArgs + (int)(rng() % (unsigned)(r.maxArgs - r.minArgs + 1));
            BuiltinArgs args;
            for (int i = 0; i < count; i++) args.push_back(randomArg());
            if (count > 0 && !args.back()) args.back() = std::string("1");
            BuiltinOutcome o = callNamed(ctx, name, args);
            std::string desc = name;
            for (auto &x : args) desc += x ? " [" + show(*x) + "]" : " <omitted>";
            if (o.error) {
                // Random arguments may fail only with these three numbers. Any other number fails
                // the test and prints the call.
                EXPECT_TRUE(o.error == 23 || o.error == 26 || o.error == 40) << desc << " " << o.error;
            } else {
                // A call that raises no error must return a value, if only an empty string.
                EXPECT_FALSE(o.noValue) << desc;
                // Every result of a valid call is itself a valid mixed
                // string (the three that answer their argument unchanged
                // do not check it).
                DbcsLeads t;
                dbcsLoadLeads(ctx, &t);
                std::string n = name;
                if (n != "DBADJUST" && n != "DBBRACKET" && n != "DBUNBRACKET") {
                    EXPECT_NE(classifyMixedString(&t, o.value.data(), o.value.size()), 'I') << desc;
                }
            }
        }
    }
    destroyTestContext(ctx);
}

// With each double-byte character stood for by a single byte of its own, an
// EXMODE form must do what the single-byte form does on the stand-ins.
// (The double-byte blank is left out: no single byte separates words as it
// does.)
TEST(Dbcs, ExmodeFormsMatchSingleByteFormsOnStandIns) {
    // Whole characters only, so no string built from them ends in a lone lead byte. The byte A1 is
    // a single-byte character outside the ranges.
    const std::string chars[] = {"a", "b", " ", "\xa1", A2, B2, C2};
    // Turns each pair into one byte: 82 60 becomes 01, 82 61 becomes 02 and 82 62 becomes 03.
    // Reading s[i + 1] relies on each 82 being followed by its second byte, which the chars array
    // guarantees.
    auto toStandIns = [](const std::string &s) {
        std::string out;
        for (size_t i = 0; i < s.size(); i++) {
            if ((unsigned char)s[i] == 0x82) {
                out += (char)(s[i + 1] - 0x5F);  // 82 60.. -> 01..
                i++;
            } else {
                out += s[i];
            }
        }
        return out;
    };
    // The inverse of toStandIns. It is unambiguous because the bytes 01 to 03 occur in no other
    // argument piece. Numeric answers pass through untouched, since the digit "2" is the byte 32
    // and not 02.
    auto fromStandIns = [](const std::string &s) {
        std::string out;
        for (char c : s) {
            if (c >= 1 && c <= 3) {
                out += '\x82';
                out += (char)(c + 0x5F);
            } else {
                out += c;
            }
        }
        return out;
    };
    // Small values that fall inside, at the end of and just past strings of zero to five
    // characters.
    const char *numbers[] = {"0", "1", "2", "3", "5"};
    std::mt19937 rng(777);
    InvocationContext *single = makeDbcsContext(false);
    InvocationContext *mixed = makeDbcsContext(true);
    for (const char *name : stringFunctions) {
        const BuiltinRow &r = builtinTable[findBuiltin(name, std::strlen(name))];
        for (int iteration = 0; iteration < 400; iteration++) {
            int count = r.minArgs + (int)(rng() % (unsigned)(r.maxArgs - r.minArgs + 1));
            BuiltinArgs args, standIns;
            for (int i = 0; i < count; i++) {
                // Of ten values, 0 omits the argument, 1 to 3 give a number, 4 and 5 an option
                // letter, and 6 to 9 a string. When 0 is drawn for the last argument it falls
                // through to the number branch, so the last argument is always present.
                unsigned k = rng() % 10;
                std::optional<std::string> a;
                if (k == 0 && i + 1 < count) a = std::nullopt;
                else if (k < 4) a = std::string(numbers[rng() % 5]);
                else if (k < 6) a = std::string(1, "BLTMNbltmn"[rng() % 10]);
                else {
                    std::string s;
                    unsigned n = rng() % 6;
                    for (unsigned j = 0; j < n; j++) s += chars[rng() % 7];
                    a = s;
                }
                args.push_back(a);
                // Both lists stay parallel: the same positions are omitted, and only double-byte
                // characters differ between them.
                standIns.push_back(a ? std::optional<std::string>(toStandIns(*a)) : std::nullopt);
            }
            // The default input table of TRANSLATE holds single bytes only,
            // so stand-ins would be translated where characters are not.
            if (std::string(name) == "TRANSLATE" && count >= 2 && (count < 3 || !args[2])) continue;
            BuiltinOutcome expect = callNamed(single, name, standIns);
            BuiltinOutcome got = callNamed(mixed, name, args);
            std::string desc = name;
            for (auto &x : args) desc += x ? " [" + show(*x) + "]" : " <omitted>";
            EXPECT_EQ(got.error, expect.error) << desc;
            if (!expect.error) {
                // The expected value is turned back into double-byte characters before comparing.
                // Values are compared only when the call succeeds.
                EXPECT_EQ(show(got.value), show(fromStandIns(expect.value))) << desc;
            }
        }
    }
    destroyTestContext(single);
    destroyTestContext(mixed);
}

// Blanks of both kinds are ignored at the two ends, and a shorter operand compares as if followed
// by blanks. A2 is below B2 because 82 60 is below 82 61. The string 82 81 40 is one double-byte
// character and the single byte 40, which is above a blank, hence 1.
TEST(Dbcs, NormalComparisonOfMixedStrings) {
    InvocationContext *ctx = makeDbcsContext(true);
    struct {
        std::string a, b;
        int expect;  // -1, 0, 1; 23 for the error
    } cases[] = {
        {SP2 + "a" + SP2, " a ", 0},
        {"a", SP2 + SP2 + "a" + SP2 + " ", 0},
        {A2, A2 + " ", 0},
        {A2, B2, -1},
        {"b", "a" + SP2, 1},
        {"a" + SP2 + "b", "a b", 1},        // inner blanks are kept
        {"\x82\x81\x40", "\x82\x81", 1},    // 81 40 here is no double-byte blank
        {"a" + LEAD, "a", 23},
        {"a", LEAD, 23},
    };
    for (auto &c : cases) {
        StringRef a = stringFromBytes(ctx, c.a.data(), c.a.size());
        StringRef b = stringFromBytes(ctx, c.b.data(), c.b.size());
        int got = 0;
        ctx->errorNumber = 0;
        // An error leaves compareMixedNormal without returning, so runRecovering reports it as a
        // nonzero value and got keeps its 0. The error number is cleared before each case so that
        // one case cannot satisfy the next.
        int v = runRecovering(ctx, [&] { got = compareMixedNormal(ctx, a, b); });
        if (c.expect == 23) {
            EXPECT_NE(v, 0) << show(c.a) << " vs " << show(c.b);
            EXPECT_EQ(ctx->errorNumber, 23);
        } else {
            EXPECT_EQ(v, 0);
            EXPECT_EQ(got, c.expect) << show(c.a) << " vs " << show(c.b);
        }
    }
    destroyTestContext(ctx);
}
