/* words: error numbers, trapped as SYNTAX. */
checks = 0; failed = 0
call t "DELWORD('a b', 0)", 'ERROR 40'
call t "SPACE('a b', '')", 'ERROR 40'
call t "WORD('a', 0)", 'ERROR 40'
call t "WORDPOS('x', 'a b', 0)", 'ERROR 40'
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
