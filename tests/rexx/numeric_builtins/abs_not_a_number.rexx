/* ABS of a string that is not a number is error 41. */
say abs(-2)
say abs('abc')
