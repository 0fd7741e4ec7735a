// A host embedding the interpreter through the public interface: subcommand
// handlers with the shared-variable interface, registered functions, every
// system exit, halt and trace requests from other threads, nested RexxStart.
#include <gtest/gtest.h>
#include <unistd.h>
#include <csignal>
#include <sys/syscall.h>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>
#include "api/invocation.h"
#include "nrexx.h"

namespace {

// ---- Running programs held in memory ------------------------------------

struct Outcome {
    // Value returned by RexxStart: 0 after a normal end, or the negated error number, such as -40
    // for an incorrect call.
    int32_t code;
    int16_t retc;
    std::string result;
    // Tells a program that returned nothing from one that returned an empty string, since result
    // is empty in both cases.
    bool hasResult;
};

// Runs source from memory under the name HOSTTEST, which also shows up in the program's SOURCE
// text. Both source and args are passed by pointer, so they must outlive the RexxStart call, as
// they do here. The string result is copied into the Outcome before the interpreter's buffer is
// released.
Outcome runProgram(const std::string &source, PRXSYSEXIT exits = nullptr, std::vector<std::string> args = {},
               int32_t callType = RXCOMMAND, const char *env = nullptr) {
    RXSTRING instore[2];
    MAKERXSTRING(instore[0], source.data(), source.size());
    MAKERXSTRING(instore[1], nullptr, 0);
    std::vector<RXSTRING> argv(args.size());
    for (size_t i = 0; i < args.size(); i++) MAKERXSTRING(argv[i], args[i].data(), args[i].size());
    RXSTRING result = {0, nullptr};
    Outcome r;
    // A marker no test program returns, so a retc that RexxStart leaves alone can be recognised.
    r.retc = -12345;
    r.code = RexxStart((int32_t)args.size(), argv.data(), "HOSTTEST", instore, env, callType, exits, &r.retc,
                       &result);
    // Decided by the pointer and not by the length, so a zero-length result still counts as one.
    // It must be read before the buffer is freed below.
    r.hasResult = result.strptr != nullptr;
    if (result.strptr) r.result.assign(result.strptr, result.strlength);
    // The caller releases both buffers. Either pointer can still be null here, for instance when
    // the program returned no result.
    RexxFreeMemory(result.strptr);
    RexxFreeMemory(instore[1].strptr);
    return r;
}

// SAY and trace lines captured by an RXSIO exit.
std::string sayLines, traceLines;
std::vector<std::string> readLines;  // answers to terminal reads

// Terminal exit shared by the tests. Output is captured, reads are answered from readLines, and an
// unknown request or a read with no prepared answer goes back to the interpreter as not handled.
int32_t sioExit(int32_t code, int32_t sub, PEXIT block) {
    if (sub == RXSIOSAY || sub == RXSIOTRC) {
        // Trace output is read through the SAY block as well, which relies on both blocks holding
        // their string in the same place.
        RXSIOSAY_PARM *p = (RXSIOSAY_PARM *)block;
        RXSTRING s = p->rxsio_string;
        (sub == RXSIOSAY ? sayLines : traceLines) += std::string(s.strptr, s.strlength) + "\n";
        return RXEXIT_HANDLED;
    }
    if (sub == RXSIOTRD && !readLines.empty()) {
        RXSIOTRD_PARM *p = (RXSIOTRD_PARM *)block;
        // r is a copy of the descriptor. The text goes into the buffer it already points to, and
        // the new length reaches the interpreter through the store back into the block.
        RXSTRING r = p->rxsiotrd_retc;
        std::string line = readLines.front();
        readLines.erase(readLines.begin());
        std::memcpy(r.strptr, line.data(), line.size());
        r.strlength = (uint32_t)line.size();
        p->rxsiotrd_retc = r;
        return RXEXIT_HANDLED;
    }
    if (sub == RXSIODTR) {
        // Interactive trace pauses go on at once (never wait for a terminal).
        RXSIODTR_PARM *p = (RXSIODTR_PARM *)block;
        p->rxsiodtr_retc.strlength = 0;
        return RXEXIT_HANDLED;
    }
    return RXEXIT_NOT_HANDLED;
}

// Fixture that gives each test empty capture buffers and a registered TESTSIO exit. The buffers
// are cleared between tests but not between two runs in one test, so a second run appends to
// sayLines.
struct HostApi : ::testing::Test {
    void SetUp() override {
        sayLines.clear();
        traceLines.clear();
        readLines.clear();
        RexxRegisterExitExe("TESTSIO", sioExit, nullptr);
    }
    void TearDown() override {
        RexxDeregisterExit("TESTSIO", nullptr);
    }
};

// Exit list for programs that need nothing but captured output. The entry with RXENDLST ends the
// list.
RXSYSEXIT sioOnly[] = {{"TESTSIO", RXSIO}, {nullptr, RXENDLST}};

// ---- Shared-variable helpers ----------------------------------------------

uint8_t shv(uint8_t code, const char *name, std::string *value, const char *set = nullptr, uint32_t bufferSize = 0) {
    // Sends one request to the variable pool and returns its flags. Zero initialisation leaves
    // shvnext null, which makes this a chain of one block.
    SHVBLOCK b = {};
    b.shvcode = code;
    // A null name becomes an empty one, as the RXSHV_EXIT request needs, because it carries a
    // value and no name.
    MAKERXSTRING(b.shvname, name, name ? std::strlen(name) : 0);
    char buffer[512];
    // Three forms of value: text to set, a caller's buffer of bufferSize bytes, or a null string.
    // The last makes the pool allocate the value, which is then freed below.
    if (set) {
        MAKERXSTRING(b.shvvalue, set, std::strlen(set));
    } else if (bufferSize) {
        MAKERXSTRING(b.shvvalue, buffer, bufferSize);
    }
    uint32_t rc = RexxVariablePool(&b);
    // With one block the combined return code has nothing else to merge, so it must equal the
    // block's own flags.
    EXPECT_EQ(rc, b.shvret);
    if (value && !set) {
        if (bufferSize) {
            // Takes the smaller of the reported length and the buffer size. For the 20-character
            // LONG and a buffer of 10 this gives the 10 characters that were stored.
            value->assign(buffer, b.shvvaluelen < bufferSize ? b.shvvaluelen : bufferSize);
        } else if (b.shvvalue.strptr) {
            // When no string comes back, value keeps its earlier content. Callers that print it
            // afterwards have to reset it first if old text would mislead.
            value->assign(b.shvvalue.strptr, b.shvvalue.strlength);
            RexxFreeMemory(b.shvvalue.strptr);
        }
    }
    return b.shvret;
}

std::vector<std::string> poolLog;

// Runs a fixed series of pool requests while the program waits in its command, and logs flags and
// values. The test compares the log by position, so a step added or moved here needs the same
// change in its expected list. Later steps also depend on earlier ones, such as the drop of X
// before its second fetch.
uint32_t poolHandler(PRXSTRING command, uint16_t *flags, PRXSTRING retstr) {
    std::string v;
    auto log = [](const std::string &s) { poolLog.push_back(s); };
    // v is passed to the last concatenation by reference, so the text logged is the one shv has
    // just stored and not the one from before the call.
    log("fetch X " + std::to_string(shv(RXSHV_FETCH, "X", &v)) + " " + v);
    // v holds abc at this point, so Y becomes abc! and the flag 1 reports a new variable. The next
    // line sets Y again and gets 0, since it now exists.
    log("set Y " + std::to_string(shv(RXSHV_SET, "Y", nullptr, (v + "!").c_str())));
    log("set Y again " + std::to_string(shv(RXSHV_SET, "Y", nullptr, "second")));
    log("fetch abc " + std::to_string(shv(RXSHV_FETCH, "abc", &v)));
    // The refused fetch delivers no value, so v is emptied to keep older text out of the next
    // entry.
    v.clear();
    log("syfet abc " + std::to_string(shv(RXSHV_SYFET, "abc", &v)) + " " + v);
    log("fetch UNSET " + std::to_string(shv(RXSHV_FETCH, "UNSET", &v)) + " " + v);
    // A constant symbol has its own name as its value and can be fetched, but the set that follows
    // is refused with 8.
    log("fetch constant " + std::to_string(shv(RXSHV_FETCH, "3X", &v)) + " " + v);
    log("set constant " + std::to_string(shv(RXSHV_SET, "3X", nullptr, "v")));
    log("fetch S.I " + std::to_string(shv(RXSHV_FETCH, "S.I", &v)) + " " + v);
    log("syfet s.I " + std::to_string(shv(RXSHV_SYFET, "s.I", &v)) + " " + v);
    log("syfet s.i " + std::to_string(shv(RXSHV_SYFET, "s.i", &v)) + " " + v);
    // The 20-character value does not fit in 10 bytes, so the flag 4 for truncation is expected
    // along with the first ten characters.
    log("trunc " + std::to_string(shv(RXSHV_FETCH, "LONG", &v, nullptr, 10)) + " " + v);
    log("drop X " + std::to_string(shv(RXSHV_DROPV, "X", nullptr)));
    log("fetch X " + std::to_string(shv(RXSHV_FETCH, "X", &v)) + " " + v);
    // Sets the default of the whole stem. The program sees it later as the value of t.1, which was
    // not assigned by itself.
    log("set stem " + std::to_string(shv(RXSHV_SYSET, "t.", nullptr, "dflt")));
    log("priv PARM " + std::to_string(shv(RXSHV_PRIV, "PARM", &v)) + " " + v);
    log("priv PARM.1 " + std::to_string(shv(RXSHV_PRIV, "PARM.1", &v)) + " " + v);
    // A visible marker: the empty brackets expected for PARM.2 prove that the request stored an
    // empty string and did not just leave v alone.
    v = "?";
    log("priv PARM.2 " + std::to_string(shv(RXSHV_PRIV, "PARM.2", &v)) + " [" + v + "]");
    // Argument numbers start at 1, so index 0 is refused with 8. The lower-case name on the next
    // line is refused in the same way.
    log("priv PARM.0 " + std::to_string(shv(RXSHV_PRIV, "PARM.0", &v)));
    log("priv parm " + std::to_string(shv(RXSHV_PRIV, "parm", &v)));
    log("priv VERSION " + std::to_string(shv(RXSHV_PRIV, "VERSION", &v)) + " " + v);
    log("priv SOURCE " + std::to_string(shv(RXSHV_PRIV, "SOURCE", &v)) + " " + v);
    log("priv QUENAME " + std::to_string(shv(RXSHV_PRIV, "QUENAME", &v)) + " " + v);
    log("exit " + std::to_string(shv(RXSHV_EXIT, nullptr, nullptr, "x")));

    // A chain: the bad code in the middle is flagged, the third block runs.
    SHVBLOCK b[3] = {};
    // The blocks are worked through in order, so the third can fetch the Z that the first has set.
    // Their flags are merged into the return code: 1 for the new variable, 128 for the bad code
    // and 0 for the fetch give 129.
    b[0].shvnext = &b[1];
    b[1].shvnext = &b[2];
    b[0].shvcode = RXSHV_SET;
    MAKERXSTRING(b[0].shvname, "Z", 1);
    MAKERXSTRING(b[0].shvvalue, "zz", 2);
    b[1].shvcode = 9;
    b[2].shvcode = RXSHV_FETCH;
    MAKERXSTRING(b[2].shvname, "Z", 1);
    uint32_t rc = RexxVariablePool(b);
    log("chain " + std::to_string(rc) + " " + std::to_string(b[0].shvret) + " " + std::to_string(b[1].shvret) +
        " " + std::to_string(b[2].shvret) + " " + std::string(b[2].shvvalue.strptr, b[2].shvvalue.strlength));
    RexxFreeMemory(b[2].shvvalue.strptr);

    // The walk over the current level ends with RXSHV_LVAR and empty texts.
    std::vector<std::string> names;
    // The bound ends the loop even if the pool does not report the end of the walk, so a failure
    // shows up as a missing end entry and not as a hang.
    for (int i = 0; i < 50; i++) {
        SHVBLOCK w = {};
        w.shvcode = RXSHV_NEXTV;
        uint32_t r = RexxVariablePool(&w);
        std::string name(w.shvname.strptr, w.shvname.strlength);
        RexxFreeMemory(w.shvname.strptr);
        RexxFreeMemory(w.shvvalue.strptr);
        if (r & RXSHV_LVAR) {
            // The name is logged inside the end mark, so finding the text <end:> later proves that
            // the name was empty.
            names.push_back("<end:" + name + ">");
            break;
        }
        names.push_back(name);
    }
    std::string all;
    for (const std::string &n : names) all += n + " ";
    log("walk " + all);

    *flags = 0;
    // The answer goes into the buffer supplied in retstr and becomes the program's RC, printed
    // first by its SAY.
    std::memcpy(retstr->strptr, "done", 4);
    retstr->strlength = 4;
    return 0;
}

TEST_F(HostApi, SubcommandHandlerReadsAndSetsVariables) {
    poolLog.clear();
    ASSERT_EQ(RexxRegisterSubcomExe("POOLENV", poolHandler, nullptr), RXSUBCOM_OK);
    Outcome r = runProgram(
        "x = 'abc'; abc = 'upper'; s.i = 'si'; i = 7; s.7 = 'seven'; long = copies('0123456789', 2)\n"
        "address POOLENV 'go'\n"
        "say rc y z t.1 symbol('X')\n",
        sioOnly, {"first"});
    // Done before the checks, because a failing ASSERT leaves the test at once and would otherwise
    // skip it.
    RexxDeregisterSubcom("POOLENV", nullptr);
    EXPECT_EQ(r.code, 0);
    // RC is the handler's answer, Y and Z come from its set requests, t.1 from the stem default,
    // and LIT shows that X was dropped.
    EXPECT_EQ(sayLines, "done second zz dflt LIT\n");
    std::vector<std::string> expected = {
        "fetch X 0 abc",
        "set Y 1",              // did not exist
        "set Y again 0",
        "fetch abc 8",          // lower case: bad name
        "syfet abc 0 upper",
        "fetch UNSET 1 UNSET",
        "fetch constant 0 3X",
        "set constant 8",
        "fetch S.I 0 seven",    // symbolic: the tail I is substituted
        "syfet s.I 0 si",       // direct: the tail is literal
        "syfet s.i 1 S.i",
        "trunc 4 0123456789",
        "drop X 0",
        "fetch X 1 X",
        "set stem 1",
        "priv PARM 0 1",
        "priv PARM.1 0 first",
        "priv PARM.2 0 []",
        "priv PARM.0 8",
        "priv parm 8",
        "priv VERSION 0 REXXTEV 4.00 24 Oct 1997",
        "priv SOURCE 0 LINUX COMMAND HOSTTEST",
        "priv QUENAME 0 SESSION",
        "exit 128",             // no exit is running
        "chain 129 1 128 0 zz",
    };
    // Guards the indexed loop below. The log has one entry more than the expected list, the walk,
    // which is checked apart from it.
    ASSERT_GE(poolLog.size(), expected.size());
    for (size_t i = 0; i < expected.size(); i++) EXPECT_EQ(poolLog[i], expected[i]);
    // Every variable of the level appears once, then the end.
    const std::string &walk = poolLog.back();
    // Looked up one by one because the order of the walk is not part of the check. X is missing
    // from the list since the handler dropped it.
    for (const char *name : {"ABC ", "S.I ", "S.7 ", "I ", "LONG ", "Y ", "Z ", "<end:>"})
        EXPECT_NE(walk.find(name), std::string::npos) << name << " in " << walk;
}

// Uses no fixture and starts no program. The pool then answers RXSHV_NOAVL, and the halt and trace
// requests return 1 because they find no program to act on.
TEST(HostApiNoProgram, PoolAndRequestsWithoutARunningProgram) {
    SHVBLOCK b = {};
    b.shvcode = RXSHV_FETCH;
    MAKERXSTRING(b.shvname, "X", 1);
    EXPECT_EQ(RexxVariablePool(&b), (uint32_t)RXSHV_NOAVL);
    EXPECT_EQ(RexxSetHalt(0, 0), 1u);
    EXPECT_EQ(RexxSetTrace(0, 0), 1u);
    EXPECT_EQ(RexxResetTrace(getpid(), 999999), 1u);
}

// ---- Handler answers become RC and conditions --------------------------------

uint32_t answerHandler(PRXSTRING command, uint16_t *flags, PRXSTRING retstr) {
    // The command text selects the form of answer. Commands that leave retstr untouched show that
    // the numeric return value then becomes RC.
    std::string c(command->strptr, command->strlength);
    // The command must be followed by a zero byte that is not counted in its length, so handlers
    // can treat it as a C string.
    EXPECT_EQ(command->strptr[command->strlength], 0);
    *flags = 0;
    // RC is the return value read as a signed 16-bit number: 65535 - 65536 gives -1, while 1200
    // and 7 stay as they are.
    if (c == "minus") return 65535;
    if (c == "null") {
        // A null string means no text answer, so RC is the returned 0. This differs from the
        // zero-length answer below, which makes RC an empty string.
        retstr->strptr = nullptr;
        return 0;
    }
    if (c == "abc" || c == "abcerr") {
        std::memcpy(retstr->strptr, "ABC", 3);
        retstr->strlength = 3;
        if (c == "abcerr") *flags = RXSUBCOM_ERROR;
        return 0;
    }
    if (c == "own") {
        // Replaces the supplied buffer with a larger block of its own. The handler does not free
        // it, so ownership passes to the interpreter with the answer.
        char *p = (char *)std::malloc(600);
        std::memset(p, 'q', 600);
        retstr->strptr = p;
        retstr->strlength = 600;
        return 0;
    }
    if (c == "empty") {
        retstr->strlength = 0;
        return 0;
    }
    // Returning the length confirms that a long command arrives whole.
    if (c.size() == 1200) return 1200;
    return 7;
}

TEST_F(HostApi, HandlerReturnFormsGiveRc) {
    ASSERT_EQ(RexxRegisterSubcomExe("ANS", answerHandler, nullptr), RXSUBCOM_OK);
    Outcome r = runProgram(
        "address ANS\n"
        "'minus'; say rc\n"
        "'null'; say rc\n"
        "'abc'; say rc\n"
        "'abcerr'; say rc\n"
        "'own'; say length(rc) left(rc, 3)\n"
        "'empty'; say '[' || rc || ']'\n"
        "copies('x', 1200); say rc\n"
        "'other'; say rc\n"
        "address NOSUCHENV 'x'; say rc\n"
        "address ANS.MODULE 'minus'; say rc\n",
        sioOnly);
    RexxDeregisterSubcom("ANS", nullptr);
    EXPECT_EQ(r.code, 0);
    // The error flag set by abcerr leaves RC as ABC. The last two lines are 30 because NOSUCHENV
    // has no handler and ANS.MODULE does not reach the handler registered as plain ANS.
    EXPECT_EQ(sayLines, "-1\n0\nABC\nABC\n600 qqq\n[]\n1200\n7\n30\n30\n");
}

// ---- Exits -------------------------------------------------------------------

TEST_F(HostApi, SayGoesToTheTerminalExitAndAFailingExitIsError48) {
    Outcome r = runProgram("say 'one'; say 'two' 3\n", sioOnly);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(sayLines, "one\ntwo 3\n");

    readLines = {"typed line"};
    r = runProgram("pull x; say x\n", sioOnly);
    // The earlier lines are still there because the capture buffer lives as long as the test. PULL
    // turns the typed line into upper case.
    EXPECT_EQ(sayLines, "one\ntwo 3\nTYPED LINE\n");

    // Fails on SAY but declines other requests, so the error message itself can still be written
    // by the interpreter.
    auto failing = [](int32_t, int32_t sub, PEXIT) -> int32_t { return sub == RXSIOSAY ? -1 : 1; };
    RexxRegisterExitExe("FAILSIO", failing, nullptr);
    RXSYSEXIT list[] = {{"FAILSIO", RXSIO}, {nullptr, RXENDLST}};
    r = runProgram("say 'x'\n", list);
    EXPECT_EQ(r.code, -48);
    RexxDeregisterExit("FAILSIO", nullptr);

    // Error messages are trace lines for the exit; when the exit fails on
    // them too, the message is written by the interpreter.
    r = runProgram("x = left()\n", sioOnly);
    EXPECT_EQ(r.code, -40);
    EXPECT_NE(traceLines.find("40"), std::string::npos) << traceLines;
    // Fails for the error message too. The program must still end with error 48 and not with a
    // further failure caused by reporting it.
    auto failingAll = [](int32_t, int32_t, PEXIT) -> int32_t { return -1; };
    RexxRegisterExitExe("FAILALL", failingAll, nullptr);
    RXSYSEXIT all[] = {{"FAILALL", RXSIO}, {nullptr, RXENDLST}};
    EXPECT_EQ(runProgram("say 'x'\n", all).code, -48);
    RexxDeregisterExit("FAILALL", nullptr);
}

TEST_F(HostApi, UnknownExitCodesAreIgnored) {
    // The first entry has a code without an exit. It has to be skipped without ending the list, or
    // the SAY below would not be captured.
    RXSYSEXIT list[] = {{"NOTANEXIT", 6}, {"TESTSIO", RXSIO}, {nullptr, RXENDLST}};
    Outcome r = runProgram("say 'seen'\n", list);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(sayLines, "seen\n");
}

std::vector<std::string> commandsSeen;

// Command exit that records address, module and command as one text, with a dash for no module,
// and then acts on the command text. Flags are set in the block directly, while the answer is
// prepared in a copy of the descriptor.
int32_t cmdExit(int32_t, int32_t sub, PEXIT block) {
    RXCMDHST_PARM *p = (RXCMDHST_PARM *)block;
    RXSTRING c = p->rxcmd_command;
    std::string cmd(c.strptr, c.strlength);
    commandsSeen.push_back(std::string(p->rxcmd_address, p->rxcmd_addressl) + "|" +
                           (p->rxcmd_dll ? std::string(p->rxcmd_dll, p->rxcmd_dll_len) : "-") + "|" + cmd);
    RXSTRING retc = p->rxcmd_retc;
    // Declining passes the command on to the normal handler search. NOHANDLER is not registered,
    // so the program gets RC 30.
    if (cmd == "pass") return RXEXIT_NOT_HANDLED;
    if (cmd == "fail") p->rxcmd_flags.rxfcfail = 1;
    if (cmd == "err") p->rxcmd_flags.rxfcerr = 1;
    if (cmd == "none") retc.strptr = nullptr;
    // An exit is running here, so RXSHV_EXIT succeeds, unlike in the subcommand handler above. The
    // value 42 is also stored below, and the expected output shows that fromshv takes precedence.
    if (cmd == "viaexit") {
        SHVBLOCK b = {};
        b.shvcode = RXSHV_EXIT;
        MAKERXSTRING(b.shvvalue, "fromshv", 7);
        EXPECT_EQ(RexxVariablePool(&b), 0u);
    }
    if (cmd == "val" || cmd == "viaexit") {
        std::memcpy(retc.strptr, "42", 2);
        retc.strlength = 2;
    }
    // Needed for the changed length or null pointer to reach the interpreter, as retc is a local
    // copy.
    p->rxcmd_retc = retc;
    return RXEXIT_HANDLED;
}

TEST_F(HostApi, CommandExitHandlesCommands) {
    commandsSeen.clear();
    RexxRegisterExitExe("TESTCMD", cmdExit, nullptr);
    RXSYSEXIT list[] = {{"TESTSIO", RXSIO}, {"TESTCMD", RXCMD}, {nullptr, RXENDLST}};
    Outcome r = runProgram(
        "'val'; say rc\n"
        "'viaexit'; say rc\n"
        "address EDIT.EDITMOD 'fail'; say '[' || rc || ']'\n"
        "'err'; say '[' || rc || ']'\n"
        "rc = 'old'; 'none'; say symbol('RC')\n"
        "address NOHANDLER 'pass'; say rc\n",
        list);
    RexxDeregisterExit("TESTCMD", nullptr);
    EXPECT_EQ(r.code, 0);
    // The fail and err commands leave an empty answer and thus an empty RC. For none, RC is given
    // a value beforehand, so LIT proves that a null answer drops it.
    EXPECT_EQ(sayLines, "42\nfromshv\n[]\n[]\nLIT\n30\n");
    std::vector<std::string> expected = {"CMD|-|val", "CMD|-|viaexit", "EDIT|EDITMOD|fail", "CMD|-|err",
                                         "CMD|-|none", "NOHANDLER|-|pass"};
    EXPECT_EQ(commandsSeen, expected);
}

// Function exit that answers by function name. A name it does not know is declined, and the
// interpreter goes on with its own search.
int32_t fncExit(int32_t, int32_t sub, PEXIT block) {
    RXFNCCAL_PARM *p = (RXFNCCAL_PARM *)block;
    std::string name(p->rxfnc_name, p->rxfnc_namel);
    RXSTRING retc = p->rxfnc_retc;
    if (name == "JOIN") {
        // Builds queue name, argument count and arguments, so join('a', , 'c') gives
        // SESSION:3,a,<omitted>,c. An omitted argument still counts and is marked by a null
        // pointer.
        std::string s = std::string(p->rxfnc_que, p->rxfnc_quel) + ":" + std::to_string(p->rxfnc_argc);
        for (int i = 0; i < p->rxfnc_argc; i++)
            s += "," + (p->rxfnc_argv[i].strptr ? std::string(p->rxfnc_argv[i].strptr, p->rxfnc_argv[i].strlength)
                                                 : std::string("<omitted>"));
        // This flag is set for a CALL and clear for a function call, which the two JOIN lines in
        // the test tell apart.
        if (p->rxfnc_flags.rxffsub) s += ",sub";
        std::memcpy(retc.strptr, s.data(), s.size());
        retc.strlength = (uint32_t)s.size();
    } else if (name == "BOTH") {
        // Gives two answers, one through the pool and one in the block. The expected output is
        // exitwins, so the pool's value is the one used.
        SHVBLOCK b = {};
        b.shvcode = RXSHV_EXIT;
        MAKERXSTRING(b.shvvalue, "exitwins", 8);
        RexxVariablePool(&b);
        std::memcpy(retc.strptr, "lost", 4);
        retc.strlength = 4;
    } else if (name == "NOTHING") {
        // No result: after a CALL the variable RESULT is dropped, but in an expression a value is
        // required and the program fails with error 44.
        retc.strptr = nullptr;
    } else if (name == "BADCALL") {
        p->rxfnc_flags.rxfferr = 1;
    } else if (name == "MISSING") {
        p->rxfnc_flags.rxffnfnd = 1;
    } else {
        return RXEXIT_NOT_HANDLED;
    }
    p->rxfnc_retc = retc;
    return RXEXIT_HANDLED;
}

TEST_F(HostApi, FunctionExitAnswersExternalCalls) {
    RexxRegisterExitExe("TESTFNC", fncExit, nullptr);
    RXSYSEXIT list[] = {{"TESTSIO", RXSIO}, {"TESTFNC", RXFNC}, {nullptr, RXENDLST}};
    Outcome r = runProgram(
        "say join('a', , 'c')\n"
        "call join 'x'; say result\n"
        "say both()\n"
        "call nothing; say symbol('RESULT')\n",
        list);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(sayLines, "SESSION:3,a,<omitted>,c\nSESSION:1,x,sub\nexitwins\nLIT\n");
    struct Case { const char *program; int32_t code; };
    // A missing result is error 44, a call flagged as incorrect is 40, and both the not-found flag
    // and a declined name end as 43.
    const Case cases[] = {{"x = nothing()", -44}, {"x = badcall()", -40}, {"x = missing()", -43},
                          {"x = notknown()", -43}};
    for (const Case &c : cases) EXPECT_EQ(runProgram(c.program, list).code, c.code) << c.program;
    RexxDeregisterExit("TESTFNC", nullptr);
}

std::vector<std::string> queueOps;

// Queue exit that replaces the session queue with fixed answers. Pushed lines are logged but not
// stored, so a later pull returns the constant text and not p1 or q1.
int32_t msqExit(int32_t, int32_t sub, PEXIT block) {
    switch (sub) {
    case RXMSQPSH: {
        RXMSQPSH_PARM *p = (RXMSQPSH_PARM *)block;
        RXSTRING v = p->rxmsq_value;
        queueOps.push_back(std::string(p->rxmsq_flags.rxfmlifo ? "push " : "queue ") + std::string(v.strptr, v.strlength));
        return RXEXIT_HANDLED;
    }
    case RXMSQPLL: {
        RXMSQPLL_PARM *p = (RXMSQPLL_PARM *)block;
        RXSTRING r = p->rxmsq_retc;
        std::memcpy(r.strptr, "from exit", 9);
        r.strlength = 9;
        p->rxmsq_retc = r;
        return RXEXIT_HANDLED;
    }
    case RXMSQSIZ:
        ((RXMSQSIZ_PARM *)block)->rxmsq_size = 42;
        return RXEXIT_HANDLED;
    case RXMSQNAM: {
        RXMSQNAM_PARM *p = (RXMSQNAM_PARM *)block;
        RXSTRING n = p->rxmsq_name;
        queueOps.push_back("name " + std::string(n.strptr, n.strlength));
        // The name arrives in upper case, hence the test for BAD although the program passes
        // 'bad'. A null name in the answer rejects the request and leads to error 48.
        if (std::string(n.strptr, n.strlength) == "BAD") {
            n.strptr = nullptr;
        } else {
            std::memcpy(n.strptr, "Chosen", 6);
            n.strlength = 6;
        }
        p->rxmsq_name = n;
        return RXEXIT_HANDLED;
    }
    }
    return RXEXIT_NOT_HANDLED;
}

TEST_F(HostApi, QueueExitTakesQueueOperations) {
    queueOps.clear();
    RexxRegisterExitExe("TESTMSQ", msqExit, nullptr);
    RXSYSEXIT list[] = {{"TESTSIO", RXSIO}, {"TESTMSQ", RXMSQ}, {nullptr, RXENDLST}};
    Outcome r = runProgram(
        "push 'p1'; queue 'q1'\n"
        "say queued()\n"
        "pull x; say x\n"
        "say rxqueue('get')\n"
        "say rxqueue('set', 'other') rxqueue('get')\n",
        list);
    EXPECT_EQ(r.code, 0);
    // PULL uppercases the fixed line. RXQUEUE('SET') returns the previous name and the following
    // GET the new one, and both are Chosen because the exit substitutes that name each time.
    EXPECT_EQ(sayLines, "42\nFROM EXIT\nChosen\nChosen Chosen\n");
    // The exit is asked about SESSION once, ahead of the first queue operation, and again when the
    // program selects another queue.
    std::vector<std::string> expected = {"name SESSION", "push p1", "queue q1", "name OTHER"};
    EXPECT_EQ(queueOps, expected);
    EXPECT_EQ(runProgram("x = rxqueue('set', 'bad')", list).code, -48);
    RexxDeregisterExit("TESTMSQ", nullptr);
}

std::atomic<int> haltPolls;

// Halt exit that counts polls and requests a halt on the fiftieth. Requests to clear the halt are
// accepted without being counted.
int32_t hltExit(int32_t, int32_t sub, PEXIT block) {
    if (sub == RXHLTCLR) return RXEXIT_HANDLED;
    RXHLTTST_PARM *p = (RXHLTTST_PARM *)block;
    // Tested for equality so that later polls stay quiet. With a limit such as 50 or more, a
    // program that trapped the halt would be halted again while its handler runs.
    if (++haltPolls == 50) {
        p->rxhlt_flags.rxfhhalt = 1;
        SHVBLOCK b = {};
        b.shvcode = RXSHV_EXIT;
        MAKERXSTRING(b.shvvalue, "STOP", 4);
        RexxVariablePool(&b);
    }
    return RXEXIT_HANDLED;
}

TEST_F(HostApi, HaltExitStopsALoop) {
    haltPolls = 0;
    RexxRegisterExitExe("TESTHLT", hltExit, nullptr);
    RXSYSEXIT list[] = {{"TESTSIO", RXSIO}, {"TESTHLT", RXHLT}, {nullptr, RXENDLST}};
    Outcome r = runProgram("do forever; nop; end\n", list);
    EXPECT_EQ(r.code, -4);
    // The count stays at exactly 50, so the exit is not polled again once an untrapped halt has
    // ended the program.
    EXPECT_EQ(haltPolls.load(), 50);
    // The description set through RXSHV_EXIT is the condition's.
    haltPolls = 0;
    r = runProgram("signal on halt; do forever; nop; end; halt: return condition('D')\n", list);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.result, "STOP");
    RexxDeregisterExit("TESTHLT", nullptr);
}

std::atomic<int> tracePolls;
std::vector<uint16_t> traceSeen;

int32_t trcExit(int32_t, int32_t, PEXIT block) {
    RXTRCTST_PARM *p = (RXTRCTST_PARM *)block;
    int n = ++tracePolls;
    // Asks for tracing on polls 3, 4 and 5 and withdraws the request from the sixth on.
    p->rxtrc_flags.rxftrace = n >= 3 && n < 6;
    return RXEXIT_HANDLED;
}

uint32_t traceProbe(PRXSTRING, uint16_t *flags, PRXSTRING retstr) {
    // Reads the interpreter's own context through its internal header, so the test sees the
    // setting in force while the command runs.
    traceSeen.push_back(findContext(0, 0)->r.traceSetting);
    *flags = 0;
    retstr->strlength = 0;
    return 0;
}

TEST_F(HostApi, TraceExitSwitchesTracing) {
    tracePolls = 0;
    traceSeen.clear();
    RexxRegisterExitExe("TESTTRC", trcExit, nullptr);
    RexxRegisterSubcomExe("PROBE", traceProbe, nullptr);
    readLines = {"", "", "", "", "", "", "", ""};  // interactive pauses read empty lines
    RXSYSEXIT list[] = {{"TESTSIO", RXSIO}, {"TESTTRC", RXTRC}, {nullptr, RXENDLST}};
    // ADDRESS PROBE is the first clause and takes poll 1, so 'a' is poll 2 and 'b', 'c' and 'd'
    // are polls 3 to 5.
    Outcome r = runProgram("address PROBE\n'a'\n'b'\n'c'\n'd'\n'e'\n'f'\n", list);
    EXPECT_EQ(r.code, 0);
    // Polled before each clause: on for the clauses of 'b' to 'd'.
    std::vector<uint16_t> expected = {0x0080, 0x8007, 0x8007, 0x8007, 0, 0};
    EXPECT_EQ(traceSeen, expected);
    RexxDeregisterExit("TESTTRC", nullptr);
    RexxDeregisterSubcom("PROBE", nullptr);
}

std::vector<std::string> lifecycle;

// One function serves both exits and tells them apart by the exit code. It uses the pool before
// the first clause and again after the last, so the variables must exist at both points.
int32_t iniExit(int32_t code, int32_t, PEXIT) {
    if (code == RXINI) {
        lifecycle.push_back("ini");
        std::string v;
        shv(RXSHV_SET, "FROMINI", nullptr, "set by init");
    } else {
        std::string v;
        // The name is in upper case because this kind of fetch refuses lower-case names.
        shv(RXSHV_FETCH, "LAST", &v);
        lifecycle.push_back("ter " + v);
    }
    return RXEXIT_HANDLED;
}

TEST_F(HostApi, InitAndTermExitsSeeTheVariables) {
    lifecycle.clear();
    RexxRegisterExitExe("TESTINI", iniExit, nullptr);
    RXSYSEXIT list[] = {{"TESTSIO", RXSIO}, {"TESTINI", RXINI}, {"TESTINI", RXTER}, {nullptr, RXENDLST}};
    Outcome r = runProgram("say fromini; last = 'the end'\n", list);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(sayLines, "set by init\n");
    std::vector<std::string> expected = {"ini", "ter the end"};
    EXPECT_EQ(lifecycle, expected);

    // A failing termination exit does not change the outcome.
    auto failing = [](int32_t, int32_t, PEXIT) -> int32_t { return -1; };
    RexxRegisterExitExe("FAILTER", failing, nullptr);
    RXSYSEXIT list2[] = {{"FAILTER", RXTER}, {nullptr, RXENDLST}};
    r = runProgram("return 5", list2);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.result, "5");
    RexxDeregisterExit("TESTINI", nullptr);
    RexxDeregisterExit("FAILTER", nullptr);
}

// ---- Halt and trace requests from other threads -------------------------------

std::atomic<pid_t> programThread;

// Runs on the program's own thread. The stored id serves both as the target for the halt request
// and as the signal that the program has started. RexxSetHalt is given the kernel's thread id, not
// a std::thread id.
int32_t noteThread(int32_t, int32_t, PEXIT) {
    programThread = (pid_t)syscall(SYS_gettid);
    return RXEXIT_HANDLED;
}

TEST_F(HostApi, HaltFromAnotherThreadStopsALoop) {
    programThread = 0;
    RexxRegisterExitExe("NOTETID", noteThread, nullptr);
    RXSYSEXIT list[] = {{"NOTETID", RXINI}, {nullptr, RXENDLST}};
    Outcome r = {};
    // r is written by the new thread and read here after join, so it needs no lock.
    std::thread t([&] { r = runProgram("do forever; nop; end\n", list); });
    while (programThread == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The id is stored during initialisation, before the first clause, so this pause gives the
    // program time to get into its loop.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(RexxSetHalt(getpid(), programThread), 0u);
    t.join();
    EXPECT_EQ(r.code, -4);
    // The stored id is still the old one, but no program runs on that thread any more, so the
    // request finds no target.
    EXPECT_EQ(RexxSetHalt(getpid(), programThread), 1u);  // the program has ended

    // Trapped by SIGNAL ON HALT.
    programThread = 0;
    // programThread was set back to 0 first. Otherwise the wait below would pass at once on the id
    // of the first thread.
    std::thread t2([&] { r = runProgram("signal on halt; do forever; nop; end; halt: return 'halted'\n", list); });
    while (programThread == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(RexxSetHalt(getpid(), programThread), 0u);
    t2.join();
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.result, "halted");
    RexxDeregisterExit("NOTETID", nullptr);
}

uint32_t requestsHandler(PRXSTRING command, uint16_t *flags, PRXSTRING retstr) {
    std::string c(command->strptr, command->strlength);
    uint32_t rc = 0;
    if (c == "trace") {
        // Zero for process and thread addresses the program that issued this command. The reset
        // follows before another clause runs, so the later probe sees a setting of 0.
        rc = RexxSetTrace(0, 0);
        RexxResetTrace(0, 0);  // before the next clause: tracing ends up off
    } else if (c == "halt") {
        rc = RexxSetHalt(0, 0);
    } else if (c == "probe") {
        traceSeen.push_back(findContext(0, 0)->r.traceSetting);
    }
    *flags = 0;
    retstr->strlength = 0;
    return rc;
}

TEST_F(HostApi, RequestsFromAHandlerActBeforeTheNextClause) {
    traceSeen.clear();
    RexxRegisterSubcomExe("REQ", requestsHandler, nullptr);
    // The probe comes before the halt because nothing after the halt request is executed, as the
    // empty capture shows.
    Outcome r = runProgram("address REQ\n'trace'; 'probe'; 'halt'; say 'not reached'\n", sioOnly);
    EXPECT_EQ(r.code, -4);
    EXPECT_EQ(sayLines, "");
    std::vector<uint16_t> expected = {0};
    EXPECT_EQ(traceSeen, expected);
    RexxDeregisterSubcom("REQ", nullptr);
}

// ---- Nested RexxStart from a handler --------------------------------------------

uint32_t nestedHandler(PRXSTRING command, uint16_t *flags, PRXSTRING retstr) {
    // Doubles its argument and sets its own X, which must not touch the X of the program waiting
    // outside.
    std::string inner = "parse arg a; x = 'inner'; return a * 2";
    RXSTRING instore[2];
    MAKERXSTRING(instore[0], inner.data(), inner.size());
    MAKERXSTRING(instore[1], nullptr, 0);
    RXSTRING arg;
    // The argument points straight at the outer command text, which stays in place until this
    // handler returns.
    MAKERXSTRING(arg, command->strptr, command->strlength);
    RXSTRING result = {0, nullptr};
    int16_t retc = 0;
    int32_t rc = RexxStart(1, &arg, "INNER", instore, nullptr, RXFUNCTION, nullptr, &retc, &result);
    RexxFreeMemory(instore[1].strptr);
    // The outer program's variables are reachable again.
    std::string x;
    // Runs after the inner program has ended, so the pool must again refer to the outer one and
    // deliver outer.
    shv(RXSHV_FETCH, "X", &x);
    // Joins return code, doubled value and outer X, giving 0 42 outer for the command 21. The text
    // is built before the result buffer is freed.
    std::string answer = std::to_string(rc) + " " + std::string(result.strptr, result.strlength) + " " + x;
    RexxFreeMemory(result.strptr);
    std::memcpy(retstr->strptr, answer.data(), answer.size());
    retstr->strlength = (uint32_t)answer.size();
    *flags = 0;
    return 0;
}

TEST_F(HostApi, NestedRexxStartFromAHandler) {
    RexxRegisterSubcomExe("NEST", nestedHandler, nullptr);
    Outcome r = runProgram("x = 'outer'; address NEST '21'; say rc; say x\n", sioOnly);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(sayLines, "0 42 outer\nouter\n");
    RexxDeregisterSubcom("NEST", nullptr);
}

// ---- Registered functions ----------------------------------------------------------

uint32_t hostFunction(const char *name, uint32_t argc, PRXSTRING argv, const char *queue, PRXSTRING retstr) {
    // One function stands behind four registered names, and the name it is called by selects the
    // behaviour.
    std::string n(name);
    // A nonzero return value reports an incorrect call, which the program sees as error 40.
    if (n == "HOSTBAD") return 1;
    if (n == "HOSTNULL") {
        retstr->strptr = nullptr;
        return 0;
    }
    if (n == "HOSTEMPTY") {
        retstr->strlength = 0;
        return 0;
    }
    std::string s = std::string(queue) + " " + std::to_string(argc);
    // Arguments are appended without separators and an omitted one becomes a dash. Three arguments
    // a, none and c give SESSION 3a-c, and in the long call the count 20 is followed directly by
    // the twenty digits.
    for (uint32_t i = 0; i < argc; i++) s += argv[i].strptr ? std::string(argv[i].strptr, argv[i].strlength) : "-";
    std::memcpy(retstr->strptr, s.data(), s.size());
    retstr->strlength = (uint32_t)s.size();
    return 0;
}

TEST_F(HostApi, RegisteredFunctionsInExecutableForm) {
    for (const char *n : {"HOSTFN", "HOSTBAD", "HOSTNULL", "HOSTEMPTY"}) RexxRegisterFunctionExe(n, hostFunction);
    Outcome r = runProgram(
        "say hostfn('a', , 'c')\n"
        "say hostfn(1,2,3,4,5,6,7,8,9,0,1,2,3,4,5,6,7,8,9,0)\n"
        "call hostnull; say symbol('RESULT')\n"
        "say '[' || hostempty() || ']'\n"
        "say rxfuncquery('HOSTFN') rxfuncquery('NEVER')\n",
        sioOnly);
    EXPECT_EQ(r.code, 0);
    // A null result drops RESULT after a CALL, while an empty one is a valid value. RXFUNCQUERY
    // answers 0 for a registered name and 1 for an unknown one.
    EXPECT_EQ(sayLines, "SESSION 3a-c\nSESSION 2012345678901234567890\nLIT\n[]\n0 1\n");
    EXPECT_EQ(runProgram("x = hostnull()").code, -44);
    EXPECT_EQ(runProgram("x = hostbad()").code, -40);
    for (const char *n : {"HOSTFN", "HOSTBAD", "HOSTNULL", "HOSTEMPTY"}) RexxDeregisterFunction(n);
}

TEST_F(HostApi, RegisteredFunctionsInLibraryForm) {
    // The test module's moduleFunction answers its name and argument count.
    Outcome r = runProgram(
        "say rxfuncquery('MODFN')\n"
        "say rxfuncadd('MODFN', 'nrexxapitest', 'moduleFunction')\n"
        "say rxfuncquery('MODFN')\n"
        "say modfn('a', 'b')\n"
        "say rxfuncdrop('MODFN') rxfuncquery('MODFN') rxfuncdrop('MODFN')\n"
        "say rxfuncadd('NOMOD', 'no_such_module_anywhere', 'f')\n",
        sioOnly);
    EXPECT_EQ(r.code, 0);
    // After the first drop the query returns 1 and so does the second drop. The final 0 shows that
    // adding a function succeeds even if its module does not exist, since loading waits for the
    // first call.
    EXPECT_EQ(sayLines, "1\n0\n0\nMODFN 2 SESSION\n0 1 1\n0\n");
    // A module that cannot be loaded makes the name unknown: error 43.
    EXPECT_EQ(runProgram("x = nomod()").code, -43);
    RexxDeregisterFunction("NOMOD");
    // Missing or omitted required arguments are incorrect calls, so each of these programs ends
    // with error 40.
    for (const char *bad : {"x = rxfuncadd('A', 'B')", "x = rxfuncadd('A', , 'C')", "x = rxfuncdrop()",
                            "x = rxfuncquery(, )"})
        EXPECT_EQ(runProgram(bad).code, -40) << bad;
}

}  // namespace

// ---- A second break abandons a handler ---------------------------------------------

namespace {

// Counts handlers that ran on past the second break. The test expects it to stay 0.
std::atomic<int> abandonedReturns;

// raise runs the signal handler on this thread before it returns, so the order of the two breaks
// is fixed.
uint32_t breakTwiceHandler(PRXSTRING, uint16_t *flags, PRXSTRING retstr) {
    raise(SIGINT);  // the first break only sets the halt
    raise(SIGINT);  // the second leaves the handler
    abandonedReturns++;
    *flags = 0;
    retstr->strlength = 0;
    return 0;
}

// The same double break inside a registered function, where there is no RC to set and the call
// itself must fail.
uint32_t breakTwiceFunction(const char *, uint32_t, PRXSTRING, const char *, PRXSTRING retstr) {
    raise(SIGINT);
    raise(SIGINT);
    abandonedReturns++;
    retstr->strlength = 0;
    return 0;
}

// Keeps the program running after the breaks so that RC can be seen.
int32_t ignoreHalt(int32_t, int32_t sub, PEXIT) { return RXEXIT_HANDLED; }

// The NOHALT exit answers each halt poll without setting the halt flag, so the pending break does
// not stop the program and the RC of 95 for an abandoned command can be printed.
TEST_F(HostApi, SecondBreakAbandonsHandlerOrFunction) {
    abandonedReturns = 0;
    RexxRegisterSubcomExe("BREAKER", breakTwiceHandler, nullptr);
    RexxRegisterFunctionExe("BREAKFN", breakTwiceFunction);
    RexxRegisterExitExe("NOHALT", ignoreHalt, nullptr);
    RXSYSEXIT list[] = {{"TESTSIO", RXSIO}, {"NOHALT", RXHLT}, {nullptr, RXENDLST}};
    Outcome r = runProgram("address BREAKER 'x'; say rc\n", list);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(sayLines, "95\n");
    // Without a halt exit the pending halt stops the program after the command.
    r = runProgram("address BREAKER 'x'; say rc\n", sioOnly);
    EXPECT_EQ(r.code, -4);
    // An abandoned function call is an incorrect call.
    r = runProgram("x = breakfn()\n", list);
    EXPECT_EQ(r.code, -40);
    EXPECT_EQ(abandonedReturns.load(), 0);
    RexxDeregisterSubcom("BREAKER", nullptr);
    RexxDeregisterFunction("BREAKFN");
    RexxDeregisterExit("NOHALT", nullptr);
}

// ---- The macro space in the external-routine order ------------------------------

uint32_t registeredMacroName(const char *, uint32_t, PRXSTRING, const char *, PRXSTRING retstr) {
    // Answers with a fixed text, so the output shows whether the registered function or the macro
    // of the same name was called.
    std::memcpy(retstr->strptr, "registered", 10);
    retstr->strlength = 10;
    return 0;
}

TEST_F(HostApi, MacroSpaceBeforeAndAfter) {
    // Must be a writable array, because mkstemp replaces the six X characters in place with the
    // name it chose.
    char path[] = "/tmp/nrexx_macro_XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    const char source[] = "return 'macro' arg(1)\n";
    // The array includes the terminating zero, which must not become part of the macro source.
    ASSERT_EQ(write(fd, source, sizeof source - 1), (ssize_t)(sizeof source - 1));
    close(fd);
    // Two names exist both as function and as macro, so that the search order decides between
    // them. LASTRESORT exists as a macro only.
    RexxRegisterFunctionExe("SHADOWED", registeredMacroName);
    RexxRegisterFunctionExe("NOTSHADOWED", registeredMacroName);
    ASSERT_EQ(RexxAddMacro("SHADOWED", path, RXMACRO_SEARCH_BEFORE), 0u);
    ASSERT_EQ(RexxAddMacro("NOTSHADOWED", path, RXMACRO_SEARCH_AFTER), 0u);
    ASSERT_EQ(RexxAddMacro("LASTRESORT", path, RXMACRO_SEARCH_AFTER), 0u);
    Outcome r = runProgram("say shadowed(1); say notshadowed(2); say lastresort(3)\n", sioOnly);
    EXPECT_EQ(r.code, 0);
    // A macro added before wins over the registered function and one added after loses to it, but
    // is still found when no function has the name.
    EXPECT_EQ(sayLines, "macro 1\nregistered\nmacro 3\n");
    for (const char *n : {"SHADOWED", "NOTSHADOWED", "LASTRESORT"}) RexxDropMacro(n);
    RexxDeregisterFunction("SHADOWED");
    RexxDeregisterFunction("NOTSHADOWED");
    unlink(path);
}

}  // namespace

namespace {

void (*handlerSeen)(int);

uint32_t sigactionProbe(PRXSTRING, uint16_t *flags, PRXSTRING retstr) {
    struct sigaction now;
    // With a null new action, sigaction only reports the handler now installed, so the probe
    // changes nothing.
    sigaction(SIGINT, nullptr, &now);
    handlerSeen = now.sa_handler;
    *flags = 0;
    retstr->strlength = 0;
    return 0;
}

// Has no work to do. Its address is what the test compares.
void hostBreakHandler(int) {}

TEST_F(HostApi, BreakHandlerInstalledForTheRunOnly) {
    struct sigaction mine = {}, old;
    mine.sa_handler = hostBreakHandler;
    sigemptyset(&mine.sa_mask);
    // Installs the host's own handler first and keeps the test process's previous one in old, to
    // be put back at the end.
    sigaction(SIGINT, &mine, &old);
    RexxRegisterSubcomExe("SIGPROBE", sigactionProbe, nullptr);
    handlerSeen = nullptr;
    EXPECT_EQ(runProgram("address SIGPROBE 'x'").code, 0);
    // The two checks show that the command ran with some other handler in place. The comparison
    // after the run shows that the host's handler has been restored.
    EXPECT_NE(handlerSeen, nullptr);
    EXPECT_NE(handlerSeen, hostBreakHandler);
    struct sigaction after;
    sigaction(SIGINT, nullptr, &after);
    EXPECT_EQ(after.sa_handler, hostBreakHandler);
    sigaction(SIGINT, &old, nullptr);
    RexxDeregisterSubcom("SIGPROBE", nullptr);
}

}  // namespace

namespace {

TEST_F(HostApi, AHandlerNamedCmdReplacesTheShell) {
    ASSERT_EQ(RexxRegisterSubcomExe("CMD", answerHandler, nullptr), RXSUBCOM_OK);
    // The first command goes to CMD because that is the default environment. The handler answers 7
    // to text it does not know, where a shell running exit 3 would have given 3.
    Outcome r = runProgram("'abc'; say rc; address cmd 'exit 3'; say rc\n", sioOnly);
    RexxDeregisterSubcom("CMD", nullptr);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(sayLines, "ABC\n7\n");
}

}  // namespace
