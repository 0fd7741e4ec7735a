/* A long loop of integer arithmetic. */
parse arg n .
s = 0
do i = 1 to n
  r = i // 1000
  s = s + r * r // 7
end
say s
