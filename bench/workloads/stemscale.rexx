/* Stem work proportional to n (the argument): a numeric fill read back in
   both directions, scattered updates, text keys, then a reset and a DROP.
   Used by bench/scaling_stems.sh to show the cost per element. */
parse arg n
if n = '' then n = 100000
s. = 0
do i = 1 to n
  s.i = i
end
sum = 0
do i = n by -1 to 1
  sum = sum + s.i
end
/* Scattered: j visits 1..n in a jumping order (7919 is prime, n is not a multiple of it). */
j = 1
do n
  j = (j + 7919) // n + 1
  s.j = s.j + 1
end
do i = 1 to n by 3
  w = 'K'i'X'
  k.w = i
end
c = 0
do i = 1 to n by 3
  w = 'K'i'X'
  if k.w = i then c = c + 1
end
s. = 1
drop k.
say sum c s.1
