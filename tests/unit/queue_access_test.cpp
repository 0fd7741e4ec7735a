// The interpreter's side of the external data queue, called directly.
#include <gtest/gtest.h>
#include <string>
#include "host/queue_access.h"
#include "test_context.h"

namespace {

// Sends lines to a named queue with EXMODE on and off and reads them back, showing which ones were
// stored and in what order.
std::string text(StringRef r) { return r.isNoValue() ? "<novalue>" : std::string(r.data(), r.length()); }

TEST(QueueAccess, ExmodeRefusesALoneLeadByte) {
    InvocationContext *ctx = makeTestContext();
    ctx->dbcsRanges[0] = 0x81;
    ctx->dbcsRanges[1] = 0x9f;
    setQueueName(ctx, "exmodeq", 7);
    uint32_t dup;
    char name[251];
    ASSERT_EQ(RexxCreateQueue(name, sizeof name, "EXMODEQ", &dup), 0u);
    ctx->r.exmodeActive = 1;
    StringRef good = stringFromText(ctx, "ab\x81\x40");
    // 0x81 lies in the lead-byte range set above and here has no second byte; in good, 0x40
    // completes the pair.
    StringRef bad = stringFromText(ctx, "ab\x81");
    EXPECT_EQ(runRecovering(ctx, [&] { pushQueueLine(ctx, good, false); }), 0);
    EXPECT_EQ(runRecovering(ctx, [&] { pushQueueLine(ctx, bad, false); }), RECOVER_ERROR_REPORTED);
    EXPECT_EQ(ctx->errorNumber, 23);
    ctx->r.exmodeActive = 0;
    EXPECT_EQ(runRecovering(ctx, [&] { pushQueueLine(ctx, bad, true); }), 0);
    // Two lines, not three, as the refused push stored nothing. The next pull gives bad, pushed
    // last, so the flag true puts a line at the front.
    EXPECT_EQ(queuedCount(ctx), 2u);
    StringRef line;
    EXPECT_EQ(pullQueueLine(ctx, false, &line), 0u);
    EXPECT_EQ(text(line), "ab\x81");
    EXPECT_EQ(text(takeQueueLine(ctx)), "ab\x81\x40");
    EXPECT_EQ(text(takeQueueLine(ctx)), "<novalue>");
    RexxDeleteQueue("EXMODEQ");
    destroyTestContext(ctx);
}

}  // namespace
