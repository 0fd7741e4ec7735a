/* Many variables made at run time: each is found directly, not by a walk. */
numeric digits 12
n = 200000
do i = 1 to n
  call value 'V'i, i
end
s = 0
do i = 1 to n by 7
  s = s + value('v'i)
end
say s
call sub
say value('V'n)
exit
sub: procedure
  do i = 1 to 1000; call value 'W'i, i; end
  say value('W1000') value('V1')
  return
