/* Long decimals: products, quotients, integer division and remainder, powers
   and comparisons at large and changing NUMERIC DIGITS. Long results are
   shown by their length, their ends and a digit sum, which tell a wrong digit
   anywhere. */
numeric digits 1000
third = 1 / 3
seventh = 1 / 7
call show 'x7*x3', seventh * third
call show 'x7/x3', seventh / third
call show '1/9999', 1 / 9999
call show '(1e500-1)/(1e250+1)', (1e500 - 1) / (1e250 + 1)
call show 'x7%1e-990', seventh % 1e-990
call show 'x7//1e-990', seventh // 1e-990
n = copies(9, 999)
call show 'n*n', n * n
call show 'n/7', n / 7
call show 'n//7', n // 7
call show 'n%123456789', n % 123456789
call show 'n//123456789', n // 123456789
call show 'n%1234567890', n % 1234567890
call show 'n//1234567890', n // 1234567890
call show '2**3000', 2 ** 3000
call show '1.0001**-5000', 1.0001 ** -5000
/* DIGITS down and up again between long operations. */
numeric digits 20
call show 'x7+0 at 20', seventh + 0
call show '1/7 at 20', 1 / 7
numeric digits 5000
big = 1 / 7 + 1 / 13
call show 'big*big', big * big
call show 'big/(3/17)', big / (3 / 17)
call show 'big//x3', big // third
numeric digits 9
call show '123456789*987654321', 123456789 * 987654321
call show '999999999/3', 999999999 / 3
numeric digits 10
call show '9999999999/7', 9999999999 / 7
/* Comparisons that the leading digits settle, and those FUZZ makes equal. */
numeric digits 1000
say 'cmp' (seventh > third) (seventh < 1e-1000) (-seventh < -1e-1000) (seventh = seventh + 1e-1005)
near = seventh * (1 + 1e-998)
say 'near' (seventh = near) (seventh < near)
numeric fuzz 3
say 'fuzz' (seventh = near) (seventh < near) (seventh = seventh * 1.000000000001)
exit

show: procedure
  parse arg label, v
  numeric digits 9
  sum = 0
  do i = 1 to length(v)
    c = substr(v, i, 1)
    if datatype(c, 'W') then sum = sum + c
  end
  if length(v) <= 60 then say label':' v
  else say label':' length(v) left(v, 25)'...'right(v, 25) 'sum' sum
  return
