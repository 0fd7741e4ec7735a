/* Arithmetic, strings, stems, routines, PARSE and INTERPRET. */
numeric digits 30
x = 2 ** 64 / 7
say 'x' x format(x, , 3)
s = 'The quick brown fox'
parse var s a b rest
say a '|' b '|' rest '|' words(s) reverse(b) translate(rest)
do i = 1 to 12
  t.i = copies(i, i)
end
say t.12 length(t.12)
say fact(15) square(12)
interpret 'y = 6 * 7'
say 'y' y d2x(y) c2x('ok') x2c('4142')
say space(' a  b  c ') strip('  z  ') overlay('X', 'abcd', 2)
c. = 0
do i = 1 to 30
  w = 'K' || i // 4
  c.w = c.w + 1000
  if c.w > 0 then c.w = c.w - 1
end
say c.K0 c.K1 c.K3
exit

fact: procedure
  arg n
  if n < 2 then return 1
  return n * fact(n - 1)
