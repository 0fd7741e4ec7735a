/* strings: error numbers, trapped as SYNTAX. */
checks = 0; failed = 0
call t "SUBSTR('abc', 0)", 'ERROR 40'
call t "SUBSTR('abc', 1.5)", 'ERROR 26'
call t "SUBSTR('abc', , 2)", 'ERROR 40'
call t "SUBSTR('abc')", 'ERROR 40'
call t "SUBSTR('abc', 1, 1, 'xx')", 'ERROR 40'
call t "COPIES('a', 2, 3)", 'ERROR 40'
call t "COPIES('a', -1)", 'ERROR 40'
call t "STRIP('a', '')", 'ERROR 40'
call t "STRIP('a', 'X')", 'ERROR 40'
call t "VERIFY('abc', 'b', 'Z')", 'ERROR 40'
call t "XRANGE('ab')", 'ERROR 40'
say checks 'checks,' failed 'failed'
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
