/* Internal calls: RESULT, SIGL, functions, recursion, EXIT from deep inside. */
call sub
say 'result' result
call noresult
say 'dropped' result
say 'fn' double()
say 'sigl' line()
x = 0
do i = 1 to 1000
  x = x + inc()
end
say 'sum' x
n = 10
say 'fact' fact()
level = 0
call deep
say 'not reached'
exit
sub: return 'one'
noresult: return
double: return 21 * 2
line: return sigl
inc: return i
fact:
  if n <= 1 then return 1
  n = n - 1
  return (n + 1) * fact()
deep:
  level = level + 1
  if level = 20 then exit 'deep' level
  call deep
  return
