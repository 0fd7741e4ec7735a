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
exposed: procedure expose c. w
  c.w = c.w + 1
  return
exposedCompound: procedure expose c.k
  k = 'K'; c.k = c.k + 1
  return
