/* system: error numbers, trapped as SYNTAX. */
checks = 0; failed = 0
call t "DATE('')", 'ERROR 40'
call t "DATE('X')", 'ERROR 40'
call t "TIME('Q')", 'ERROR 40'
call t "TIME('N', 1)", 'ERROR 40'
call t "FILESPEC('X', 'a')", 'ERROR 40'
call t "BEEP(36, 100)", 'ERROR 40'
call t "BEEP(440, 60001)", 'ERROR 40'
call t "BEEP(440)", 'ERROR 40'
call t "RXMESSAGEBOX('hello')", 'ERROR 40'
call t "VALUE('X', 1, 'NOWHERE')", 'ERROR 40'
say checks 'checks,' failed 'failed'
exit

v:  /* label, value, expected value */
  checks = checks + 1
  failed = failed + expect(arg(1), arg(2), arg(3))
  return

t:  /* expression text, expected value: run here, checked by expect */
  checks = checks + 1
  failed = failed + expect(arg(1), run(arg(1)), arg(2))
  return

run:
  signal on syntax name caught
  interpret 'return' arg(1)
caught:
  return 'ERROR' rc
