// Stored images in extended attributes: round trip, currency, damage, size limit.
#include <gtest/gtest.h>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <random>
#include <string>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>
#include "test_context.h"
#include "translate/image.h"

namespace {

// Checks the images that saveToAttributes puts into four extended attributes of a source file and
// that loadFromAttributes and hasCurrentStoredImage read back. The fixture gives a test its own
// context, directory and source file; build() assembles an image by hand, without translating that
// file. The tests save it, then disturb the file's times, size or attribute bytes and ask again.
// The order of this array matters: index 0 is the 68-byte control record and index 3 the token
// cells, as the first test's size checks show.
const char *const NAMES[4] = {"user.REXX.METACONTROL", "user.REXX.LITERALPOOL", "user.REXX.VARIABLEBUF",
                              "user.REXX.TOKENSIMAGE"};

// Mode "wb" truncates an existing file in place, so its attributes survive a rewrite and a stale
// image has to be noticed by its stamp. The assertion needs a void function and ends this helper,
// not the calling test.
void writeFile(const std::string &path, const std::string &content) {
    FILE *f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(content.data(), 1, content.size(), f);
    std::fclose(f);
}

struct timespec mtimeOf(const std::string &path) {
    struct stat st;
    stat(path.c_str(), &st);
    return st.st_mtim;
}

// utimensat takes the access time first and the modification time second.
void setTimes(const std::string &path, struct timespec atime, struct timespec mtime) {
    struct timespec ts[2] = {atime, mtime};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), ts, 0), 0);
}

// A size of 0 asks for the length alone, so an empty attribute still counts and a missing one
// gives -1.
int countStoredAttributes(const std::string &path) {
    int n = 0;
    for (const char *name : NAMES)
        if (getxattr(path.c_str(), name, nullptr, 0) >= 0) n++;
    return n;
}

// A directory whose file system takes user attributes of the given total size.
std::string attributeDirectory(size_t bytes) {
    std::vector<std::string> candidates;
    if (const char *t = std::getenv("TMPDIR")) candidates.push_back(t);
    candidates.push_back("/tmp");
    candidates.push_back("/dev/shm");
    for (const std::string &base : candidates) {
        std::string dir = base + "/nrexx-image-XXXXXX";
        // mkdtemp replaces the X characters inside the string itself; a base that is absent or not
        // writable is passed over.
        if (!mkdtemp(dir.data())) continue;
        std::string probe = dir + "/probe";
        writeFile(probe, "x");
        // Probes with a value of the full size, since a file system may take a short attribute and
        // still refuse a long one.
        std::string value(bytes, 'v');
        bool ok = setxattr(probe.c_str(), "user.nrexx.probe", value.data(), value.size(), 0) == 0;
        unlink(probe.c_str());
        if (ok) return dir;
        rmdir(dir.c_str());
    }
    return "";
}

struct StoredImage : ::testing::Test {
    InvocationContext *ctx = nullptr;
    std::string dir, file;
    void SetUp() override {
        ctx = makeTestContext();
        dir = attributeDirectory(2048);
        // Skipping leaves SetUp before file is set, but TearDown still runs. Hence the context is
        // made first and TearDown tests both paths for being empty.
        if (dir.empty()) GTEST_SKIP() << "no file system here accepts user extended attributes";
        file = dir + "/prog.rexx";
        writeFile(file, "say 'hello'\n");
    }
    void TearDown() override {
        if (!file.empty()) unlink(file.c_str());
        if (!dir.empty()) rmdir(dir.c_str());
        destroyTestContext(ctx);
    }
    // An image with some cells and literals; extra makes it bigger.
    ProgramImage build(size_t extraLiterals = 0) {
        ImageBuilder b{};
        ProgramImage im{};
        // A nonzero answer means an error jumped to the recovery point and the rest of the body
        // did not run.
        int v = runRecovering(ctx, [&] {
            imageBuildStart(ctx, &b, false);
            appendCell(ctx, &b, KW_SAY, 1);
            appendCell(ctx, &b, TK_STRING, addLiteral(ctx, &b, "hello", 5));
            appendCell(ctx, &b, CL_ASSIGN, 2);
            appendCell(ctx, &b, TK_SYMBOL, addVariable(ctx, &b, "x", 1));
            // The texts differ from one another, so the literal pool grows along with the cells.
            for (size_t k = 0; k < extraLiterals; k++) {
                std::string s = "literal number " + std::to_string(k);
                appendCell(ctx, &b, TK_STRING, addLiteral(ctx, &b, s.data(), s.size()));
            }
            appendCell(ctx, &b, CL_EOF, 2);
            finishImage(ctx, &b, 2, &im);
        });
        EXPECT_EQ(v, 0);
        return im;
    }
};

TEST_F(StoredImage, SavedImageReadsBackAndKeepsTheModificationTime) {
    ProgramImage im = build();
    struct timespec before = mtimeOf(file);
    ASSERT_TRUE(saveToAttributes(ctx, file.c_str(), &im, nullptr));
    struct timespec after = mtimeOf(file);
    // The stored stamp holds the modification time, so a save that moved it would make its own
    // image stale.
    EXPECT_EQ(before.tv_sec, after.tv_sec);
    EXPECT_EQ(before.tv_nsec, after.tv_nsec);
    EXPECT_EQ(countStoredAttributes(file), 4);
    EXPECT_EQ(getxattr(file.c_str(), NAMES[0], nullptr, 0), 68);
    EXPECT_EQ(getxattr(file.c_str(), NAMES[3], nullptr, 0), (ssize_t)im.tokensSize);

    ProgramImage got{};
    ASSERT_TRUE(loadFromAttributes(ctx, file.c_str(), &got));
    // The sizes must agree before memcmp, which would otherwise read past the shorter buffer.
    ASSERT_EQ(got.tokensSize, im.tokensSize);
    ASSERT_EQ(got.literalsSize, im.literalsSize);
    ASSERT_EQ(got.variablesSize, im.variablesSize);
    EXPECT_EQ(std::memcmp(got.tokens, im.tokens, im.tokensSize), 0);
    EXPECT_EQ(std::memcmp(got.literals, im.literals, im.literalsSize), 0);
    EXPECT_EQ(std::memcmp(got.variables, im.variables, im.variablesSize), 0);
    EXPECT_TRUE(hasCurrentStoredImage(ctx, file.c_str()));
    releaseProgramImage(ctx, &got);

    // The control record: tag, level, system and version texts.
    uint8_t meta[68];
    ASSERT_EQ(getxattr(file.c_str(), NAMES[0], meta, 68), 68);
    EXPECT_EQ(readU16(meta), 60000);
    EXPECT_EQ(readU16(meta + 2), 12);
    // Both texts are padded to fixed widths: 9 bytes from offset 4 end at 13, where the 24-byte
    // version text starts.
    EXPECT_EQ(std::string((char *)meta + 4, 9), "NURV     ");
    EXPECT_EQ(std::string((char *)meta + 13, 24), "REXXTEV 4.00 24 Oct 1997");
    EXPECT_EQ(readU32(meta + 56), 12u);   // file size
}

TEST_F(StoredImage, CurrencyFollowsContentTimeAndSizeOnly) {
    ProgramImage im = build();
    ASSERT_TRUE(saveToAttributes(ctx, file.c_str(), &im, nullptr));
    struct stat st;
    stat(file.c_str(), &st);
    const struct timespec t0 = st.st_mtim, a0 = st.st_atim;

    // Access time and permissions are not part of currency.
    setTimes(file, {a0.tv_sec + 100, 5}, t0);
    // chmod also moves the inode change time, so this shows that the change time is not compared
    // either.
    chmod(file.c_str(), 0444);
    EXPECT_TRUE(hasCurrentStoredImage(ctx, file.c_str()));
    chmod(file.c_str(), 0644);

    // A second write within the same second: only the nanoseconds differ.
    setTimes(file, a0, {t0.tv_sec, (t0.tv_nsec + 1) % 1000000000});
    EXPECT_FALSE(hasCurrentStoredImage(ctx, file.c_str()));
    // One second later with the same nanoseconds (the packed stamp keeps
    // only even seconds).
    setTimes(file, a0, {t0.tv_sec ^ 1, t0.tv_nsec});
    // Flipping the lowest bit stays within an even and odd pair, 1000 to 1001 or 1001 to 1000,
    // which a stamp of even seconds cannot tell apart.
    EXPECT_FALSE(hasCurrentStoredImage(ctx, file.c_str()));
    setTimes(file, a0, t0);
    EXPECT_TRUE(hasCurrentStoredImage(ctx, file.c_str()));

    // Same time, different size.
    truncate(file.c_str(), 5);
    // truncate sets a new modification time; putting t0 back leaves 5 bytes against 12 as the sole
    // difference.
    setTimes(file, a0, t0);
    EXPECT_FALSE(hasCurrentStoredImage(ctx, file.c_str()));

    // Real edits right after one another.
    writeFile(file, "say 'one'\n");
    // The image was not built from this text: saving stamps the file as it is now and does not
    // compare contents.
    ASSERT_TRUE(saveToAttributes(ctx, file.c_str(), &im, nullptr));
    EXPECT_TRUE(hasCurrentStoredImage(ctx, file.c_str()));
    writeFile(file, "say 'two'\n");
    // Both texts are 10 bytes long, so the time has to reveal the edit.
    EXPECT_FALSE(hasCurrentStoredImage(ctx, file.c_str()));
}

TEST_F(StoredImage, SaveRefusesWhenTheFileChangedSinceItWasRead) {
    ProgramImage im = build();
    int fd = open(file.c_str(), O_RDONLY);
    SourceStamp atRead;
    ASSERT_TRUE(readSourceStamp(fd, &atRead));
    close(fd);
    EXPECT_TRUE(saveToAttributes(ctx, file.c_str(), &im, &atRead));
    struct timespec t = mtimeOf(file);
    setTimes(file, t, {t.tv_sec, (t.tv_nsec + 7) % 1000000000});
    // Seven nanoseconds are enough for a refusal when a stamp is passed; the other tests pass null
    // and have no earlier stamp to compare.
    EXPECT_FALSE(saveToAttributes(ctx, file.c_str(), &im, &atRead));
}

TEST_F(StoredImage, DamagedAttributesAreIgnored) {
    ProgramImage im = build(20);
    ASSERT_TRUE(saveToAttributes(ctx, file.c_str(), &im, nullptr));
    std::vector<std::vector<uint8_t>> values(4);
    for (int k = 0; k < 4; k++) {
        ssize_t n = getxattr(file.c_str(), NAMES[k], nullptr, 0);
        ASSERT_GT(n, 0);
        values[k].resize((size_t)n);
        ASSERT_EQ(getxattr(file.c_str(), NAMES[k], values[k].data(), (size_t)n), n);
    }
    const struct timespec t0 = mtimeOf(file);
    std::mt19937 rng(4242);
    for (int k = 0; k < 4; k++) {
        for (int round = 0; round < 300; round++) {
            std::vector<uint8_t> v = values[k];
            // Each kind of damage gets 75 of the 300 rounds: one flipped bit, three overwritten
            // bytes, a shorter value (possibly empty), one extra byte.
            switch (round % 4) {
            case 0: v[rng() % v.size()] ^= (uint8_t)(1u << (rng() % 8)); break;
            case 1: for (int j = 0; j < 3; j++) v[rng() % v.size()] = (uint8_t)rng(); break;
            case 2: v.resize(rng() % v.size()); break;
            default: v.push_back((uint8_t)rng()); break;
            }
            ASSERT_EQ(setxattr(file.c_str(), NAMES[k], v.data(), v.size(), 0), 0);
            ProgramImage got{};
            ASSERT_FALSE(loadFromAttributes(ctx, file.c_str(), &got)) << NAMES[k] << " round " << round;
        }
        // Puts the good bytes back so that the next pass damages a single attribute.
        ASSERT_EQ(setxattr(file.c_str(), NAMES[k], values[k].data(), values[k].size(), 0), 0);
        EXPECT_TRUE(hasCurrentStoredImage(ctx, file.c_str()));
        // A missing piece.
        removexattr(file.c_str(), NAMES[k]);
        EXPECT_FALSE(hasCurrentStoredImage(ctx, file.c_str())) << NAMES[k];
        ASSERT_EQ(setxattr(file.c_str(), NAMES[k], values[k].data(), values[k].size(), 0), 0);
    }
    EXPECT_EQ(mtimeOf(file).tv_nsec, t0.tv_nsec);
    EXPECT_TRUE(hasCurrentStoredImage(ctx, file.c_str()));
}

TEST_F(StoredImage, SaveIsAllOrNothing) {
    // Beyond the 64 KiB attribute list nothing is written at all.
    ProgramImage big = build(4000);
    // The texts alone come to 74890 bytes: 10 of 16, 90 of 17, 900 of 18 and 3000 of 19.
    ASSERT_GT(big.tokensSize + big.literalsSize, 65536u);
    EXPECT_FALSE(saveToAttributes(ctx, file.c_str(), &big, nullptr));
    EXPECT_EQ(countStoredAttributes(file), 0);
    // Growing images: whatever the file system accepts is complete, and a
    // refused save leaves nothing behind (ext4 keeps about 4 KiB per file).
    for (size_t extra : {50, 200, 400, 800, 1500}) {
        ProgramImage im = build(extra);
        bool saved = saveToAttributes(ctx, file.c_str(), &im, nullptr);
        // Nothing is cleared between sizes, so a refused save must also have removed the
        // attributes left by the smaller image before it.
        EXPECT_EQ(countStoredAttributes(file), saved ? 4 : 0) << extra;
        EXPECT_EQ(hasCurrentStoredImage(ctx, file.c_str()), saved) << extra;
    }
    // No file, or a directory: nothing to save or load.
    ProgramImage im = build();
    EXPECT_FALSE(saveToAttributes(ctx, (dir + "/absent").c_str(), &im, nullptr));
    EXPECT_FALSE(loadFromAttributes(ctx, (dir + "/absent").c_str(), &im));
    EXPECT_FALSE(saveToAttributes(ctx, dir.c_str(), &im, nullptr));
}

}  // namespace
