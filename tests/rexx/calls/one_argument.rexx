/* Calls of internal routines with one argument that is a variable, a
   literal or a whole-number expression: results that are the argument or a
   part of it, the argument's value changed by the routine, operands of the
   enclosing expression kept, lists that only start like one argument, and an
   error in the argument. */
k = 7; big = k * 10000000; v = 'value' || k
say same(k + 1) same(big + 1) same(k > 1) same(v) same('lit') same(k)
say part(big + 1) part(big + 2) part(v) 1 + part(k * 11111) + 1
say 10 + same(k * 3) * 2 - same(k - 9) '|' length(same(big + 3)) same(v) || same(k + 1)
say count(k + 1) count() count(, k + 1) count(k + 1, 2) count(k + 1,) count(k)
say exists(k + 1) exists() exists(, 1) exists(unset) same(unset)
say twice(k + 1) twice(twice(k + 1)) twice(same(k) + 1)
say change(v) v change(big) big
w = copies('ab', 20); say w || changew(k + 1) || w
signal on syntax
say same(k / 0)
exit
syntax:
say 'syntax' rc 'line' sigl k v
exit
same: procedure
  parse arg a
  return a
part: procedure
  return substr(arg(1), 2, 3)
change: procedure expose v big
  parse arg a
  v = 'new'; big = 0
  return a
changew: procedure expose w
  w = copies('xy', 20)
  return arg(1)
count: procedure
  return arg()
exists: procedure
  return arg(1, 'E') || arg(1, 'O')
twice:
  return arg(1) * 2
