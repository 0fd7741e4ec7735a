// Program loading: line division, reading, program search, source selection
// and obtaining an image without translation.
#include <gtest/gtest.h>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include "test_context.h"
#include "translate/loader.h"

namespace {

// Drains the source through nextLine, which yields a pointer and a length for each line. The line
// text need not be terminated, so it is copied by length. The reader keeps its position in s, so a
// second call on the same s gives no further lines.
std::vector<std::string> lines(SourceText &s) {
    std::vector<std::string> out;
    const char *p;
    uint32_t n;
    while (nextLine(&s, &p, &n)) out.emplace_back(p, n);
    return out;
}

using Lines = std::vector<std::string>;

TEST(LineReader, LinesEndAtCrLfLfOrCr) {
    // In want, {""} and {} differ: "\r\n" holds one empty line, while a lone Ctrl-Z holds none.
    // fromFile switches on the rule for a first line starting with #!, so the same #! text is
    // listed once with the flag and once without it.
    struct Case { std::string text; bool fromFile; Lines want; };
    const Case cases[] = {
        {"a\r\nb", false, {"a", "b"}},
        {"a\nb\n", false, {"a", "b"}},
        {"a\rb\r", false, {"a", "b"}},
        {"a\r\n", false, {"a"}},
        {"\r\n", false, {""}},
        {"a\n\nb", false, {"a", "", "b"}},
        {"a\n\r\nb", false, {"a", "", "b"}},
        {"a\r\rb", false, {"a", "", "b"}},
        {"\n\r", false, {"", ""}},
        {"x = 1", false, {"x = 1"}},
        {"say 1\x1asay 2\n", false, {"say 1"}},             // Ctrl-Z ends the text
        {"\x1a", false, {}},
        {"#!/usr/bin/env nrexx\nsay 1\n", true, {"", "say 1"}},
        {"#!\r\nsay 1", true, {"", "say 1"}},
        {"#!/usr/bin/env nrexx\nsay 1\n", false, {"#!/usr/bin/env nrexx", "say 1"}},
        {"say 1\n#!x\n", true, {"say 1", "#!x"}},           // only the first line
        {"#x\n", true, {"#x"}},
    };
    for (const Case &c : cases) {
        SourceText s;
        sourceFromText(&s, c.text.data(), c.text.size(), false);
        // The text comes from memory, so the flag is set by hand, once sourceFromText has filled
        // the structure.
        s.fromFile = c.fromFile;
        EXPECT_EQ(lines(s), c.want) << c.text;
        // The blanked #! line counts too: "#!\r\nsay 1" gives two lines and linesRead 2, so "say
        // 1" keeps its true line number 2.
        EXPECT_EQ(s.linesRead, (int32_t)c.want.size());
    }
    // With true as the last argument, line ends are not looked for: all 11 bytes, the LF included,
    // come back as a single line.
    SourceText one;
    std::string t = "say 1\nsay 2";
    sourceFromText(&one, t.data(), t.size(), true);
    EXPECT_EQ(lines(one), Lines{t});
}

// Gives each test a fresh context and an empty directory of its own, made the current one, so that
// relative names and the program search see just the files the test creates. The working directory
// and PATH belong to the whole process and are therefore saved and put back.
struct TempDir : ::testing::Test {
    InvocationContext *ctx = nullptr;
    std::string dir, savedCwd, savedPath;
    // Tells an unset PATH from an empty one, since savedPath is empty in both cases.
    bool hadPath = false;
    void SetUp() override {
        ctx = makeTestContext();
        // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not
        // a pointer to a literal.
        char tmpl[] = "/tmp/nrexx-loader-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        savedCwd = cwd;
        if (const char *p = std::getenv("PATH")) {
            hadPath = true;
            savedPath = p;
        }
        ASSERT_EQ(chdir(dir.c_str()), 0);
    }
    void TearDown() override {
        // Leave the directory before it is deleted, so that later tests do not run in a current
        // directory that no longer exists.
        chdir(savedCwd.c_str());
        if (hadPath) setenv("PATH", savedPath.c_str(), 1);
        std::string cmd = "rm -rf '" + dir + "'";
        std::system(cmd.c_str());
        destroyTestContext(ctx);
    }
    // Writes content byte for byte by its length, so "" makes a file of zero bytes. fopen creates
    // no directories: for a name such as p1/only1.CMD, call subdir("p1") first.
    void file(const std::string &rel, const std::string &content = "say 1\n") {
        std::string path = dir + "/" + rel;
        FILE *f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr) << path;
        std::fwrite(content.data(), 1, content.size(), f);
        std::fclose(f);
    }
    void subdir(const std::string &rel) { ASSERT_EQ(mkdir((dir + "/" + rel).c_str(), 0755), 0); }
    // The full name found, relative to the temporary directory; "" when none.
    std::string find(const char *name, int attempt = 1) {
        // Room for the 270 characters a full name may have, plus the terminator.
        char out[272];
        if (!findProgramFile(ctx, name, attempt, out)) return "";
        std::string s = out;
        // Names below the temporary directory lose that prefix, so expectations do not depend on
        // its random part. Other results, such as an in-store name, are returned whole.
        if (s.compare(0, dir.size() + 1, dir + "/") == 0) return s.substr(dir.size() + 1);
        return s;
    }
    void useExtension(const char *ext) { ctx->defaultExtension = stringFromBytes(ctx, ext, std::strlen(ext)); }
    // Returns the number of the error that readSource raised, or 0 when it came back normally.
    // Only after a 0 does s hold a source to use and release.
    int readError(const char *name, SourceText *s) {
        return runRecovering(ctx, [&] { readSource(ctx, name, s); }) ? ctx->errorNumber : 0;
    }
};

// The extension is what follows the last period of the last path part: "a.b.c" gives "c", and the
// period in "dir.d/prog" does not count. The result is a pointer into text with a length, so it
// must be read with len.
TEST_F(TempDir, DefaultExtensionOfTheMainProgram) {
    struct Case { const char *name; const char *ext; };
    const Case cases[] = {
        {"test", ""}, {"test.rex", "rex"}, {"x.ked", "ked"}, {"x.", ""}, {"x. .", ""},
        {"dir.d/prog", ""}, {"dir.d/prog.cmd", "cmd"}, {"a.b.c", "c"}, {".hidden", "hidden"},
    };
    for (const Case &c : cases) {
        size_t len;
        const char *ext = defaultExtension(ctx, c.name, &len);
        EXPECT_EQ(std::string(ext, len), c.ext) << c.name;
    }
    // A main program without an extension sets the default to CMD. One that has an extension
    // passes it on in the case it was written, here "rex".
    setDefaultExtension(ctx, "prog");
    EXPECT_EQ(std::string(ctx->defaultExtension.data(), ctx->defaultExtension.length()), "CMD");
    setDefaultExtension(ctx, "prog.rex");
    EXPECT_EQ(std::string(ctx->defaultExtension.data(), ctx->defaultExtension.length()), "rex");
}

TEST_F(TempDir, CandidatesAndLowerCaseRetry) {
    file("a.CMD");
    file("b.cmd");
    file("c");
    file("d.rex");
    // Both sub.CMD and sub exist, so the result shows which candidate was taken: with the default
    // extension rex the first attempt ends at sub, the second attempt at sub.CMD.
    file("sub.CMD");
    file("sub");
    file("prog.");
    file("Mixed.Rex");
    subdir("e.CMD");
    file("e");
    EXPECT_EQ(find("a"), "a.CMD");
    EXPECT_EQ(find("b"), "b.cmd");            // a.CMD tried as b.CMD, then in lower case
    EXPECT_EQ(find("B"), "b.cmd");
    EXPECT_EQ(find("C"), "c");                // C.CMD, c.cmd, C, then c
    EXPECT_EQ(find("c"), "c");
    EXPECT_EQ(find("d"), "");                 // the default extension is CMD
    EXPECT_EQ(find("d.rex"), "d.rex");
    EXPECT_EQ(find("D.REX"), "d.rex");
    EXPECT_EQ(find("Mixed.Rex"), "Mixed.Rex");
    EXPECT_EQ(find("MIXED.REX"), "");        // the lower-case form is mixed.rex
    EXPECT_EQ(find("prog."), "prog.");        // prog..CMD first, then prog. as given
    EXPECT_EQ(find("e"), "e");                // the directory e.CMD does not count
    EXPECT_EQ(find("e.CMD"), "");             // a name with an extension has one candidate
    useExtension("rex");
    EXPECT_EQ(find("d"), "d.rex");
    EXPECT_EQ(find("sub"), "sub");            // sub.rex missing: the name itself
    EXPECT_EQ(find("sub", 2), "sub.CMD");     // second try of an external routine
    useExtension(".rex");                    // no second period is added
    EXPECT_EQ(find("d"), "d.rex");
    EXPECT_EQ(find(""), "");
    EXPECT_EQ(find(nullptr), "");
    // One character above the limit of 270, before a directory is even put in front.
    std::string longName(271, 'x');
    EXPECT_EQ(find(longName.c_str()), "");
    // The full name found is limited to 270 characters too.
    useExtension("CMD");
    // The directory name has 24 characters, 25 with the slash, which leaves 245. longest is 241
    // long and ".CMD" brings it to 245, so the full name is exactly 270.
    size_t room = 270 - (dir.size() + 1);
    std::string longest(room - 4, 'y');       // dir/yyy.CMD is exactly 270
    file(longest + ".CMD");
    EXPECT_EQ(find(longest.c_str()), longest + ".CMD");
    // 242 characters: with ".CMD" the full name would be 271, so that candidate is passed over
    // although its file exists. The bare name comes to 267 and is found.
    std::string over(room - 3, 'z');          // dir/zzz.CMD would be 271
    file(over + ".CMD");
    file(over);
    EXPECT_EQ(find(over.c_str()), over);
}

TEST_F(TempDir, CurrentDirectoryThenPathInOrder) {
    subdir("p1");
    subdir("p2");
    subdir("p3");
    file("p1/only1.CMD");
    file("p2/both.CMD");
    file("p3/both.CMD");
    file("p3/x.CMD");
    file("x.CMD");
    // A directory that matches the candidate must not end the search: p2 comes before p3 in PATH,
    // yet the file in p3 is the one found.
    subdir("p2/dirprog.CMD");
    file("p3/dirprog.CMD");
    // The empty entry between the two colons and the directory that does not exist must not stop
    // the search before p2 and p3 are reached.
    setenv("PATH", (dir + "/p1::" + dir + "/p2:relative-missing:" + dir + "/p3").c_str(), 1);
    EXPECT_EQ(find("only1"), "p1/only1.CMD");
    EXPECT_EQ(find("both"), "p2/both.CMD");
    EXPECT_EQ(find("x"), "x.CMD");            // the current directory comes first
    EXPECT_EQ(find("dirprog"), "p3/dirprog.CMD");
    EXPECT_EQ(find("p3/x"), "p3/x.CMD");      // a path is looked up as given
    // The full name comes back with the "." and ".." parts resolved.
    EXPECT_EQ(find("./p3/../p3/x"), "p3/x.CMD");
    EXPECT_EQ(find("p1/both"), "");           // and not along PATH
    EXPECT_EQ(find((dir + "/p2/both.CMD").c_str()), "p2/both.CMD");
    // Without PATH just the current directory is left, and only1.CMD lies in p1.
    unsetenv("PATH");
    EXPECT_EQ(find("only1"), "");
}

TEST_F(TempDir, DoubleByteNamesKeepTheirSecondBytes) {
    // Lead bytes 81-9F: the second byte of "\x81\x41" is not a letter A.
    ctx->dbcsRanges[0] = 0x81;
    ctx->dbcsRanges[1] = 0x9F;
    // The literal is split because b is a hex digit and would otherwise become part of the \x41
    // escape.
    file("\x81\x41" "b.cmd");
    EXPECT_EQ(find("\x81\x41" "B"), "\x81\x41" "b.cmd");
    size_t len;
    const char *ext = defaultExtension(ctx, "x.\x81.", &len);   // the period after 81 is its second byte
    EXPECT_EQ(std::string(ext, len), "\x81.");
    // With both bytes zero no range is in force, so 41 is an ordinary A. The lower-case form then
    // has 61 in its place, and no file has that name.
    ctx->dbcsRanges[0] = ctx->dbcsRanges[1] = 0;
    EXPECT_EQ(find("\x81\x41" "B"), "");
}

// While either flag is set, the name is handed back unchanged, although no such file exists. Each
// flag is cleared again because it would also keep the later lookups from searching for files.
TEST_F(TempDir, InStoreAndMacroNamesAreTakenLiterally) {
    ctx->runningInStore = 1;
    EXPECT_EQ(find("NoSuchProgram"), "NoSuchProgram");
    ctx->runningInStore = 0;
    ctx->runningFromMacroSpace = 1;
    EXPECT_EQ(find("MACRO1"), "MACRO1");
    ctx->runningFromMacroSpace = 0;
    EXPECT_TRUE(resolveProgramName(ctx, "NoSuch") == false);
    file("main.CMD");
    EXPECT_TRUE(resolveProgramName(ctx, "main"));
    // On success the full path is left in the context, with the extension that the search added.
    EXPECT_EQ(std::string(ctx->programName), dir + "/main.CMD");
}

TEST_F(TempDir, ReadingSourceFiles) {
    SourceText s;
    file("empty.rexx", "");
    file("crlf.rexx", "\r\n");
    file("eof.rexx", "say 1\r\nsay 2\x1asay 3\r\n");
    subdir("adir");
    // An empty file is refused with the same error 3 as a missing file or a directory, whereas a
    // file holding only CR LF is a valid program of one empty line.
    EXPECT_EQ(readError("empty.rexx", &s), 3);
    EXPECT_EQ(readError("missing.rexx", &s), 3);
    EXPECT_EQ(readError("adir", &s), 3);
    ASSERT_EQ(readError("crlf.rexx", &s), 0);
    EXPECT_EQ(lines(s), Lines{""});
    EXPECT_TRUE(s.stamp.valid);
    releaseSource(ctx, &s);
    ASSERT_EQ(readError("eof.rexx", &s), 0);
    // "say 1\r\n" is 7 bytes and "say 2" is 5: the length stops before the Ctrl-Z, and the rest of
    // the file does not count.
    EXPECT_EQ(s.length, 12u);
    EXPECT_EQ(lines(s), (Lines{"say 1", "say 2"}));
    releaseSource(ctx, &s);
    // A file larger than one read piece.
    std::string big;
    // The text comes to 88,890 bytes. The count and the last line show that no line is lost or
    // split where two pieces meet.
    for (int k = 0; k < 10000; k++) big += "say " + std::to_string(k) + "\n";
    file("big.rexx", big);
    ASSERT_EQ(readError("big.rexx", &s), 0);
    Lines got = lines(s);
    ASSERT_EQ(got.size(), 10000u);
    EXPECT_EQ(got[9999], "say 9999");
    releaseSource(ctx, &s);
}

TEST_F(TempDir, InStoreSourceSelection) {
    std::string src = "say 'x'";
    // The first string is the source and the second the image; length 0 with a null pointer means
    // not supplied.
    RXSTRING pair[2] = {{(uint32_t)src.size(), src.data()}, {0, nullptr}};
    EXPECT_EQ(selectSource(ctx, "prog", pair), SOURCE_IN_STORE);
    // selectSource leaves its choice in the context, and the readSource call below follows it. No
    // file named prog exists here, so a search for one would fail. src has to outlive s, which
    // points into it.
    EXPECT_EQ(programSourceKind(ctx), SOURCE_IN_STORE);
    SourceText s;
    ASSERT_EQ(readError("prog", &s), 0);
    EXPECT_EQ(s.start, src.data());   // used in place
    EXPECT_EQ(lines(s), Lines{"say 'x'"});
    EXPECT_EQ(selectSource(ctx, "prog", nullptr), SOURCE_FILE);
    // An in-store pair with an image only: no source text to fall back on.
    char junk[100] = {};
    // Selection asks only whether an image was supplied, so even 100 zero bytes count as in store.
    // The failure comes later, when source text is asked for.
    RXSTRING imageOnly[2] = {{0, nullptr}, {sizeof junk, junk}};
    EXPECT_EQ(selectSource(ctx, "prog", imageOnly), SOURCE_IN_STORE);
    EXPECT_EQ(readError("prog", &s), 3);
    // Both empty and the macro space does not hold the name: a file.
    RXSTRING empty[2] = {{0, nullptr}, {0, nullptr}};
    EXPECT_EQ(selectSource(ctx, "NOT_A_MACRO_xyz", empty), SOURCE_FILE);
}

TEST_F(TempDir, ObtainImageUsesAValidImageWithoutTranslating) {
    // Build a tiny image and hand it in as the caller's in-store image.
    ImageBuilder b{};
    ProgramImage im{};
    // Building can raise an error, so it runs under runRecovering. The order is fixed: start the
    // builder, append the cells, then finish, which fills im.
    ASSERT_EQ(runRecovering(ctx, [&] {
        imageBuildStart(ctx, &b, false);
        appendCell(ctx, &b, KW_NOP, 1);
        appendCell(ctx, &b, CL_EOF, 1);
        finishImage(ctx, &b, 1, &im);
    }), 0);
    size_t length;
    // The test owns the returned block. got points into it after obtainImage, so it is freed only
    // at the very end.
    char *block = buildInStoreImage(ctx, &im, &length);
    ASSERT_NE(block, nullptr);
    std::string src = "nop";
    RXSTRING pair[2] = {{(uint32_t)src.size(), src.data()}, {(uint32_t)length, block}};
    selectSource(ctx, "prog", pair);
    ProgramImage got{};
    ASSERT_EQ(runRecovering(ctx, [&] { obtainImage(ctx, "prog", &got); }), 0);
    // An address inside the caller's block shows that the image is used where it lies and not
    // copied.
    EXPECT_EQ((const char *)got.literals, block + 68);
    EXPECT_EQ(ctx->p.mainImage.tokens, got.tokens);
    EXPECT_EQ(ctx->p.variableNames, got.variables);
    // obtainImage has made the image current in the context, and 0 here shows that it came there
    // without a translation.
    EXPECT_EQ(ctx->imageBuilt, 0);
    EXPECT_EQ(translateOnly(ctx, "prog"), 0);

    // The same image stored with a file (where attributes are accepted).
    selectSource(ctx, "prog", nullptr);
    // The file must exist before the image can be stored in its attributes. Where the file system
    // refuses them, saveToAttributes returns false and this part is skipped.
    file("prog.CMD", "nop\n");
    if (saveToAttributes(ctx, (dir + "/prog.CMD").c_str(), &im, nullptr)) {
        ProgramImage stored{};
        ASSERT_EQ(runRecovering(ctx, [&] { obtainImage(ctx, (dir + "/prog.CMD").c_str(), &stored); }), 0);
        EXPECT_EQ(stored.tokensSize, im.tokensSize);
        EXPECT_EQ(std::memcmp(stored.tokens, im.tokens, im.tokensSize), 0);
        EXPECT_EQ(translateOnly(ctx, (dir + "/prog.CMD").c_str()), 0);
    }
    std::free(block);
}

}  // namespace
