/* Errors of the numeric built-ins, trapped as SYNTAX conditions: E<rc>. */
call show "abs('abc')", 'abs()', "sign('')", 'sign(9.9999999999E999999999)', 'trunc()', "trunc('x')"
call show 'trunc(1.5, -1)', "trunc(1.5, 'x')", 'trunc(1.5, 1.5)', 'trunc(1, 1234567890)'
call show 'format(-3, 1)', 'format(1.5, 0)', "format('')", "format('abc')", 'format(1, -1)'
call show 'format(1, , -1)', 'format(1, , , -1)', 'format(1, , , , -1)', 'format(1E+100, , , 1)'
call show 'format(1E+10, , , 10)', 'format(1, 2, 3, 4, 5, 6)'
call show 'max(1, , 2)', "max(2, 'x')", "min('', 1)", 'max()'
call show 'random(10, 5)', 'random(0, 100001)', 'random(-1)', 'random(-1, 5)', 'random(, , -1)'
call show 'random(, , 1000000000)', 'random(1.5)', 'random(1, 2, 3, 4)'
call show "datatype('ab', 'Q')", "datatype('ab', '')", 'datatype()', "datatype(, 'N')"
call show 'digits(1)', 'fuzz(1)', 'form(1)'
exit

show: procedure
  do i = 1 to arg()
    say arg(i) '=>' evaluate(arg(i))
  end
  return

evaluate: procedure
  signal on syntax name failed
  interpret 'r =' arg(1)
  return r
failed:
  return 'E'rc
