/* An integer quotient wider than DIGITS is error 26. */
say 999999999 % 1
say 1E9 % 1
