/* Tracing switched on and off in the body of a loop whose END steps its
   variable: the END, the step and the DO clause show from the pass where
   the setting changes. */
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
say i j
