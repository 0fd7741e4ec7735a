/* Interactive tracing switched on in the body of a loop whose END steps
   its variable: the pauses at END and at each pass, and a typed line that
   changes the control variable. */
do i = 1 to 9
  if i = 2 then trace ?r
  j = i
end
trace o
say i j
