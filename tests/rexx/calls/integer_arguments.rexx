/* Whole-number arguments computed by the call (n - 1 and the like) and
   whole-number results of expressions, at the edges of the shared small
   numbers, changed in place afterwards, kept after a routine returns, and
   under a small NUMERIC DIGITS. */
k = 1
x = k * 2 + 1; y = x; x = x + 1; x = x || 'a'; z = (k + 1) || (k + 998)
t = k + 999; u = k + 997; do j = 1 to 3; u = u + 1; end
say x y z t u (k + 2) * 3 length(k + 998) left(k + 4, 3)'|'
s.1 = 0; do 3; s.1 = s.1 + 1; end; tail = k + 5; s.tail = 'six'
say s.1 s.6 s.tail
say show(k - 1) show(k + 998) show(k + 999) show(k - 2) show(k * 5, k + 4)
say bump(k + 6) bump(k + 6) bump(k + 6)
say count(k + 2) count(k + 2)
kept.1 = keep(k + 40)
say kept.1 keep(k + 40) kept.1 kept.1 + 1
call setg k + 11
say g g + 0 datatype(g, 'W') length(g)
say fib(k + 14) chain(k + 9)
numeric digits 2
say show(k + 98) show(k + 99) show(k * 100)
exit
show: procedure
  return '['arg(1)']' || arg(2)
bump: procedure
  parse arg n
  n = n + 1
  n = n * 2
  return n
count: procedure
  do n = arg(1) to arg(1) + 2
  end
  return n arg(1)
keep: procedure
  return arg(1)
setg:
  g = arg(1)
  return
fib: procedure
  parse arg n
  if n < 2 then return n
  return fib(n - 1) + fib(n - 2)
chain: procedure
  parse arg n
  if n = 0 then return 'end'
  return n || chain(n - 1)
