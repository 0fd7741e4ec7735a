/* Fill a stem with n entries, then walk and reassign them. */
parse arg n .
s. = 0
do i = 1 to n
  s.i = i
end
t = 0
do i = 1 to n
  if s.i = i then t = t + 1
  s.i = 0
end
say t
