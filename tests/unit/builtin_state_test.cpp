// Program-state built-ins (ARG, CONDITION, ADDRESS, SYMBOL, VALUE) and the
// clock built-ins (DATE, TIME) on fixed clock readings.
#include <gtest/gtest.h>
#include "platform/clock.h"
#include "builtin_call.h"
#include "builtins/system_builtins.h"
#include "eval/varpool.h"

namespace {

using Case = BuiltinCase;

// The caller keeps the context, so state set before a batch, or by an earlier row, is visible to
// later rows and later batches.
void expectCases(InvocationContext *ctx, const std::vector<Case> &cases) { expectBuiltinCases(ctx, cases); }

StringRef text(InvocationContext *ctx, const char *s) { return stringFromText(ctx, s); }

}  // namespace

// An omitted argument in the middle still counts towards the total, so ARG() gives 3. Reading
// argument 2 or argument 4 gives an empty string alike, and the E and O options treat a position
// past the end as omitted too.
TEST(StateBuiltins, ArgOfARoutineCalledWithAnOmittedArgument) {
    InvocationContext *ctx = makeTestContext();
    // The context only points at this array, so it must stay in scope until the last ARG call.
    StringRef routineArgs[3] = {text(ctx, "1"), noValue, text(ctx, "3")};
    ctx->r.routineArguments = routineArgs;
    ctx->r.routineArgumentCount = 3;
    // Options are matched on their first letter in either case, which is why "exists" works. An
    // empty option is an error, not a request for the default, and an option without an argument
    // number is refused.
    expectCases(ctx, {
        {"ARG", {}, "3", 0},
        {"ARG", {"1"}, "1", 0},
        {"ARG", {"2"}, "", 0},
        {"ARG", {"4"}, "", 0},
        {"ARG", {"2", "E"}, "0", 0},
        {"ARG", {"2", "O"}, "1", 0},
        {"ARG", {"3", "exists"}, "1", 0},
        {"ARG", {"4", "O"}, "1", 0},
        {"ARG", {"4", "E"}, "0", 0},
        {"ARG", {"0"}, "", 40},
        {"ARG", {"1", "X"}, "", 40},
        {"ARG", {"1", ""}, "", 40},
        {"ARG", {std::nullopt, "E"}, "", 40},
        {"ARG", {"1.5"}, "", 26},
    });
    destroyTestContext(ctx);
}

TEST(StateBuiltins, ConditionAndAddress) {
    InvocationContext *ctx = makeTestContext();
    // Before any condition is recorded, valid options answer with an empty string, but bad options
    // are still refused.
    expectCases(ctx, {
        {"CONDITION", {}, "", 0},
        {"CONDITION", {"C"}, "", 0},
        {"CONDITION", {"S"}, "", 0},
        {"CONDITION", {""}, "", 40},
        {"CONDITION", {"Q"}, "", 40},
    });
    // The condition number also selects the entry in conditionTraps that option S reports, so the
    // two must be set for the same index.
    ctx->r.currentCondition.condition = 1;
    ctx->r.currentCondition.instruction = 191;
    ctx->r.currentCondition.description = text(ctx, "bad command");
    ctx->r.conditionTraps[1].trapState = 2;
    expectCases(ctx, {
        {"CONDITION", {}, "CALL", 0},
        {"CONDITION", {"i"}, "CALL", 0},
        {"CONDITION", {"Condition"}, "ERROR", 0},
        {"CONDITION", {"D"}, "bad command", 0},
        {"CONDITION", {"S"}, "DELAY", 0},
    });
    // Entry 1 still holds state 2 here. The OFF result therefore shows that S follows the current
    // condition to entry 6 and does not reuse the earlier one.
    ctx->r.currentCondition.condition = 6;
    ctx->r.currentCondition.instruction = 165;
    // A missing description has to come back from option D as an empty string.
    ctx->r.currentCondition.description = noValue;
    ctx->r.conditionTraps[6].trapState = 0;
    expectCases(ctx, {
        {"CONDITION", {"I"}, "SIGNAL", 0},
        {"CONDITION", {"C"}, "SYNTAX", 0},
        {"CONDITION", {"D"}, "", 0},
        {"CONDITION", {"S"}, "OFF", 0},
    });
    ctx->r.currentEnvironment = text(ctx, "CMD");
    expectCases(ctx, {{"ADDRESS", {}, "CMD", 0}});
    destroyTestContext(ctx);
}

TEST(StateBuiltins, SymbolAndValueOnTheVariablePool) {
    InvocationContext *ctx = makeTestContext();
    ctx->r.numericDigits = 9;
    ctx->r.procedureLevel = 1;
    // The rows depend on their order, because VALUE with a new value assigns it and returns the
    // old one. X starts unset, so the first assignment returns its own name, the second returns 5,
    // and SYMBOL changes from LIT to VAR in between. Later, i is 2 and a.2 is "two", so a.i
    // resolves to A.2. Constants such as 3 return themselves but cannot be assigned.
    expectCases(ctx, {
        {"SYMBOL", {"1abc"}, "LIT", 0},
        {"SYMBOL", {"a b"}, "BAD", 0},
        {"SYMBOL", {""}, "BAD", 0},
        {"SYMBOL", {"X"}, "LIT", 0},
        {"VALUE", {"x", "5"}, "X", 0},
        {"SYMBOL", {"x"}, "VAR", 0},
        {"VALUE", {"X"}, "5", 0},
        {"VALUE", {"x", "6"}, "5", 0},
        {"VALUE", {"X"}, "6", 0},
        {"VALUE", {"3"}, "3", 0},
        {"VALUE", {"1e2"}, "1E2", 0},
        {"VALUE", {"3", "5"}, "", 40},
        {"VALUE", {""}, "", 40},
        {"VALUE", {"a b"}, "", 40},
        {"VALUE", {"i", "2"}, "I", 0},
        {"VALUE", {"a.2", "two"}, "A.2", 0},
        {"VALUE", {"a.i"}, "two", 0},
        {"SYMBOL", {"a.i"}, "VAR", 0},
        {"SYMBOL", {"a.3"}, "LIT", 0},
        {"VALUE", {"b."}, "B.", 0},
    });
    destroyTestContext(ctx);
}

namespace {

// The clock source is a plain function that receives only the output structure, so the reading it
// hands out has to live in a global.
PlatformDateTime fixedClock;
void fixedSource(PlatformDateTime *out) { *out = fixedClock; }

// The weekday is taken from the caller and not worked out from the date; 0 is Sunday, so 3 is
// Wednesday and 6 is Saturday. Keep it consistent with the date when adding a reading.
void setClock(int year, int month, int day, int h, int m, int s, int micro, int weekday) {
    fixedClock = PlatformDateTime{};
    fixedClock.year = year;
    fixedClock.month = month;
    fixedClock.day = day;
    fixedClock.hours = h;
    fixedClock.minutes = m;
    fixedClock.seconds = s;
    fixedClock.microseconds = micro;
    fixedClock.weekday = weekday;
    // This value is the same for every reading, so the elapsed times expected below can only come
    // from the calendar and time fields.
    fixedClock.epochMicroseconds = 1;
}

// A new clause: the next DATE or TIME reads the clock again.
void nextClause(InvocationContext *ctx) { ctx->r.clauseTimeStamp = 0; }

}  // namespace

TEST(ClockBuiltins, DateOptionsOnAFixedDay) {
    InvocationContext *ctx = makeTestContext();
    setClockSource(fixedSource);
    // The expected numbers follow from this reading. The day of the year is 31 + 28 + 5 = 64, the
    // minutes are 13 * 60 + 7 = 787, and the seconds are 787 * 60 + 9 = 47229. The long time keeps
    // two decimals of 123456 microseconds and fills up with zeros.
    setClock(1997, 3, 5, 13, 7, 9, 123456, 3);
    expectCases(ctx, {
        {"DATE", {}, "5 Mar 1997", 0},
        {"DATE", {"Normal"}, "5 Mar 1997", 0},
        {"DATE", {"B"}, "729087", 0},
        {"DATE", {"d"}, "64", 0},
        {"DATE", {"E"}, "05/03/97", 0},
        {"DATE", {"M"}, "March", 0},
        {"DATE", {"O"}, "97/03/05", 0},
        {"DATE", {"S"}, "19970305", 0},
        {"DATE", {"U"}, "03/05/97", 0},
        {"DATE", {"W"}, "Wednesday", 0},
        {"DATE", {""}, "", 40},
        {"DATE", {"X"}, "", 40},
        {"TIME", {}, "13:07:09", 0},
        {"TIME", {"N"}, "13:07:09", 0},
        {"TIME", {"C"}, "1:07pm", 0},
        {"TIME", {"H"}, "13", 0},
        {"TIME", {"L"}, "13:07:09.120000", 0},
        {"TIME", {"M"}, "787", 0},
        {"TIME", {"S"}, "47229", 0},
        {"TIME", {""}, "", 40},
        {"TIME", {"Q"}, "", 40},
    });
    BuiltinOutcome dl = callNamed(ctx, "DATE", {"L"});
    EXPECT_EQ(dl.error, 0);
    // Only the day is compared; the month text after it is left open.
    EXPECT_EQ(dl.value.substr(0, 2), "5 ");
    // Leap year: day of year from March on counts 29 February.
    nextClause(ctx);
    // Five minutes past midnight must read as 12:05am, not 0:05am.
    setClock(2000, 12, 31, 0, 5, 0, 0, 0);
    expectCases(ctx, {{"DATE", {"D"}, "366", 0}, {"TIME", {"C"}, "12:05am", 0}, {"DATE", {"B"}, "730484", 0}});
    nextClause(ctx);
    // Half past noon is the other edge of the twelve-hour clock: the hour stays 12 but the suffix
    // is pm.
    setClock(2000, 1, 1, 12, 30, 0, 0, 6);
    expectCases(ctx, {{"TIME", {"C"}, "12:30pm", 0}, {"DATE", {"W"}, "Saturday", 0}});
    // One reading per clause: a changed clock is not seen until the next clause.
    setClock(2001, 1, 1, 1, 1, 1, 0, 1);
    expectCases(ctx, {{"TIME", {}, "12:30:00", 0}});
    nextClause(ctx);
    expectCases(ctx, {{"TIME", {}, "01:01:01", 0}});
    // The source is taken out again so that later tests do not read the fixed clock.
    setClockSource(nullptr);
    destroyTestContext(ctx);
}

TEST(ClockBuiltins, ElapsedClock) {
    InvocationContext *ctx = makeTestContext();
    setClockSource(fixedSource);
    setClock(1999, 12, 31, 23, 59, 59, 500000, 5);
    // The first use starts the elapsed clock and answers 0, so the times below count from
    // 23:59:59.5 on 31 December.
    expectCases(ctx, {{"TIME", {"E"}, "0", 0}});
    nextClause(ctx);
    // The reading crosses midnight and the year end, so a difference of the time of day alone
    // would be negative; with the date it is 0.75 seconds.
    setClock(2000, 1, 1, 0, 0, 0, 250000, 6);
    expectCases(ctx, {{"TIME", {"E"}, "0.750000", 0}});
    nextClause(ctx);
    setClock(2000, 1, 3, 0, 0, 1, 500000, 1);
    // R returns the time since the start, two days and two seconds or 2 * 86400 + 2, and then
    // restarts the clock.
    expectCases(ctx, {{"TIME", {"R"}, "172802.000000", 0}});
    nextClause(ctx);
    setClock(2000, 1, 3, 0, 0, 2, 0, 1);
    expectCases(ctx, {{"TIME", {"E"}, "0.500000", 0}});
    nextClause(ctx);
    // The clock has not moved since the E call, yet R still gives half a second, because E reads
    // without restarting. After this R, the next E gives 0.
    expectCases(ctx, {{"TIME", {"R"}, "0.500000", 0}});
    nextClause(ctx);
    expectCases(ctx, {{"TIME", {"E"}, "0", 0}});
    // A clock running backwards resets the clock and is an error.
    nextClause(ctx);
    setClock(2000, 1, 2, 0, 0, 0, 0, 0);
    expectCases(ctx, {{"TIME", {"E"}, "", 40}});
    nextClause(ctx);
    // The failing call has already dropped the old start, so this call starts afresh instead of
    // failing again.
    expectCases(ctx, {{"TIME", {"E"}, "0", 0}});
    setClockSource(nullptr);
    destroyTestContext(ctx);
}

// The order of the steps matters: SETLOCAL in the last table row saves the state, the VALUE and
// DIRECTORY calls change it, and ENDLOCAL brings it back.
TEST(SystemFunctions, FilespecBeepValueEnvironmentDirectoryLocal) {
    InvocationContext *ctx = makeTestContext();
    struct S {
        const char *fn;
        BuiltinArgs args;
        std::string expect;
        int error;
    };
    // FILESPEC accepts both kinds of slash. The path keeps its leading and trailing separators,
    // the name is whatever follows the last one, and a part that is not there gives an empty
    // string. SETLOCAL must stay the last row, since later checks rely on exactly one saved state.
    std::vector<S> cases = {
        {"FILESPEC", {"N", "C:\\A\\B.TXT"}, "B.TXT", 0},
        {"FILESPEC", {"P", "C:\\A\\B.TXT"}, "\\A\\", 0},
        {"FILESPEC", {"D", "C:\\A\\B.TXT"}, "C:", 0},
        {"FILESPEC", {"P", "B.TXT"}, "", 0},
        {"FILESPEC", {"name", "/usr/lib/x.so"}, "x.so", 0},
        {"FILESPEC", {"path", "/usr/lib/x.so"}, "/usr/lib/", 0},
        {"FILESPEC", {"drive", "/usr/lib/x.so"}, "", 0},
        {"FILESPEC", {"N", "/usr/lib/"}, "", 0},
        {"FILESPEC", {"N", ""}, "", 0},
        {"FILESPEC", {"", "x"}, "", 40},
        {"FILESPEC", {"X", "x"}, "", 40},
        {"FILESPEC", {std::nullopt, "x"}, "", 40},
        {"FILESPEC", {"N", std::nullopt}, "", 40},
        {"BEEP", {"36", "100"}, "", 40},
        {"BEEP", {"440", "60001"}, "", 40},
        {"BEEP", {"440", ""}, "", 40},
        {"BEEP", {"440", "1.5"}, "", 26},
        {"BEEP", {"440", "1"}, "", 0},
        {"SETLOCAL", {}, "1", 0},
    };
    for (const S &c : cases) {
        // The last argument selects the system function table; names such as BEEP are not found
        // among the built-ins.
        BuiltinOutcome o = callNamed(ctx, c.fn, c.args, true);
        EXPECT_EQ(o.error, c.error) << c.fn;
        if (!c.error) {
            EXPECT_EQ(o.value, c.expect) << c.fn;
        }
    }
    // VALUE with the environment selector, undone by ENDLOCAL.
    unsetenv("NREXX_TEST_VAR");
    // Each call returns the value from before it, so the rows form a chain. The lower-case name in
    // the first row sets the upper-case variable that the second row reads. The variable ends as
    // "xyz", which gives ENDLOCAL something to undo.
    expectCases(ctx, {
        {"VALUE", {"nrexx_test_var", "abc", "environment"}, "", 0},
        {"VALUE", {"NREXX_TEST_VAR", std::nullopt, "ENVIRONMENT"}, "abc", 0},
        {"VALUE", {"NREXX_TEST_VAR", "", "Environment"}, "abc", 0},
        {"VALUE", {"NREXX_TEST_VAR", std::nullopt, "ENVIRONMENT"}, "", 0},
        {"VALUE", {"NREXX_TEST_VAR", "xyz", "NURVENVIRONMENT"}, "", 0},
        {"VALUE", {"", "1", "ENVIRONMENT"}, "", 0},
        {"VALUE", {"X", "1", "SYSTEM"}, "", 40},
        {"VALUE", {std::nullopt, "1", "ENVIRONMENT"}, "", 40},
    });
    // Nothing has changed the directory since SETLOCAL, so this is also the directory ENDLOCAL
    // must return to.
    BuiltinOutcome before = callNamed(ctx, "DIRECTORY", {}, true);
    BuiltinOutcome moved = callNamed(ctx, "DIRECTORY", {"/"}, true);
    EXPECT_EQ(moved.value, "/");
    EXPECT_EQ(callNamed(ctx, "DIRECTORY", {"/no/such/directory/here"}, true).value, "");
    EXPECT_EQ(callNamed(ctx, "ENDLOCAL", {}, true).value, "1");
    EXPECT_EQ(callNamed(ctx, "DIRECTORY", {}, true).value, before.value);
    EXPECT_EQ(getenv("NREXX_TEST_VAR"), nullptr);
    // With no saved state left, ENDLOCAL answers 0 and raises no error.
    EXPECT_EQ(callNamed(ctx, "ENDLOCAL", {}, true).value, "0");
    // Outstanding states are undone at the end of the program.
    EXPECT_EQ(callNamed(ctx, "SETLOCAL", {}, true).value, "1");
    setenv("NREXX_TEST_VAR", "1", 1);
    EXPECT_EQ(callNamed(ctx, "SETLOCAL", {}, true).value, "1");
    setenv("NREXX_TEST_VAR", "2", 1);
    // Two states are open: the outer one saved the variable as unset, the inner one saved it as
    // "1". Finding it unset afterwards proves that both were undone; undoing only the inner one
    // would leave "1".
    setlocalEndProgram(ctx);
    EXPECT_EQ(getenv("NREXX_TEST_VAR"), nullptr);
    EXPECT_EQ(ctx->p.setlocalSaved, nullptr);
    destroyTestContext(ctx);
}

// Under EXMODE the second byte of a double-byte character is no separator.
TEST(SystemFunctions, FilespecOnMixedStrings) {
    InvocationContext *ctx = makeTestContext();
    ctx->r.exmodeActive = 1;
    // These two bytes are the first and last lead byte of a range. In the name below, 0x81 and the
    // backslash after it form one character, so the last real separator is the one before 0x81.
    ctx->dbcsRanges[0] = 0x81;
    ctx->dbcsRanges[1] = 0x9F;
    const std::string name = std::string("C:\\A\\\x81\\B");
    EXPECT_EQ(callNamed(ctx, "FILESPEC", {"N", name}, true).value, "\x81\\B");
    EXPECT_EQ(callNamed(ctx, "FILESPEC", {"P", name}, true).value, "\\A\\");
    // A lead byte at the end of the string has no second byte, which is error 23.
    EXPECT_EQ(callNamed(ctx, "FILESPEC", {"N", std::string("AB\x81")}, true).error, 23);
    ctx->r.exmodeActive = 0;
    EXPECT_EQ(callNamed(ctx, "FILESPEC", {"N", name}, true).value, "B");
    destroyTestContext(ctx);
}
