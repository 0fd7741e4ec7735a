/* words: error numbers, trapped as SYNTAX. */
checks = 0; failed = 0
call t "DELWORD('a b', 0)", 'ERROR 40'
call t "SPACE('a b', '')", 'ERROR 40'
call t "WORD('a', 0)", 'ERROR 40'
call t "WORDPOS('x', 'a b', 0)", 'ERROR 40'
say checks 'checks,' failed 'failed'
exit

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
