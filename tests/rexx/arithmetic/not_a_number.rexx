/* An operand that is not a number is error 41. */
x = 'abc'
say 1 + 1
say x + 1
