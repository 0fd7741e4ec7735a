/* Built-ins called with variables, literals and omitted positions only:
   omitted positions in the middle and at the end (not counted), more
   positions than the short list holds, errors of such calls and what they
   leave, variables not set at this level, and appends of a call's value. */
failed = 0
s = 'abcdef'; two = 2; pad = '*'; none = ''
failed = failed + expect('mid omitted', substr(s, two, , pad), 'bcdef')
failed = failed + expect('pad', substr('ab', 1, 4, pad), 'ab**')
failed = failed + expect('end omitted', length(s, ) length(s, , ) substr(s, two, , ), '6 6 bcdef')
failed = failed + expect('two ends omitted', translate(s, , ), 'ABCDEF')
failed = failed + expect('tables', translate(s, 'XY', 'ab', ), 'XYcdef')
failed = failed + expect('start omitted', pos('c', s, ) lastpos('c', s s), '3 10')
failed = failed + expect('left omitted pad', '['left(s, 8, )']', '[abcdef  ]')
failed = failed + expect('five', max(1, 5, 3, 9, 2) min(4, two, 7, 3, 8, 6), '9 2')
failed = failed + expect('four', max(1, 5, 3, 9) || min(4, 7, two, 3), '92')
failed = failed + expect('empty', '['substr(none, 1, two)']' length(none), '[  ] 0')
failed = failed + expect('number literal', substr(12345, 2, 3) right(1e2, 4, 0), '234 01E2')
failed = failed + expect('unset', substr(unset, two) length(.), 'NSET 1')
failed = failed + expect('outer', inner(), 'cdef S')
failed = failed + expect('exposed', innerExposed(), 'cdef')

/* Errors: the count, omitted required arguments and bad numbers. */
calls = "substr(s); substr(s, 0); substr(, two); left(s, -1); length(s, s); copies(s, pad); translate(s, , , s s)",
  "; substr(s, 1e9); left(s, 2.5)"
do while calls \= ''
  parse var calls call ';' calls
  say call try(call)
end
failed = failed + expect('after errors', s two pad, 'abcdef 2 *')

/* Appends of a call's value, the target among their arguments. */
line = ''
k = 0
do i = 1 to 100
  k = k + 1
  if k > 6 then k = 1
  line = line || substr(s, k, 2, pad)
end
failed = failed + expect('append', length(line) substr(line, 9, 6) right(line, 4), '200 eff*ab cdde')
t = 'xy'
do 4; t = t || substr(t, 2); end
failed = failed + expect('own tail', t, 'xyyyyyyyyyyyyyyyy')
u = 'ab'
do 3; u = u || left(u, 3); end
failed = failed + expect('own left', u, 'abab abaaba')
/* Appends of SUBSTR, LEFT and RIGHT against the same concatenation made
   apart from the target. */
n = 9; one = 1; zero = 0; dot = '.'; big = copies('q', 300)
x = 'a' || 'b'; x = x || substr(s, two, 3); failed = failed + expect('a1', x, 'ab' || substr(s, two, 3))
x = 'a' || 'b'; x = x || substr(s, 5, n, dot); failed = failed + expect('a2', x, 'ab' || substr(s, 5, n, dot))
x = 'a' || 'b'; x = x || substr(s, n, two); failed = failed + expect('a3', x, 'ab' || substr(s, n, two))
x = 'a' || 'b'; x = x || substr(s, n); failed = failed + expect('a4', x, 'ab' || substr(s, n))
x = 'a' || 'b'; x = x || substr(s, one, zero); failed = failed + expect('a5', x, 'ab' || substr(s, one, zero))
x = 'a' || 'b'; x = x substr(s, 4); failed = failed + expect('a6', x, 'ab' substr(s, 4))
x = 'a' || 'b'; x = x || left(s, n, dot); failed = failed + expect('a7', x, 'ab' || left(s, n, dot))
x = 'a' || 'b'; x = x || left(s, two); failed = failed + expect('a8', x, 'ab' || left(s, two))
x = 'a' || 'b'; x = x || right(s, n, dot); failed = failed + expect('a9', x, 'ab' || right(s, n, dot))
x = 'a' || 'b'; x = x || right(s, two); failed = failed + expect('a10', x, 'ab' || right(s, two))
x = 'a' || 'b'; x = x || right(s, zero); failed = failed + expect('a11', x, 'ab' || right(s, zero))
x = 'a' || 'b'; x = x || right(none, 3); failed = failed + expect('a12', x, 'ab' || right(none, 3))
x = 'a' || 'b'; x = x substr(big, 2); failed = failed + expect('a13', x, 'ab' substr(big, 2))
x = 'a' || 'b'; x = x || right(x, 5, dot); failed = failed + expect('a14', x, 'ab' || right('ab', 5, dot))
x = 'a' || 'b'; x = x || substr('xyz', 2, , '-'); failed = failed + expect('a15', x, 'ab' || substr('xyz', 2, , '-'))
/* Arguments that integer plans serve: small and large values, a view of a
   large value's own block as the result, comparisons, and errors of the
   call after a large value was made. */
failed = failed + expect('plans', substr(s, two + 1, two * 2) left(s, two > 1) right(s, (two = 2) + 2), 'cdef a def')
failed = failed + expect('large', substr(two * 5000, 2) reverse(two - 1003) length(two * 123456789) right(two ** 20, 3), '0000 1001- 9 576')
failed = failed + expect('mixed', substr(s, 1, two * 3, pad) || substr(s, two * 3, 1000 + two, pad), 'abcdeff' || copies('*', 1001))
failed = failed + expect('not planned', substr(s, two + '1') substr(s, two + 0.5 + 0.5), 'cdef cdef')
say planError(1) planError(2) planError(3) planError(4)
c = ''
do l = 9 to 11; c = c length(copies(pad, l)); end
do l = 998 to 1001; m = length(copies(pad, l)); m = m || '!'; c = c m length(copies(pad, l)) + 1; end
failed = failed + expect('counts', c, ' 9 10 11 998! 999 999! 1000 1000! 1001 1001! 1002')

/* Appends of runs of pieces: variables, literals and slices joined by
   every kind of concatenation, the target among them, plans' large values,
   more pieces than are written directly, and runs that end otherwise. */
x = 'a' || 'b'; x = x substr(s, 2, 2) || 'lit' || left(s, n, dot) x; failed = failed + expect('p1', x, 'ab' substr(s, 2, 2) || 'lit' || left(s, n, dot) 'ab')
x = 'a' || 'b'; x = x'('s')' || x; failed = failed + expect('p2', x, 'ab(' || s || ')ab')
x = 'a' || 'b'; x = x || substr(two * 5000, 2) right(two * 7000, 3) || n; failed = failed + expect('p3', x, 'ab0000 000' || n)
x = 'a' || 'b'; x = x || 1 || 2 || 3 || 4 || 5; failed = failed + expect('p4', x, 'ab12345')
failed = failed + expect('p5', catch(1), '41 ab')
x = 'a' || 'b'; x = x || two || n * 2 || two; failed = failed + expect('p6', x, 'ab2182')
x = 'a' || 'b'; x = x || substr(s, 2) || reverse(s) || left(s, 1); failed = failed + expect('p7', x, 'abbcdeffedcbaa')
x = 'a' || 'b'; x = x || right(x, 3) substr(x, 2, 3, dot) left(x, 1); failed = failed + expect('p8', x, 'ab ab b.. a')
failed = failed + expect('p9', catch(2), '40 ab')
x = 'a' || 'b'; x = x || left(s, two) || substr(s, 1, 1) = 'x'; failed = failed + expect('p10', x, 0)
x = 'a' || 'b'
do i = 1 to 40; x = x || left(i, 3, '.') substr(s, i // 6 + 1, two) || right(i * 1000, 5); end
y = 'ab'
do i = 1 to 40; y = (y || left(i, 3, '.')) substr(s, i // 6 + 1, two) || right(i * 1000, 5); end
failed = failed + expect('p11', x, y)
say appendError('substr') appendError('left') appendError('right') appendError('count') appendError('pad')
say 'failed' failed
exit

catch: procedure expose s
  signal on syntax name caught
  x = 'a' || 'b'
  if arg(1) = 1 then x = x || substr(s, 2) || s * 2
  else x = x || substr(s, 2) || substr(s, 0) || never()
  return 'none'
caught: return rc x
never: say 'never called'; return ''
planError: procedure
  signal on syntax name planSyntax
  parse arg k
  n = 1000
  if k = 1 then return substr('abc', n * 2, n - 2000)
  if k = 2 then return left(n * 3, n - 1001)
  if k = 3 then return copies(n * 3, n / 3)
  return substr(n * 7, n + 'x')
planSyntax: return rc
appendError: procedure
  signal on syntax name appendSyntax
  x = 'ke' || 'pt'; s = 'abc'; p = 'pp'; w = 'w'
  select
    when arg(1) = 'substr' then x = x || substr(s, 0)
    when arg(1) = 'left' then x = x || left(s, w, p)
    when arg(1) = 'right' then x = x || right(s, w)
    when arg(1) = 'count' then x = x || substr(s)
    otherwise x = x || left(s, 2, p)
  end
  return 'none'
appendSyntax: return rc x

try: signal on syntax; interpret 'x =' arg(1); return 'value' x
syntax: return 'error' rc
inner: procedure; s = 'abcdef'; return substr(s, 3) translate(left(s2, 1))
innerExposed: procedure expose s; return substr(s, 3)
