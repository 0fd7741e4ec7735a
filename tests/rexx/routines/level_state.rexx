/* Entries a procedure level saves over older ones come back whole when the
   level ends, by RETURN or otherwise: names made at run time (their names
   and lookup stay usable), stems exposed a compound at a time, variables
   dropped or exposed inside (also from a level that never had them),
   values handed back as results, SIGL. */
failed = 0
names = 'zz.1 zz.k'
interpret 'zz.1 = "one"; zz.2 = "two"; zz.k = "kay"; yy = "why"'
call value 'Alpha', 'a1'
call partly
failed = failed + expect('named stem', value('zz.1') value('zz.2') value('zz.k'), 'ONE two KAY')
failed = failed + expect('named simple', value('yy') value('alpha'), 'why a1')
interpret 'zz.3 = "three"; drop zz.2; yy = yy"!"'
failed = failed + expect('named after', value('zz.2') value('zz.3') value('yy'), 'ZZ.2 three why!')
call partly
failed = failed + expect('named again', value('zz.1') symbol('zz.2') value('zz.3'), 'ONE LIT three')
n = 'outer'
cases = 'keep drop expose value sigl signal'
do i = 1 to words(cases)
  c = word(cases, i)
  r = levels(c, 3)
  failed = failed + expect(c 'result', r, c':3')
  failed = failed + expect(c 'caller n', n, 'outer')
end
failed = failed + expect('sigl at top', sigl, 21)
v = 'top'
failed = failed + expect('exposed past a level', past(), 'from inner|inner')
failed = failed + expect('exposed past, top', v, 'top')
if failed = 0 then say 'all passed'
exit failed
partly: procedure expose (names)
  interpret 'zz.1 = translate(zz.1); zz.k = translate(zz.k); zz.2 = "inner"; yy = "hidden"'
  call value 'alpha', 'inner'
  return
levels: procedure expose cases
  parse arg how, n
  if n > 0 then do
    v = levels(how, n - 1)
    if symbol('n') \== 'VAR' | n \== arg(2) then return 'lost n at' arg(2)
    return how':'n
  end
  select
    when how = 'drop' then drop n
    when how = 'expose' then return exposer()
    when how = 'value' then return value('n', 'set')
    when how = 'sigl' then return sigl
    when how = 'signal' then signal out
    otherwise nop
  end
  return n
out:
  return 'out'
past: procedure
  call inner
  w = v
  call inner
  return w'|'v
inner: procedure expose v
  if symbol('v') == 'VAR' then v = 'inner'
  else v = 'from inner'
  return
exposer: procedure expose n
  n = 'exposed'
  return n
