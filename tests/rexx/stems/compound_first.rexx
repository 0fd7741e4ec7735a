/* A compound leading a clause's whole-number expression (IF, assignment)
   gives what the ordinary evaluation gives, whatever its value is. */
failed = 0
c. = 0
w = 'K'
/* value of c.w (none: dropped); if c.w = 0; if c.w > 6; r = c.w + 1; c.w = c.w * 2 */
cases = '5|0 0 6 10;',
  '|0 1 41 41;',
  ' 7 |0 1 8 14;',
  '1E1|0 1 11 20;',
  '0.5|0 0 1.5 1.0;',
  '-0|1 0 1 0;',
  'abc|0 1 41 41;',
  '999999999999999999|0 1 1.00000000E+18 2.00000000E+18;',
  '1234567890123456789|0 1 1.23456789E+18 2.46913578E+18'
do while cases \= ''
  parse var cases value '|' want ';' cases
  drop c.w
  if value \= '' then c.w = value
  if c.w = 0 then a = 1; else a = 0
  if c.w > 6 then b = 1; else b = 0
  got = a b
  r = plus1()
  t = twice()
  failed = failed + expect('value' value, got r t, want)
end
/* The stem's default and an array entry lead too. */
d. = 3; n = 4; d.n = 8
if d.w = 3 then x = d.w * d.n; else x = 'no'
failed = failed + expect('default and array entry', x, 24)
numeric digits 5
c.w = 123456
if c.w = 123457 then x = 'equal'; else x = 'differ'
y = c.w + 1
failed = failed + expect('past digits', x y, 'equal 1.2346E+5')
numeric digits 20
x = -999999999999999999; drop c.w; c.w = x + x
failed = failed + expect('twenty characters', c.w, '-1999999999999999998')
keep = c.w; c.w = c.w - 1; c.v = c.w || '0123456789'
failed = failed + expect('kept, appended', keep c.w c.v, '-1999999999999999998 -1999999999999999999',
  '-19999999999999999990123456789')
numeric digits
/* Counts across 999/1000 and back, shared on the way. */
c.w = 997; t = ''
do 4; c.w = c.w + 1; t = t c.w; end
keep = c.w; c.w = c.w - 2; t = t keep c.w; c.w = c.w - 1000; t = t c.w
c.v = 0; c.v = 1000 - c.w; c.v = c.v - 1; t = t c.v
failed = failed + expect('counts', t, ' 998 999 1000 1001 1001 999 -1 1000')
/* IF of a lone compound: exactly 0 or 1, anything else error 34. */
v.1 = 0; v.2 = 1; v.3 = ' 1'; v.4 = '1.0'; v.5 = '01'; v.6 = ''; v.7 = 'true'; v.8 = 2
f. = 0; t = truth() || ','; f. = 1; t = t || truth() || ','
do k = 1 to 8; f.w = v.k; f.7 = v.k; t = t truth(); end
drop f.w f.7; t = t truth()
failed = failed + expect('lone compound', t, '0 0,1 1, 0 0 1 1 34 34 34 34 34 34 34 34 34 34 34 34 34 34')
c.w = 1; c.w = c.w + 1; keep = c.w; drop c.
failed = failed + expect('held past a drop', keep, 2)
c.w = 0
failed = failed + expect('own level', inside(), 'C.K')
signal on novalue name unset
drop u.
if u.w = 0 then nop
failed = failed + expect('novalue', 'not raised', '')
exit failed
unset:
failed = failed + expect('novalue', condition('D'), 'U.K')
exit failed

inside: procedure
  w = 'K'
  if c.w = 0 then return 'zero'
  return c.w

plus1:
  signal on syntax name plus1bad
  r = c.w + 1
  return r
plus1bad:
  return rc

truth:
  signal on syntax name truthbad
  i = 7; a = 0; b = 0
  if f.w then a = 1
  if f.i then b = 1
  return a b
truthbad:
  return rc rc

twice:
  signal on syntax name twicebad
  c.w = c.w * 2
  return c.w
twicebad:
  return rc
