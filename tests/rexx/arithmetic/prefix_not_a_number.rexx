/* A prefix minus needs a number. */
say -'1e2'
say -'1e2x'
