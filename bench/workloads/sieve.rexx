/* Sieve of Eratosthenes in a stem. */
n = 300000
do i = 2 to n
  p.i = 1
end
do i = 2 while i * i <= n
  if p.i then do j = i * i to n by i
    p.j = 0
  end
end
c = 0
do i = 2 to n
  c = c + p.i
end
say c
