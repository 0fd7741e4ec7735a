/* Calls of internal routines with one argument that is a variable, a
   literal or a whole-number expression: results that are the argument or a
   part of it, the argument's value changed by the routine, operands of the
   enclosing expression kept, lists that only start like one argument, and
   errors in the arguments. */
k = 7; big = k * 10000000; v = 'value' || k
say same(k + 1) same(big + 1) same(k > 1) same(v) same('lit') same(k)
say part(big + 1) part(big + 2) part(v) 1 + part(k * 11111) + 1
say 10 + same(k * 3) * 2 - same(k - 9) '|' length(same(big + 3)) same(v) || same(k + 1)
say count(k + 1) count() count(, k + 1) count(k + 1, 2) count(k + 1,) count(k)
say exists(k + 1) exists() exists(, 1) exists(unset) same(unset)
say twice(k + 1) twice(twice(k + 1)) twice(same(k) + 1)
say change(v) v change(big) big
w = copies('ab', 20); say w || changew(k + 1) || w
w = copies('cd', 20); say changew(k + 1, w) w
say pair(k + 1, k * 2) pair(k > 1, v, 'x') pair(k, same(k + 2) + 1, , ) pair(v,, 3)
signal on syntax
say pair(k + 1, k / 0)
exit
syntax:
say 'syntax' rc 'line' sigl k v
signal on syntax name many
say pair(k + 1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21)
many:
say 'syntax' rc 'line' sigl
signal on syntax name last
say same(k / 0)
last:
say 'syntax' rc 'line' sigl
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
  return arg(1) || arg(2)
pair: procedure
  return arg() || ':' || arg(1) || '/' || arg(2) || '/' || arg(3)
count: procedure
  return arg()
exists: procedure
  return arg(1, 'E') || arg(1, 'O')
twice:
  return arg(1) * 2
