/* Many internal routine calls with PROCEDURE and PARSE ARG. The sum is kept
   below DIGITS, so that every size takes the same whole-number arithmetic. */
parse arg n .
t = 0
do i = 1 to n
  t = t // 1000000 + twice(i // 1000)
end
say t
exit

twice: procedure
  parse arg v
  return v + v
