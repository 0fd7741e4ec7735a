/* stem.v = stem.v + k: the compound's own value block may take the new
   digits, but a value held anywhere else keeps its text. */
failed = 0
w = 'K'; n = 3; one = 1
c.w = 0; c.w = c.w + 1; c.w = c.w + 1  /* now a block of its own */
keep = c.w; c.w = c.w + 1
failed = failed + expect('copy kept', keep c.w, '2 3')
c.w = c.w - one; keep = c.w; c.w = c.w + one
failed = failed + expect('minus variable, copy kept', keep c.w, '2 3')
call bump c.w
failed = failed + expect('argument inside call', result c.w, '3 4')
r = sum(c.w)
failed = failed + expect('argument of a function', r c.w, '4 5')
r = c.w + twice()
failed = failed + expect('left operand during call', r c.w, '5 7')
r = c.w || twice()
failed = failed + expect('left operand, concatenation', r c.w, '70 9')
push c.w; c.w = c.w + 1; pull q
failed = failed + expect('queued', q c.w, '9 10')
call exposed
failed = failed + expect('exposed stem', c.w, 11)
call exposedCompound
failed = failed + expect('exposed compound', c.w, 12)
x = 39 + one; c.w = x; c.w = c.w + 2
failed = failed + expect('shares a variable', x c.w, '40 42')
c.w = 5; c.w = c.w + 1; c.v = 5
failed = failed + expect('literal kept', c.v c.w, '5 6')
c.n = 7; c.n = c.n + 1; c.n = c.n + 1; m = c.n; c.n = c.n + 1
failed = failed + expect('array entry', m c.n, '9 10')
d. = 0; d.w = d.w + 1; d.w = d.w + 1
failed = failed + expect('stem default', d.w d.other d., '2 0 0')
c.w = 1.5; c.w = c.w + 1
failed = failed + expect('decimal', c.w, 2.5)
c.w = ' 7 '; c.w = c.w + 1
failed = failed + expect('blanks', c.w, 8)
numeric digits 3
c.w = 998; c.w = c.w + 1; c.w = c.w + 1
failed = failed + expect('past digits', c.w, '1.00E+3')
numeric digits
c.w = -1; c.w = c.w + 1; c.w = c.w - 1
failed = failed + expect('sign', c.w, -1)
c.w = 999999999999999999; c.w = c.w + 1
failed = failed + expect('nineteen digits', c.w, '1.00000000E+18')
interpret 'c.w = c.w + 1'
failed = failed + expect('interpreted', c.w, '1.00000000E+18')
/* Compounds as operands of whole-number expressions, and as targets. */
f. = 5; f.w = 1; j = 'J'; f.j = 2
failed = failed + expect('operands', f.w + f.j * 10 (f.w < f.j) (f.none = 5), '21 1 1')
f.n = f.w + f.j; f.w = f.n * 2; c.w = f.j + 1; m = c.w; c.w = m + 1
failed = failed + expect('targets', f.n f.w m c.w, '3 6 3 4')
drop f.w
failed = failed + expect('dropped compound', f.w = 5, 0)
failed = failed + expect('own level', outside(), 0)
f.w = 123456; numeric digits 5
failed = failed + expect('operand past digits', f.w = 123457, 1)
numeric digits
signal on novalue name unset
e.w = e.w + 1
failed = failed + expect('novalue', 'not raised', '')
exit failed
unset:
failed = failed + expect('novalue', condition('D'), 'E.K')
exit failed

bump:
  c.w = c.w + 1
  return arg(1)
sum:
  c.w = c.w + 1
  return arg(1)
twice:
  c.w = c.w + 1; c.w = c.w + 1
  return 0
outside: procedure
  w = 'W'
  return f.w = 5
exposed: procedure expose c. w
  c.w = c.w + 1
  return
exposedCompound: procedure expose c.k
  k = 'K'; c.k = c.k + 1
  return
