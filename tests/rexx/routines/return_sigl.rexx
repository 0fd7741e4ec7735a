/* SIGL around calls made within a RETURN expression of routines that start
   with PROCEDURE and PARSE ARG: the caller's SIGL must be the call's line
   whenever anything reads it (a later term, VALUE, a routine sharing the
   level, INTERPRET, a SIGNAL trap), and a routine without a level of its own
   leaves it set for its caller. */
failed = 0
x = shared(1)
failed = failed + expect('shared level', sigl, 31)
failed = failed + expect('later term', term(1), 33)
failed = failed + expect('VALUE', byValue(1), 35)
failed = failed + expect('sharing routine', byRoutine(1), '143 37')
failed = failed + expect('INTERPRET', interpreted(1), 39)
failed = failed + expect('trap', trapped(1), 'error 41 line 42')
failed = failed + expect('nested', nest(3), 3)
failed = failed + expect('restored', sigl, 14)
failed = failed + expect('compound tail', tail(1), 'T51')
failed = failed + expect('exposed', exposed(), 56); if failed = 0 then say 'all passed'
exit failed

expect: procedure
  parse arg what, got, want
  if got == want then return 0
  say 'FAILED' what': got ['got'] want ['want']'
  return 1
one: procedure
  parse arg v
  return v
plain:
  return sigl
shared:
  return one(1) + one(1) - 1
term: procedure
  return one(1) * 0 + sigl
byValue: procedure
  return one(1) * 0 + value('SIGL')
byRoutine: procedure
  return one(1) + 142 plain()
interpreted: procedure
  interpret 'return one(1) * 0 + sigl'
trapped: procedure
  signal on syntax name caught
  return one(1) + 'x'
caught:
  return 'error' rc 'line' sigl
nest: procedure
  parse arg n
  if n = 0 then return 0
  return nest(n - 1) + one(1)
tail: procedure
  t.51 = 'T51'
  return left(one(''), 0) || t.sigl
exposed: procedure expose sigl
  x = viaExpose(1)
  return sigl
viaExpose: procedure expose sigl
  return one(1)
