/* Zero to a negative power is a division by zero. */
say 0 ** 2
say 0 ** -1
