/* A numeric option must be a whole number. */
say trunc(1.55, 1)
say trunc(1.55, 1.5)
