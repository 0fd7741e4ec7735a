/* PARSE ARG and ARG with one variable: the first argument exactly as it is,
   an omitted or empty one as the null string, ARG in upper case; other
   templates as before. */
call one '  spaced  out  '
call one ''
call one
call one , 'second'
call one 'lower Case 12'
call upperOne 'lower Case'
call upperOne 'NO LOWER 12'
call upperOne
call two 'a b c', 'second'
say quote(ident('x y '))
call traced 'Traced Arg'
exit
one: procedure
  parse arg v
  say '['v']' length(v)
  return
upperOne: procedure
  arg v
  say '['v']'
  return
two: procedure
  parse arg p1, p2
  parse arg p3
  parse arg p4 .
  say '['p1']' '['p2']' '['p3']' '['p4']'
  return
ident: procedure
  parse arg same
  return same
quote: return '"'arg(1)'"'
traced: procedure
  trace r
  parse arg v
  arg w
  return
