/* state: error numbers, trapped as SYNTAX. */
checks = 0; failed = 0
call t "VALUE('3', 5)", 'ERROR 40'
call t "VALUE('')", 'ERROR 40'
signal on syntax name trapped
x = 1 + 'a'
trapped:
call v "CONDITION('I')", condition('I'), 'SIGNAL'
call v "CONDITION('C')", condition('C'), 'SYNTAX'
call v "CONDITION('S')", condition('S'), 'OFF'
say checks 'checks,' failed 'failed'
exit

args:
  call v 'ARG()', arg(), 3
  call v 'ARG(1)', arg(1), 1
  call v 'ARG(2)', arg(2), ''
  call v "ARG(2, 'E')", arg(2, 'E'), 0
  call v "ARG(2, 'O')", arg(2, 'O'), 1
  call v "ARG(4, 'O')", arg(4, 'O'), 1
  return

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
