/* SIGNAL ON SYNTAX, NOVALUE and ERROR; SIGL, RC and CONDITION(). */
signal on syntax
say 'before'
x = 1 / 0
say 'not reached'
syntax:
say 'syntax trapped: rc' rc 'sigl' sigl condition('C') condition('I')
say 'state after firing:' condition('S')
signal on novalue
y = undefined_var
say 'not reached'
novalue:
say 'novalue:' condition('D') 'line' sigl
signal on error
'exit 3'
say 'not reached'
error:
say 'error: rc' rc condition('D')
signal on syntax name handler
call sub
say 'not reached'
handler:
say 'in handler, rc' rc
signal off syntax
say 'off'
exit
sub:
  do i = 1 to 10
    if i = 3 then x = 'abc' + 1
  end
  return
