/* An exponent wider than expp is error 40. */
say format(1E+10, , , 2)
say format(1E+100, , , 1)
