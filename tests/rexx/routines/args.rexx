/* PARSE, ARG, PUSH and QUEUE reach their instructions. */
parse value 'a b c' with x y z
say z y x
call sub 'one two', 3
say f('x', 'y')
push 'pushed'
queue 'queued'
pull l1
parse pull l2
say l1 '/' l2
exit
sub: parse arg p q, r
  arg u
  say p '|' q '|' r '|' u
  return
f: procedure
  parse arg s, t
  return t || s
