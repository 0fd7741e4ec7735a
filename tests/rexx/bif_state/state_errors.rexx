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

v:
  t.expr = arg(1); t.got = arg(2); t.want = arg(3)
  checks = checks + 1
  if t.got \== t.want then do
    failed = failed + 1
    say 'FAIL' t.expr 'gave' "'"t.got"'" 'expected' "'"t.want"'"
  end
  return

t:
  t.expr = arg(1); t.want = arg(2)
  checks = checks + 1
  t.got = run(t.expr)
  if t.got \== t.want then do
    failed = failed + 1
    say 'FAIL' t.expr 'gave' "'"t.got"'" 'expected' "'"t.want"'"
  end
  return

run:
  signal on syntax name caught
  interpret 'return' arg(1)
caught:
  return 'ERROR' rc
