/* Division by divisors of one to ten digits (around a limb of nine digits)
   of dividends whose lengths fall around the group sizes of the division,
   with / % // and signs, at DIGITS 60. Each line: a digit sum and the ends
   of the quotient and of the remainder. */
numeric digits 60
divisors = '3 7 25 97 1445 57121 9999991 123456789 999999999 1000000000 1000000007'
lengths = '1 8 9 14 15 16 17 18 19 33 34 59 60'
do i = 1 to words(lengths)
  l = word(lengths, i)
  a = left(copies('9876543210', 7), l)
  do j = 1 to words(divisors)
    d = word(divisors, j)
    q = a / d
    say l d show(q) show(a % d) show(a // d) show(-a // d) show((a / 1e5) // d) show(a / (d / 1e3))
  end
end
exit
show: procedure
  parse arg v
  s = 0
  do k = 1 to length(v)
    c = substr(v, k, 1)
    if datatype(c, 'W') then s = s + c
  end
  if length(v) <= 24 then return v
  return s':'left(v, 10)'..'right(v, 10)
