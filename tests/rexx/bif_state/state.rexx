/* ARG, CONDITION, ADDRESS, SYMBOL and VALUE. */
checks = 0; failed = 0
call args 1, , 3
call t "CONDITION()", ''
address xyz
call v 'ADDRESS()', address(), 'XYZ'
call t "SYMBOL('1abc')", 'LIT'
call t "SYMBOL('a b')", 'BAD'
x = 1
call t "SYMBOL('X')", 'VAR'
drop x
call t "SYMBOL('X')", 'LIT'
call t "VALUE('x', 5)", 'X'
call t "x", 5
i = 2; a.2 = 'two'
call t "VALUE('a.i')", 'two'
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
  interpret 'return' arg(1)
