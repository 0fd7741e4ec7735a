/* Every argument of MAX is required. */
say max(1, 2)
say max(1, , 2)
