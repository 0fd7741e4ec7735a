/* Conversion built-ins at DIGITS 9 and beyond. */
checks = 0; failed = 0
call t "B2X('11 0000')", '30'
call t "X2B('0F')", '00001111'
call t "X2B('f')", '1111'
call t "C2X(X2C('4 16'))", '0416'
call t "C2X(X2C('4 16 2A'))", '04162A'
call t "X2C('')", ''
call t "C2X('AB')", '4142'
call t "C2D('FF'x)", 255
call t "C2D('FF'x, 1)", -1
call t "C2D('FF'x, 2)", 255
call t "C2D('', 4)", 0
call t "C2D('a', 0)", 0
call t "X2D('FFF')", 4095
call t "X2D('81', 2)", -127
call t "X2D('F', 1)", -1
call t "X2D('F', 2)", 15
call t "X2D('0F F0')", 4080
call t "D2X(255)", 'FF'
call t "D2X(0)", '0'
call t "C2X(D2C(0))", '00'
call t "D2X(-1, 4)", 'FFFF'
call t "D2X(4095, 2)", 'FF'
call t "C2X(D2C(65, 3))", '000041'
call t "C2X(BITAND('73'x, '27'x))", '23'
call t "C2X(BITOR('15'x, '24'x))", '35'
call t "C2X(BITXOR('1211'x, '3F'x))", '2D11'
call t "C2X(BITXOR('1211'x, '3F'x, '44'x))", '2D55'
numeric digits 30
call t "C2D('FFFFFFFFFF'x)", 1099511627775
call t "D2X(1208925819614629174706175)", 'FFFFFFFFFFFFFFFFFFFF'
call t "X2D('80000000000000000000', 20)", -604462909807314587353088
say checks 'checks,' failed 'failed'
exit
exit

t:  /* expression text, expected value: run here, checked by expect */
  checks = checks + 1
  failed = failed + expect(arg(1), run(arg(1)), arg(2))
  return

run:
  interpret 'return' arg(1)
