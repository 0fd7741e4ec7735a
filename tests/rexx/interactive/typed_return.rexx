/* RETURN typed at a pause ends the routine being debugged with its value,
   also from inside a typed DO group; a routine called by a typed line
   returns to that line. */
say 'got' f()
say 'done'
exit
f: procedure
  trace ?r
  x = 1
  y = 2
  return 'end of f'
g: procedure
  do i = 1 to 3
    if i = 2 then return 'from g' i
  end
