/* ARG and PARSE ARG in routines, template lists, PULL from the queue */
call r 'first word', 'Second'
say result
parse arg whole
say '['whole']'
queue 'line one'
queue 'line two'
pull a b
say a '|' b
parse pull c
say c
exit
r:
  arg xv y, z, w
  say '['xv']['y']['z']['w']'
  parse arg p, q
  return p'+'q
