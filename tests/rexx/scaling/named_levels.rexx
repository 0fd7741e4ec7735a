/* Variables made at run time (VALUE, INTERPRET) keep to their procedure
   levels and are shared through EXPOSE like those the program names. */
call value 'Alpha', 'a1'
interpret 'Beta.1 = "b1"'
call value 'gamma.', 'g-default'
say value('ALPHA') value('beta.1') value('Gamma.7')
call hidden
say 'after hidden:' value('alpha') value('Delta')
names = 'alpha beta.'
call shared
say 'after shared:' value('alpha') value('beta.1') value('beta.2') value('beta.3') value('epsilon')
call deep 3
say 'after deep:' value('level')
drop value
call value 'Alpha'
interpret 'drop alpha'
say 'dropped:' value('alpha') symbol('alpha')
exit

hidden: procedure
  say 'hidden:' symbol('alpha') value('alpha') symbol('beta.1')
  call value 'alpha', 'inner'
  call value 'delta', 'd'
  say 'hidden set:' value('alpha') value('delta')
  return

shared: procedure expose (names)
  say 'shared:' value('alpha') value('beta.1')
  call value 'alpha', 'a2'
  interpret 'beta.2 = "b2"; epsilon = "e"'
  call twice
  return

twice: procedure expose alpha beta.3
  call value 'alpha', value('alpha')'+'
  call value 'beta.3', 'b3'
  return

deep: procedure
  arg n
  call value 'level', n
  if n > 0 then call deep n - 1
  say 'deep' n':' value('level')
  return
