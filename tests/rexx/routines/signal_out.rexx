/* SIGNAL inside nested calls: to a label, from a trapped condition in a
   routine that inherited the trap, and out of a loop and an INTERPRET. The
   routine goes on at the label; its callers' loops and traps are as they
   were. */
call outer
say 'outer gave:' result
signal on novalue name caught
phase = 1
call sub
say 'main after sub, condition' '['condition('C')']' 'phase' phase
phase = 3
say undefined
exit
outer: procedure
  call middle
  return 'middle gave' result
middle:
  do i = 1 to 3
    call inner i
    say 'middle pass' i 'inner gave' result
  end
  return 'end of middle'
inner:
  if arg(1) = 2 then do forever
    interpret 'do 2; signal jumped; end'
  end
  return 'normally'
jumped:
  say 'jumped at' arg(1) 'sigl' sigl
  return 'from jumped'
sub:
  call level 1
  say 'sub after level, trap fires again:' x
  return
level: procedure expose phase
  parse arg depth
  if depth < 3 then do
    call level depth + 1
    return
  end
  say y
  say 'not reached'
caught:
  say 'caught' condition('C') condition('D') 'phase' phase 'sigl' sigl
  if phase = 1 then do
    phase = 2
    return
  end
  if phase = 2 then return
  say 'end'
  exit
