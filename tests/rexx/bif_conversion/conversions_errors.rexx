/* conversions: error numbers, trapped as SYNTAX. */
checks = 0; failed = 0
call t "B2X('1 1')", 'ERROR 40'
call t "B2X(' 1')", 'ERROR 40'
call t "X2C('416 263')", 'ERROR 40'
call t "C2D(COPIES('a', 251))", 'ERROR 40'
call t "C2D('FFFFFFFFFF'x)", 'ERROR 40'
call t "D2X(-1)", 'ERROR 40'
call t "D2X(1.5)", 'ERROR 26'
say checks 'checks,' failed 'failed'
exit
exit

t:  /* expression text, expected value: run here, checked by expect */
  checks = checks + 1
  failed = failed + expect(arg(1), run(arg(1)), arg(2))
  return

run:
  signal on syntax name caught
  interpret 'return' arg(1)
caught:
  return 'ERROR' rc
