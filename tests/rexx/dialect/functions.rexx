/* Built-in functions of the extended dialect: values and errors. */
checks = 0; failed = 0
call t "changestr('a', 'banana', 'o')", 'bonono'
call t "changestr('an', 'banana', '')", 'ba'
call t "changestr('aa', 'aaaaa', 'b')", 'bba'
call t "changestr('', 'abc', 'x')", 'abc'
call t "changestr('abcd', 'abc', 'x')", 'abc'
call t "changestr('a', '', 'x')", ''
call t "changestr('b', 'abc', 'XYZ')", 'aXYZc'
call t "countstr('aa', 'aaaaa')", 2
call t "countstr('', 'abc')", 0
call t "countstr('abcd', 'abc')", 0
call t "countstr('a', '')", 0
call t "lower('AbC')", 'abc'
call t "upper('aBc')", 'ABC'
call t "upper('abcdef', 3)", 'abCDEF'
call t "upper('abcdef', 3, 2)", 'abCDef'
call t "lower('ABC', 5)", 'ABC'
call t "upper('')", ''
call t "justify('The blue sky', 14)", 'The  blue  sky'
call t "justify('The blue sky', 8)", 'The blue'
call t "justify('The blue sky', 9)", 'The  blue'
call t "justify('The blue sky', 9, '+')", 'The++blue'
call t "justify('  a  ', 3)", 'a  '
call t "justify('', 2)", '  '
call t "justify('abc def', 0)", ''
call t "justify('a b c', 8)", 'a   b  c'
call t "datatype(linesize(), 'W')", 1
call t "date('S', '25 Dec 2026')", '20261225'
call t "date('B', '1 Jan 0001')", 0
call t "date('N', '730119', 'B')", '1 Jan 2000'
call t "date('W', '20261225', 'S')", 'Friday'
call t "date('E', '12/31/99', 'U')", '31/12/99'
call t "date('O', '29 Feb 2024')", '24/02/29'
call t "date('D', '20240301', 'S')", 61
call t "date('U', '01/02/03', 'E')", '02/01/03'
call t "date(, '20240229', 'S')", '29 Feb 2024'
call t "length(date())", length(date('N'))
call t "time('S', '01:02:03')", 3723
call t "time('N', '3723', 'S')", '01:02:03'
call t "time('C', '00:05:00')", '12:05am'
call t "time('C', '12:05:00')", '12:05pm'
call t "time('M', '1:30pm', 'C')", 810
call t "time('L', '10:11:12')", '10:11:12.000000'
call t "time('H', '23:59:59')", 23
call t "time('N', '10:11:12.5', 'L')", '10:11:12'
call t "time('N', '90', 'M')", '01:30:00'
call t "changestr('a')", 'ERROR 40'
call t "countstr('a', 'b', 'c')", 'ERROR 40'
call t "upper('a', 0)", 'ERROR 40'
call t "justify('a', -1)", 'ERROR 40'
call t "justify('a', 2, 'xy')", 'ERROR 40'
call t "date('S', '30 Feb 2024')", 'ERROR 40'
call t "date('S', '2024', 'S')", 'ERROR 40'
call t "date('S', '1 Jan 2000', 'X')", 'ERROR 40'
call t "date('S', , 'S')", 'ERROR 40'
call t "time('S', '24:00:00')", 'ERROR 40'
call t "time('E', '01:00:00')", 'ERROR 40'
call t "time('S', '13:00pm', 'C')", 'ERROR 40'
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
