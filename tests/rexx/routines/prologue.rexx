/* Routines that start with PROCEDURE and PARSE ARG (or ARG) of simple
   variables: arguments missing, omitted, more than the variables, the same
   variable twice, upper-casing, templates with patterns, EXPOSE, the clause
   count behind a later PROCEDURE, SIGL and RESULT, errors in arguments and
   in the body, SIGNAL within the body, and deep recursion. */
failed = 0
a = 'callerA'; b = 'callerB'
call three 1, 2
failed = failed + expect('two of three', result, '[1][2][]')
failed = failed + expect('caller kept', a b, 'callerA callerB')
failed = failed + expect('omitted', three(1, , 3), '[1][][3]')
failed = failed + expect('more args', three('x', 'y', 'z', 'w'), '[x][y][z]')
failed = failed + expect('none', three(), '[][][]')
failed = failed + expect('twice', twice('p', 'q'), 'q')
failed = failed + expect('ARG upper', upArg('Ab c', 'd'), 'AB C|D|2')
failed = failed + expect('ARG as is', upArg('AB C', '12'), 'AB C|12|2')
failed = failed + expect('PARSE UPPER', upParse('mixed Case'), 'MIXED CASE')
failed = failed + expect('words', words2(' one  two three '), 'one| two three ')
failed = failed + expect('pattern', pattern('k=v'), 'k|v')
failed = failed + expect('period', dot('first rest'), 'first')
failed = failed + expect('trailing comma', trailing('t', 'u'), 't')
x = 'shared'
failed = failed + expect('expose', exposing('e'), 'e shared')
failed = failed + expect('exposed set', x, 'changed')
failed = failed + expect('not visible', hidden('h'), 'h A')
failed = failed + expect('arg()', counts(1, , 3), '3 0 1 1')
call sigls 7
failed = failed + expect('SIGL inside', result, 'SIGL 82')
failed = failed + expect('SIGL after', sigl, 27)
failed = failed + expect('RESULT', noResult(1), 'dropped')
call siglExposed
failed = failed + expect('SIGL exposed', siglLine sigl, '31 89 89')
failed = failed + expect('fib', fib(15), 610)
failed = failed + expect('depth', depth(50), 50)
failed = failed + expect('later PROCEDURE', laterCall(), 'error 17 line 108')
failed = failed + expect('argument error', badArgument(), 'error 41 line 114')
failed = failed + expect('body error', bodyError(), 'error 41 line 122')
failed = failed + expect('signal in body', jumps(1) jumps(2) jumps(3), 'one two two')
signal on syntax name signalled
signal three
signalled:
failed = failed + expect('SIGNAL to it', rc sigl, '17 45')
if failed = 0 then say 'all passed'
exit failed
three: procedure
  parse arg p, q, r
  return '['p']['q']['r']'
twice: procedure
  parse arg v, v
  return v
upArg: procedure
  arg s, t
  return s'|'t'|'arg()
upParse: procedure
  parse upper arg s
  return s
words2: procedure
  parse arg w rest
  return w'|'rest
pattern: procedure
  parse arg k '=' v
  return k'|'v
dot: procedure
  parse arg w .
  return w
trailing: procedure
  parse arg p,;
  return p
exposing: procedure expose x
  parse arg v
  y = x; x = 'changed'
  return v y
hidden: procedure
  parse arg v
  return v a
counts: procedure
  parse arg p, q, r
  return arg() length(q) arg(2, 'O') arg(3, 'E')
sigls: procedure
  parse arg n
  inner = sigl
  call nothing
  return inner sigl
nothing: procedure
  parse arg z
  return
siglExposed: procedure expose sigl siglLine
  siglLine = sigl
  call nothing; siglLine = siglLine sigl
  return
noResult: procedure
  parse arg n
  result = 'dropped'
  return result
fib: procedure
  parse arg n
  if n < 2 then return n
  return fib(n - 1) + fib(n - 2)
depth: procedure
  parse arg n
  if n = 1 then return 1
  return depth(n - 1) + 1
laterCall:
  signal on syntax name laterCaught
  return later(1)
later: procedure
  parse arg n
  procedure
  return 'no error'
laterCaught:
  return 'error' rc 'line' sigl
badArgument:
  signal on syntax name badCaught
  return three(1 + 'x')
badCaught:
  return 'error' rc 'line' sigl
bodyError:
  signal on syntax name bodyCaught
  return inBody('z')
inBody: procedure
  parse arg v
  return v + 1
bodyCaught:
  return 'error' rc 'line' sigl
jumps: procedure
  parse arg n
  if n = 1 then signal one
  return 'two'
one:
  return 'one'
