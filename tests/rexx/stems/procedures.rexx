/* Procedure levels: hiding, EXPOSE of variables, stems and compounds */
a.1 = 'caller one'; a.2 = 'caller two'; x = 'x caller'; y = 'y caller'
call sub
say a.1 '|' a.2 '|' x '|' y
call whole
say a.1 '|' a.2 '|' a.3
say z
v = 'value'
call dropper
say v
call setter
say v
p = 1; q = 2; s.3 = 3; names = 'p s.3'
drop (names)
say p q s.3 names
list = 'e1 e2.'
e1 = 'first'; e2.5 = 'five'
call exposer
say e1 e2.5 e2.6
exit

sub: procedure expose a.1 x
  say a.1 '|' a.2 '|' x '|' y
  a.1 = 'set in sub'; a.2 = 'local'; x = 'x sub'; y = 'y sub'; z = 'z sub'
  return

whole: procedure expose a.
  a. = 'all'
  a.3 = 'three'
  return

dropper: procedure expose v
  drop v
  return

setter: procedure expose v
  v = 'again'
  return

exposer: procedure expose (list)
  say list e1 e2.5
  e1 = 'changed'; e2.6 = 'six'
  return
