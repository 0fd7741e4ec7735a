/* The numeric built-in functions. */
call show 'abs(-12.30)', 'abs(-0)', 'sign(-0.0)', "sign(' 7 ')", 'sign(-3E-5)', 'abs(-1234567891)'
call show 'trunc(12.789)', 'trunc(12.789, 2)', 'trunc(-0.5)', 'trunc(1.5, 3)', 'trunc(1.9999999999)'
call show 'trunc(1E+12)', 'trunc(-12.789, 1)', 'trunc(-0.05, 1)'
call show "'['format(3, 4)']'", "'['format(1.73, 4, 0)']'", 'format(1.5, , 3)', "'['format(-1.5, 5, 2)']'"
call show 'format(12345.73, , , 2, 2)', 'format(1.234573E+04, , , 0)', 'format(12345.73, , , 1, 2)'
call show "'['format(1.5, , , 3, 0)']'", 'format(15, , , 3, 0)', 'format(0.005, , 2)', 'format(-0.004, , 2)'
call show 'format(9.996, , 2)', 'format(99999.6, , 0, , 5)', 'format(1.50)', 'format(12345678901)'
call show 'format(1E-20)', 'format(1.0E-20, , 3)', 'format(0)', 'format(0.000, , 2)'
call show 'max(1, 3, 2)', 'min(1, 3, 2)', 'max(1.0, 1)', 'min(1, 1.0)', 'max(-1E+3, -5.50)', 'min(0.1, -0)'
call show 'max(1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20)'
call show 'digits()', 'fuzz()', 'form()', 'random(5, 5)'
call show "datatype('')", "datatype(' 12 ')", "datatype('1e')", "datatype('', 'X')", "datatype('', 'Q')"
call show "datatype('1 1', 'B')", "datatype('0110', 'b')", "datatype('0F 1', 'X')", "datatype('0F 12', 'X')"
call show "datatype('3.0', 'W')", "datatype('3.5', 'W')", "datatype('1E9', 'W')", "datatype('Ab1', 'A')"
call show "datatype('A.B', 'S')", "datatype('.', 'S')", "datatype('1abc', 'S')", "datatype('a+b', 'S')"
call show "datatype('aBc', 'L')", "datatype('abc', 'l')", "datatype('aBc', 'M')", "datatype('ABC', 'u')"
call show "datatype('1.5e3', 'N')", "datatype('1.5e', 'N')", "datatype(' - 1 ', 'Number')"

/* A seed repeats its sequence; equal bounds do not advance it. */
a = random(1, 1000, 12345)
do 5
  a = a random(1, 1000)
end
b = random(1, 1000, 12345)
do 5
  b = b random(1, 1000)
end
say (a == b) words(a)
c = random(, , 7) random(5, 5) random()
d = random(, , 7) random()
say (word(c, 1) word(c, 3) == d)
big = random(1000000)
say datatype(big, 'W') (big >= 0) (big <= 1000000)

numeric digits 5
numeric form engineering
say digits() form() format(123456) abs(-1.0E-20) max(1.2345, 1.23456) format(12345.73, , , 2, 2)
numeric digits 20
numeric fuzz 3
say fuzz() datatype(123456789012345, 'W') format(12345678901) max(1, 1.0000000000000001)
exit

show: procedure
  do i = 1 to arg()
    say arg(i) '=>' evaluate(arg(i))
  end
  return

evaluate: procedure
  interpret 'r =' arg(1)
  return r
