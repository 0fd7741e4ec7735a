/* DATE, TIME, VALUE on the environment, and the system functions. */
checks = 0; failed = 0
/* One clock reading per clause: these agree even when the clock ticks. */
call v 'TIME agrees', TIME() == TIME('N') & TIME('S') = TIME('M') * 60 + RIGHT(TIME(), 2), 1
call v 'DATE(S) digits', DATATYPE(DATE('S'), 'W') & LENGTH(DATE('S')) = 8, 1
call v 'DATE(U) and DATE(S)', DATE('U') == SUBSTR(DATE('S'), 5, 2)'/'RIGHT(DATE('S'), 2)'/'SUBSTR(DATE('S'), 3, 2), 1
call v 'DATE(W) and DATE(B)', WORD('Monday Tuesday Wednesday Thursday Friday Saturday Sunday', DATE('B') // 7 + 1) == DATE('W'), 1
call v 'DATE(M) in DATE()', WORD(DATE(), 2) == LEFT(DATE('M'), 3), 1
call v 'TIME(E) first', TIME('E'), 0
call t "FILESPEC('N', 'C:\A\B.TXT')", 'B.TXT'
call t "FILESPEC('P', 'C:\A\B.TXT')", '\A\'
call t "FILESPEC('D', 'C:\A\B.TXT')", 'C:'
call t "FILESPEC('P', 'B.TXT')", ''
call t "FILESPEC('name', '/usr/lib/x.so')", 'x.so'
call t "BEEP(440, 1)", ''
call t "VALUE('NREXX_TEST_X', 'abc', 'ENVIRONMENT')", ''
call t "VALUE('nrexx_test_x', , 'environment')", 'abc'
call t "VALUE('NREXX_TEST_X', '', 'ENVIRONMENT')", 'abc'
call t "VALUE('NREXX_TEST_X', , 'ENVIRONMENT')", ''
here = DIRECTORY()
call t "SETLOCAL()", 1
call t "VALUE('NREXX_TEST_X', 'set', 'ENVIRONMENT')", ''
call t "DIRECTORY('/')", '/'
call t "DIRECTORY('/no/such/directory')", ''
call t "ENDLOCAL()", 1
call v 'directory back', DIRECTORY() == here, 1
call t "VALUE('NREXX_TEST_X', , 'ENVIRONMENT')", ''
call t "ENDLOCAL()", 0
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
  interpret 'return' arg(1)
