// Platform services: names and searches, file information, processes,
// modules, extended attributes and messages.
#include <gtest/gtest.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <thread>
#include <unistd.h>
#include "platform/clock.h"
#include "platform/devices.h"
#include "platform/files.h"
#include "platform/input.h"
#include "platform/messages.h"
#include "platform/modules.h"
#include "platform/nls.h"
#include "platform/process.h"
#include "platform/xattr.h"

namespace {

// A scratch directory under the build tree (not /tmp, which may lack xattrs).
struct ScratchDir {
    // An absolute path, so it stays good when the current directory changes.
    std::string path;
    ScratchDir() {
        char tmpl[] = "platform_test_XXXXXX";
        char cwd[4096];
        // mkdtemp makes the directory relative to the current one and returns the bare name, so
        // the current directory is put in front.
        path = std::string(getcwd(cwd, sizeof cwd) ? cwd : ".") + "/" + mkdtemp(tmpl);
    }
    ~ScratchDir() { std::system(("rm -rf '" + path + "'").c_str()); }
    // Writes content as a C string and returns the full path. The default is for tests that need a
    // file but not its text.
    std::string file(const char *name, const char *content = "x") {
        std::string p = path + "/" + name;
        FILE *f = std::fopen(p.c_str(), "w");
        std::fputs(content, f);
        std::fclose(f);
        return p;
    }
};

TEST(PlatformFiles, FullNameNormalises) {
    char cwd[4096];
    ASSERT_TRUE(platformCurrentDirectory(cwd, sizeof cwd));
    // Cuts the last component: "/a/b" gives "/a". For a directory directly under the root the cut
    // leaves nothing, and the next line turns that into "/".
    std::string parent = std::string(cwd).substr(0, std::string(cwd).rfind('/'));
    if (parent.empty()) parent = "/";
    struct Case { const char *in; std::string out; };
    // Going above the root stays at the root, repeated and trailing slashes disappear, and a
    // relative name is placed under the current directory. The names need not exist.
    const Case cases[] = {
        {"/a/b/../c", "/a/c"}, {"/a/./b/", "/a/b"}, {"/..", "/"}, {"//a//b", "/a/b"}, {"/", "/"},
        {"x", std::string(cwd) + "/x"}, {"./x/../y", std::string(cwd) + "/y"},
        {"..", parent},
    };
    char out[4096];
    for (const Case &c : cases) {
        ASSERT_TRUE(platformFullName(c.in, out, sizeof out)) << c.in;
        EXPECT_EQ(std::string(out), c.out) << c.in;
    }
    // Four bytes cannot hold "/abcdef". The call must report failure rather than return a
    // shortened name, which could be that of another file.
    char tiny[4];
    EXPECT_FALSE(platformFullName("/abcdef", tiny, sizeof tiny));
}

TEST(PlatformFiles, SearchSkipsDirectoriesAndFollowsPath) {
    ScratchDir d;
    d.file("prog.cmd");
    mkdir((d.path + "/sub").c_str(), 0755);
    mkdir((d.path + "/dirprog").c_str(), 0755);
    std::string inSub = d.path + "/sub";
    FILE *f = std::fopen((inSub + "/deep.cmd").c_str(), "w");
    std::fclose(f);
    // Copied into a string because setenv may invalidate the pointer from getenv.
    std::string savedPath = getenv("PATH") ? getenv("PATH") : "";
    // The search has to get past a missing directory and an empty entry before it reaches the two
    // scratch directories.
    setenv("PATH", ("/nonexistent::" + d.path + ":" + inSub).c_str(), 1);
    char out[4096];
    EXPECT_TRUE(platformSearchFile("prog.cmd", out, sizeof out));
    EXPECT_EQ(std::string(out), d.path + "/prog.cmd");
    EXPECT_TRUE(platformSearchFile("deep.cmd", out, sizeof out));
    EXPECT_EQ(std::string(out), inSub + "/deep.cmd");
    // The name is there in a directory on the path, but it belongs to a directory and so does not
    // count as a program.
    EXPECT_FALSE(platformSearchFile("dirprog", out, sizeof out));
    EXPECT_FALSE(platformSearchFile("none.cmd", out, sizeof out));
    // A name with a path is only taken as given.
    EXPECT_FALSE(platformSearchFile("./deep.cmd", out, sizeof out));
    // The name has a path and is found as given, and the result comes back normalised, without the
    // "sub/.." part.
    EXPECT_TRUE(platformSearchFile((d.path + "/sub/../prog.cmd").c_str(), out, sizeof out));
    EXPECT_EQ(std::string(out), d.path + "/prog.cmd");
    // The environment belongs to the whole process, so the old path is put back for the tests that
    // follow.
    setenv("PATH", savedPath.c_str(), 1);
}

TEST(PlatformFiles, InformationHasPackedLocalStamps) {
    ScratchDir d;
    std::string name = d.file("info.txt", "hello world");
    struct tm tm = {};
    // struct tm counts years from 1900 and months from 0, so these values mean 15 March 2024.
    tm.tm_year = 2024 - 1900;
    tm.tm_mon = 2;
    tm.tm_mday = 15;
    tm.tm_hour = 13;
    tm.tm_min = 45;
    tm.tm_sec = 27;
    // Lets mktime work out whether daylight saving applies, so that the stamp is 13:45:27 local
    // time in any zone.
    tm.tm_isdst = -1;
    // The first entry is the access time and the second the modification time. The fraction is set
    // on the second alone, where writeNanoseconds is checked.
    struct timespec ts[2] = {{mktime(&tm), 0}, {mktime(&tm), 123456789}};
    ASSERT_EQ(utimensat(AT_FDCWD, name.c_str(), ts, 0), 0);
    PlatformFileInfo info;
    ASSERT_TRUE(platformFileInfoByName(name.c_str(), &info));
    // The date word holds the years since 1980, the month and the day: 2024 gives 44, and 44 * 512
    // + 3 * 32 + 15 is 22639.
    EXPECT_EQ(info.writeDate, (uint16_t)((44 << 9) | (3 << 5) | 15));
    // The time word keeps seconds in steps of two, so 27 becomes 13: 13 * 2048 + 45 * 32 + 13 is
    // 28077.
    EXPECT_EQ(info.writeTime, (uint16_t)((13 << 11) | (45 << 5) | 13));
    EXPECT_EQ(info.size, 11u);
    EXPECT_EQ(info.fullSize, 11);
    EXPECT_EQ(info.writeNanoseconds, 123456789);
    EXPECT_EQ(info.attributes & FILE_ATTR_READONLY, 0u);
    // With no write permission left for anyone, the read-only attribute must appear. The mode goes
    // back to 0644 before the file is opened for writing below.
    chmod(name.c_str(), 0444);
    ASSERT_TRUE(platformFileInfoByName(name.c_str(), &info));
    EXPECT_NE(info.attributes & FILE_ATTR_READONLY, 0u);
    ASSERT_TRUE(platformFileInfoByName(d.path.c_str(), &info));
    EXPECT_NE(info.attributes & FILE_ATTR_DIRECTORY, 0u);

    // Setting the stamps from packed words.
    chmod(name.c_str(), 0644);
    int h = platformOpenFile(name.c_str(), OPEN_READ_WRITE);
    ASSERT_GE(h, 0);
    PlatformFileInfo set = {};
    set.accessDate = set.writeDate = platformPackDate(2001, 12, 31);
    // The second is even, so the two-second steps lose nothing: 58 is stored as 29.
    set.accessTime = set.writeTime = platformPackTime(23, 59, 58);
    ASSERT_TRUE(platformSetFileInfo(h, &set));
    ASSERT_TRUE(platformFileInfo(h, &info));
    EXPECT_EQ(info.writeDate, set.writeDate);
    EXPECT_EQ(info.writeTime, set.writeTime);
    platformCloseFile(h);
}

TEST(PlatformFiles, ReadWriteSeekAndHandleTypes) {
    ScratchDir d;
    std::string name = d.path + "/rw.txt";
    int h = platformOpenFile(name.c_str(), OPEN_READ_WRITE);
    EXPECT_LT(h, 0);  // fails when absent
    h = platformOpenFile(name.c_str(), OPEN_READ_WRITE | OPEN_CREATE);
    ASSERT_GE(h, 0);
    EXPECT_EQ(platformWriteFile(h, "abcdef", 6), 6);
    // The last argument is the origin, 0 for the start of the file and 2 for its end. The result
    // is the new position from the start.
    EXPECT_EQ(platformSeekFile(h, 2, 0), 2);
    // Zero-filled, so the four bytes read below are followed by a null and can be compared as a C
    // string.
    char buf[8] = {};
    // Asks for 8 bytes but only 4 lie between position 2 and the end. A short count is the normal
    // result there, not an error.
    EXPECT_EQ(platformReadFile(h, buf, 8), 4);
    EXPECT_STREQ(buf, "cdef");
    EXPECT_EQ(platformSeekFile(h, 0, 2), 6);
    EXPECT_EQ(platformHandleType(h), HANDLE_FILE);
    EXPECT_TRUE(platformCloseFile(h));
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    EXPECT_EQ(platformHandleType(fds[0]), HANDLE_PIPE);
    close(fds[0]);
    close(fds[1]);
    h = platformOpenFile("/dev/null", OPEN_READ);
    EXPECT_EQ(platformHandleType(h), HANDLE_DEVICE);
    platformCloseFile(h);
    EXPECT_EQ(platformHandleType(-1), HANDLE_INVALID);
}

TEST(PlatformProcess, EnvironmentDirectoryAndCommands) {
    EXPECT_TRUE(platformSetEnvironment("NREXX_TEST_VAR", "v1"));
    EXPECT_STREQ(platformGetEnvironment("NREXX_TEST_VAR"), "v1");
    // A null value removes the variable, so the next lookup must give null and not an empty
    // string.
    EXPECT_TRUE(platformSetEnvironment("NREXX_TEST_VAR", nullptr));
    EXPECT_EQ(platformGetEnvironment("NREXX_TEST_VAR"), nullptr);
    // The environment stores entries as name=value, so a name containing an equals sign must be
    // refused.
    EXPECT_FALSE(platformSetEnvironment("A=B", "x"));
    EXPECT_EQ(platformRunCommand("exit 3"), 3);
    // The shell kills itself here. Death by a signal is reported as the negative signal number,
    // which keeps it apart from an exit code such as the 3 above.
    EXPECT_EQ(platformRunCommand("kill -9 $$"), -9);
    // 127 is the shell's own status for a command it cannot find, so the caller sees an ordinary
    // exit code.
    EXPECT_EQ(platformRunCommand("no_such_command_nrexx_test 2>/dev/null"), 127);
    // Run before the variable is set, so that the 0 further down can only come from the change
    // made in between.
    EXPECT_EQ(platformRunCommand("test \"$NREXX_CHILD\" = seen"), 1);
    platformSetEnvironment("NREXX_CHILD", "seen");
    EXPECT_EQ(platformRunCommand("test \"$NREXX_CHILD\" = seen"), 0);  // children inherit changes

    char cwd[4096], now[4096];
    ASSERT_TRUE(platformCurrentDirectory(cwd, sizeof cwd));
    ASSERT_TRUE(platformSetCurrentDirectory("/"));
    ASSERT_TRUE(platformCurrentDirectory(now, sizeof now));
    EXPECT_STREQ(now, "/");
    // Goes back to the saved directory, since ScratchDir and other tests build their paths from
    // the current one.
    ASSERT_TRUE(platformSetCurrentDirectory(cwd));
    EXPECT_EQ(platformProcessId(), getpid());
    EXPECT_EQ(platformThreadId(), gettid());
    EXPECT_FALSE(platformIsGraphicalSession());
}

TEST(PlatformDevices, ClockToneAndKeyboard) {
    uint32_t start = platformMilliseconds();
    platformTone(440, 20);
    // Unsigned subtraction gives the right difference even if the counter wraps between the two
    // readings. The upper limit below is loose to allow for a busy machine.
    uint32_t elapsed = platformMilliseconds() - start;
    EXPECT_GE(elapsed, 20u);
    EXPECT_LT(elapsed, 2000u);
    PlatformDateTime dt;
    platformDateTime(&dt);
    EXPECT_GE(dt.year, 2024);
    EXPECT_TRUE(dt.month >= 1 && dt.month <= 12);
    EXPECT_TRUE(dt.microseconds >= 0 && dt.microseconds < 1000000);
    // At a terminal a key might really be waiting, so the check is made only when standard input
    // is something else.
    if (!isatty(0)) {
        EXPECT_FALSE(platformKeyboardPeek());
    }
    uint8_t ranges[16];
    // Filled with 0xff, so a zero afterwards shows that the call wrote it.
    std::memset(ranges, 0xff, sizeof ranges);
    platformCodePage(ranges);
    EXPECT_EQ(ranges[0], 0);  // no double-byte locale is installed here
}

TEST(PlatformNls, CodePagesFromCodesets) {
    struct Case { const char *codeset; uint32_t page; uint8_t ranges[5]; };
    // The ranges are pairs of first and last byte, ended by a zero: SHIFT_JIS has 0x81 to 0x9f and
    // 0xe0 to 0xfc. Code pages without double-byte characters have an empty list.
    const Case cases[] = {
        {"SHIFT_JIS", 932, {0x81, 0x9f, 0xe0, 0xfc, 0}}, {"cp932", 932, {0x81, 0x9f, 0xe0, 0xfc, 0}},
        {"GBK", 936, {0x81, 0xfe, 0}}, {"GB2312", 936, {0x81, 0xfe, 0}}, {"BIG5", 938, {0x81, 0xfe, 0}},
        {"EUC-KR", 934, {0x81, 0xfe, 0}}, {"CP949", 934, {0x81, 0xfe, 0}},
        {"UTF-8", 1208, {0}}, {"ANSI_X3.4-1968", 850, {0}}, {"ISO-8859-1", 850, {0}},
    };
    for (const Case &c : cases) {
        uint8_t ranges[16];
        // The filler shows up any byte that the call leaves alone. All 16 must be written: for GBK
        // that is 0x81, 0xfe and then 14 zeros.
        std::memset(ranges, 0xee, sizeof ranges);
        EXPECT_EQ(platformCodePageOf(c.codeset, ranges), c.page) << c.codeset;
        EXPECT_EQ(std::memcmp(ranges, c.ranges, sizeof c.ranges), 0) << c.codeset;
        for (int i = 5; i < 16; i++) EXPECT_EQ(ranges[i], 0) << c.codeset;
    }
}

TEST(PlatformModules, LoadsByNameForms) {
    void *m = platformLoadModule("nrexxtestmod");  // libnrexxtestmod.so on the library path
    ASSERT_NE(m, nullptr);
    // The cast must match the real signature of the entry, because the lookup by name checks no
    // types. The pointer must not be used after the module is freed.
    auto fn = (int (*)(int))platformFindEntry(m, "nrexxTestTwice");
    ASSERT_NE(fn, nullptr);
    EXPECT_EQ(fn(21), 42);
    EXPECT_EQ(platformFindEntry(m, "noSuchEntry"), nullptr);
    platformFreeModule(m);
    m = platformLoadModule("libc.so.6");  // the name as given
    EXPECT_NE(m, nullptr);
    platformFreeModule(m);
    EXPECT_EQ(platformLoadModule("no_such_module_anywhere"), nullptr);
}

TEST(PlatformAttributes, AllOrNothing) {
    ScratchDir d;
    std::string name = d.file("attrs.cmd", "say hi");
    int h = platformOpenFile(name.c_str(), OPEN_READ_WRITE);
    ASSERT_GE(h, 0);
    // Probes with a direct system call, so that a file system without user attributes skips the
    // test and is not mistaken for a failure of platformWriteAttributes.
    if (fsetxattr(h, "user.probe", "1", 1, 0) != 0) {
        platformCloseFile(h);
        GTEST_SKIP() << "no user extended attributes here: " << std::strerror(errno);
    }
    fremovexattr(h, "user.probe");
    PlatformFileInfo before, after;
    ASSERT_TRUE(platformFileInfo(h, &before));
    // One value is empty on purpose. An empty attribute still exists and reads back with size 0,
    // while a missing one gives -1.
    PlatformAttribute list[4] = {{"REXX.METACONTROL", "meta", 4}, {"REXX.LITERALPOOL", "lit", 3},
                                 {"REXX.VARIABLEBUF", "", 0}, {"REXX.TOKENSIMAGE", "tokens", 6}};
    ASSERT_TRUE(platformWriteAttributes(h, list, 4));
    ASSERT_TRUE(platformFileInfo(h, &after));
    // Writing attributes must not move the modification time. The nanoseconds are compared too,
    // since a change within the same second would otherwise go unseen.
    EXPECT_EQ(after.writeSeconds, before.writeSeconds);
    EXPECT_EQ(after.writeNanoseconds, before.writeNanoseconds);
    char buf[16];
    EXPECT_EQ(platformAttributeSize(h, "REXX.TOKENSIMAGE"), 6);
    EXPECT_EQ(platformReadAttribute(h, "REXX.LITERALPOOL", buf, sizeof buf), 3);
    EXPECT_EQ(std::memcmp(buf, "lit", 3), 0);
    EXPECT_EQ(platformReadAttribute(h, "REXX.VARIABLEBUF", buf, sizeof buf), 0);
    // One that cannot be written takes the others with it.
    std::string huge(1 << 20, 'h');
    PlatformAttribute bad[2] = {{"REXX.METACONTROL", "new", 3}, {"REXX.TOKENSIMAGE", huge.data(), huge.size()}};
    EXPECT_FALSE(platformWriteAttributes(h, bad, 2));
    // The old value "meta" must be gone as well as the new one, so a failed write cannot leave a
    // mix of old and new attributes behind.
    EXPECT_EQ(platformAttributeSize(h, "REXX.METACONTROL"), -1);
    EXPECT_EQ(platformAttributeSize(h, "REXX.TOKENSIMAGE"), -1);
    platformCloseFile(h);
}

TEST(PlatformMessages, RetrievalWithInserts) {
    char buf[256];
    size_t n;
    // Inserts are chosen by position, not used in the order given: the line number is passed first
    // but appears last in the text.
    const char *first[3] = {"3", "/p/x.rexx", "41"};
    ASSERT_EQ(platformGetMessage(first, 3, buf, sizeof buf, 100, "REX.MSG", &n), 0) << platformMessageFilePath();
    EXPECT_EQ(std::string(buf, n), "REX0100I Error 41 running /p/x.rexx, line 3: \n");
    // The first insert is the text of message 100 without its number and line end, and message 41
    // puts it in front of its own words.
    const char *inserts[2] = {"Error 41 running /p/x.rexx, line 3: ", ""};
    ASSERT_EQ(platformGetMessage(inserts, 2, buf, sizeof buf, 41, "REX.MSG", &n), 0);
    EXPECT_EQ(std::string(buf, n), "REX0041E Error 41 running /p/x.rexx, line 3: A value used in arithmetic is not a number\n");
    ASSERT_TRUE(platformGetMessageText(41, buf, sizeof buf, &n));
    EXPECT_STREQ(buf, "A value used in arithmetic is not a number");
    // 102 and 113 are the two ends of a run of twelve numbers, checked here as Jan and Dec.
    ASSERT_TRUE(platformGetMessageText(102, buf, sizeof buf, &n));
    EXPECT_STREQ(buf, "Jan");
    ASSERT_TRUE(platformGetMessageText(113, buf, sizeof buf, &n));
    EXPECT_STREQ(buf, "Dec");
    // Number 0 succeeds with an empty text, unlike number 500 below, which has to fail.
    ASSERT_TRUE(platformGetMessageText(0, buf, sizeof buf, &n));
    EXPECT_EQ(n, 0u);
    for (int k : {0, 3, 49, 99, 100, 101, 114, 126}) EXPECT_TRUE(platformGetMessageText(k, buf, sizeof buf, &n)) << k;
    EXPECT_NE(platformGetMessage(nullptr, 0, buf, sizeof buf, 500, "REX.MSG", &n), 0);
    // Long texts are cut to the buffer.
    ASSERT_EQ(platformGetMessage(inserts, 2, buf, 12, 41, "REX.MSG", &n), 0);
    // All 12 bytes hold text, leaving no room for a final null, so the result must be read by its
    // length and not as a C string.
    EXPECT_EQ(n, 12u);
    EXPECT_EQ(std::string(buf, n), "REX0041E Err");
}

}  // namespace

namespace {

// Standard input replaced by a pipe holding text, for the life of the object.
struct PipedInput {
    // A duplicate of the original standard input, which the destructor puts back.
    int saved;
    std::thread writer;
    explicit PipedInput(std::string text) {
        int fds[2];
        EXPECT_EQ(pipe(fds), 0);
        int w = fds[1];
        // The text is written from a second thread because it is longer than a Linux pipe holds by
        // default, 64 KiB. Writing it all in the constructor would block before anyone could read.
        writer = std::thread([w, text] {
            EXPECT_EQ(platformWriteFile(w, text.data(), text.size()), (long)text.size());
            // The reader sees the end of input only when the write end is closed, and this is its
            // only descriptor.
            close(w);
        });
        saved = dup(0);
        dup2(fds[0], 0);
        close(fds[0]);
    }
    ~PipedInput() {
        // Joined while descriptor 0 still leads to the pipe. The writer finishes only when what is
        // left of the text fits in the pipe, so a test has to read enough of a long text before
        // the object goes.
        writer.join();
        dup2(saved, 0);
        close(saved);
    }
};

TEST(PlatformInput, LinesAndBytesShareOneBuffer) {
    std::string big(100000, 'b');
    // Covers the three line ends, CR LF, CR alone and LF alone. CR LF must count as one end, or an
    // empty line would appear between "one" and "two".
    PipedInput in("one\r\ntwo\rthree\n\nabcdef" + std::string("\n") + big + "\nlast");
    const char *line;
    size_t n;
    const char *expect[] = {"one", "two", "three", ""};
    for (const char *e : expect) {
        ASSERT_TRUE(platformReadInputLine(&line, &n));
        EXPECT_EQ(std::string(line, n), e);
    }
    char buf[4];
    // The line reader may already have taken these bytes from the pipe. Byte reads must draw on
    // the same buffer, and leave "def" as the rest of the line.
    EXPECT_EQ(platformReadInput(buf, 3), 3);
    EXPECT_EQ(std::string(buf, 3), "abc");
    ASSERT_TRUE(platformReadInputLine(&line, &n));
    EXPECT_EQ(std::string(line, n), "def");
    ASSERT_TRUE(platformReadInputLine(&line, &n));
    EXPECT_EQ(n, big.size());  // longer than one buffer fill
    ASSERT_TRUE(platformReadInputLine(&line, &n));
    EXPECT_EQ(std::string(line, n), "last");  // no line end, still a line
    // At the end of input the line call gives false and the byte call 0, so an ended input is not
    // taken for an empty line.
    EXPECT_FALSE(platformReadInputLine(&line, &n));
    EXPECT_EQ(platformReadInput(buf, 3), 0);
}

}  // namespace
