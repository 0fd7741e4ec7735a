/* Each recursive level has its own stem; an exposed variable is shared by all */
total = 0
say walk(6) total
say x.1 x.2 n
exit
walk: procedure expose total
  n = arg(1)
  x. = n
  x.n = 'mine'
  total = total + 1
  if n = 0 then return 0
  r = walk(n - 1)
  if x.n \== 'mine' | x.1 \== n & n \= 1 then return 'clobbered'
  return r + n
