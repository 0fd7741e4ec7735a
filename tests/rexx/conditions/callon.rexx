/* CALL ON: delayed handlers, DELAY state, NOVALUE, FAILURE handled by ERROR */
call on notready name nr
xv = linein('no-such-file.txt')
say 'after linein' '['xv']'
xv = linein('no-such-file.txt') || linein('no-such-file.txt')
say 'after two'
signal on novalue
say 'value' y
exit
nr:
  say 'handler' condition('C') condition('D') condition('I') condition('S')
  return
novalue:
  say 'novalue' condition('D') sigl
  call on halt
  call off halt
  signal on error
  say condition('C')
