/* A power must be a whole number. */
say 2 ** 3.0
say 2 ** 0.5
