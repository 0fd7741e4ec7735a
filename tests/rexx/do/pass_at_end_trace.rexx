/* Tracing switched on and off in the body of loops whose END ends the pass
   (controlled, DO n, DO FOREVER): the END, the step and the DO clause show
   from the pass where the setting changes. */
do i = 1 to 4
  if i = 2 then trace r
  if i = 3 then trace i
  if i = 4 then trace o
  j = i * 2
end
do i = 3 to 1 by -1
  if i = 2 then trace l
  j = i
end
trace o
do i = 1 to 3
  if i = 2 then trace c
  j = i
end
trace o
n = 0
do 3
  n = n + 1
  if n = 2 then trace r
end
trace o
do forever
  n = n + 1
  if n = 5 then trace r
  if n = 6 then leave
end
trace o
say i j n
