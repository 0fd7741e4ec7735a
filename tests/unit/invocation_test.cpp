// RexxStart and the invocation frame: contexts, the first-argument rules,
// the default environment, return codes and result delivery.
#include <gtest/gtest.h>
#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>
#include "api/invocation.h"
#include "platform/memory.h"
#include "test_context.h"

namespace {

// The marker keeps a missing value apart from an empty string, a difference that several tests
// below depend on.
std::string text(StringRef r) {
    return r.isNoValue() ? std::string("<novalue>") : std::string(r.data(), r.length());
}

TEST(Invocation, DefaultEnvironmentFromName) {
    InvocationContext *ctx = makeTestContext();
    struct Case { const char *name; const char *env; };
    // The environment is what follows the last '.' in the last path component. "dir.d/x" has its
    // only dot in the directory and gives nothing, and "x. ." ends in a dot and gives an empty
    // text. Case and inner blanks are kept.
    const Case cases[] = {
        {"x.ked", "ked"}, {"x.Ked", "Ked"}, {"x", ""}, {"x.", ""}, {"x. .", ""}, {"x..y", "y"},
        {"dir.d/x", ""}, {"/a/b.c/prog.erx", "erx"}, {"x.a b", "a b"}, {".profile", "profile"},
    };
    for (const Case &c : cases) {
        size_t n;
        const char *ext = environmentFromName(ctx, c.name, &n);
        EXPECT_EQ(std::string(ext, n), c.env) << c.name;
    }
    // With double-byte ranges active, a trail byte is never taken for a '.' or '/'.
    ctx->dbcsRanges[0] = 0x81;
    // The two bytes are the low and high end of a range of lead bytes. 0x81 falls inside it, so
    // the '.' after it belongs to the same character.
    ctx->dbcsRanges[1] = 0x9f;
    size_t n;
    environmentFromName(ctx, "a.b\x81.", &n);
    EXPECT_EQ(n, 3u);  // "b\x81." : the last '.' is the DBCS character's second byte
    destroyTestContext(ctx);
}

TEST(Invocation, FirstArgumentOptionScan) {
    InvocationContext *ctx = makeTestContext();
    struct Case { const char *arg; bool translate; const char *left; };
    // The argument is cut at the first "//" whatever follows, and a single '/' is plain text. The
    // answer is true only when the rest is made of T's in either case: "//TT" counts, while
    // "//TX", "//T b" and a bare "//" do not. In "a///T" the rest is "/T", so the answer is false,
    // yet the argument is still cut to "a".
    const Case cases[] = {
        {"x y //T", true, "x y "},  {"x y //t", true, "x y "}, {"x y //TX", false, "x y "},
        {"//T", true, ""},          {"a//TT", true, "a"},      {"a//T b", false, "a"},
        {"a/b//T", true, "a/b"},    {"a//", false, "a"},       {"abc", false, "abc"},
        {"a/", false, "a/"},        {"a/T", false, "a/T"},     {"a///T", false, "a"},
    };
    for (const Case &c : cases) {
        StringRef r = bytesToRef(ctx, c.arg, std::strlen(c.arg));
        // The scan shortens r in place, so the next line reads what is left of the argument after
        // the cut.
        EXPECT_EQ(scanFirstArgumentOptions(r), c.translate) << c.arg;
        EXPECT_EQ(text(r), c.left) << c.arg;
    }
    destroyTestContext(ctx);
}

TEST(Invocation, FirstArgumentBlankRule) {
    InvocationContext *ctx = makeTestContext();
    struct Case { const char *arg; const char *becomes; };
    // Exactly one leading blank is dropped, so two blanks leave one. An argument that was just
    // that blank becomes no value, while an empty argument stays an empty string.
    const Case cases[] = {{" abc", "abc"}, {" ", "<novalue>"}, {"  abc", " abc"}, {"abc", "abc"}, {"", ""}};
    for (const Case &c : cases) {
        StringRef r = bytesToRef(ctx, c.arg, std::strlen(c.arg));
        if (!*c.arg) r = emptyString;
        applyFirstArgumentRule(r);
        EXPECT_EQ(text(r), c.becomes) << "'" << c.arg << "'";
    }
    destroyTestContext(ctx);
}

TEST(Invocation, RetcFromResult) {
    InvocationContext *ctx = makeTestContext();
    struct Case { const char *result; int16_t retc; };
    // A whole number of up to nine digits keeps its low 16 bits, read as signed: 70000 - 65536 =
    // 4464, and 65535 becomes -1. Leading zeros do not count as digits, and "1.000" is whole. Ten
    // digits, a fraction or text that is not a number give 0.
    const Case cases[] = {
        {"70000", 4464}, {"-1", -1}, {"abc", 0}, {"", 0}, {"32767", 32767}, {"65535", -1},
        {" 12 ", 12}, {"+7", 7}, {"1.000", 1}, {"1.5", 0}, {"999999999", (int16_t)(999999999 & 0xffff)},
        {"1000000000", 0}, {"0000000000012", 12}, {"-", 0}, {"1 2", 0},
    };
    for (const Case &c : cases) {
        StringRef r = stringFromText(ctx, c.result);
        EXPECT_EQ(retcFromResult(ctx, r), c.retc) << c.result;
    }
    destroyTestContext(ctx);
}

TEST(Invocation, ResultDelivery) {
    InvocationContext *ctx = makeTestContext();
    StringRef value = stringFromText(ctx, "result");
    char buf[16];

    // The fill of 'x' makes a stray NUL after the result visible, and it lets the second case
    // prove that a NUL was written.
    std::memset(buf, 'x', sizeof buf);
    RXSTRING exact = {6, buf};
    deliverResult(ctx, value, &exact);
    EXPECT_EQ(exact.strptr, buf);
    EXPECT_EQ(exact.strlength, 6u);
    EXPECT_EQ(buf[6], 'x');  // no NUL when the buffer is exactly full

    // With room to spare, the result gets a NUL at buf[6], which is not counted in the length.
    RXSTRING longer = {16, buf};
    deliverResult(ctx, value, &longer);
    EXPECT_EQ(longer.strlength, 6u);
    EXPECT_STREQ(buf, "result");

    // Six characters do not fit in three, so the result arrives in new memory and strptr is
    // replaced. The caller then has to release it with RexxFreeMemory.
    RXSTRING shorter = {3, buf};
    deliverResult(ctx, value, &shorter);
    EXPECT_NE(shorter.strptr, buf);
    EXPECT_STREQ(shorter.strptr, "result");

    RXSTRING none = {0, nullptr};
    deliverResult(ctx, value, &none);
    ASSERT_NE(none.strptr, nullptr);
    EXPECT_EQ(none.strlength, 6u);

    // No value is reported as a null pointer with length 0, even though the caller supplied a
    // buffer.
    RXSTRING novalue = {16, buf};
    deliverResult(ctx, noValue, &novalue);
    EXPECT_EQ(novalue.strptr, nullptr);
    EXPECT_EQ(novalue.strlength, 0u);
    destroyTestContext(ctx);
    // Memory handed to the caller outlives the context.
    EXPECT_STREQ(shorter.strptr, "result");
    RexxFreeMemory(shorter.strptr);
    RexxFreeMemory(none.strptr);
}

TEST(Invocation, NestedContextsOnOneThread) {
    // A context left over from an earlier test could still hold the static one, and the checks
    // below would then mean nothing.
    ASSERT_EQ(liveContextCount(), 0);
    InvocationContext *outer, *inner;
    ASSERT_EQ(acquireContext(&outer), 0);
    EXPECT_TRUE(isStaticContext(outer));
    // The static context is taken by outer, so a nested call gets a separate one.
    ASSERT_EQ(acquireContext(&inner), 0);
    EXPECT_FALSE(isStaticContext(inner));
    // Zeros stand for the calling process and thread. When a thread has several contexts, the
    // newest is found.
    EXPECT_EQ(findContext(0, 0), inner);
    EXPECT_EQ(findContext(outer->processId, outer->threadId), inner);
    // Another thread has no context.
    InvocationContext *seen = outer;
    // seen starts out as outer, so the null afterwards can only have come from the other thread's
    // lookup.
    std::thread([&] { seen = findContext(0, 0); }).join();
    EXPECT_EQ(seen, nullptr);
    // Gives the inner context memory of its own, so that its release has something to give back.
    heapInit(inner);
    contextAlloc(inner, 5000);
    // Contexts are released innermost first, and the search then finds outer again.
    releaseContext(inner);
    EXPECT_EQ(findContext(0, 0), outer);
    releaseContext(outer);
    EXPECT_EQ(findContext(0, 0), nullptr);
    EXPECT_EQ(liveContextCount(), 0);
    // The static context is free again.
    ASSERT_EQ(acquireContext(&outer), 0);
    EXPECT_TRUE(isStaticContext(outer));
    releaseContext(outer);
}

TEST(RexxStart, SetupFailuresReturnMinus3) {
    char longName[300];
    // Writes 271 characters, with the NUL placed at index 271.
    std::memset(longName, 'a', 271);
    longName[271] = 0;
    char arg[] = "x";
    RXSTRING argv[1] = {{1, arg}};
    RXSTRING emptyInstore[2] = {{0, nullptr}, {0, nullptr}};
    struct Case { const char *what; const char *name; PRXSTRING instore; int32_t calltype; };
    // Each row goes wrong before any program runs. An in-store pair with both strings empty asks
    // for a macro of that name, which does not exist here.
    const Case cases[] = {
        {"null name", nullptr, nullptr, RXCOMMAND},
        {"empty name", "", nullptr, RXCOMMAND},
        {"271 characters", longName, nullptr, RXCOMMAND},
        {"no such file", "no-such-program-anywhere", nullptr, RXCOMMAND},
        {"empty in-store pair, not a macro", "NOSUCHMACRO", emptyInstore, RXCOMMAND},
        {"call type", "x", nullptr, 7},
    };
    for (const Case &c : cases) {
        // 99 is a value no successful path here produces, so finding it afterwards shows that retc
        // was left alone.
        int16_t retc = 99;
        RXSTRING result = {0, nullptr};
        EXPECT_EQ(RexxStart(1, argv, c.name, c.instore, nullptr, c.calltype, nullptr, &retc, &result), -3) << c.what;
        EXPECT_EQ(retc, 99) << c.what;  // not written on the -3 paths
        EXPECT_EQ(result.strptr, nullptr) << c.what;
        EXPECT_EQ(liveContextCount(), 0) << c.what;
    }
}

TEST(RexxStart, TranslateOnlyHandsBackAnInStoreImage) {
    char source[] = "say 'hello'\nexit 70000\n";
    // The "//T" in the first argument asks for translation only. "exit 70000" never runs, or retc
    // would have become 4464.
    char opt[] = "x y //T";
    RXSTRING argv[1] = {{(uint32_t)std::strlen(opt), opt}};
    RXSTRING instore[2] = {{(uint32_t)std::strlen(source), source}, {0, nullptr}};
    int16_t retc = 99;
    EXPECT_EQ(RexxStart(1, argv, "INSTORE", instore, nullptr, RXCOMMAND, nullptr, &retc, nullptr), 0);
    EXPECT_EQ(retc, 99);  // not written when only translating
    ASSERT_NE(instore[1].strptr, nullptr);
    ASSERT_GT(instore[1].strlength, 0u);
    // A caller that already holds an image keeps it as it was.
    RXSTRING again[2] = {{(uint32_t)std::strlen(source), source}, instore[1]};
    EXPECT_EQ(RexxStart(1, argv, "INSTORE", again, nullptr, RXCOMMAND, nullptr, &retc, nullptr), 0);
    EXPECT_EQ(again[1].strptr, instore[1].strptr);
    EXPECT_EQ(again[1].strlength, instore[1].strlength);
    RexxFreeMemory(instore[1].strptr);
    EXPECT_EQ(liveContextCount(), 0);
}

// Run in-store source as a function; answers RexxStart's code.
int32_t runSource(const char *source, int16_t *retc, RXSTRING *result, const char *arg = nullptr) {
    RXSTRING instore[2] = {{(uint32_t)std::strlen(source), (char *)source}, {0, nullptr}};
    // Without an argument the count passed is 0, so the program sees none. An empty string would
    // count as one argument of length 0.
    RXSTRING argv[1] = {{arg ? (uint32_t)std::strlen(arg) : 0, (char *)arg}};
    int32_t rc = RexxStart(arg ? 1 : 0, argv, "TEST", instore, nullptr, RXFUNCTION, nullptr, retc, result);
    // Every run may hand back a translated image in instore[1]. It is released here because
    // callers want only the code and the result.
    RexxFreeMemory(instore[1].strptr);
    return rc;
}

TEST(RexxStart, ReturnCodesAndResults) {
    struct Case { const char *source; int32_t rc; int16_t retc; const char *result; };
    // A program that ends by a plain exit gives a null result, while returning '' gives a valid
    // pointer with length 0. A run-time error comes back as the negated error number, -41 for the
    // addition of 'a', with retc set to 0 and no result.
    const Case cases[] = {
        {"return 70000", 0, 4464, "70000"},
        {"return -1", 0, -1, "-1"},
        {"return 'abc'", 0, 0, "abc"},
        {"return ''", 0, 0, ""},
        {"exit", 0, 0, nullptr},
        {"return 1 + 'a'", -41, 0, nullptr},
    };
    for (const Case &c : cases) {
        int16_t retc = 99;
        char buf[8];
        // Eight bytes hold each of these results, so they have to arrive in the caller's own
        // buffer.
        RXSTRING result = {sizeof buf, buf};
        EXPECT_EQ(runSource(c.source, &retc, &result), c.rc) << c.source;
        EXPECT_EQ(retc, c.retc) << c.source;
        if (!c.result) {
            EXPECT_EQ(result.strptr, nullptr) << c.source;
            EXPECT_EQ(result.strlength, 0u) << c.source;
        } else {
            EXPECT_EQ(result.strptr, buf) << c.source;  // fits the caller's buffer
            EXPECT_EQ(std::string(result.strptr, result.strlength), c.result) << c.source;
        }
    }
    // A result longer than the caller's buffer arrives in new memory.
    int16_t retc;
    char small[2];
    RXSTRING result = {sizeof small, small};
    EXPECT_EQ(runSource("return copies('x', 5000)", &retc, &result), 0);
    ASSERT_NE(result.strptr, small);
    EXPECT_EQ(result.strlength, 5000u);
    // The new memory has a NUL behind the 5000 characters, so it can be read as a C string
    // although the length leaves it out.
    EXPECT_EQ(result.strptr[5000], 0);
    RexxFreeMemory(result.strptr);
    EXPECT_EQ(liveContextCount(), 0);
}

TEST(RexxStart, ArgumentsReachTheProgram) {
    int16_t retc;
    char buf[64];
    RXSTRING result = {sizeof buf, buf};
    // One leading blank is dropped from the first argument, so " abc" reaches the program as
    // "abc".
    EXPECT_EQ(runSource("return arg() '['arg(1)']'", &retc, &result, " abc"), 0);
    EXPECT_EQ(std::string(result.strptr, result.strlength), "1 [abc]");
    // RexxStart overwrites the length with that of the result, 7 for "1 [abc]". It must be set
    // back to the buffer's size, or the next call would take 7 as the room available.
    result = {sizeof buf, buf};
    // The argument still counts, so arg() is 1, but with its only blank dropped it has no value
    // and arg(1, 'E') is 0.
    EXPECT_EQ(runSource("return arg() arg(1, 'E')", &retc, &result, " "), 0);
    EXPECT_EQ(std::string(result.strptr, result.strlength), "1 0");
    result = {sizeof buf, buf};
    EXPECT_EQ(runSource("return address()", &retc, &result), 0);
    EXPECT_EQ(std::string(result.strptr, result.strlength), "CMD");
}

TEST(RexxStart, InitialEnvironment) {
    struct Case { const char *name; const char *envname; const char *address; };
    // An environment name given by the caller wins; a null or empty one falls back to the program
    // name's extension, and without an extension the environment is CMD.
    const Case cases[] = {
        {"x.ked", nullptr, "ked"}, {"x.ked", "", "ked"}, {"x.ked", "MYENV", "MYENV"},
        {"x", nullptr, "CMD"}, {"x.", nullptr, "CMD"}, {"dir.d/x", nullptr, "CMD"},
    };
    for (const Case &c : cases) {
        char source[] = "return address()";
        RXSTRING instore[2] = {{(uint32_t)std::strlen(source), source}, {0, nullptr}};
        int16_t retc;
        char buf[32];
        RXSTRING result = {sizeof buf, buf};
        EXPECT_EQ(RexxStart(0, nullptr, c.name, instore, c.envname, RXFUNCTION, nullptr, &retc, &result), 0) << c.name;
        EXPECT_EQ(std::string(result.strptr, result.strlength), c.address) << c.name << " " << (c.envname ? c.envname : "null");
        RexxFreeMemory(instore[1].strptr);
    }
}

TEST(RexxStart, InStoreRunHandsBackItsImage) {
    char source[] = "return 6 * 7";
    RXSTRING instore[2] = {{(uint32_t)std::strlen(source), source}, {0, nullptr}};
    int16_t retc = 0;
    EXPECT_EQ(RexxStart(0, nullptr, "IMG", instore, nullptr, RXFUNCTION, nullptr, &retc, nullptr), 0);
    EXPECT_EQ(retc, 42);
    ASSERT_NE(instore[1].strptr, nullptr);
    // The image alone runs the program again.
    RXSTRING imageOnly[2] = {{0, nullptr}, instore[1]};
    retc = 0;
    EXPECT_EQ(RexxStart(0, nullptr, "IMG", imageOnly, nullptr, RXFUNCTION, nullptr, &retc, nullptr), 0);
    EXPECT_EQ(retc, 42);
    RexxFreeMemory(instore[1].strptr);
}

TEST(RexxStart, RunsFromTheMacroSpace) {
    char source[] = "return 'macro' arg(1)";
    RXSTRING instore[2] = {{(uint32_t)std::strlen(source), source}, {0, nullptr}};
    // Translates without running, just to get an image that can be stored.
    char opt[] = "//T";
    RXSTRING argv[1] = {{3, opt}};
    int16_t retc;
    ASSERT_EQ(RexxStart(1, argv, "MAC", instore, nullptr, RXCOMMAND, nullptr, &retc, nullptr), 0);
    ASSERT_NE(instore[1].strptr, nullptr);
    ASSERT_EQ(RexxAddMacroImage("NREXXTESTMAC", &instore[1], RXMACRO_SEARCH_BEFORE), 0u);
    // The macro below runs after this release, so the macro space must not depend on the caller's
    // block.
    RexxFreeMemory(instore[1].strptr);
    // Both in-store strings empty: the name is looked up in the macro space.
    RXSTRING empty[2] = {{0, nullptr}, {0, nullptr}};
    char arg[] = "works";
    RXSTRING args[1] = {{5, arg}};
    char buf[32];
    RXSTRING result = {sizeof buf, buf};
    EXPECT_EQ(RexxStart(1, args, "NREXXTESTMAC", empty, nullptr, RXFUNCTION, nullptr, &retc, &result), 0);
    EXPECT_EQ(std::string(result.strptr, result.strlength), "macro works");
    EXPECT_EQ(empty[1].strptr, nullptr);  // the macro space keeps its image
    RexxDropMacro("NREXXTESTMAC");
    // After the drop, the same call finds no program and fails in setup. empty is still a pair of
    // empty strings, so it can be passed again.
    EXPECT_EQ(RexxStart(1, args, "NREXXTESTMAC", empty, nullptr, RXFUNCTION, nullptr, &retc, &result), -3);
}

// A subcommand handler that runs a second program on the same thread.
int nestedLiveCount = 0;
bool outerWasStatic = false;
uint32_t nestingHandler(PRXSTRING command, uint16_t *flags, PRXSTRING retstr) {
    // Has to come before the inner RexxStart, while the newest context on this thread is still the
    // outer program's.
    outerWasStatic = isStaticContext(findContext(0, 0));
    // The command text is "2", so the inner program is "return 40 + 2".
    std::string inner = "return 40 + " + std::string(command->strptr, command->strlength);
    RXSTRING instore[2] = {{(uint32_t)inner.size(), inner.data()}, {0, nullptr}};
    int16_t retc = 0;
    char buf[16];
    RXSTRING result = {sizeof buf, buf};
    int32_t rc = RexxStart(0, nullptr, "INNER", instore, nullptr, RXFUNCTION, nullptr, &retc, &result);
    // Counted after the inner call has returned, so only the outer context should be left.
    nestedLiveCount = liveContextCount();
    RexxFreeMemory(instore[1].strptr);
    *flags = 0;
    retstr->strptr = nullptr;
    retstr->strlength = 0;
    // Returns 42 when the inner call succeeded with the right text, and 999 otherwise. With no
    // return string, this number is what the outer program sees in rc.
    return rc == 0 && std::string(buf, result.strlength) == "42" ? (uint32_t)retc : 999;
}

TEST(RexxStart, NestedCallFromAHandler) {
    ASSERT_EQ(RexxRegisterSubcomExe("NESTENV", nestingHandler, nullptr), 0u);
    char source[] = "address NESTENV '2'\nreturn 'outer' rc";
    RXSTRING instore[2] = {{(uint32_t)std::strlen(source), source}, {0, nullptr}};
    int16_t retc;
    char buf[32];
    RXSTRING result = {sizeof buf, buf};
    EXPECT_EQ(RexxStart(0, nullptr, "OUTER", instore, nullptr, RXFUNCTION, nullptr, &retc, &result), 0);
    EXPECT_EQ(std::string(result.strptr, result.strlength), "outer 42");
    EXPECT_TRUE(outerWasStatic);
    EXPECT_EQ(nestedLiveCount, 1);  // the inner context was gone again before the handler returned
    EXPECT_EQ(liveContextCount(), 0);
    RexxFreeMemory(instore[1].strptr);
    // The registration is not tied to the program's context, so the test takes it back itself.
    RexxDeregisterSubcom("NESTENV", nullptr);
}

TEST(RexxStart, StreamsLeftOpenAreClosedAtTheEnd) {
    char name[] = "rexxstart_stream_XXXXXX";
    int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    // Only the unique name is needed. The program opens the file itself through that name.
    close(fd);
    // The program never closes the stream, so the line is sure to be in the file only if the end
    // of RexxStart flushes and closes it.
    std::string source = "call lineout '" + std::string(name) + "', 'written'";
    RXSTRING instore[2] = {{(uint32_t)source.size(), source.data()}, {0, nullptr}};
    int16_t retc;
    EXPECT_EQ(RexxStart(0, nullptr, "STREAMS", instore, nullptr, RXCOMMAND, nullptr, &retc, nullptr), 0);
    RexxFreeMemory(instore[1].strptr);
    FILE *f = std::fopen(name, "r");
    ASSERT_NE(f, nullptr);
    char line[32] = {};
    EXPECT_NE(std::fgets(line, sizeof line, f), nullptr);
    std::fclose(f);
    // The file is removed before the last check, so a wrong line does not leave it behind.
    std::remove(name);
    EXPECT_STREQ(line, "written\n");
}

TEST(RexxStart, ConcurrentCallsShareNothing) {
    // Earlier tests have already moved these counters, so only the change since this point is
    // compared.
    int64_t reserved = platformMemoryCounts.segmentsReserved.load();
    int64_t released = platformMemoryCounts.segmentsReleased.load();
    std::atomic<int> bad{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 16; t++) {
        // t is captured by value because the loop goes on changing it while the threads run; bad
        // is shared and therefore atomic.
        threads.emplace_back([&bad, t] {
            for (int i = 0; i < 100; i++) {
                std::string a = "thread " + std::to_string(t) + " call " + std::to_string(i);
                RXSTRING argv[1] = {{(uint32_t)a.size(), a.data()}};
                int16_t retc = 0;
                // A quarter of the calls, 25 in each thread, take the setup failure path, so its
                // clean-up is also run alongside working programs.
                if (i % 4 == 0) {
                    if (RexxStart(1, argv, "no-such-program.ked", nullptr, nullptr, RXCOMMAND, nullptr, &retc, nullptr) != -3)
                        bad++;
                    continue;
                }
                // The program should return its argument unchanged. "thread 3 call 17" has 16
                // characters, x gets 800 of them, and left takes the first 16. Text from another
                // thread would show up as a difference.
                char source[] = "x = copies(arg(1), 50); return left(x, length(arg(1)))";
                RXSTRING instore[2] = {{(uint32_t)std::strlen(source), source}, {0, nullptr}};
                // With no buffer supplied, each result arrives in new memory, which the thread
                // releases below.
                RXSTRING result = {0, nullptr};
                int32_t rc = RexxStart(1, argv, "CONCURRENT", instore, nullptr, RXFUNCTION, nullptr, &retc, &result);
                if (rc != 0 || !result.strptr || std::string(result.strptr, result.strlength) != a) bad++;
                RexxFreeMemory(result.strptr);
                RexxFreeMemory(instore[1].strptr);
            }
        });
    }
    for (auto &th : threads) th.join();
    EXPECT_EQ(bad.load(), 0);
    EXPECT_EQ(liveContextCount(), 0);
    // Every segment reserved by the 1600 calls must have been released again, those of the failed
    // calls included.
    EXPECT_EQ(platformMemoryCounts.segmentsReserved.load() - reserved,
              platformMemoryCounts.segmentsReleased.load() - released);
}

}  // namespace
