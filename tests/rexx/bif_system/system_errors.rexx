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
