/* SIGNAL ON SYNTAX: RC, SIGL, CONDITION() and the trap turning off */
signal on syntax
say 'before'
x = 1 / 0
say 'not reached'
syntax:
say 'trapped' rc sigl condition('C') condition('I') condition('S')
signal on syntax name second
interpret 'y = ('
say 'not reached either'
second:
say 'second' rc sigl
call sub
say 'back' condition('C')
signal on syntax
signal value 'LAB'
lab:
say 'at lab' sigl
signal off syntax
signal value 'lab'
exit
sub:
  signal on syntax name inner
  say 'x' + 1
  inner:
  say 'inner' rc
  return
