/* Large stems: whole-number tails and their look-alikes, growth in several
   orders, resets and DROPs between refills, exposure of single compounds of
   a large stem, and stems made fresh in procedures. */
n = 30000
do i = n to 1 by -1
  a.i = i * 2
end
a.007 = 'seven'; a.0 = 'zero'; a.00 = 'double zero'; z = ' 7'; a.z = 'blank seven'
say a.7 a.007 a.0 a.00 a.z a.30000 a.30001
s = 0
do i = 1 to n
  s = s + a.i
end
say s
do round = 1 to 3
  a. = round
  do i = 1 to n by round + 1
    a.i = -i
  end
  say a.1 a.2 a.3 a.n a.007 a.0
end
drop a.
say a.1 a.007 symbol('A.5')
a.5 = 'five'
say a.5 a.6
/* Text keys and numbers of several components. */
do i = 1 to 5000
  w = 'w'i
  b.w = i
  b.i.w = -i
end
w = 'w4999'
say b.w b.4999.w b.w4999 b.W4999
/* A procedure sees the exposed compounds only and sets them for the caller. */
c. = 'c'
do i = 1 to 20000
  c.i = i
end
call touch
say c.3 c.17 c.18 c.19999 c.20001
drop c.17
call touch
say c.17 c.18
exit

touch: procedure expose c.3 c.17 c.20001
  say c.3 c.17 c.18 c.20001
  c.3 = c.3 || "+"; c.17 = 'seventeen'; c.18 = 'local'; c.20001 = 'new'
  c. = 'callee'
  say c.3 c.17 c.18 c.20001
  do i = 1 to 10000
    c.i = 'x'
  end
  c.20001 = c.20001 'after'
  return
