// The macro space: adding images, search positions, save and load.
#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>
#include "nrexx.h"

namespace {

// The length travels in the RXSTRING, so image bytes may contain NULs. Callers pass temporaries
// that die at the end of their statement, and later reads still expect the bytes, so the tests
// rely on the macro space holding its own copy.
uint32_t addImage(const char *name, const std::string &bytes, uint32_t position) {
    RXSTRING r = {(uint32_t)bytes.size(), (char *)bytes.data()};
    return RexxAddMacroImage(name, &r, position);
}

std::string image(const char *name) {
    RXSTRING r = {0, nullptr};
    if (RexxExecuteMacroFunction(name, &r) != RXMACRO_OK) return "<none>";
    return std::string(r.strptr, r.strlength);
}

// Answers 0 when the name is not held. That cannot be mistaken for a real position, because adding
// with position 0 is refused.
uint16_t position(const char *name) {
    uint16_t p = 0;
    return RexxQueryMacro(name, &p) == RXMACRO_OK ? p : 0;
}

// The macro space outlives a single test, so it is cleared both before and after each one;
// otherwise a leftover name would turn a load into RXMACRO_ALREADY_EXISTS. Each test also gets its
// own temporary directory, removed with its contents at the end.
class ApiMacro : public ::testing::Test {
protected:
    std::string dir;
    void SetUp() override {
        // The code is ignored on purpose: clearing a space that is already empty answers
        // RXMACRO_NOT_FOUND, which is the normal case here.
        RexxClearMacroSpace();
        // mkdtemp overwrites the X characters in place, so the template has to be a writable array
        // and not a pointer to a literal.
        char tmpl[] = "/tmp/nrexx_macro_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override {
        RexxClearMacroSpace();
        std::string cmd = "rm -rf '" + dir + "'";
        EXPECT_EQ(system(cmd.c_str()), 0);
    }
    std::string path(const char *leaf) { return dir + "/" + leaf; }
    std::string readFile(const std::string &p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    void writeFile(const std::string &p, const std::string &bytes) {
        // Truncating matters because the damage tests write many cases of different lengths under
        // one name; without it a short case would keep the tail of a longer one.
        std::ofstream out(p, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), (std::streamsize)bytes.size());
    }
};

}  // namespace

TEST_F(ApiMacro, AddQueryReorderDropClear) {
    // A null position pointer is allowed and makes the query a plain test for existence.
    EXPECT_EQ(RexxQueryMacro("FIRST", nullptr), RXMACRO_NOT_FOUND);
    // The explicit length 7 keeps the NUL and what follows it; built from the literal alone the
    // string would end after "img".
    EXPECT_EQ(addImage("First", std::string("img\0one", 7), RXMACRO_SEARCH_BEFORE), RXMACRO_OK);
    EXPECT_EQ(addImage("SECOND", "img two", RXMACRO_SEARCH_AFTER), RXMACRO_OK);
    EXPECT_EQ(position("first"), RXMACRO_SEARCH_BEFORE);
    EXPECT_EQ(position("SECOND"), RXMACRO_SEARCH_AFTER);
    EXPECT_EQ(image("FIRST"), std::string("img\0one", 7));

    EXPECT_EQ(RexxReorderMacro("FIRST", RXMACRO_SEARCH_AFTER), RXMACRO_OK);
    EXPECT_EQ(position("FIRST"), RXMACRO_SEARCH_AFTER);
    // FIRST exists here, so the answer is about the position and not the name; the next check
    // swaps the two, with a valid position and an unknown name.
    EXPECT_EQ(RexxReorderMacro("FIRST", 3), RXMACRO_INVALID_POSITION);
    EXPECT_EQ(RexxReorderMacro("NOSUCH", 1), RXMACRO_NOT_FOUND);

    // Adding under an existing name replaces it; an image handed out earlier stays readable.
    RXSTRING old = {0, nullptr};
    // This image is fetched before the replacement and read again after it, so the second read
    // goes through the old pointer.
    ASSERT_EQ(RexxExecuteMacroFunction("SECOND", &old), RXMACRO_OK);
    EXPECT_EQ(addImage("second", "replaced", RXMACRO_SEARCH_BEFORE), RXMACRO_OK);
    EXPECT_EQ(image("SECOND"), "replaced");
    EXPECT_EQ(std::string(old.strptr, old.strlength), "img two");

    EXPECT_EQ(addImage("BAD", "x", 0), RXMACRO_INVALID_POSITION);
    // An empty name or an empty image is reported as not found, even though position 1 is valid.
    EXPECT_EQ(addImage("", "x", 1), RXMACRO_NOT_FOUND);
    EXPECT_EQ(addImage("EMPTY", "", 1), RXMACRO_NOT_FOUND);

    EXPECT_EQ(RexxDropMacro("FIRST"), RXMACRO_OK);
    EXPECT_EQ(RexxDropMacro("FIRST"), RXMACRO_NOT_FOUND);
    EXPECT_EQ(image("FIRST"), "<none>");
    EXPECT_EQ(RexxClearMacroSpace(), RXMACRO_OK);
    EXPECT_EQ(RexxQueryMacro("SECOND", nullptr), RXMACRO_NOT_FOUND);
    EXPECT_EQ(RexxClearMacroSpace(), RXMACRO_NOT_FOUND);  // already empty
}

TEST_F(ApiMacro, SaveLoadRoundTrip) {
    std::string big(100000, '\0');
    // Stepping by 7 modulo 256 runs through all 256 byte values, NUL included, since 7 and 256
    // share no factor: index 37 gives 259, stored as 3. The 100000 bytes also exceed what a 16-bit
    // length could record.
    for (size_t i = 0; i < big.size(); i++) big[i] = (char)(i * 7);
    ASSERT_EQ(addImage("ALPHA", "alpha image", RXMACRO_SEARCH_BEFORE), RXMACRO_OK);
    ASSERT_EQ(addImage("Beta", big, RXMACRO_SEARCH_AFTER), RXMACRO_OK);
    ASSERT_EQ(addImage("GAMMA", "g", RXMACRO_SEARCH_AFTER), RXMACRO_OK);
    std::string all = path("all.rxlib"), some = path("some.rxlib");
    // A count of 0 with a null list selects every function held.
    ASSERT_EQ(RexxSaveMacroSpace(0, nullptr, all.c_str()), RXMACRO_OK);
    const char *two[] = {"alpha", "GAMMA"};
    ASSERT_EQ(RexxSaveMacroSpace(2, two, some.c_str()), RXMACRO_OK);
    // ALPHA is held but DELTA is not; a single unknown name makes the whole save fail.
    const char *missing[] = {"ALPHA", "DELTA"};
    EXPECT_EQ(RexxSaveMacroSpace(2, missing, path("x").c_str()), RXMACRO_NOT_FOUND);
    EXPECT_EQ(RexxSaveMacroSpace(0, nullptr, (dir + "/no/such/dir/f").c_str()), RXMACRO_FILE_ERROR);

    // Loading over functions already held is refused as a whole.
    EXPECT_EQ(RexxLoadMacroSpace(0, nullptr, all.c_str()), RXMACRO_ALREADY_EXISTS);
    ASSERT_EQ(RexxClearMacroSpace(), RXMACRO_OK);
    ASSERT_EQ(RexxLoadMacroSpace(0, nullptr, all.c_str()), RXMACRO_OK);
    EXPECT_EQ(image("ALPHA"), "alpha image");
    EXPECT_EQ(image("BETA"), big);
    EXPECT_EQ(image("GAMMA"), "g");
    EXPECT_EQ(position("ALPHA"), RXMACRO_SEARCH_BEFORE);
    EXPECT_EQ(position("BETA"), RXMACRO_SEARCH_AFTER);

    // Loading selected names; a name not in the file loads nothing.
    RexxClearMacroSpace();
    // some.rxlib holds ALPHA and GAMMA only. BETA makes the load fail, and the query after it
    // shows that ALPHA, which was in the file, was not added either.
    const char *notThere[] = {"ALPHA", "BETA"};
    EXPECT_EQ(RexxLoadMacroSpace(2, notThere, some.c_str()), RXMACRO_NOT_FOUND);
    EXPECT_EQ(RexxQueryMacro("ALPHA", nullptr), RXMACRO_NOT_FOUND);
    const char *one[] = {"gamma"};
    ASSERT_EQ(RexxLoadMacroSpace(1, one, all.c_str()), RXMACRO_OK);
    EXPECT_EQ(image("GAMMA"), "g");
    EXPECT_EQ(image("ALPHA"), "<none>");

    // Saving over an existing file replaces it.
    ASSERT_EQ(RexxSaveMacroSpace(1, one, all.c_str()), RXMACRO_OK);
    // GAMMA is still held from the selective load, so without this clear the next load would be
    // refused as already existing.
    RexxClearMacroSpace();
    ASSERT_EQ(RexxLoadMacroSpace(0, nullptr, all.c_str()), RXMACRO_OK);
    EXPECT_EQ(image("GAMMA"), "g");
    EXPECT_EQ(image("BETA"), "<none>");

    RexxClearMacroSpace();
    EXPECT_EQ(RexxSaveMacroSpace(0, nullptr, path("empty").c_str()), RXMACRO_NOT_FOUND);
    EXPECT_EQ(RexxLoadMacroSpace(0, nullptr, path("nonexistent").c_str()), RXMACRO_FILE_ERROR);
    EXPECT_EQ(RexxLoadMacroSpace(0, nullptr, dir.c_str()), RXMACRO_FILE_ERROR);  // a directory
}

// Every damaged form of a valid file is rejected and leaves the space empty.
TEST_F(ApiMacro, CorruptFilesAreRejected) {
    ASSERT_EQ(addImage("ONE", "first image", RXMACRO_SEARCH_BEFORE), RXMACRO_OK);
    ASSERT_EQ(addImage("TWO", "second image", RXMACRO_SEARCH_AFTER), RXMACRO_OK);
    std::string good = path("good");
    ASSERT_EQ(RexxSaveMacroSpace(0, nullptr, good.c_str()), RXMACRO_OK);
    RexxClearMacroSpace();
    std::string bytes = readFile(good);
    // By the layout craft() uses, 16 header bytes and a 4-byte checksum make 20, so a longer file
    // has entry data. It also keeps the fixed cuts at 1, 15 and 16 bytes shorter than the file.
    ASSERT_GT(bytes.size(), 20u);

    std::vector<std::string> damaged;
    damaged.push_back("");
    damaged.push_back("not a macro file at all, just text");
    // These cuts fall after one byte, just before and exactly at the end of the 16-byte header, in
    // the middle, and one byte short of complete.
    for (size_t cut : {(size_t)1, (size_t)15, (size_t)16, bytes.size() / 2, bytes.size() - 1})
        damaged.push_back(bytes.substr(0, cut));
    for (size_t i = 0; i < bytes.size(); i++) {  // every single flipped byte
        std::string b = bytes;
        // XOR with a nonzero constant changes the byte whatever it was, so no case is accidentally
        // the undamaged file.
        b[i] ^= 0x5A;
        damaged.push_back(b);
    }
    damaged.push_back(bytes + "trailing");
    for (size_t i = 0; i < damaged.size(); i++) {
        std::string p = path("bad");
        writeFile(p, damaged[i]);
        uint32_t rc = RexxLoadMacroSpace(0, nullptr, p.c_str());
        EXPECT_EQ(rc, RXMACRO_SIGNATURE_ERROR) << "case " << i;
        EXPECT_EQ(RexxQueryMacro("ONE", nullptr), RXMACRO_NOT_FOUND) << "case " << i;
        EXPECT_EQ(RexxQueryMacro("TWO", nullptr), RXMACRO_NOT_FOUND) << "case " << i;
    }
    // The undamaged file must still load, which shows that the rejections came from the damage and
    // not from the way the file was saved.
    ASSERT_EQ(RexxLoadMacroSpace(0, nullptr, good.c_str()), RXMACRO_OK);
    EXPECT_EQ(image("TWO"), "second image");
}

// Adding from source translates through the interpreter in the process; until
// it can translate, the call fails cleanly and adds nothing.
TEST_F(ApiMacro, AddFromSource) {
    std::string src = path("hello.rexx");
    writeFile(src, "return 'hi'\n");
    EXPECT_EQ(RexxAddMacro("HELLO", path("missing.rexx").c_str(), 1), RXMACRO_SOURCE_NOT_FOUND);
    // The source file exists for this call, so only the position 9 can be the reason for the
    // refusal.
    EXPECT_EQ(RexxAddMacro("HELLO", src.c_str(), 9), RXMACRO_INVALID_POSITION);
    uint32_t rc = RexxAddMacro("HELLO", src.c_str(), RXMACRO_SEARCH_AFTER);
    if (rc == RXMACRO_OK) {
        EXPECT_EQ(position("HELLO"), RXMACRO_SEARCH_AFTER);
        EXPECT_NE(image("HELLO"), "<none>");
    } else {
        EXPECT_TRUE(rc == RXMACRO_NOT_INIT || rc == RXMACRO_TRANSLATION_ERROR) << rc;
        EXPECT_EQ(RexxQueryMacro("HELLO", nullptr), RXMACRO_NOT_FOUND);
    }
}

namespace {

// Bitwise CRC-32 in its reflected form: start with all ones, shift right, invert at the end. Bytes
// are taken as unsigned char so that values above 127 are not sign-extended into the upper bits.
// An empty string gives 0.
uint32_t fileCrc(const std::string &s) {
    uint32_t c = 0xFFFFFFFFu;
    for (unsigned char b : s) {
        c ^= b;
        for (int k = 0; k < 8; k++) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    }
    return c ^ 0xFFFFFFFFu;
}

// Appends the low bytes of v, least significant first, whatever the host byte order: 0x1234 in 2
// bytes becomes 34 12. Higher bytes are dropped; bytes must not exceed 4, or the shift would reach
// the width of v.
void put(std::string &s, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; i++) s.push_back((char)(v >> (8 * i)));
}

// A file with a correct checksum over the given entries and count.
std::string craft(uint32_t count, const std::string &entries) {
    std::string s = "NREXXMAC";
    put(s, 1, 4);
    put(s, count, 4);
    s += entries;
    // The checksum covers everything before it, header included, so it has to be computed and
    // appended last.
    put(s, fileCrc(s), 4);
    return s;
}

// The lengths are written as given and never compared with rest, which lets a case claim more or
// fewer bytes than it supplies. entry(2, 1, 3, "ABimg") gives 8 bytes of fields and then 5 of
// data: name AB, image img.
std::string entry(uint32_t nameLength, uint32_t pos, uint32_t imageLength, const std::string &rest) {
    std::string s;
    put(s, nameLength, 2);
    put(s, pos, 2);
    put(s, imageLength, 4);
    return s + rest;
}

}  // namespace

TEST_F(ApiMacro, BadStructureWithValidChecksumIsRejected) {
    std::string ok = entry(2, 1, 3, "ABimg");
    struct Case { const char *what; std::string file; };
    // Every file here passes the checksum, so only the structure checks can reject it. An image
    // length of 0xFFFFFFFF would wrap if added to an offset in 32 bits, and "abX" repeats the name
    // AB because names ignore case.
    std::vector<Case> cases = {
        {"count beyond the entries", craft(2, ok)},
        {"name past the end", craft(1, entry(200, 1, 3, "ABimg"))},
        {"image past the end", craft(1, entry(2, 1, 0xFFFFFFFFu, "ABimg"))},
        {"empty name", craft(1, entry(0, 1, 3, "img"))},
        {"empty image", craft(1, entry(2, 1, 0, "AB"))},
        {"bad position", craft(1, entry(2, 3, 3, "ABimg"))},
        {"duplicate names", craft(2, ok + entry(2, 2, 1, "abX"))},
        {"bytes after the entries", craft(1, ok + "zz")},
        {"NUL in a name", craft(1, entry(2, 1, 3, std::string("A\0img", 5)))},
    };
    for (const Case &c : cases) {
        std::string p = path("crafted");
        writeFile(p, c.file);
        EXPECT_EQ(RexxLoadMacroSpace(0, nullptr, p.c_str()), RXMACRO_SIGNATURE_ERROR) << c.what;
        // In several cases the first entry is sound and the fault comes later, so finding AB here
        // would mean a load that added entries before checking the whole file.
        EXPECT_EQ(RexxQueryMacro("AB", nullptr), RXMACRO_NOT_FOUND) << c.what;
    }
    std::string p = path("crafted");
    // The same entry with the right count must load, so the cases above fail for their altered
    // parts alone.
    writeFile(p, craft(1, ok));
    ASSERT_EQ(RexxLoadMacroSpace(0, nullptr, p.c_str()), RXMACRO_OK);
    EXPECT_EQ(image("AB"), "img");
}
