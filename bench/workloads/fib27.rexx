/* Recursive Fibonacci of 27 with PROCEDURE and PARSE ARG, 50 times
   (32 M calls); an argument sets the number of times. */
parse arg times
if times = '' then times = 50
s = 0
do times
  s = s + fib(27)
end
say s
exit
fib: procedure
  parse arg n
  if n < 2 then return n
  return fib(n - 1) + fib(n - 2)
