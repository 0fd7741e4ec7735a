// The 16-bit gates driven the way a 16-bit host drives them: its records and
// texts live in a tiled space carved from an aligned buffer and are passed as
// far pointers; memory for the host comes from an allocator in that space.
#include <gtest/gtest.h>
#include <csetjmp>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>
#include "api/invocation.h"
#include "nrexx.h"

namespace {

constexpr size_t TILE = 65536;
constexpr size_t TILES = 4;
constexpr size_t SPACE = TILE * TILES;
// Tiles 0 to 2 hold the host's records; the first half of tile 3 is the
// allocator's; the very end of the space is kept for texts that run off it.
constexpr size_t HEAP_START = 3 * TILE;
constexpr size_t HEAP_END = HEAP_START + TILE / 2;

uint8_t *space = (uint8_t *)std::aligned_alloc(TILE, SPACE);
size_t used, heapUsed;
int allocations;

void *tiledAllocate(size_t n) {
    size_t need = (n + 7) & ~(size_t)7;
    if (HEAP_START + heapUsed + need > HEAP_END) return nullptr;
    void *p = space + HEAP_START + heapUsed;
    heapUsed += need;
    allocations++;
    return p;
}

RXFARPTR farOf(const void *p) {
    size_t at = (size_t)((const uint8_t *)p - space);
    return MAKERXFARPTR((at / TILE) * 8 + 7, at % TILE);
}

uint8_t *flatOf(RXFARPTR f) {
    return space + (size_t)(RXFARSELECTOR(f) >> 3) * TILE + RXFAROFFSET(f);
}

bool inHeap(RXFARPTR f) {
    uint8_t *p = flatOf(f);
    return f != 0 && p >= space + HEAP_START && p < space + HEAP_END;
}

// Room for n bytes among the host's records (8-aligned, zeroed).
uint8_t *place(size_t n) {
    uint8_t *p = space + used;
    used += (n + 7) & ~(size_t)7;
    EXPECT_LE(used, HEAP_START);
    return p;
}

RXFARPTR text(const std::string &s) {
    uint8_t *p = place(s.size() + 1);
    std::memcpy(p, s.c_str(), s.size() + 1);
    return farOf(p);
}

RXSTRING16 string16(const std::string &s) {
    uint8_t *p = place(s.size() + 1);
    std::memcpy(p, s.data(), s.size());
    return {(uint32_t)s.size(), farOf(p)};
}

std::string read16(RXSTRING16 s) {
    return s.strptr ? std::string((char *)flatOf(s.strptr), s.strlength) : std::string("<null>");
}

// A far pointer whose target is end bytes before the end of the space.
RXFARPTR nearEnd(size_t end) {
    return farOf(space + SPACE - end);
}

// SAY lines and trace lines captured by the terminal exit; debug reads get
// an empty line.
std::string sayLines;
int traceLineCount;

int32_t sioExit(int32_t, int32_t sub, PEXIT block) {
    if (sub == RXSIOSAY) {
        RXSIOSAY_PARM *p = (RXSIOSAY_PARM *)block;
        RXSTRING s = p->rxsio_string;
        sayLines += std::string(s.strptr, s.strlength) + "\n";
        return RXEXIT_HANDLED;
    }
    if (sub == RXSIOTRC) {
        traceLineCount++;
        return RXEXIT_HANDLED;
    }
    if (sub == RXSIODTR) {
        RXSIODTR_PARM *p = (RXSIODTR_PARM *)block;
        RXSTRING r = p->rxsiodtr_retc;
        r.strlength = 0;
        p->rxsiodtr_retc = r;
        return RXEXIT_HANDLED;
    }
    return RXEXIT_NOT_HANDLED;
}

// One REXXTEV call built in the space.
struct Call16 {
    int16_t argc = 0;
    RXFARPTR argv = 0, name = 0, instore = 0, envname = 0, exits = 0, retc = 0, result = 0;
    int16_t calltype = RXCOMMAND;

    RXSTRING16 *instorePair() { return (RXSTRING16 *)flatOf(instore); }
    RXSTRING16 resultString() {
        RXSTRING16 r;
        std::memcpy(&r, flatOf(result), sizeof r);
        return r;
    }
    int16_t retcValue() {
        int16_t v;
        std::memcpy(&v, flatOf(retc), sizeof v);
        return v;
    }
    uint16_t run() { return REXXTEV(argc, argv, name, instore, envname, calltype, exits, retc, result); }
};

RXFARPTR exitList(int entries) {
    RXSYSEXIT16 *list = (RXSYSEXIT16 *)place((entries + 1) * sizeof(RXSYSEXIT16));
    RXFARPTR name = text("GATESIO");
    for (int i = 0; i < entries; i++) list[i] = {name, RXSIO};
    list[entries] = {0, RXENDLST};
    return farOf(list);
}

// A call of an in-store program with its arguments, the terminal exit, a
// retc cell and a result record (offering a caller buffer).
Call16 inStoreCall(const std::string &source, std::vector<const char *> args = {}) {
    Call16 c;
    c.argc = (int16_t)args.size();
    RXSTRING16 *argv = (RXSTRING16 *)place(args.size() * sizeof(RXSTRING16) + 1);
    for (size_t i = 0; i < args.size(); i++) argv[i] = args[i] ? string16(args[i]) : RXSTRING16{0, 0};
    c.argv = farOf(argv);
    c.name = text("GATETEST");
    RXSTRING16 *pair = (RXSTRING16 *)place(2 * sizeof(RXSTRING16));
    pair[0] = string16(source);
    pair[1] = {0, 0};
    c.instore = farOf(pair);
    c.exits = exitList(1);
    c.retc = farOf(place(2));
    RXSTRING16 *result = (RXSTRING16 *)place(sizeof(RXSTRING16));
    *result = {100, farOf(place(100))};
    c.result = farOf(result);
    return c;
}

struct Gates16 : ::testing::Test {
    void SetUp() override {
        std::memset(space, 0, SPACE);
        used = 8;  // far pointer 0007:0000 would name the first byte; keep it unused
        heapUsed = 0;
        allocations = 0;
        sayLines.clear();
        traceLineCount = 0;
        ASSERT_EQ(RexxRegisterTiledSpace(space, SPACE), 0);
        RexxRegisterTiledAllocator(tiledAllocate);
        RexxRegisterExitExe("GATESIO", sioExit, nullptr);
    }
    void TearDown() override { RexxDeregisterExit("GATESIO", nullptr); }
};

TEST_F(Gates16, RegistrationLimits) {
    EXPECT_EQ(RexxRegisterTiledSpace(nullptr, TILE), 1);
    EXPECT_EQ(RexxRegisterTiledSpace(space, 0), 1);
    EXPECT_EQ(RexxRegisterTiledSpace(space, 8193 * TILE), 1);
    EXPECT_EQ(RexxRegisterTiledSpace(space, SPACE), 0);
}

// ---- REXXTEV ---------------------------------------------------------------

TEST_F(Gates16, RexxtevRunsAnInStoreProgramWithArgumentsAndAResult) {
    Call16 c = inStoreCall("parse arg a, b, d\nsay 'args' arg() arg(2, 'o') a d\nreturn a'+'d\n",
                           {"one", nullptr, "three"});
    c.calltype = RXFUNCTION;
    RXSTRING16 argvBefore[3];
    std::memcpy(argvBefore, flatOf(c.argv), sizeof argvBefore);
    RXSTRING16 offered = c.resultString();

    EXPECT_EQ(c.run(), 0);
    EXPECT_EQ(sayLines, "args 3 1 one three\n");
    // The result arrives in new memory in the space even though the caller
    // offered a buffer large enough, NUL-terminated.
    RXSTRING16 r = c.resultString();
    EXPECT_NE(r.strptr, offered.strptr);
    EXPECT_TRUE(inHeap(r.strptr));
    EXPECT_EQ(read16(r), "one+three");
    EXPECT_EQ(flatOf(r.strptr)[r.strlength], 0);
    EXPECT_EQ(c.retcValue(), 0);
    // The argument records are as the caller left them.
    EXPECT_EQ(std::memcmp(argvBefore, flatOf(c.argv), sizeof argvBefore), 0);
    // The built image reached instore[1], in the space.
    RXSTRING16 image = c.instorePair()[1];
    EXPECT_TRUE(inHeap(image.strptr));
    EXPECT_GT(image.strlength, 0u);

    // The image alone runs the program again.
    c.instorePair()[0] = {0, 0};
    sayLines.clear();
    EXPECT_EQ(c.run(), 0);
    EXPECT_EQ(sayLines, "args 3 1 one three\n");
    EXPECT_EQ(read16(c.resultString()), "one+three");
    EXPECT_EQ(c.instorePair()[1].strptr, image.strptr);  // kept: no new image was built
}

TEST_F(Gates16, RexxtevReturnCodesRetcAndEmptyResults) {
    struct Case {
        const char *source;
        uint16_t code;
        int16_t retc;
        const char *result;
    };
    const Case cases[] = {
        {"return 70000", 0, 4464, "70000"},
        {"return -1", 0, -1, "-1"},
        {"exit", 0, 0, "<null>"},
        {"say 'x'; return 'a' + 1", 0xFFD7, 0, "<null>"},  // untrapped error 41
    };
    for (const Case &k : cases) {
        used = 8;
        heapUsed = 0;
        Call16 c = inStoreCall(k.source);
        EXPECT_EQ(c.run(), k.code) << k.source;
        EXPECT_EQ(c.retcValue(), k.retc) << k.source;
        RXSTRING16 r = c.resultString();
        EXPECT_EQ(read16(r), k.result) << k.source;
        if (!r.strptr) {
            EXPECT_EQ(r.strlength, 0u);
        }
    }

    // -3: nothing found. Two empty in-store strings do not name a macro
    // program: the name is searched as a file, and there is none.
    Call16 c = inStoreCall("say 'never'");
    c.instorePair()[0] = {0, 0};
    c.name = text("NO_SUCH_GATE_PROGRAM_16");
    c.retc = farOf(place(2));
    *(int16_t *)flatOf(c.retc) = 77;
    EXPECT_EQ(c.run(), 0xFFFD);
    RXSTRING16 r = c.resultString();
    EXPECT_EQ(r.strlength, 0u);
    EXPECT_EQ(r.strptr, 0u);
    EXPECT_EQ(c.retcValue(), 77);  // not written when nothing ran
}

TEST_F(Gates16, RexxtevExitListsAndEnvironment) {
    // Eleven exits are accepted (the last registration of RXSIO wins; all name
    // the same handler), and the environment name reaches ADDRESS().
    Call16 c = inStoreCall("say address()");
    c.exits = exitList(11);
    // Written by hand: selector 0x0008 (tile 1, whatever its low bits) at 0x0010.
    std::memcpy(space + TILE + 0x10, "GATEENV", 8);
    c.envname = MAKERXFARPTR(0x0008, 0x0010);
    EXPECT_EQ(c.run(), 0);
    EXPECT_EQ(sayLines, "GATEENV\n");

    // A twelfth exit is refused before anything runs.
    sayLines.clear();
    c.exits = exitList(12);
    EXPECT_EQ(c.run(), 0xFFFD);
    EXPECT_EQ(sayLines, "");
}

TEST_F(Gates16, RexxtevRefusesPointersOutsideTheSpace) {
    // The last 5 bytes of the space hold a text with no NUL before the end.
    std::memset(space + SPACE - 5, 'A', 5);
    struct Case {
        const char *what;
        void (*spoil)(Call16 &);
    };
    const Case cases[] = {
        {"name in a tile past the end", [](Call16 &c) { c.name = MAKERXFARPTR(TILES * 8 + 7, 0); }},
        {"name without NUL in the space", [](Call16 &c) { c.name = nearEnd(5); }},
        {"name with the null selector", [](Call16 &c) { c.name = MAKERXFARPTR(3, 0x40); }},
        {"argv running past the end", [](Call16 &c) { c.argc = 2, c.argv = nearEnd(12); }},
        {"argument longer than the space",
         [](Call16 &c) {
             c.argc = 1;
             ((RXSTRING16 *)flatOf(c.argv))[0] = {(uint32_t)SPACE, text("a")};
         }},
        {"source running past the end", [](Call16 &c) { c.instorePair()[0] = {6, nearEnd(5)}; }},
        {"instore pair past the end", [](Call16 &c) { c.instore = nearEnd(12); }},
        {"envname outside", [](Call16 &c) { c.envname = MAKERXFARPTR(0xFFFF, 0xFFFF); }},
        {"exit list past the end", [](Call16 &c) { c.exits = nearEnd(4); }},
        {"exit name outside",
         [](Call16 &c) {
             RXSYSEXIT16 *list = (RXSYSEXIT16 *)flatOf(c.exits);
             list[0].sysexit_name = MAKERXFARPTR(TILES * 8 + 7, 0x10);
         }},
        {"retc on the last byte", [](Call16 &c) { c.retc = nearEnd(1); }},
        {"result record past the end", [](Call16 &c) { c.result = nearEnd(4); }},
    };
    for (const Case &k : cases) {
        used = 8;
        Call16 c = inStoreCall("say 'ran'; return 1", {"x"});
        RXSTRING16 offered = c.resultString();
        k.spoil(c);
        sayLines.clear();
        EXPECT_EQ(c.run(), 0xFFFD) << k.what;
        EXPECT_EQ(sayLines, "") << k.what;
        if (flatOf(c.result) + sizeof(RXSTRING16) <= space + SPACE) {
            RXSTRING16 r = c.resultString();
            EXPECT_EQ(r.strptr, offered.strptr) << k.what;
        }
    }
    EXPECT_EQ(allocations, 0);
}

TEST_F(Gates16, RexxtevWithoutAnAllocatorDeliversNoResult) {
    RexxRegisterTiledAllocator(nullptr);
    Call16 c = inStoreCall("return 'lost'");
    EXPECT_EQ(c.run(), 0);
    RXSTRING16 r = c.resultString();
    EXPECT_EQ(r.strptr, 0u);
    EXPECT_EQ(r.strlength, 0u);
    EXPECT_EQ(c.instorePair()[1].strptr, 0u);
}

// ---- RXVAR -----------------------------------------------------------------

std::vector<std::string> poolLog;

SHVBLOCK16 *block16(uint8_t code, const char *name, RXSTRING16 value = {0, 0}) {
    SHVBLOCK16 *b = (SHVBLOCK16 *)place(sizeof(SHVBLOCK16));
    b->shvcode = code;
    b->shvname = name ? string16(name) : RXSTRING16{0, 0};
    b->shvvalue = value;
    return b;
}

std::string describe(SHVBLOCK16 *b) {
    return std::to_string(b->shvret) + " " + std::to_string(b->shvvaluelen) + " " + read16(b->shvvalue);
}

uint32_t poolHandler(PRXSTRING command, uint16_t *flags, PRXSTRING retstr) {
    std::string c(command->strptr, command->strlength);
    *flags = 0;
    retstr->strlength = 0;
    if (c == "chain") {
        // Fetch into new memory, set a new variable, fetch into a short buffer.
        SHVBLOCK16 *fetch = block16(RXSHV_FETCH, "X");
        SHVBLOCK16 *set = block16(RXSHV_SET, "Y", string16("from16"));
        SHVBLOCK16 *shortFetch = block16(RXSHV_FETCH, "LONG", {10, farOf(place(10))});
        fetch->shvnext = farOf(set);
        set->shvnext = farOf(shortFetch);
        uint16_t rc = RXVAR(farOf(fetch));
        poolLog.push_back("rc " + std::to_string(rc));
        poolLog.push_back("fetch " + describe(fetch) + (inHeap(fetch->shvvalue.strptr) ? " heap" : " elsewhere"));
        poolLog.push_back("set " + std::to_string(set->shvret));
        poolLog.push_back("short " + describe(shortFetch));
    } else if (c == "bad") {
        // A block whose name lies outside is flagged; the next one still runs.
        SHVBLOCK16 *outside = block16(RXSHV_SET, nullptr, string16("v"));
        outside->shvname = {1, MAKERXFARPTR(TILES * 8 + 7, 0)};
        SHVBLOCK16 *set = block16(RXSHV_SET, "Z", string16("zz"));
        outside->shvnext = farOf(set);
        uint16_t rc = RXVAR(farOf(outside));
        poolLog.push_back("bad " + std::to_string(rc) + " " + std::to_string(outside->shvret) + " " +
                          std::to_string(set->shvret));
        // The chain itself leaves the space: what ran stays, BADF is added.
        SHVBLOCK16 *first = block16(RXSHV_SET, "W", string16("w"));
        first->shvnext = nearEnd(10);
        rc = RXVAR(farOf(first));
        poolLog.push_back("leaves " + std::to_string(rc) + " " + std::to_string(first->shvret));
        // A chain in a circle ends.
        SHVBLOCK16 *circle = block16(RXSHV_SET, "C", string16("c"));
        circle->shvnext = farOf(circle);
        poolLog.push_back("circle " + std::to_string(RXVAR(farOf(circle))));
        poolLog.push_back("empty " + std::to_string(RXVAR(0)));
    }
    return 0;
}

TEST_F(Gates16, RxvarRunsAChainFromAHandler) {
    poolLog.clear();
    ASSERT_EQ(RexxRegisterSubcomExe("GATEPOOL", poolHandler, nullptr), RXSUBCOM_OK);
    Call16 c = inStoreCall(
        "x = 'abc'; long = copies('0123456789', 3)\n"
        "address GATEPOOL 'chain'; say y\n"
        "address GATEPOOL 'bad'; say z w c\n");
    EXPECT_EQ(c.run(), 0);
    RexxDeregisterSubcom("GATEPOOL", nullptr);
    EXPECT_EQ(sayLines, "from16\nzz w c\n");
    std::vector<std::string> expected = {
        "rc 5",                          // NEWV from the set, TRUNC from the short buffer
        "fetch 0 3 abc heap",
        "set 1",
        "short 4 30 0123456789",
        "bad 129 128 1",
        "leaves 129 1",
        "circle 129",                    // NEWV from its first round, BADF at the end
        "empty 0",
    };
    EXPECT_EQ(poolLog, expected);
}

TEST_F(Gates16, RxvarWithoutARunningProgram) {
    SHVBLOCK16 *b = block16(RXSHV_FETCH, "X");
    EXPECT_EQ(RXVAR(farOf(b)), RXSHV_NOAVL);
    EXPECT_EQ(RXVAR(MAKERXFARPTR(0xFFFF, 0)), RXSHV_BADF);
}

// ---- Halt and trace --------------------------------------------------------

std::vector<uint16_t> traceSeen;
std::vector<uint16_t> requestAnswers;

uint32_t requestHandler(PRXSTRING command, uint16_t *flags, PRXSTRING retstr) {
    std::string c(command->strptr, command->strlength);
    *flags = 0;
    retstr->strlength = 0;
    if (c == "halt") requestAnswers.push_back(RXHALTSET(0, 0));
    if (c == "traceon") requestAnswers.push_back(RXTRACESET(0, 0));
    if (c == "probe") {
        traceSeen.push_back(findContext(0, 0)->r.traceSetting);
        requestAnswers.push_back(RXTRACERESET(0, 0));
    }
    return 0;
}

TEST_F(Gates16, HaltAndTraceRequestsReachTheRunningProgram) {
    ASSERT_EQ(RexxRegisterSubcomExe("GATEREQ", requestHandler, nullptr), RXSUBCOM_OK);
    // Interactive tracing may read the terminal: give it nothing to wait for.
    int savedInput = dup(0);
    int null = open("/dev/null", O_RDONLY);
    dup2(null, 0);
    close(null);

    requestAnswers.clear();
    traceSeen.clear();
    Call16 c = inStoreCall("address GATEREQ; 'traceon'; 'probe'; 'probe'; say 'on'; 'halt'; say 'not reached'");
    EXPECT_EQ(c.run(), 0xFFFC);  // untrapped halt: error 4
    EXPECT_EQ(sayLines, "on\n");
    std::vector<uint16_t> seen = {0x8007, 0}, answers = {0, 0, 0, 0};
    EXPECT_EQ(traceSeen, seen);
    EXPECT_EQ(requestAnswers, answers);

    dup2(savedInput, 0);
    close(savedInput);
    RexxDeregisterSubcom("GATEREQ", nullptr);

    // Nothing running on this thread.
    EXPECT_EQ(RXHALTSET(0, 0), 1);
    EXPECT_EQ(RXTRACESET(0, 0), 1);
    EXPECT_EQ(RXTRACERESET(0, 0), 1);
}

// ---- RXBREAKCLEANUP --------------------------------------------------------

jmp_buf hostFrame;
std::vector<int> cleanupLog;

uint32_t breakHandler(PRXSTRING command, uint16_t *flags, PRXSTRING retstr) {
    *flags = 0;
    retstr->strlength = 0;
    if (command->strlength == 7 && std::memcmp(command->strptr, "abandon", 7) == 0) longjmp(hostFrame, 1);
    // From inside the running program: its context is in use and stays.
    int before = liveContextCount();
    cleanupLog.push_back(RXBREAKCLEANUP());
    cleanupLog.push_back(liveContextCount() - before);
    return 0;
}

void (*currentBreakAction())(int) {
    struct sigaction now;
    sigaction(SIGINT, nullptr, &now);
    return now.sa_handler;
}

TEST_F(Gates16, BreakCleanupReleasesOnlyAnAbandonedRun) {
    int baseline = liveContextCount();
    void (*hostAction)(int) = currentBreakAction();
    EXPECT_EQ(RXBREAKCLEANUP(), 0);  // nothing running
    EXPECT_EQ(liveContextCount(), baseline);

    ASSERT_EQ(RexxRegisterSubcomExe("GATEBRK", breakHandler, nullptr), RXSUBCOM_OK);
    cleanupLog.clear();
    Call16 c = inStoreCall("address GATEBRK 'inside'; say 'after'; return 'done'");
    EXPECT_EQ(c.run(), 0);
    EXPECT_EQ(read16(c.resultString()), "done");
    EXPECT_EQ(sayLines, "after\n");
    EXPECT_EQ(cleanupLog, (std::vector<int>{0, 0}));
    EXPECT_EQ(liveContextCount(), baseline);

    // The host leaves the program from a handler, as a break would.
    static Call16 left;
    left = inStoreCall("address GATEBRK 'abandon'; say 'not reached'");
    if (setjmp(hostFrame) == 0) {
        left.run();
        ADD_FAILURE() << "the handler returned";
    }
    EXPECT_EQ(liveContextCount(), baseline + 1);
    EXPECT_EQ(RXBREAKCLEANUP(), 0);
    EXPECT_EQ(liveContextCount(), baseline);
    EXPECT_EQ(findContext(0, 0), nullptr);
    EXPECT_EQ(currentBreakAction(), hostAction);  // the break key is the host's again
    RexxDeregisterSubcom("GATEBRK", nullptr);

    // Everything works as before.
    sayLines.clear();
    used = 8;
    heapUsed = 0;
    Call16 again = inStoreCall("say 'again'; return 2");
    EXPECT_EQ(again.run(), 0);
    EXPECT_EQ(sayLines, "again\n");
    EXPECT_EQ(again.retcValue(), 2);
}

}  // namespace
