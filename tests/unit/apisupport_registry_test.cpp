// Registrations of subcommand handlers, functions and exits, in executable
// and library form, and the calls that reach them.
#include <gtest/gtest.h>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>
#include "nrexx.h"

namespace {

// Drives the registration calls for three kinds of handler, each entered either by address or by
// module path and entry name, then called, queried and dropped by name. The small handlers give
// distinct return codes and texts, so a test can tell from the answer which one ran. Results
// travel in an RXSTRING whose length and pointer a handler may replace, so a test takes a new
// Buffer where the state left by the last call matters. Registrations are seen from other threads
// and last until dropped, so a test needs names that no earlier test left behind.
const char MODULE_PATH[] = NREXX_TEST_MODULE_DIR "/libnrexxapitest.so";

// Lookup by bare name depends on the loader's search path, so the checks that need it run only
// when the variable contains the module directory. An unset variable gives false, since path is
// tested before strstr reads it.
bool moduleFoundByName() {
    const char *path = getenv("LD_LIBRARY_PATH");
    return path && strstr(path, NREXX_TEST_MODULE_DIR);
}

// Takes exactly strlength bytes, as an RXSTRING need not end in a zero byte. A null pointer
// becomes "<null>", which keeps it apart from an empty string.
std::string text(const RXSTRING &r) { return r.strptr ? std::string(r.strptr, r.strlength) : "<null>"; }

// The copy is sized by the command alone, so the command must fit the buffer that the caller
// supplies in retstr.
uint32_t echoSubcom(PRXSTRING command, uint16_t *flags, PRXSTRING retstr) {
    memcpy(retstr->strptr, command->strptr, command->strlength);
    retstr->strlength = command->strlength;
    *flags = RXSUBCOM_FAILURE;
    return 70000;  // only the low 16 bits reach the caller
}

// Nulls the pointer in the caller's RXSTRING, so a Buffer that went through this handler has lost
// the way to its own bytes and can't take another result.
uint32_t otherSubcom(PRXSTRING, uint16_t *, PRXSTRING retstr) {
    retstr->strptr = nullptr;
    return 7;
}

// On entry retstr->strlength is the buffer's capacity; on return it is the length of the text.
// With argc 3 and queue "MYQ" the text is "3 MYQ" and the length 5, so a second call with the same
// RXSTRING would have room for only 5 bytes.
uint32_t countFunction(const char *, uint32_t argc, PRXSTRING, const char *queuename, PRXSTRING retstr) {
    retstr->strlength = (uint32_t)snprintf(retstr->strptr, retstr->strlength, "%u %s", argc, queuename);
    return 0;
}

int32_t sayExit(int32_t exitcode, int32_t subfunction, PEXIT parmblock) {
    // The layout of parmblock depends on the exit code and subfunction, so both are checked before
    // the cast below.
    if (exitcode != RXSIO || subfunction != RXSIOSAY) return RXEXIT_NOT_HANDLED;
    RXSIOSAY_PARM *p = (RXSIOSAY_PARM *)parmblock;
    // The string length picks between the other two answers, so one handler can give all three: 5
    // is handled, another length raises an error.
    return p->rxsio_string.strlength == 5 ? RXEXIT_HANDLED : RXEXIT_RAISE_ERROR;
}

// Result storage together with the RXSTRING that describes it. rx points into the same object, so
// a copied Buffer would still write to the bytes of the first.
struct Buffer {
    char bytes[RXAUTOBUFLEN];
    RXSTRING rx{RXAUTOBUFLEN, bytes};
};

}  // namespace

TEST(ApiSubcom, ExecutableFormRegisterCallQueryDeregister) {
    int marker = 0;
    EXPECT_EQ(RexxRegisterSubcomExe("EchoEnv", echoSubcom, &marker), RXSUBCOM_OK);
    // Names are compared without regard to case, so this is a duplicate even though the handler
    // differs. The query below still finds &marker, which shows that the first registration was
    // kept.
    EXPECT_EQ(RexxRegisterSubcomExe("ECHOENV", otherSubcom, nullptr), RXSUBCOM_DUP);

    uint16_t flag = 0;
    void *user = nullptr;
    EXPECT_EQ(RexxQuerySubcom("echoenv", nullptr, &flag, &user), RXSUBCOM_OK);
    EXPECT_EQ(flag, RXSUBCOM_ISREG);
    EXPECT_EQ(user, &marker);

    char cmd[] = "dir *";
    RXSTRING command = {5, cmd};
    Buffer result;
    uint16_t flags = 0, rc = 0;
    EXPECT_EQ(RexxCallSubcom("ECHOENV", nullptr, &command, &flags, &rc, &result.rx), RXSUBCOM_OK);
    // 70000 - 65536 = 4464 is the value that arrives. The handler's return code comes back through
    // rc, apart from the RXSUBCOM_OK of the call itself.
    EXPECT_EQ(rc, (uint16_t)70000);
    EXPECT_EQ(flags, RXSUBCOM_FAILURE);
    EXPECT_EQ(text(result.rx), "dir *");

    EXPECT_EQ(RexxDeregisterSubcom("EchoEnv", nullptr), RXSUBCOM_OK);
    EXPECT_EQ(RexxDeregisterSubcom("EchoEnv", nullptr), RXSUBCOM_NOTREG);
    // flag still holds RXSUBCOM_ISREG from the first query, so the zero checked next proves that a
    // failing query writes it too. The user area pointer may be null.
    EXPECT_EQ(RexxQuerySubcom("ECHOENV", nullptr, &flag, nullptr), RXSUBCOM_NOTREG);
    EXPECT_EQ(flag, 0);
    // The literal pins the numeric code that a caller sees for an unknown environment.
    EXPECT_EQ(RexxCallSubcom("ECHOENV", nullptr, &command, &flags, &rc, &result.rx), 30u);
}

// Each registration here has one bad argument beside good ones, so the refusal can only come from
// that one.
TEST(ApiSubcom, BadArgumentsAreRefused) {
    EXPECT_EQ(RexxRegisterSubcomExe(nullptr, echoSubcom, nullptr), RXSUBCOM_BADENTRY);
    EXPECT_EQ(RexxRegisterSubcomExe("", echoSubcom, nullptr), RXSUBCOM_BADENTRY);
    EXPECT_EQ(RexxRegisterSubcomExe("NOHANDLER", nullptr, nullptr), RXSUBCOM_BADENTRY);
    EXPECT_EQ(RexxRegisterSubcomDll("X", nullptr, "e", nullptr, 0), RXSUBCOM_BADENTRY);
    EXPECT_EQ(RexxRegisterSubcomDll("X", "m", "", nullptr, 0), RXSUBCOM_BADENTRY);
    uint16_t flags = 0, rc = 0;
    // "X" was never registered, as both attempts above were refused, yet the answer is BADENTRY:
    // the missing command is noticed before the name is reported as unknown.
    EXPECT_EQ(RexxCallSubcom("X", nullptr, nullptr, &flags, &rc, nullptr), RXSUBCOM_BADENTRY);
    EXPECT_EQ(RexxQuerySubcom(nullptr, nullptr, nullptr, nullptr), RXSUBCOM_BADENTRY);
}

TEST(ApiSubcom, ModuleSelectsAmongRegistrations) {
    ASSERT_EQ(RexxRegisterSubcomDll("EDIT", MODULE_PATH, "moduleSubcom", nullptr, RXSUBCOM_DROPPABLE), RXSUBCOM_OK);
    // A library registration is identified by name and module. Another entry point in the same
    // module doesn't make it a new one.
    EXPECT_EQ(RexxRegisterSubcomDll("edit", MODULE_PATH, "other", nullptr, 0), RXSUBCOM_DUP);
    // The same name is accepted again because the executable form has no module and so doesn't
    // collide with the library form.
    ASSERT_EQ(RexxRegisterSubcomExe("EDIT", otherSubcom, nullptr), RXSUBCOM_OK);

    char cmd[] = "top";
    RXSTRING command = {3, cmd};
    Buffer result;
    uint16_t flags = 0, rc = 0;
    // No module named: the executable form is used.
    EXPECT_EQ(RexxCallSubcom("EDIT", nullptr, &command, &flags, &rc, &result.rx), RXSUBCOM_OK);
    EXPECT_EQ(rc, 7);
    EXPECT_EQ(result.rx.strptr, nullptr);

    // otherSubcom nulled result.rx.strptr, so the library handler needs a buffer with a valid
    // pointer.
    Buffer second;
    EXPECT_EQ(RexxCallSubcom("EDIT", MODULE_PATH, &command, &flags, &rc, &second.rx), RXSUBCOM_OK);
    EXPECT_EQ(rc, 3);
    // The "module:" prefix shows that the library handler answered and not otherSubcom.
    EXPECT_EQ(text(second.rx), "module:top");
    // A named module must match. The call doesn't fall back to the executable form that is
    // registered under the same name.
    EXPECT_EQ(RexxCallSubcom("EDIT", "nosuchmodule", &command, &flags, &rc, &second.rx), RXSUBCOM_NOTREG);

    EXPECT_EQ(RexxDeregisterSubcom("EDIT", nullptr), RXSUBCOM_OK);  // the executable form
    // With the executable form gone, a call that names no module reaches the library form that is
    // left.
    Buffer third;
    EXPECT_EQ(RexxCallSubcom("EDIT", nullptr, &command, &flags, &rc, &third.rx), RXSUBCOM_OK);
    EXPECT_EQ(text(third.rx), "module:top");
    EXPECT_EQ(RexxDeregisterSubcom("EDIT", MODULE_PATH), RXSUBCOM_OK);
    EXPECT_EQ(RexxQuerySubcom("EDIT", nullptr, nullptr, nullptr), RXSUBCOM_NOTREG);
}

// Registering doesn't load anything, so both registrations succeed and the trouble shows at the
// call. A missing module and a missing entry point give the same code here, while functions report
// them apart.
TEST(ApiSubcom, LibraryFormLoadFailures) {
    ASSERT_EQ(RexxRegisterSubcomDll("NOMOD", "nrexx_no_such_module", "moduleSubcom", nullptr, 0), RXSUBCOM_OK);
    ASSERT_EQ(RexxRegisterSubcomDll("NOENTRY", MODULE_PATH, "noSuchEntry", nullptr, 0), RXSUBCOM_OK);
    char cmd[] = "x";
    RXSTRING command = {1, cmd};
    uint16_t flags = 0, rc = 0;
    // The result string may be null, as no handler is reached that would write to it.
    EXPECT_EQ(RexxCallSubcom("NOMOD", nullptr, &command, &flags, &rc, nullptr), RXSUBCOM_LOADERR);
    EXPECT_EQ(RexxCallSubcom("NOENTRY", nullptr, &command, &flags, &rc, nullptr), RXSUBCOM_LOADERR);
    RexxDeregisterSubcom("NOMOD", nullptr);
    RexxDeregisterSubcom("NOENTRY", nullptr);
}

TEST(ApiFunction, ExecutableForm) {
    EXPECT_EQ(RexxQueryFunction("COUNTARGS"), RXFUNC_NOTREG);
    ASSERT_EQ(RexxRegisterFunctionExe("CountArgs", countFunction), RXFUNC_OK);
    EXPECT_EQ(RexxRegisterFunctionExe("COUNTARGS", countFunction), RXFUNC_DEFINED);
    // Function names are unique across both forms, so the library form is refused too. Subcommand
    // handlers differ in this: there the two forms can share a name.
    EXPECT_EQ(RexxRegisterFunctionDll("countargs", MODULE_PATH, "moduleFunction"), RXFUNC_DEFINED);
    EXPECT_EQ(RexxQueryFunction("COUNTARGS"), RXFUNC_OK);

    char a[] = "a";
    // The middle argument is an omitted one, with a null pointer. It still counts, so argc is 3.
    RXSTRING args[3] = {{1, a}, {0, nullptr}, {1, a}};
    Buffer result;
    // Starts at a value the function doesn't return, so the 0 checked below must have been written
    // by the call.
    uint16_t rc = 99;
    // Two codes come back: the return value tells whether the function was reached, rc what the
    // function itself returned.
    EXPECT_EQ(RexxCallFunction("COUNTARGS", 3, args, &rc, &result.rx, "MYQ"), RXFUNC_OK);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(text(result.rx), "3 MYQ");

    EXPECT_EQ(RexxDeregisterFunction("countargs"), RXFUNC_OK);
    EXPECT_EQ(RexxDeregisterFunction("countargs"), RXFUNC_NOTREG);
    EXPECT_EQ(RexxCallFunction("COUNTARGS", 0, nullptr, &rc, &result.rx, "SESSION"), RXFUNC_NOTREG);
    EXPECT_EQ(RexxRegisterFunctionExe("", countFunction), RXFUNC_BADTYPE);
    EXPECT_EQ(RexxRegisterFunctionDll("F", MODULE_PATH, nullptr), RXFUNC_BADTYPE);
}

TEST(ApiFunction, LibraryFormByPathAndByName) {
    ASSERT_EQ(RexxRegisterFunctionDll("ByPath", MODULE_PATH, "moduleFunction"), RXFUNC_OK);
    char a[] = "x";
    RXSTRING args[2] = {{1, a}, {1, a}};
    Buffer result;
    uint16_t rc = 0;
    EXPECT_EQ(RexxCallFunction("BYPATH", 2, args, &rc, &result.rx, "Q1"), RXFUNC_OK);
    EXPECT_EQ(rc, 0);
    // The name appears in upper case although it was registered as "ByPath".
    EXPECT_EQ(text(result.rx), "BYPATH 2 Q1");
    // The function's own "incorrect call" answer comes back as its return code.
    EXPECT_EQ(RexxCallFunction("BYPATH", 0, nullptr, &rc, &result.rx, "Q1"), RXFUNC_OK);
    EXPECT_EQ(rc, 40);

    ASSERT_EQ(RexxRegisterFunctionDll("NoModule", "nrexx_no_such_module", "f"), RXFUNC_OK);
    ASSERT_EQ(RexxRegisterFunctionDll("NoEntry", MODULE_PATH, "noSuchEntry"), RXFUNC_OK);
    EXPECT_EQ(RexxQueryFunction("NOMODULE"), RXFUNC_OK);  // registered, loaded only when called
    EXPECT_EQ(RexxCallFunction("NOMODULE", 0, nullptr, &rc, &result.rx, "Q"), RXFUNC_MODNOTFND);
    EXPECT_EQ(RexxCallFunction("NOENTRY", 0, nullptr, &rc, &result.rx, "Q"), RXFUNC_ENTNOTFND);

    // Skipping leaves the test at once, so this stands after the checks by full path, which don't
    // depend on the environment.
    if (!moduleFoundByName()) GTEST_SKIP() << "LD_LIBRARY_PATH does not name the test module directory";
    // lib<name>.so is found along the library path.
    ASSERT_EQ(RexxRegisterFunctionDll("ByName", "nrexxapitest", "moduleFunction"), RXFUNC_OK);
    // The first answer cut result.rx.strlength to the 11 of "BYPATH 2 Q1", and the text expected
    // here has 16 characters. A new Buffer starts with the full capacity.
    Buffer second;
    EXPECT_EQ(RexxCallFunction("BYNAME", 1, args, &rc, &second.rx, "SESSION"), RXFUNC_OK);
    EXPECT_EQ(text(second.rx), "BYNAME 1 SESSION");
    // So is the name as given.
    ASSERT_EQ(RexxRegisterFunctionDll("ByFileName", "libnrexxapitest.so", "moduleFunction"), RXFUNC_OK);
    Buffer third;
    EXPECT_EQ(RexxCallFunction("BYFILENAME", 1, args, &rc, &third.rx, "S"), RXFUNC_OK);
    EXPECT_EQ(text(third.rx), "BYFILENAME 1 S");
}

TEST(ApiExit, RegisterCallQuery) {
    int marker = 0;
    ASSERT_EQ(RexxRegisterExitExe("SayExit", sayExit, &marker), RXEXIT_OK);
    EXPECT_EQ(RexxRegisterExitExe("SAYEXIT", sayExit, nullptr), RXEXIT_DUP);
    ASSERT_EQ(RexxRegisterExitDll("ModExit", MODULE_PATH, "moduleExit", nullptr, RXSUBCOM_NONDROP), RXEXIT_OK);

    uint16_t flag = 0;
    void *user = nullptr;
    EXPECT_EQ(RexxQueryExit("sayexit", nullptr, &flag, &user), RXEXIT_OK);
    EXPECT_EQ(flag, RXEXIT_ISREG);
    EXPECT_EQ(user, &marker);

    char line[] = "hello";
    RXSIOSAY_PARM say;
    say.rxsio_string.strlength = 5;
    say.rxsio_string.strptr = line;
    EXPECT_EQ(RexxCallExit("SAYEXIT", nullptr, RXSIO, RXSIOSAY, (PEXIT)&say), RXEXIT_HANDLED);
    // Only the length changes and the text stays "hello", so the different answer proves that the
    // handler sees the caller's own block.
    say.rxsio_string.strlength = 4;
    EXPECT_EQ(RexxCallExit("SAYEXIT", nullptr, RXSIO, RXSIOSAY, (PEXIT)&say), RXEXIT_RAISE_ERROR);
    EXPECT_EQ(RexxCallExit("SAYEXIT", nullptr, RXSIO, RXSIOTRC, (PEXIT)&say), RXEXIT_NOT_HANDLED);
    EXPECT_EQ(RexxCallExit("MODEXIT", nullptr, RXSIO, RXSIOSAY, (PEXIT)&say), RXEXIT_HANDLED);
    EXPECT_EQ(RexxCallExit("MODEXIT", nullptr, RXHLT, RXHLTTST, nullptr), RXEXIT_NOT_HANDLED);
    // A name that is not registered counts as a failing handler.
    EXPECT_EQ(RexxCallExit("NOSUCHEXIT", nullptr, RXSIO, RXSIOSAY, (PEXIT)&say), RXEXIT_RAISE_ERROR);

    EXPECT_EQ(RexxDeregisterExit("SAYEXIT", nullptr), RXEXIT_OK);
    EXPECT_EQ(RexxDeregisterExit("MODEXIT", MODULE_PATH), RXEXIT_OK);
    // With no module named either form would match, so NOTREG shows that nothing is left under
    // this name.
    EXPECT_EQ(RexxDeregisterExit("MODEXIT", nullptr), RXEXIT_NOTREG);
    EXPECT_EQ(RexxQueryExit("SAYEXIT", nullptr, &flag, nullptr), RXEXIT_NOTREG);
    EXPECT_EQ(flag, 0);
}

// These two ignore their arguments, so a null parameter block is fine, and differ only in the
// answer, which tells which of them ran.
int32_t handledExit(int32_t, int32_t, PEXIT) { return RXEXIT_HANDLED; }
int32_t notHandledExit(int32_t, int32_t, PEXIT) { return RXEXIT_NOT_HANDLED; }

// Repeated calls of one exit must follow every change of the table, and a
// name buffer whose text changes must not reach the old handler.
TEST(ApiExit, RepeatedCallsFollowRegistrationChanges) {
    // A writable array, so that the text can change while the address passed to the call stays the
    // same.
    char name[16] = "LOOPEXIT";
    ASSERT_EQ(RexxRegisterExitExe("LOOPEXIT", handledExit, nullptr), RXEXIT_OK);
    ASSERT_EQ(RexxRegisterExitExe("OTHEREXIT", notHandledExit, nullptr), RXEXIT_OK);
    for (int i = 0; i < 3; i++) EXPECT_EQ(RexxCallExit(name, nullptr, RXHLT, RXHLTTST, nullptr), RXEXIT_HANDLED);
    // Same address, new text: a lookup that remembered only the pointer would still answer
    // HANDLED.
    strcpy(name, "OTHEREXIT");
    EXPECT_EQ(RexxCallExit(name, nullptr, RXHLT, RXHLTTST, nullptr), RXEXIT_NOT_HANDLED);
    strcpy(name, "LOOPEXIT");
    EXPECT_EQ(RexxCallExit(name, nullptr, RXHLT, RXHLTTST, nullptr), RXEXIT_HANDLED);
    ASSERT_EQ(RexxDeregisterExit("LOOPEXIT", nullptr), RXEXIT_OK);
    EXPECT_EQ(RexxCallExit(name, nullptr, RXHLT, RXHLTTST, nullptr), RXEXIT_RAISE_ERROR);
    // The same name returns with another handler, so neither the earlier handler nor the failed
    // lookup just before may be reused.
    ASSERT_EQ(RexxRegisterExitExe("LOOPEXIT", notHandledExit, nullptr), RXEXIT_OK);
    EXPECT_EQ(RexxCallExit(name, nullptr, RXHLT, RXHLTTST, nullptr), RXEXIT_NOT_HANDLED);
    // Another thread's change is seen too.
    std::thread([] { RexxDeregisterExit("LOOPEXIT", nullptr); }).join();
    EXPECT_EQ(RexxCallExit(name, nullptr, RXHLT, RXHLTTST, nullptr), RXEXIT_RAISE_ERROR);
    RexxDeregisterExit("OTHEREXIT", nullptr);
}

TEST(ApiExit, ParameterBlocksArePacked) {
    EXPECT_EQ(sizeof(RXFNCCAL_PARM), 1 + 8 + 2 + 8 + 2 + 2 + 8 + sizeof(RXSTRING));
    // With natural alignment this 8-byte member would start at offset 8. Offset 1 shows that no
    // padding follows the flag byte, which the size sums here rely on too.
    EXPECT_EQ(offsetof(RXFNCCAL_PARM, rxfnc_name), 1u);
    EXPECT_EQ(sizeof(RXCMDHST_PARM), 1 + 8 + 2 + 8 + 2 + 2 * sizeof(RXSTRING));
    EXPECT_EQ(sizeof(RXMSQPSH_PARM), 1 + sizeof(RXSTRING));
    EXPECT_EQ(sizeof(RXMSQSIZ_PARM), 4u);
    EXPECT_EQ(sizeof(RXHLTTST_PARM), 1u);
    EXPECT_EQ(sizeof(RXTRCTST_PARM), 1u);
    RXHLTTST_PARM h;
    memset(&h, 0, sizeof h);
    h.rxhlt_flags.rxfhhalt = 1;
    EXPECT_EQ(*(uint8_t *)&h, 1);  // bit 0 first
    RXFNCCAL_PARM f;
    memset(&f, 0, sizeof f);
    // The third flag bit: with the other bits cleared by memset the byte reads 1 << 2 = 4.
    f.rxfnc_flags.rxffsub = 1;
    EXPECT_EQ(*(uint8_t *)&f, 4);
}

// Many threads register, call and drop their own names while others look up
// a shared one: every operation must see a consistent table.
TEST(ApiConcurrency, RegistrationFromManyThreads) {
    ASSERT_EQ(RexxRegisterFunctionExe("SHAREDFN", countFunction), RXFUNC_OK);
    // The threads only count failures, and the total is checked once after they have all ended.
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; t++) {
        // t is captured by value because the loop goes on changing it. failures is shared by
        // reference and outlives the threads, which are joined below.
        threads.emplace_back([t, &failures] {
            for (int i = 0; i < 300; i++) {
                // Thread and round make the name unique, as in "T3_17", so a duplicate or a
                // missing entry can't come from another thread's work.
                std::string name = "T" + std::to_string(t) + "_" + std::to_string(i);
                if (RexxRegisterFunctionExe(name.c_str(), countFunction) != RXFUNC_OK) failures++;
                if (RexxRegisterSubcomExe(name.c_str(), otherSubcom, nullptr) != RXSUBCOM_OK) failures++;
                if (RexxRegisterExitExe(name.c_str(), sayExit, nullptr) != RXEXIT_OK) failures++;
                // Made anew in each round because countFunction takes the length left in it as the
                // capacity.
                Buffer result;
                uint16_t rc = 1;
                if (RexxCallFunction("SHAREDFN", 0, nullptr, &rc, &result.rx, "Q") != RXFUNC_OK || rc) failures++;
                if (RexxQueryFunction(name.c_str()) != RXFUNC_OK) failures++;
                if (RexxDeregisterFunction(name.c_str()) != RXFUNC_OK) failures++;
                if (RexxDeregisterSubcom(name.c_str(), nullptr) != RXSUBCOM_OK) failures++;
                if (RexxDeregisterExit(name.c_str(), nullptr) != RXEXIT_OK) failures++;
            }
        });
    }
    // Concurrent first use of one library-form registration.
    ASSERT_EQ(RexxRegisterFunctionDll("SHAREDMOD", MODULE_PATH, "moduleFunction"), RXFUNC_OK);
    for (int t = 0; t < 4; t++) {
        threads.emplace_back([&failures] {
            char a[] = "a";
            RXSTRING arg = {1, a};
            for (int i = 0; i < 200; i++) {
                Buffer result;
                uint16_t rc = 1;
                if (RexxCallFunction("SHAREDMOD", 1, &arg, &rc, &result.rx, "Q") != RXFUNC_OK || rc) failures++;
            }
        });
    }
    // Joining comes before the total is read and before the shared names are dropped, as running
    // threads still call them.
    for (auto &th : threads) th.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(RexxQueryFunction("T3_17"), RXFUNC_NOTREG);
    RexxDeregisterFunction("SHAREDFN");
    RexxDeregisterFunction("SHAREDMOD");
}
