// String and word built-ins, called through the table.
#include <gtest/gtest.h>
#include "builtin_call.h"

namespace {

using Case = BuiltinCase;

// An omitted argument differs from an empty string: omitted may mean a default, while an empty
// string is a given value and is checked as one.
const std::nullopt_t OMIT = std::nullopt;

// Every batch runs in a new context, so no case can depend on another batch.
void runCases(const std::vector<Case> &cases) {
    InvocationContext *ctx = makeTestContext();
    expectBuiltinCases(ctx, cases);
    destroyTestContext(ctx);
}

}  // namespace

// A number must first be whole and fit nine digits, otherwise the error is 26; " 2 " and "2.0"
// pass this step. Only then is its range checked, so 0 as a start or -1 as a length is error 40. A
// start past the end is allowed and yields pad characters when a length is given. The pad must be
// exactly one character.
TEST(StringBuiltins, SubstrAndArgumentRules) {
    runCases({
        {"SUBSTR", {"abc", "2"}, "bc", 0},
        {"SUBSTR", {"abc", "5", "2", "*"}, "**", 0},
        {"SUBSTR", {"abc", "2", "4", "."}, "bc..", 0},
        {"SUBSTR", {"abc", "1", "2"}, "ab", 0},
        {"SUBSTR", {"abc", "4"}, "", 0},
        {"SUBSTR", {"abc", "1", "0"}, "", 0},
        {"SUBSTR", {"abc", " 2 "}, "bc", 0},
        {"SUBSTR", {"abc", "2.0"}, "bc", 0},
        {"SUBSTR", {"abc", "0"}, "", 40},
        {"SUBSTR", {"abc", "1.5"}, "", 26},
        {"SUBSTR", {"abc", "x"}, "", 26},
        {"SUBSTR", {"abc", ""}, "", 26},
        {"SUBSTR", {"abc", "1234567890"}, "", 26},
        {"SUBSTR", {"abc", OMIT, "2"}, "", 40},
        {"SUBSTR", {OMIT, "1"}, "", 40},
        {"SUBSTR", {"abc", "1", "-1"}, "", 40},
        {"SUBSTR", {"abc", "1", "2", "**"}, "", 40},
        {"SUBSTR", {"abc", "1", "2", ""}, "", 40},
    });
}

// When CENTER has an odd number of characters to add or drop, the extra one is on the right: "abc"
// in 6 gets one pad before and two after, and "abcdef" in 3 loses one before and two after.
// COMPARE extends the shorter string with the pad, so "ab" against "ab-x" first differs at
// position 4. The last COPIES case asks for 9999999990 bytes, more than 32 bits can count, and
// must end in error 5 rather than a wrapped length.
TEST(StringBuiltins, AbbrevCenterCompareCopies) {
    runCases({
        {"ABBREV", {"Print", ""}, "1", 0},
        {"ABBREV", {"", ""}, "1", 0},
        {"ABBREV", {"Print", "Pri", "4"}, "0", 0},
        {"ABBREV", {"Print", "Pri"}, "1", 0},
        {"ABBREV", {"Print", "Pri", "3"}, "1", 0},
        {"ABBREV", {"Print", "pri"}, "0", 0},
        {"ABBREV", {"", "a"}, "0", 0},
        {"ABBREV", {"Pr", "Print"}, "0", 0},
        {"ABBREV", {"Print", "", "1"}, "0", 0},
        {"ABBREV", {"Print", "P", "-1"}, "", 40},
        {"CENTER", {"abc", "6", "*"}, "*abc**", 0},
        {"CENTRE", {"abc", "6", "*"}, "*abc**", 0},
        {"CENTER", {"abcdef", "3"}, "bcd", 0},
        {"CENTER", {"abc", "0"}, "", 0},
        {"CENTER", {"abc", "3"}, "abc", 0},
        {"CENTER", {"abc", "8"}, "  abc   ", 0},
        {"CENTER", {OMIT, "3", "xx"}, "", 40},  // the pad is checked first
        {"COMPARE", {"abc", "abc  "}, "0", 0},
        {"COMPARE", {"abc", "abx"}, "3", 0},
        {"COMPARE", {"", ""}, "0", 0},
        {"COMPARE", {"ab", "ab-x", "-"}, "4", 0},
        {"COMPARE", {"ab--", "ab", "-"}, "0", 0},
        {"COMPARE", {"", "a"}, "1", 0},
        {"COPIES", {"ab", "3"}, "ababab", 0},
        {"COPIES", {"ab", "0"}, "", 0},
        {"COPIES", {"", "5"}, "", 0},
        {"COPIES", {"ab", "-1"}, "", 40},
        {"COPIES", {"abcdefghij", "999999999"}, "", 5},
    });
}

// A position past the end of the target is first reached with pad characters. INSERT at 5 turns
// "abc" into "abc--" and then adds "123" padded to length 4. OVERLAY at 6 fills positions 4 and 5
// and then writes "12." there. The two count differently: INSERT places the text after the given
// position, so its default puts it in front, while OVERLAY starts on the position itself.
TEST(StringBuiltins, DelstrInsertOverlayLeftRight) {
    runCases({
        {"DELSTR", {"abcdef", "3"}, "ab", 0},
        {"DELSTR", {"abcdef", "3", "2"}, "abef", 0},
        {"DELSTR", {"abcdef", "1", "2"}, "cdef", 0},
        {"DELSTR", {"abcdef", "7"}, "abcdef", 0},
        {"DELSTR", {"abcdef", "2", "0"}, "abcdef", 0},
        {"DELSTR", {"abcdef", "2", "99"}, "a", 0},
        {"DELSTR", {"abc", "0"}, "", 40},
        {"INSERT", {"123", "abc"}, "123abc", 0},
        {"INSERT", {"123", "abc", "2"}, "ab123c", 0},
        {"INSERT", {"123", "abc", "5", "4", "-"}, "abc--123-", 0},
        {"INSERT", {"123", "abc", "1", "2"}, "a12bc", 0},
        {"INSERT", {"", ""}, "", 0},
        {"INSERT", {"x", "abc", "-1"}, "", 40},
        {"OVERLAY", {"12", "abcde"}, "12cde", 0},
        {"OVERLAY", {"12", "abcde", "4"}, "abc12", 0},
        {"OVERLAY", {"12", "abcde", "5"}, "abcd12", 0},
        {"OVERLAY", {"12", "abc", "6", "3", "."}, "abc..12.", 0},
        {"OVERLAY", {"12345", "abcde", "2", "2"}, "a12de", 0},
        {"OVERLAY", {"x", "abc", "0"}, "", 40},
        {"LEFT", {"", "3"}, "   ", 0},
        {"LEFT", {"abcdef", "3"}, "abc", 0},
        {"LEFT", {"abc", "5", "."}, "abc..", 0},
        {"LEFT", {"abc", "0"}, "", 0},
        {"RIGHT", {"abc", "5", "0"}, "00abc", 0},
        {"RIGHT", {"abcdef", "2"}, "ef", 0},
        {"RIGHT", {"abc", "3"}, "abc", 0},
        {"LEFT", {"abc", "-1"}, "", 40},
        {"LENGTH", {""}, "0", 0},
        {"LENGTH", {"abcdefghijkl"}, "12", 0},
        {"REVERSE", {"abc"}, "cba", 0},
        {"REVERSE", {""}, "", 0},
    });
}

// The start given to LASTPOS limits where a match may begin, not where it ends: "bc" in "abcbc"
// from 4 is found at 4, although it reaches to 5. An empty search string is never found.
TEST(StringBuiltins, PosLastposStripTranslateVerifyXrange) {
    // TRANSLATE converts to upper case only when no table and no pad are given; a pad alone
    // replaces every character. A character listed twice in the input table uses its first entry,
    // and a short output table is filled with the pad, or a blank by default. VERIFY with an empty
    // reference stops at its start position, or gives 0 when it looks for a match. XRANGE wraps
    // from FF to 00 when the end is below the start.
    runCases({
        {"POS", {"b", "abc", "4"}, "0", 0},
        {"POS", {"", "abc"}, "0", 0},
        {"POS", {"bc", "abcbc"}, "2", 0},
        {"POS", {"bc", "abcbc", "3"}, "4", 0},
        {"POS", {"abcd", "abc"}, "0", 0},
        {"POS", {"a", "abc", "0"}, "", 40},
        {"LASTPOS", {"a", "aXa", "99"}, "3", 0},
        {"LASTPOS", {"a", "aXa", "2"}, "1", 0},
        {"LASTPOS", {"bc", "abcbc"}, "4", 0},
        {"LASTPOS", {"bc", "abcbc", "4"}, "4", 0},
        {"LASTPOS", {"bc", "abcbc", "3"}, "2", 0},
        {"LASTPOS", {"", "abc"}, "0", 0},
        {"LASTPOS", {"x", ""}, "0", 0},
        {"STRIP", {"  a b  "}, "a b", 0},
        {"STRIP", {"xxaxx", "T", "x"}, "xxa", 0},
        {"STRIP", {"xxaxx", "l", "x"}, "axx", 0},
        {"STRIP", {"xxaxx", "both", "x"}, "a", 0},
        {"STRIP", {"   "}, "", 0},
        {"STRIP", {"a", ""}, "", 40},
        {"STRIP", {"a", "X"}, "", 40},
        {"STRIP", {"a", "B", "xy"}, "", 40},
        {"TRANSLATE", {"abc"}, "ABC", 0},
        {"TRANSLATE", {"aBc1z"}, "ABC1Z", 0},
        {"TRANSLATE", {"abc", "x", "b"}, "axc", 0},
        {"TRANSLATE", {"abc", OMIT, OMIT, "*"}, "***", 0},
        {"TRANSLATE", {"abcb", "12", "bb"}, "a1c1", 0},
        {"TRANSLATE", {"abc", "", "abc", "-"}, "---", 0},
        {"TRANSLATE", {"abc", "x", "abc"}, "x  ", 0},
        {"TRANSLATE", {"abc", "x", "b", "xx"}, "", 40},
        {"VERIFY", {"123", "0123456789"}, "0", 0},
        {"VERIFY", {"12a", "0123456789"}, "3", 0},
        {"VERIFY", {"abc", "", "M"}, "0", 0},
        {"VERIFY", {"abc", ""}, "1", 0},
        {"VERIFY", {"abc", "", "N", "2"}, "2", 0},
        {"VERIFY", {"abc", "b", "M", "4"}, "0", 0},
        {"VERIFY", {"abc", "b", "match"}, "2", 0},
        {"VERIFY", {"abcb", "b", "M", "3"}, "4", 0},
        {"VERIFY", {"abc", "b", ""}, "", 40},
        {"VERIFY", {"abc", "b", "Q"}, "", 40},
        {"XRANGE", {"a", "e"}, "abcde", 0},
        {"XRANGE", {hexBytes("FE"), hexBytes("01")}, hexBytes("FEFF0001"), 0},
        {"XRANGE", {"ab"}, "", 40},
        {"XRANGE", {""}, "", 40},
    });
    InvocationContext *ctx = makeTestContext();
    BuiltinOutcome all = callNamed(ctx, "XRANGE", {});
    // The size has to be right before the last byte is read below; it also shows that the leading
    // zero byte does not end the string.
    ASSERT_EQ(all.value.size(), 256u);
    EXPECT_EQ((unsigned char)all.value[0], 0u);
    EXPECT_EQ((unsigned char)all.value[255], 255u);
    destroyTestContext(ctx);
}

// Only blanks separate words, so a tab is part of a word. DELWORD removes the blanks after the
// deleted words but keeps those before them, while SUBWORD keeps the blanks between its words and
// drops the ones at the end. WORDPOS ignores how many blanks separate the words of the phrase, and
// its start counts words. An empty count is error 40 for SPACE, though an empty start is error 26
// for SUBSTR.
TEST(WordBuiltins, WordFunctions) {
    runCases({
        {"DELWORD", {"Now is the time", "2", "2"}, "Now time", 0},
        {"DELWORD", {"Now is the time ", "3"}, "Now is ", 0},
        {"DELWORD", {"a b", "5"}, "a b", 0},
        {"DELWORD", {"  a b", "1"}, "", 0},
        {"DELWORD", {"  a b", "1", "1"}, "  b", 0},
        {"DELWORD", {"a b c", "2", "0"}, "a b c", 0},
        {"DELWORD", {"a  b  c", "2", "1"}, "a  c", 0},
        {"DELWORD", {"a b", "0"}, "", 40},
        {"SPACE", {"  a   b  ", "2", "-"}, "a--b", 0},
        {"SPACE", {"a b"}, "a b", 0},
        {"SPACE", {"  a  b c  "}, "a b c", 0},
        {"SPACE", {"a b", "0"}, "ab", 0},
        {"SPACE", {"   "}, "", 0},
        {"SPACE", {"a b", ""}, "", 40},
        {"SPACE", {"a b", "-1"}, "", 40},
        {"SUBWORD", {"Now is the  time ", "2"}, "is the  time", 0},
        {"SUBWORD", {"Now is the time", "2", "2"}, "is the", 0},
        {"SUBWORD", {"Now is the time", "5"}, "", 0},
        {"SUBWORD", {"Now is the time", "3", "9"}, "the time", 0},
        {"SUBWORD", {"Now is", "1", "0"}, "", 0},
        {"SUBWORD", {"a", "0"}, "", 40},
        {"WORD", {"Now is the time", "3"}, "the", 0},
        {"WORD", {"Now is the time", "4"}, "time", 0},
        {"WORD", {"Now is the time", "5"}, "", 0},
        {"WORD", {"a", "0"}, "", 40},
        {"WORDINDEX", {"Now is  the time", "3"}, "9", 0},
        {"WORDINDEX", {"Now is the time", "5"}, "0", 0},
        {"WORDLENGTH", {"Now is the times", "4"}, "5", 0},
        {"WORDLENGTH", {"Now", "2"}, "0", 0},
        {"WORDPOS", {"is the", "now is the time"}, "2", 0},
        {"WORDPOS", {"  is   the ", "now is the time"}, "2", 0},
        {"WORDPOS", {"the", "now is the time the", "4"}, "5", 0},
        {"WORDPOS", {"is time", "now is the time"}, "0", 0},
        {"WORDPOS", {"time x", "now is the time"}, "0", 0},
        {"WORDPOS", {"", "now is"}, "0", 0},
        {"WORDPOS", {"x", "a b", "0"}, "", 40},
        {"WORDS", {"a" + hexBytes("09") + "b"}, "1", 0},
        {"WORDS", {"  now is  the time  "}, "4", 0},
        {"WORDS", {""}, "0", 0},
    });
}

// Unchanged tails come back as views into the argument's block; other
// results are new strings of exactly their length.
TEST(StringBuiltins, TailsAreViewsOthersAreNewStrings) {
    // The blocks behind the strings must be compared, so this test builds the references itself
    // and calls the dispatcher directly.
    InvocationContext *ctx = makeTestContext();
    struct V {
        const char *fn;
        BuiltinArgs args;
        long offset;  // -1: a new string expected
    };
    // A view is possible only if the result runs to the end of the argument. RIGHT of "abcdef"
    // with 2 starts at offset 4, but STRIP of "ab  " loses its end and needs a new string.
    // TRANSLATE of "ABC1" changes nothing, so the whole argument comes back at offset 0.
    const std::vector<V> cases = {
        {"SUBSTR", {"abcdef", "3"}, 2},  {"SUBSTR", {"abcdef", "3", "2"}, -1},
        {"STRIP", {"  ab", "L"}, 2},     {"STRIP", {"ab  "}, -1},
        {"RIGHT", {"abcdef", "2"}, 4},   {"LEFT", {"abcdef", "2"}, -1},
        {"DELSTR", {"abcdef", "1", "2"}, 2}, {"SUBWORD", {"a bc de", "2"}, 2},
        {"WORD", {"a bc de", "3"}, 5},   {"WORD", {"a bc de", "2"}, -1},
        {"TRANSLATE", {"ABC1"}, 0},      {"SPACE", {"a b c"}, 0},
    };
    for (const V &c : cases) {
        StringRef refs[MAX_CALL_ARGUMENTS];
        // Every slot is cleared, because the call receives the whole array and unused entries must
        // read as omitted.
        for (auto &r : refs) r = noValue;
        for (size_t i = 0; i < c.args.size(); i++) refs[i] = stringFromBytes(ctx, c.args[i]->data(), c.args[i]->size());
        StringRef out = noValue;
        int v = runRecovering(ctx, [&] {
            callBuiltin(ctx, findBuiltin(c.fn, std::strlen(c.fn)), (int32_t)c.args.size(), refs, &out);
        });
        // A raised error leaves no result to inspect, so the checks on the block must not run.
        ASSERT_EQ(v, 0) << c.fn;
        if (c.offset >= 0) {
            EXPECT_EQ(out.block, refs[0].block) << c.fn;
            EXPECT_EQ(out.start, refs[0].start + c.offset) << c.fn;
        } else {
            EXPECT_NE(out.block, refs[0].block) << c.fn;
            // A new string must not be counted as shared with another holder.
            EXPECT_EQ(out.block->shareCount, 0) << c.fn;
        }
    }
    destroyTestContext(ctx);
}

// Under EXMODE without lead-byte ranges the single-byte results stand; with
// ranges the double-byte variants (not yet present) are refused, not guessed.
TEST(StringBuiltins, ExmodeHandOff) {
    InvocationContext *ctx = makeTestContext();
    ctx->r.exmodeActive = 1;
    EXPECT_EQ(callNamed(ctx, "SUBSTR", {"abcdef", "2", "3"}).value, "bcd");
    EXPECT_EQ(callNamed(ctx, "COPIES", {"ab", "2"}).value, "abab");
    EXPECT_EQ(callNamed(ctx, "WORDS", {"a b c"}).value, "3");
    // With the ranges set the calls still answer as before, because none of the text used here
    // contains a byte from 0x81 to 0x9F.
    ctx->dbcsRanges[0] = 0x81;
    ctx->dbcsRanges[1] = 0x9F;
    EXPECT_EQ(callNamed(ctx, "SUBSTR", {"abcdef", "2", "3"}).value, "bcd");  // the double-byte variant
    EXPECT_EQ(callNamed(ctx, "XRANGE", {"a", "c"}).value, "abc");  // no variant
    destroyTestContext(ctx);
}
