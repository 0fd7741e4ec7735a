/* Nesting up to the limit of 101 levels: the program, INTERPRET, groups, calls. */
s = 'n = 0;'
do 99; s = s 'do;'; end
s = s 'n = n + 1;'
do 99; s = s 'end;'; end
interpret s
say 'groups' n
depth = 0
call nest
say 'calls' depth
exit
nest:
  depth = depth + 1
  if depth < 100 then call nest
  return
