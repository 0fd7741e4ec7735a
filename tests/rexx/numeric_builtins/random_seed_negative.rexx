/* A seed must not be negative. */
say random(3, 3, 0)
say random(, , -1)
