/* Errors of arithmetic, trapped as SYNTAX conditions: E<rc>. */
call show 9, '"." + 1', '"" + 1', '"-" + 1', '"1 2" + 1', '"1E" + 1', '"1E+" + 1', '"abc" * 2', '-"1e2x"'
call show 9, '10 / 0', '0 / 0', '5 % 0', '5 // 0', '0 ** -1', '1E999999999 * 10', '"1E1000000000" + 0'
call show 9, '"12E999999999" + 0', '1E-999999999 / 10', '1E5 ** 999999999'
call show 9, '1E9 % 1', '1E10 // 3', '123456789 % 0.1', '2 ** 0.5', '10 ** 1000000000', '2 ** "x"'
call show 1, '30 % 3', '2 ** 10'
call show 5, '123456 % 1'
exit

show: procedure
  do i = 2 to arg()
    say 'digits' arg(1)':' arg(i) '=>' evaluate(arg(1), arg(i))
  end
  return

evaluate: procedure
  numeric digits arg(1)
  signal on syntax name failed
  interpret 'r =' arg(2)
  return r
failed:
  return 'E'rc
