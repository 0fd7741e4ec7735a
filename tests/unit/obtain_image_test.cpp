// Obtaining images through the translator: every translated program
// validates, stored images are used while current and replaced when stale,
// damaged stored or in-store images fall back to translation.
#include <gtest/gtest.h>
#include <cstdlib>
#include <random>
#include <string>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <atomic>
#include <chrono>
#include <thread>
#include <unistd.h>
#include <vector>
#include "test_context.h"
#include "translate/loader.h"
#include "translate/translator.h"

namespace {

// Programs covering the instruction forms and deferred errors.
const char *const PROGRAMS[] = {
    "",
    "say 'Hello' arg(1)\n",
    "x = 1; y = x + 2 * (3 - 1) || 'abc' 'def'x\nsay x y '0101'b\n",
    "a.b.1 = 5; drop a. b (c) d\nsay a.b.1 a.i.j.k\n",
    "call sub 1, 2\nexit\nsub: procedure expose a b.\n  return arg(1) + arg(2)\n",
    "signal there\nsay 'no'\nthere: say 'yes'\nsignal value 'THERE'\nsignal nowhere\n",
    "do i = 1 to 10 by 2 for 3 while i < 9 until i > 5\n  iterate i\n  leave\nend i\n",
    "do forever; leave; end; do 3; nop; end; do while 1; leave; end; do; end\n",
    "do i = 1 to 3; end j\ndo 3 while\nend\n",
    "if a then say 1; else say 2\nif b then; say 3\nif c then nop; else if d then nop; else nop\n",
    "select\n when a = 1 then say 1\n when b then nop\n otherwise say 'other'\nend\n",
    "select; when a then nop; end\n",
    "parse upper arg a b . , c\nparse value x y with d 3 e +2 f -1 g '.' h (v) i\n"
    "parse var z p q\npull r\narg s\nparse source t\nparse version u\nparse linein w\n",
    "numeric digits 20; numeric fuzz 2; numeric form engineering; numeric form\n"
    "numeric form value 'SCIENTIFIC'; numeric digits; numeric fuzz\n",
    "address cmd 'ls'; address; address value x; address ('X'); address sys\n",
    "trace ?r; trace; trace value 'N'; trace -5\n",
    "call on error name handler; call off error; signal on syntax; signal off novalue\n"
    "handler: return\n",
    "options 'ETMODE'; options x y\ninterpret 'say 1'\npush 1; queue 2; return 3\n",
    "x = length('abc') directory() rxfuncquery('x') nosuch(1) 'LENGTH'('a') 'length'('a')\n",
    "3 = 4\nx ==\ny =\nend\nelse\nwhen\notherwise\nthen\n",
    "call\nsignal\ncall 1\nsay f(1\nsay 1)\nsay 'x'yz \"q\"\n",
    "if a then\n",
    "do i = 1\n",
    "select\nwhen x then\n",
    "say 'ab'xyz  '1 2'x  '11 1'b  '1'x'1' 1e+5 1E+X .5 .x 'a''b'\n",
    "lab1: lab2:\nlab1: say 'dup'\ncall LAB1; call 'lab1'; call 'LAB1'\n",
    "say #@$ ~ ^ [\n",
    "x.=1; x..=2; x.y.=3; say x..a x.1.2\n",
    "leave 5\niterate x y\nnop 1\nprocedure 1\ndrop 1\ndrop (1)\n",
};

// Gives a test its own context and its own directory under /tmp. The helpers run the translator
// and the loader through runRecovering, so an error raised at once comes back as false and the
// test can go on.
struct Loading : ::testing::Test {
    InvocationContext *ctx = nullptr;
    std::string dir;
    void SetUp() override {
        ctx = makeTestContext();
        // mkdtemp overwrites the X characters in place, so the template has to be a writable array
        // and not a pointer to a literal.
        char tmpl[] = "/tmp/nrexx-obtain-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override {
        std::string cmd = "rm -rf '" + dir + "'";
        std::system(cmd.c_str());
        destroyTestContext(ctx);
    }
    // Mode "wb" truncates an existing file without replacing it, so a second write to the same
    // name keeps the extended attributes already on it. The stale image test needs that: the new
    // text still carries the image of the old one.
    std::string write(const std::string &name, const std::string &content) {
        std::string path = dir + "/" + name;
        FILE *f = std::fopen(path.c_str(), "wb");
        std::fwrite(content.data(), 1, content.size(), f);
        std::fclose(f);
        return path;
    }
    // The SourceText, and the temporary string made from a literal argument, are gone before a
    // test looks at the image. The tests therefore rely on the image holding its own copies of
    // whatever it needs from the text.
    bool translateText(const std::string &text, ProgramImage *image) {
        SourceText s;
        sourceFromText(&s, text.data(), text.size(), false);
        return runRecovering(ctx, [&] { translateProgram(ctx, &s, image); }) == 0;
    }
    // The name alone does not settle where the image comes from. The in-store and macro tests call
    // selectSource first, while the stored image test passes a path with no selection.
    bool obtain(const std::string &file, ProgramImage *image) {
        return runRecovering(ctx, [&] { obtainImage(ctx, file.c_str(), image); }) == 0;
    }
    // The caller frees an image handed back to it.
    void freeHandedBack() {
        // With imageBuilt at 0 there is no block to give back, for example when the caller's own
        // block was used as it stood.
        if (!ctx->imageBuilt) return;
        RXSTRING r = refToRxView(ctx->inStoreImage);
        // The flag is raised for this one apiFree call and lowered straight after, so later work
        // in the same context does not run with it set.
        ctx->storage.apiMemoryForCaller = 1;
        apiFree(ctx, r);
        ctx->storage.apiMemoryForCaller = 0;
        // Clearing the flag and the reference keeps a second call from freeing the same block
        // again, and lets the next obtain be judged by its own value of imageBuilt.
        ctx->imageBuilt = 0;
        ctx->inStoreImage = noValue;
    }
};

// Checks the three separate areas of an image. The packed single-block form made by
// buildInStoreImage is checked by checkInStoreImage instead.
bool validates(const ProgramImage &im) {
    return validateImage(im.tokens, im.tokensSize, im.literals, im.literalsSize, im.variables, im.variablesSize);
}

// Turns an image into text, so that two images at different addresses can be compared for equal
// content.
std::string dumpOf(const ProgramImage &im) {
    char *buf = nullptr;
    size_t len = 0;
    FILE *f = open_memstream(&buf, &len);
    dumpProgramImage(f, &im);
    // open_memstream sets buf and len for good when the stream is closed, so the string must be
    // built after this line. The buffer comes from malloc and is released with free.
    std::fclose(f);
    std::string s(buf, len);
    std::free(buf);
    return s;
}

TEST_F(Loading, EveryTranslatedProgramValidates) {
    size_t translated = 0;
    for (const char *program : PROGRAMS) {
        ProgramImage im{};
        if (!translateText(program, &im)) continue;   // raised at once (a translation error)
        translated++;
        EXPECT_TRUE(validates(im)) << program << "\n" << dumpOf(im);
        size_t length;
        // The packed block is a separate allocation: it is freed here with free, while the image
        // it was built from is released on its own below.
        char *block = buildInStoreImage(ctx, &im, &length);
        ASSERT_NE(block, nullptr);
        EXPECT_TRUE(checkInStoreImage(ctx, block, length, false, nullptr)) << program;
        std::free(block);
        releaseProgramImage(ctx, &im);
    }
    // Without this count a program that raised at once would be passed over by the continue above
    // and the test would still succeed.
    EXPECT_EQ(translated, sizeof PROGRAMS / sizeof PROGRAMS[0]);   // every error here is deferred
}

TEST_F(Loading, InStoreSourceIsTranslatedAndTheImageHandedBack) {
    std::string src = "say 'in store'\nexit 3\n";
    // The second entry is null, so no image is offered and the source has to be translated.
    RXSTRING pair[2] = {{(uint32_t)src.size(), src.data()}, {0, nullptr}};
    selectSource(ctx, "prog", pair);
    ProgramImage first{};
    ASSERT_TRUE(obtain("prog", &first));
    ASSERT_EQ(ctx->imageBuilt, 1);
    ASSERT_FALSE(ctx->inStoreImage.isNoValue());
    // The block and the dump are both copied out here, because freeHandedBack releases the block
    // that inStoreImage refers to.
    std::string block(ctx->inStoreImage.data(), ctx->inStoreImage.length());
    std::string firstDump = dumpOf(first);
    freeHandedBack();

    // The block handed back is used as it stands on the next call.
    RXSTRING again[2] = {{(uint32_t)src.size(), src.data()}, {(uint32_t)block.size(), block.data()}};
    selectSource(ctx, "prog", again);
    ProgramImage second{};
    ASSERT_TRUE(obtain("prog", &second));
    EXPECT_EQ(ctx->imageBuilt, 0);
    // Compares addresses, not bytes: the literals must start 68 bytes into the caller's own block,
    // which shows that it was not copied. The block must therefore outlive the image.
    EXPECT_EQ((const char *)second.literals, block.data() + 68);
    EXPECT_EQ(dumpOf(second), firstDump);

    // A damaged block is ignored: the source is translated again.
    std::mt19937 rng(99);
    // The generator has a fixed seed, so a failing round fails again with the same damaged byte.
    for (int round = 0; round < 300; round++) {
        std::string bad = block;
        // The mask runs from 1 to 255 and is never 0, so the byte really changes: a remainder of 0
        // gives 1 and a remainder of 254 gives 255. A mask of 0 would leave the block intact, and
        // it would rightly be accepted.
        bad[rng() % bad.size()] ^= (char)(1 + rng() % 255);
        RXSTRING pairBad[2] = {{(uint32_t)src.size(), src.data()}, {(uint32_t)bad.size(), bad.data()}};
        selectSource(ctx, "prog", pairBad);
        ProgramImage im{};
        ASSERT_TRUE(obtain("prog", &im));
        // A value of 1 shows that the damaged block was turned down and the source translated.
        // Equal dumps alone could not tell this from a damaged block that was accepted.
        ASSERT_EQ(ctx->imageBuilt, 1) << round;
        ASSERT_EQ(dumpOf(im), firstDump);
        // Resets imageBuilt as well as freeing the block, so the check in the next round does not
        // see a 1 left by this one.
        freeHandedBack();
    }
}

TEST_F(Loading, StoredImageIsUsedWhileCurrentAndReplacedWhenStale) {
    std::string file = write("prog.rexx", "#!/usr/bin/env nrexx\nsay 'one'\n");
    ProgramImage first{};
    ASSERT_TRUE(obtain(file, &first));
    // The #! line is counted, so the two lines of text give 2.
    EXPECT_EQ(imageLineCount(first.tokens), 2);
    // The image is kept in extended attributes, which some file systems refuse. Translation has
    // already succeeded at this point, so a missing stored image skips the rest and is not a
    // failure.
    if (!hasCurrentStoredImage(ctx, file.c_str())) GTEST_SKIP() << "extended attributes not accepted in " << dir;
    std::string firstDump = dumpOf(first);

    ProgramImage loaded{};
    ASSERT_TRUE(obtain(file, &loaded));
    EXPECT_EQ(dumpOf(loaded), firstDump);
    EXPECT_NE(loaded.storage[0], nullptr);
    EXPECT_EQ(loaded.storage[1], nullptr);   // one block: read from the attributes

    // Two edits in quick succession: the second run sees the second text.
    write("prog.rexx", "say 'two'\n");
    ProgramImage two{};
    ASSERT_TRUE(obtain(file, &two));
    EXPECT_NE(dumpOf(two).find("\"two\""), std::string::npos);
    // This text has the same length as the one before, 10 bytes, so the file size cannot reveal
    // the edit.
    write("prog.rexx", "say 'six'\n");
    ProgramImage six{};
    ASSERT_TRUE(obtain(file, &six));
    std::string sixDump = dumpOf(six);
    EXPECT_NE(sixDump.find("\"six\""), std::string::npos);
    EXPECT_TRUE(hasCurrentStoredImage(ctx, file.c_str()));

    // Damaged attributes: translated again (same image) and stored again.
    std::mt19937 rng(5);
    // The raw system calls need the full attribute name, including the "user." namespace.
    const char *names[] = {"user.REXX.METACONTROL", "user.REXX.LITERALPOOL", "user.REXX.VARIABLEBUF",
                           "user.REXX.TOKENSIMAGE"};
    for (int round = 0; round < 100; round++) {
        // The remainder goes round the four names, so 100 rounds damage each attribute 25 times.
        const char *name = names[round % 4];
        std::vector<char> v(4096);
        ssize_t n = getxattr(file.c_str(), name, v.data(), v.size());
        // getxattr returns -1 when the value does not fit in 4096 bytes. An empty value must stop
        // the test too, since the remainder by v.size() below would divide by zero.
        ASSERT_GT(n, 0);
        v.resize((size_t)n);
        v[rng() % v.size()] ^= (char)(1 + rng() % 255);
        ASSERT_EQ(setxattr(file.c_str(), name, v.data(), v.size(), 0), 0);
        // Checked before obtain, because obtain stores a good image again. That repair also gives
        // the next round an undamaged set to start from.
        ASSERT_FALSE(hasCurrentStoredImage(ctx, file.c_str()));
        ProgramImage im{};
        ASSERT_TRUE(obtain(file, &im));
        ASSERT_EQ(dumpOf(im), sixDump);
        ASSERT_TRUE(hasCurrentStoredImage(ctx, file.c_str())) << round;
    }
}

// All cases share one context, so the error number left by the failing ones is set back to 0
// before the last case.
TEST_F(Loading, TranslateOnly) {
    std::string file = write("ok.rexx", "say 1\n");
    EXPECT_EQ(translateOnly(ctx, file.c_str()), 0);
    // An unreadable source and a translation error raised at once give -3.
    std::string empty = write("empty.rexx", "");
    EXPECT_EQ(translateOnly(ctx, empty.c_str()), -3);
    std::string open = write("open.rexx", "say 1 /* never closed\n");
    EXPECT_EQ(translateOnly(ctx, open.c_str()), -3);
    EXPECT_EQ(ctx->activeSource, nullptr);
    // A deferred error does not stop translation.
    ctx->errorNumber = 0;
    std::string deferred = write("deferred.rexx", "if then\n");
    EXPECT_EQ(translateOnly(ctx, deferred.c_str()), 0);
}

}  // namespace

namespace {

// Puts a translated image into the macro space and follows it through selection, file search and
// loading, with no program file on disk.
TEST_F(Loading, MacroSpaceImageIsUsed) {
    ProgramImage im{};
    ASSERT_TRUE(translateText("say 'macro'\n", &im));
    size_t length;
    char *block = buildInStoreImage(ctx, &im, &length);
    RXSTRING image{(uint32_t)length, block};
    ASSERT_EQ(RexxAddMacroImage("NREXXLOADERTEST", &image, RXMACRO_SEARCH_BEFORE), 0u);
    // The block is freed before the macro is first used, so the macro space must hold its own
    // copy.
    std::free(block);
    // Neither source nor image is given here, which leaves the name to be found in the macro
    // space.
    RXSTRING empty[2] = {{0, nullptr}, {0, nullptr}};
    ASSERT_EQ(selectSource(ctx, "NREXXLOADERTEST", empty), SOURCE_MACRO_SPACE);
    char name[272];
    ASSERT_TRUE(findProgramFile(ctx, "NREXXLOADERTEST", 1, name));
    EXPECT_STREQ(name, "NREXXLOADERTEST");
    ProgramImage got{};
    ASSERT_TRUE(obtain(name, &got));
    EXPECT_EQ(dumpOf(got), dumpOf(im));
    EXPECT_EQ((const char *)got.literals, ctx->macroProgram.data() + 68);   // used in place
    EXPECT_EQ(translateOnly(ctx, name), 0);
    // The macro was added without naming a context, so the test removes it itself and does not
    // count on TearDown for that.
    RexxDropMacro("NREXXLOADERTEST");
}

}  // namespace

namespace {

// Images that pass validation, however odd, must run without crashing: take
// a translated program, change cells at random, and run every variant that
// validates as a caller's in-store image. A watchdog halts variants that
// loop for too long.
int runVariants(Loading &f, const char *source, unsigned defaultSeed) {
    ProgramImage im{};
    EXPECT_TRUE(f.translateText(source, &im));
    // Returning 0 also fails the callers, which expect more than 100 variants to have run.
    if (!im.tokens) return 0;
    const int32_t n = imageCellCount(im.tokens);
    // Replacement codes are drawn from real ones of several kinds, so that a changed cell has a
    // chance of passing validation and reaching the interpreter.
    static const uint16_t codes[] = {KW_SAY, KW_NOP, KW_IF, KW_END, KW_RETURN, KW_EXIT, TK_PLUS, TK_CONCAT,
                                     TK_LPAREN, TK_RPAREN, TK_COMMA, TK_SYMBOL, TK_STRING, TK_NUMBER,
                                     TK_STEM, CL_ASSIGN, CL_JUMP, CL_CALL, CL_SIGNAL, KW_WHEN, KW_THEN,
                                     CL_THEN_END, CL_ELSE_END, REF_BUILTIN, REF_LABEL, REF_EXTERNAL,
                                     KW_PARSE, KW_WITH, KW_VALUE, TK_ERROR, CL_ERROR, KW_SELECT,
                                     KW_OTHERWISE, CL_DIGITS, TK_CALL_SYMBOL, TK_COND_END, KW_LEAVE,
                                     KW_ITERATE, CL_DO_FOREVER, CL_DO_COUNT, CL_DO_CONTROLLED, KW_WHILE,
                                     KW_UNTIL, KW_TO, KW_BY, KW_FOR, CL_END_NAMED, KW_INTERPRET,
                                     KW_DROP, TK_COMPOUND, TK_TAIL_VAR, TK_TAIL_CONST, CL_LABEL};
    const char *seed = std::getenv("NREXX_FUZZ_SEED");
    // Both settings go through atoi, so text that is not a number counts as 0. For the rounds that
    // means no variants at all, and the callers' check fails.
    const int rounds = std::getenv("NREXX_FUZZ_ROUNDS") ? std::atoi(std::getenv("NREXX_FUZZ_ROUNDS")) : 3000;
    std::mt19937 rng(seed ? (unsigned)std::atoi(seed) : defaultSeed);
    // Holds the round number plus one while a variant runs and 0 in between, so the watchdog can
    // tell a long run from idle time.
    std::atomic<int> running{0};
    std::atomic<bool> done{false};
    // Taken on the thread that will run the variants. Inside the watchdog, gettid would name the
    // watchdog itself.
    const int32_t pid = (int32_t)getpid(), tid = (int32_t)gettid();
    std::thread watchdog([&] {
        int seen = -1, ticks = 0;
        while (!done) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            int now = running.load();
            // A new value restarts the count. After ten further looks 5 ms apart, about 50 ms, at
            // the same variant a halt is sent, and the count starts over so that a variant still
            // running is halted again.
            if (now != seen) { seen = now; ticks = 0; }
            else if (now > 0 && ++ticks >= 10) { RexxSetHalt(pid, tid); ticks = 0; }
        }
    });
    int stderrCopy = dup(2), stdoutCopy = dup(1);
    FILE *null = std::fopen("/dev/null", "w");
    // Flushed before the switch, so text already buffered goes to the real output and not to
    // /dev/null.
    std::fflush(stdout);
    dup2(fileno(null), 2);
    dup2(fileno(null), 1);
    int ran = 0;
    for (int round = 0; round < rounds; round++) {
        // A fresh copy in each round keeps changes from piling up and leaves the original tokens
        // intact.
        std::vector<uint8_t> t(im.tokens, im.tokens + im.tokensSize);
        int changes = 1 + (int)(rng() % 3);
        for (int k = 0; k < changes; k++) {
            // Picks a cell from 1 to n - 1, so cell 0 is never changed. With n = 50 the range is 1
            // to 49.
            int32_t i = 1 + (int32_t)(rng() % (uint32_t)(n - 1));
            // Half of the changes replace the 16-bit code at byte 4 of the cell. The others
            // replace the 32-bit value at its start: seven times in eight with a number from 0 to
            // 11, otherwise with arbitrary bits.
            if (rng() % 2) writeU16(cellAt(t.data(), i) + 4, codes[rng() % (sizeof codes / sizeof codes[0])]);
            else writeI32(cellAt(t.data(), i), rng() % 8 ? (int32_t)(rng() % 12) : (int32_t)rng());
        }
        if (!validateImage(t.data(), t.size(), im.literals, im.literalsSize, im.variables, im.variablesSize))
            continue;
        // A shallow copy that shares its literals, variables and storage with im. It must not be
        // released as an image of its own.
        ProgramImage variant = im;
        variant.tokens = t.data();
        size_t length;
        // The block is built from the changed tokens because changing a finished block would not
        // do: a damaged block is ignored and the source translated, so the variant would never
        // run.
        char *block = buildInStoreImage(f.ctx, &variant, &length);
        EXPECT_NE(block, nullptr);
        RXSTRING instore[2] = {{(uint32_t)std::strlen(source), (char *)source}, {(uint32_t)length, block}};
        RXSTRING result{0, nullptr};
        int16_t retc = 0;
        running = round + 1;
        RexxStart(0, nullptr, "VARIANT", instore, nullptr, RXFUNCTION, nullptr, &retc, &result);
        running = 0;
        if (result.strptr) RexxFreeMemory(result.strptr);
        // A different pointer means that RexxStart put its own block in this place, and that one
        // goes back through RexxFreeMemory. The block built above is freed here either way.
        if (instore[1].strptr != block) RexxFreeMemory(instore[1].strptr);
        std::free(block);
        ran++;
    }
    // Must come before the join, since the watchdog loops until it sees the flag.
    done = true;
    watchdog.join();
    // Output of the variants that is still buffered is flushed while both descriptors lead to
    // /dev/null. After the switch back it would appear in the test output.
    std::fflush(stdout);
    std::fflush(stderr);
    dup2(stderrCopy, 2);
    dup2(stdoutCopy, 1);
    close(stderrCopy);
    close(stdoutCopy);
    std::fclose(null);
    return ran;
}

TEST_F(Loading, ValidatedVariantsRunWithoutCrashing) {
    // Unchanged, x is 'abc15', because + binds tighter than ||. It compares above 5 as a string,
    // so y is 5 and z is 5, the call sets result to 14, and the parse splits x into 'a' and
    // 'bc15'.
    const char *source =
        "x = 'abc' || 12 + 3\n"
        "if x > 5 then y = length(x); else y = substr(x, 2)\n"
        "select\n when y = 1 then z = 'one'\n otherwise z = reverse(y)\nend\n"
        "call sub 7\n"
        "a.b.1 = z; drop q\n"
        "parse value x with p1 2 p2\n"
        "numeric digits 12\n"
        "return z result p1 p2 a.b.1\n"
        "sub: return arg(1) * 2\n";
    // Guards against an empty success in which validation turns nearly everything down.
    // NREXX_FUZZ_ROUNDS set to 100 or less cannot pass.
    EXPECT_GT(runVariants(*this, source, 2024), 100);
}

TEST_F(Loading, ValidatedLoopVariantsRunWithoutCrashing) {
    // Unchanged, s is 8, 48 and 54 after the first three passes. The third is cut short by
    // iterate, and the fourth brings s to 248 and ends in leave. Changed bounds or jumps may loop
    // without end, which is where the watchdog is needed.
    const char *source =
        "s = 0\n"
        "do i = 1 to 5 by 1 for 4 while s < 100\n"
        "  do 2; s = s + i; end\n"
        "  if i = 3 then iterate i\n"
        "  do j = 1 until j > 1; s = s * 2; end j\n"
        "  if s > 50 then leave\n"
        "end i\n"
        "a. = 0; a.s = 1; drop a.s\n"
        "interpret 'q = s + 1'\n"
        "signal on syntax\n"
        "signal next\n"
        "next: call on error\n"
        "return s q a.s\n"
        "syntax: return 'syntax' rc\n";
    EXPECT_GT(runVariants(*this, source, 77), 100);
}

}  // namespace
