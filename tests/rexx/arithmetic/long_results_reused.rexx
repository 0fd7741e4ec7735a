/* Long results used again at once as operands: under the same and lower
   DIGITS, a changed FUZZ and FORM, with trailing zeros made by the
   formatting, signs, small fractions and exponents, and values whose block
   may be reused by other text of the same length. */
numeric digits 50
x = 1 / 7
say 'x*x' x * x
x = 1 / 7
say 'x*1.0' x * 1.0
n = -(1 / 7)
say 'n-1/7' n - 1 / 7
f = 1 / 7 / 1e60
say 'f*1e60' f * 1e60
z = 10 ** 45
say 'z*1.0' z * 1.0
z = 10 ** 45
say 'z/1' z / 1
z = 10 ** 45
say 'z%7 z//7' z % 7 z // 7
e = 1 / 7 * 1e70
say 'e/3' e / 3
x = 1 / 7
say 'x>x+1e-51' (x > x + 1e-51) (x = x + 1e-51)
numeric fuzz 3
x = 1 / 7
say 'fuzz x=x+1e-49' (x = x + 1e-49) (x < x + 1e-46)
numeric fuzz 0
x = 1 / 7
numeric digits 49
say 'at 49: x*x' x * x
numeric digits 50
x = 1 + 2.5e-45
numeric digits 45
say 'at 45: x*x' x * x
numeric digits 50
x = 1 / 7
numeric digits 45
say 'at 45: x/3' x / 3
numeric digits 50
z = 10 ** 45
numeric digits 45
say 'at 45: z*1.0' z * 1.0
numeric digits 44
say 'at 44: z+1' z + 1
numeric digits 50
numeric form engineering
g = 1 / 7 * 1e71
say 'eng g' g
say 'eng g/1e3' g / 1e3
say 'eng g*1' g * 1
numeric form scientific
say 'sci g*1' g * 1
/* DIGITS far above and back: the work area is made again. */
x = 1 / 7
numeric digits 300
say 'at 300: x*x' x * x
numeric digits 50
say 'back: x*7' x * 7
/* Results dropped, then texts of the same length made otherwise. */
do i = 1 to 3
  t = 1 / 7 + i
  l = length(t)
  drop t
  u = copies(i, l)
  say 'reused' i (u + 0) (u / 3)
end
s = 2 / 3
v = s
s = translate(s, '1', '6')
say 'translated' s + 0 v + 0
/* Rounded to a lower DIGITS, then used again at the full one. */
x = 2 / 3
numeric digits 49
say 'at 49: x+0' x + 0
numeric digits 50
say 'at 50: x*1' x * 1
/* A long text no operation made, converted at one DIGITS, then at a lower
   one (where it is rounded), then at the first again. */
t = ' +000' || copies(7, 45) || '.5E-3 '
say 'text*1' t * 1 (t + 0 = t)
numeric digits 44
say 'at 44: text*1' t * 1
numeric digits 50
say 'at 50: text*1' t * 1
