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
