/* Values used as numbers remember their converted form: the results must be
   those of the decimal arithmetic whatever the value went through before
   (settings changed between uses, text changed in place, views, literals,
   interpreted code) and at the limits where the 64-bit path hands over. */
say '-- table'
cases = '999999999+1 | -999999999-1 | 999999999*1 | 99999*99999 | 999999998+1' ,
  '| 1000000000+0 | 123456789//1 | 999999999%1 | 1000000000//7 | 1E9%3' ,
  '| -7//2 | 7//-2 | -7%2 | 7%-2 | -7/2 | -7//-2 | 0//5 | -0*1 | 6/3 | 7/4' ,
  '| 2**10 | 2**30 | (-2)**3 | 10**-1 | 3**0' ,
  '| " 5 "+1 | "+5"+0 | "+5"*1 | "-0"+0 | "007"+0 | "007"*"007" | "007"=7' ,
  '| "007"==7 | "1E3"+0 | "1e3"*1 | "1E3"=1000 | "1.0"+0 | "1.50"*2 | ".5"+0' ,
  '| 5%0 | 5//0 | 5/0 | "a"+1 | 1+"" | "5 5"+1 | 2**0.5 | 1E999999999*10'
do while cases <> ''
  parse var cases c '|' cases
  say left(strip(c), 14) try(c)
end

say '-- more digits than DIGITS'
numeric digits 5
say 123456 + 0 '|' 1234567 - 1 '|' 99999 + 1 '|' 99999 * 2 '|' 12345 * 10
say (123456 = 123457) (123456 > 123457) (12345 < 12346)
numeric digits 9

say '-- the same value under changing DIGITS, FUZZ and FORM'
x = 123456
y = x + 0
say y
numeric digits 5
say x + 0 '|' x * 1 '|' x - 1 '|' x // 7 '|' (x = 123457)
numeric digits 3
say x + 0 '|' y + 0 '|' 999 + 0 '|' 999 + 1
numeric digits 9
say x + 0 '|' y + 0
big = 999999999
say big + 0 '|' big + 1
numeric digits 20
say big + 1 '|' 123456789012345678 * 10 '|' 999999999999999999 + 1
numeric digits 18
say 999999999999999999 + 1 '|' 99999999999999999 + 1 '|' (-999999999999999999 - 1)
numeric digits 9
say big + 1
numeric form engineering
say 12345678900 + 0 '|' big * 100
numeric form scientific
say 12345678900 + 0 '|' big * 100
a = 123456789
b = 123456788
say (a = b) (a < b) (100 = 101) (51 = 54)
numeric fuzz 1
say (a = b) (a < b) (a >= b) (100 = 101)
numeric fuzz 8
say (5 = 6) (51 = 54) (51 < 54) (a = b)
numeric fuzz 0
say (a = b) (51 = 54)

say '-- text changed in place, views, interpreted code'
a = 12
b = a + 0
a = a || 3
say a + 1 b
p = '9912'
s = substr(p, 3)
say s * 2 s + 0
parse value '12 34 +5 007' with u v w z
say u + v w * 1 z + 0 (z = 7) (z == 7)
interpret 'say 6 * 7 "|" 999999999 + 1 "|" (-7 // 2)'
say 2 * 3 || 4 '|' 1+1 2*2 '|' (2*3 = '6 ') (2*3 == '6') (2*3 == 6.0)
say 2 * 3 + length(copies('x', 4 * 5)) '|' max(2 * 3, 4) + 1 * 1

say '-- loop counters'
do i = 999999998 for 3
  say i
end
say i
do i = 1 to 10
  i = i * 2
  say i
end
do i = 1 to 12
  if i = 2 then i = i || 0
  say i
end
do i = '007' to 9
  say i
end
do i = 5 to 1 by -2
  say i
end
do i = 1 to 2 by 0.5
  say i
end
n = 0
do i = -3 to 3
  n = n + i * i
end
say n i
exit

try: procedure
  signal on syntax name failed
  interpret 'r =' arg(1)
  return r
failed: return 'error' rc
