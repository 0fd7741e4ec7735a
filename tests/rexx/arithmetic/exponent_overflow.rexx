/* A result exponent above 999999999 is error 42. */
say 1E999999999 + 0
say 1E999999999 * 10
