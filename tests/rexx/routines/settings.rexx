/* A routine starts with its caller's settings; what it changes (ADDRESS,
   NUMERIC, OPTIONS, traps, the current condition, the clock of its clause)
   is its own and the caller's come back on return. A trapped error goes on
   in the routine that failed, with that routine's settings. */
numeric digits 7; numeric fuzz 1; numeric form engineering
address first
address second
call show 'main'
call change 1
call show 'after change'
call change 0
call show 'after change by function'
signal on novalue name nv
call trapsOff
say 'main still traps:' missing
back:
signal on syntax name syn
call failing
say 'main after failing:' digits() address()
exit
show:
  say arg(1)':' digits() fuzz() form() address() 'condition' '['condition('C')']'
  return
change:
  call show 'change sees'
  numeric digits 20; numeric fuzz 3; numeric form scientific
  address third
  address fifth
  address
  call on error name errTrap
  call show 'change has'
  if arg(1) then return
  return 1
trapsOff:
  signal off novalue
  say 'no trap here:' missing
  return
nv:
  say 'trapped' condition('D') 'in main'
  signal back
failing: procedure
  numeric digits 30
  address fourth
  signal on novalue name inner
  t = time('L') || wait() || time('L')
  say 'one clause, one clock reading:' (left(t, 15) == right(t, 15))
  call deeper
  say 'failing after deeper:' result digits() address()
  return
deeper: procedure
  numeric digits 40
  return 1 + 'a'
inner:
  say 'novalue trapped in' condition('D') digits() address()
  return 'from inner'
wait: procedure
  do i = 1 to 20000; end
  return time('L')
syn:
  say 'syntax trapped:' rc digits() address() 'sigl' sigl
  say 'the trap of failing is inherited:' nothing
  say 'main after failing:' result digits() address()
  exit
