/* Recursive Fibonacci of 25 with PROCEDURE. */
say fib(25)
exit
fib: procedure
  parse arg n
  if n < 2 then return n
  return fib(n - 1) + fib(n - 2)
