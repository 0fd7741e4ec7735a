// The queue channel serves only processes of its own user.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>
#include "host/queue_channel.h"

// Both ends of a socket pair belong to this process, so only its own effective user matches; a
// pipe is no socket and has no peer to ask, hence false.
TEST(QueueChannel, PeerOfAnotherUserIsRefused) {
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    EXPECT_TRUE(queuePeerAllowed(pair[0], geteuid()));
    EXPECT_FALSE(queuePeerAllowed(pair[0], geteuid() + 1));
    close(pair[0]);
    close(pair[1]);
    int notSocket[2];
    ASSERT_EQ(pipe(notSocket), 0);
    EXPECT_FALSE(queuePeerAllowed(notSocket[0], geteuid()));
    close(notSocket[0]);
    close(notSocket[1]);
}
