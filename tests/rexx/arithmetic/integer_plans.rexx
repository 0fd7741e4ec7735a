/* Whole-number expressions of variables and literals: each result against
   the same expression run through INTERPRET, and against its expected text,
   at the 9-digit limits, other DIGITS, FUZZ, blanks, signs, leading zeros,
   decimals and operands longer than DIGITS. */
failed = 0
cases = 'a+b a-b a*b a/b a%b a//b a**b (a+b)*a a-(b-a) a*b+a//b a=b a<b a>=b a\=b a+b>a*b a<=b a>b a//b*2-a%b a*2-(b+2)*a 12345//a+b',
  'a-1 a+1 a<2 2>a 1001-a a*7 a//7 a%7 a/4 999999999-a a+12345 123456789012345678>a'
values = '5 3|999999999 1|999999998 1|-999999999 -1|123456789 10|99999 99999|-7 2|7 -2|2 29|2 30',
  '|10 4|10 0|  5 3|05 3|+5 3|1.0 3|1e3 1|12345678901 1|0 -0|x 1|999999999 999999999|12345 1001',
  '|123456789012345677 1|999 7|-123456789012345678 3|1000000000 1'
call check 9, 0
call check 3, 0
call check 20, 0
call check 18, 0
call check 9, 2
call check 20, 3
numeric digits 9
numeric fuzz 0

/* The bounds follow DIGITS changed between two runs of the same plans,
   whichever kind of plan runs first after the change. */
a = 999999998 + 1; b = a - 999999998
do d = 20 to 9 by -11
  numeric digits d
  y = a * 2 + b; x = a + b
  r.d = y x
end
do d = 20 to 9 by -11
  numeric digits d
  x = a + b; y = a * 2 + b
  s.d = x y
end
failed = failed + expect('digits changed', r.20 r.9 '|' s.20 s.9,,
  '1999999999 1000000000 2.00000000E+9 1.00000000E+9 | 1000000000 1999999999 1.00000000E+9 2.00000000E+9')

/* Plans of two to six steps on one to three variables whose values
   remember a whole number longer than DIGITS (the arithmetic rounds it), or
   a short one, against INTERPRET. */
numeric digits 20
big = 12345678900 + 1; one = big - 12345678900; two = one + 1
numeric digits 9
exprs = 'big*big-big big*2+1 two*one-big+big big-one-two-big (one+two)*(big-one)-two one+two*one-two+one*2-big',
  'one*one+one two*one+1 one-two-two (one+two)*(two-one)-two one+two*one-two+one*2-1 two*2>one+2'
got = ''
do pass = 1 to 2  /* the first pass makes the plans, the second runs them */
  v1 = big*big-big; v2 = big*2+1; v3 = two*one-big+big; v4 = big-one-two-big; v5 = (one+two)*(big-one)-two
  v6 = one+two*one-two+one*2-big; v7 = one*one+one; v8 = two*one+1; v9 = one-two-two
  v10 = (one+two)*(two-one)-two; v11 = one+two*one-two+one*2-1; v12 = two*2>one+2
end
do k = 1 to words(exprs)
  interpret 'y =' word(exprs, k)
  failed = failed + expect('long' word(exprs, k), value('v' || k), y)
end
failed = failed + expect('long remainder', longRemainder(), 26)

/* A value held elsewhere as well keeps its text. */
a = 5; b = a; a = a + 1
failed = failed + expect('shared', a b, '6 5')
n = 10; call keep n; n = n * 2
failed = failed + expect('argument', n kept, '20 10')
do i = 1 to 6
  i = i + 1
  r = r || i
end
failed = failed + expect('loop', r, 'R246')
t = 7; t = t // 4 + t % 2 * 10
failed = failed + expect('own value', t, '33')

/* Conditions and errors come from the ordinary evaluation. */
failed = failed + expect('novalue', trapNovalue(), 'NOVALUE UNSET')
failed = failed + expect('syntax', trapSyntax(1, 0) trapSyntax('x', 1) trapSyntax(2, 0.5), '42 41 26')
if failed = 0 then say 'ok'
exit failed

check: procedure expose cases values failed
  parse arg d, f
  numeric digits d
  numeric fuzz f
  rest = values
  do while rest \= ''
    parse var rest pair '|' rest
    parse var pair a b
    call checkPair
    /* Again with values made by arithmetic, which remember their number. */
    if datatype(a, 'N') & datatype(b, 'N') then do
      a = a + 0; b = b - 0
      call checkPair
    end
  end
  return

checkPair:
  do k = 1 to words(cases)
    e = word(cases, k)
    failed = failed + expect(d f e '[' || a || ',' || b || ']', attempt(e, a, b), interpreted(e, a, b))
  end
  return

/* The expression run from text: no plan serves it. */
interpreted: procedure
  parse arg e, a, b
  signal on syntax name interpretFailed
  interpret 'return' e
interpretFailed:
  return 'error' rc

/* The expression as written in the program (the plans take these). */
attempt: procedure
  parse arg e, a, b
  signal on syntax name attemptFailed
  select
    when e = 'a+b' then return a+b
    when e = 'a-b' then return a-b
    when e = 'a*b' then return a*b
    when e = 'a/b' then return a/b
    when e = 'a%b' then return a%b
    when e = 'a//b' then return a//b
    when e = 'a**b' then return a**b
    when e = '(a+b)*a' then do; x = (a+b)*a; return x; end
    when e = 'a-(b-a)' then do; x = a-(b-a); return x; end
    when e = 'a*b+a//b' then do; x = a*b+a//b; return x; end
    when e = 'a=b' then return a=b
    when e = 'a<b' then return a<b
    when e = 'a>=b' then do; x = a>=b; return x; end
    when e = 'a\=b' then return a\=b
    when e = 'a+b>a*b' then return a+b>a*b
    when e = 'a<=b' then do; if a<=b then return 1; return 0; end
    when e = 'a>b' then do; if a>b then x = 1; else x = 0; return x; end
    when e = 'a//b*2-a%b' then do; x = a//b*2-a%b; return x; end
    when e = 'a*2-(b+2)*a' then do; x = a*2-(b+2)*a; return x; end
    when e = '12345//a+b' then do; x = 12345//a+b; return x; end
    when e = 'a-1' then return a-1
    when e = 'a+1' then do; x = a+1; return x; end
    when e = 'a<2' then do; if a<2 then return 1; return 0; end
    when e = '2>a' then return 2>a
    when e = '1001-a' then return 1001-a
    when e = 'a*7' then return a*7
    when e = 'a//7' then do; x = a//7; return x; end
    when e = 'a%7' then return a%7
    when e = 'a/4' then return a/4
    when e = '999999999-a' then return 999999999-a
    when e = 'a+12345' then return a+12345
    when e = '123456789012345678>a' then do; if 123456789012345678>a then return 1; return 0; end
  end
attemptFailed:
  return 'error' rc

keep: procedure expose kept
  parse arg kept
  return

trapNovalue: procedure
  signal on novalue
  x = unset + 1
  return 'none'
novalue:
  return condition('C') condition('D')

/* The plan is made on a short value, then run on the long one. */
longRemainder: procedure expose big two
  signal on syntax name trapped
  do k = 1 to 2
    if k = 1 then w = two; else w = big
    x = w // two + 1
  end
  return x

trapSyntax: procedure
  parse arg a, b
  signal on syntax name trapped
  x = a // b
  x = a ** b
  return x
trapped:
  return rc
