// Buffered stream output that cannot be written when the invocation ends is
// reported on standard error with the stream's name, and counted for the host.
#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include "streams/streams.h"
#include "test_context.h"

namespace {

std::string fileText(const char *path) {
    std::string text;
    if (FILE *f = std::fopen(path, "r")) {
        char buf[512];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
        std::fclose(f);
    }
    return text;
}

}  // namespace

TEST(StreamOutput, LostAtTheEndIsReportedWithTheStreamName) {
    char path[] = "/tmp/nrexx_lost_XXXXXX";
    int made = mkstemp(path);
    ASSERT_GE(made, 0);
    close(made);
    char errPath[] = "/tmp/nrexx_lost_err_XXXXXX";
    int errFile = mkstemp(errPath);
    ASSERT_GE(errFile, 0);
    int savedErr = dup(2);
    InvocationContext *ctx = makeTestContext();
    int32_t before = streamsLostCount();
    int v = runRecovering(ctx, [&] {
        initStreams(ctx);
        int code = 0;
        StreamRecord *s = openForOutput(ctx, stringFromText(ctx, path), false, &code);
        ASSERT_TRUE(s != nullptr);
        ASSERT_EQ(code, 0);
        // Buffered (space reserved): answered as written.
        EXPECT_EQ(writeStream(ctx, s, "abc", 3, true, &code), 0u);
        EXPECT_EQ(code, 0);
        // The file goes bad under the buffer: its handle now refuses writes.
        int full = open("/dev/full", O_WRONLY);
        ASSERT_GE(full, 0);
        dup2(full, s->handle);
        close(full);
        dup2(errFile, 2);
        closeAllStreams(ctx);
        dup2(savedErr, 2);
    });
    EXPECT_EQ(v, 0);
    close(savedErr);
    close(errFile);
    EXPECT_EQ(streamsLostCount(), before + 1);
    EXPECT_EQ(fileText(errPath), std::string("nrexx: error writing ") + path + ": No space left on device\n");
    destroyTestContext(ctx);
    unlink(path);
    unlink(errPath);
}
