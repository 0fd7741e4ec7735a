/* NUMERIC DIGITS, FUZZ and FORM. */
say 1/3
numeric digits 5
say 1/3
numeric digits
say 1/3
numeric digits 20
say 2/3
numeric digits 9
numeric fuzz 1
say 1 = 1.00000001
numeric fuzz
say 1 = 1.00000001
numeric form engineering
say 1.0E-20 + 0
numeric form
say 1.0E-20 + 0
numeric form value 'ENGINEERING'
say 1.0E-20 + 0
numeric form scientific
say 1.0E-20 + 0
f = 'ENGINEERING'
numeric form (f)
say 1.0E-20 + 0
call sub
say 1/3 (1 = 1.001) 1.0E-20 + 0
numeric digits 3
do i = 1 to 2 by 0.25
  say i
end
say i
exit
sub:
  numeric digits 4
  numeric fuzz 2
  numeric form scientific
  return
