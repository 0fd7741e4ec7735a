/* Many internal routine calls with PROCEDURE and PARSE ARG. */
parse arg n .
t = 0
do i = 1 to n
  t = t + twice(i // 1000)
end
say t
exit

twice: procedure
  parse arg v
  return v + v
