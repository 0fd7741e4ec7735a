/* Compounds named by one variable tail (stem.v): values that are, or look
   like, whole numbers, with and without being used in arithmetic first. */
failed = 0
do i = 1 to 64
  a.i = 'n'i  /* whole-number tails fill the array */
end
a.007 = 'lead'; a.0 = 'zero'; a.00 = 'zeros'; a.1234567890 = 'ten'; a.abc = 'ABC'
cases = "7/n7|07/A.07|+7/A.+7| 7/A. 7|7 /A.7 |7./A.7.|-0/A.-0|00/zeros|0/zero|1234567890/ten|" ,
  || "/A.|abc/A.abc|ABC/ABC|65/A.65|007/lead"
c = 0
do while cases \= ''
  parse var cases case '|' cases
  c = c + 1
  parse var case k.c '/' w.c
end
do pass = 1 to 2
  do c = 1 to 15
    v = k.c
    if pass = 2 & datatype(v, 'N') then n = v + 1  /* the text now remembers its number */
    failed = failed + expect('fetch' pass "'"v"'", a.v, w.c)
    a.v = 'set' c
    failed = failed + expect('store' pass "'"v"'", a.v, 'set' c)
    a.v = w.c
  end
end
say a.7 '|' a.007 '|' a.0 '|' a.00 '|' a.1234567890 '|' a.ABC '|' a.abc '|' a.65
/* Arithmetic results and loop indexes as tails, across a DROP and a reset. */
b. = 'def'
do j = 2 to 40 by 3
  b.j = j * j
end
j = 5; drop b.j
m = 4 * 2
say b.m b.j b.41 b.38
b. = 'again'
do j = 1 to 3; b.j = j; end
say b.1 b.3 b.4
/* Procedures: an exposed stem, an exposed compound, a stem of its own. */
c.1 = 'caller'; c.2 = 'kept'
call p 1
say c.1 c.2 c.3
exit failed
p: procedure expose c.
  i = arg(1); c.i = c.i 'seen'; i = i + 2; c.i = 'new'
  call q 2
  return
q: procedure expose c.2
  t = arg(1); c.t = 'changed'; t = 1; c.t = 'own'
  return
