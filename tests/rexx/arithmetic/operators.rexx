/* Arithmetic operators at several NUMERIC DIGITS settings. */
call show 9, '1 + 2', '" - 12 " + 0', '1e2 + 0', '1/3', '2/3', '1/4', '10/4', '-12 / 4', '1 / 7'
call show 9, '1.50 + 1', '1.5 * 2', '1.00000000 - 0.000000001', '123456789 + 0.5', '123456789 + 0.05'
call show 9, '7 % 2', '-7 % 2', '7 // 2', '-7 // 2', '7 // -2', '1 % 3', '1 // 3', '7.50 // 2', '10 // 0.3'
call show 9, '2 ** 3', '2 ** -1', '10 ** 3', '10.0 ** 1', '(-10) ** 3', '-2 ** 2', '2**3**2', '1.1 ** 2'
call show 9, '1E+10 + 0', '1E-20 + 0', '0.000001 + 0', '1.0E-20 + 0', '999999999 + 1', '-"007"', '+"1.50"'
call show 9, '1E999999999 + 0', '1E-999999999 + 0', '2 ** 30', '0.1 + 0.2', '1 - 1.0', '-0 + 0', '1+2*3'
call show 1, '5 + 5', '9 + 0.5', '2 / 3', '10 % 3', '2 ** 3', '2 ** 4', '0.5 + 0.04'
call show 5, '99999 + 1', '12345 + 0.5', '2 / 3', '2 ** 20', '123456 * 1', '9995 + 0'
call show 20, '2 ** 64', '1 / 3', '123456789 * 123456789', '1E19 + 1', '99999999999999999999 + 1'
call show 50, '1 / 7', '2 ** 100', '(2 ** 100) // 7', '123456789012345678901234567890 * 987654321'
numeric digits 1000
x = 1 / 7
say length(x) left(x, 12) right(x, 6)
y = 2 ** 1000
say length(y) left(y, 12) right(y, 6)
z = 3 ** 2000 % 7 ** 500
say length(z) left(z, 12)
numeric digits 9
numeric form engineering
say 1.0E-20 + 0 '|' 1E+10 + 0 '|' 123456789 * 1000 '|' 1.5E-25 * 1 '|' 1 / 3E-20
numeric form scientific
say 1.0E-20 + 0 '|' 1E+10 + 0 '|' 123456789 * 1000 '|' 1.5E-25 * 1 '|' 1 / 3E-20
exit

show: procedure
  do i = 2 to arg()
    say 'digits' arg(1)':' arg(i) '=>' evaluate(arg(1), arg(i))
  end
  return

evaluate: procedure
  numeric digits arg(1)
  interpret 'r =' arg(2)
  return r
