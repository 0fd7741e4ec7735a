/* Numeric comparison under NUMERIC DIGITS and FUZZ, and the fall-back to text. */
say (1 = 1.000000001) (1 = 1.00000001) ('1.0' = '1') ('1.0' == '1') ('01' \= 1) (' 1 ' = 1)
say (2 > 1) (-2 < 1) (0 = -0.0) (1E-5 > 0) (-1E-5 > -1E-4) ('abc' < 'abd') ('10' > '9') ('10' >> '9')
numeric fuzz 1
say (1 = 1.00000001) (1 = 1.0000001) (1 < 1.0000001)
numeric digits 5
numeric fuzz 2
say (100 = 100.4) (100 = 101) (100 < 101)
numeric digits 20
numeric fuzz 0
say (1 = 1.0000000000000000001) (1 = 1.00000000000000000001) (1234567890 < 1234567891)
s = 0
do i = 1 to 1000
  s = s + i * i // 7
end
say s
