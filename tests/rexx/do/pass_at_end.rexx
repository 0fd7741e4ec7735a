/* Loops whose END ends the pass (stepping the control variable, counting
   the passes): each line shows the values a loop gave and what its
   variable holds after it. */
call show 'up',       1,  5,  1
call show 'down',     10, 1,  -3
call show 'empty',    5,  4,  1
call show 'emptyd',   4,  5,  -1
call show 'carry',    7,  12, 1
call show 'carry9',   97, 103, 3
call show 'sign',     -3, 3,  2
call show 'signd',    2,  -2, -1
call show 'big',      999999996, 999999999, 1
call show 'zero',     0,  0,  7
call show 'nines',    -101, -99, 1
/* No TO: the loop ends by LEAVE. */
out = ''
do i = 5 by 4
  if i > 20 then leave
  out = out i
end
say 'noto' out '/' i
/* DIGITS and FUZZ changed in the body. */
out = ''
do i = 990 to 1100 by 40
  numeric digits 3
  out = out i
end
numeric digits
say 'digits' out '/' i
out = ''
do i = 98 to 104
  if i = 99 then numeric fuzz 7
  out = out i
end
numeric fuzz 0
say 'fuzz' out '/' i
/* The control variable changed, shared, dropped and set again. */
out = ''
do i = 1 to 12
  if i = 3 then i = i + 4
  out = out i
end
say 'changed' out '/' i
out = ''
do i = 1 to 4
  held = i
  out = out held
end
say 'held' out '/' i held
out = ''
do i = 1 to 4
  k.i = i
  out = out i
end
say 'stem' out '/' k.1 k.2 k.3 k.4
out = ''
do i = 1 to 6
  if i = 2 then do; drop i; i = 4; end
  out = out i
end
say 'reset' out '/' i
out = ''
do i = 1 to 5
  if i = 2 then i = '3'
  if i = 4 then i = ' 4 '
  out = out '['i']'
end
say 'text' out '/' i
out = ''
do i = 1 to 4
  call bump
  out = out i
end
say 'called' out '/' i
/* Counted loops: DO n, FOR with and without TO, DO FOREVER. */
do k = 0 to 3
  out = ''
  do k
    out = out || '*'
  end
  say 'count' k '['out']'
end
out = ''
do i = 10 by -2 for 4
  out = out i
end
say 'for' out '/' i
out = ''
do i = 1 to 3 for 5
  out = out i
end
say 'tofirst' out '/' i
out = ''
do i = 1 to 9 for 2
  out = out i
end
say 'forfirst' out '/' i
out = ''
do i = 1 for 0
  out = out i
end
say 'forzero' out '/' i
n = 0
do forever
  n = n + 1
  if n = 5 then leave
end
say 'forever' n
n = 0
do 4
  n = n + 1
  if n = 2 then iterate
  do 2
    n = n + 10
  end
end
say 'nestedcount' n
/* Nested loops, ITERATE and LEAVE of the outer one, a named END. */
out = ''
do i = 1 to 3
  do j = i to 3
    if j = 2 then iterate i
    out = out i'.'j
  end
end i
say 'nested' out '/' i j
out = ''
do i = 1 to 3
  do j = 1 to 3
    if i * j = 4 then leave i
    out = out i*j
  end j
end
say 'leave' out '/' i j
/* The loop entered again by SIGNAL from its body. */
n = 0
again:
n = n + 1
out = ''
do i = 1 to 4
  out = out i
  if i = 2 & n < 3 then signal again
end
say 'signal' n out '/' i
/* A control variable that is no longer a number: error 41 on the DO line. */
signal on syntax name notnumber
do i = 1 to 3
  if i = 2 then i = 'x'
end
exit
notnumber:
  say 'error' rc 'line' sigl
  exit

show: procedure
  parse arg name, from, upto, step
  out = ''
  do i = from to upto by step
    out = out i
  end
  say name out '/' i
  return

bump:
  i = i + 1
  return
