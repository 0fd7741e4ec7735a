/* String built-ins: results, defaults, padding and error numbers. */
checks = 0; failed = 0
call t "SUBSTR('abc', 2)", 'bc'
call t "SUBSTR('abc', 5, 2, '*')", '**'
call t "SUBSTR('abc', 2, 4, '.')", 'bc..'
call t "'SUBSTR'('abc', 2)", 'bc'
call t "ABBREV('Print', '')", 1
call t "ABBREV('', '')", 1
call t "ABBREV('Print', 'Pri', 4)", 0
call t "ABBREV('Print', 'Pri')", 1
call t "ABBREV('', 'a')", 0
call t "CENTER('abc', 6, '*')", '*abc**'
call t "CENTRE('abc', 6, '*')", '*abc**'
call t "CENTER('abcdef', 3)", 'bcd'
call t "COMPARE('abc', 'abc  ')", 0
call t "COMPARE('abc', 'abx')", 3
call t "COMPARE('', '')", 0
call t "COMPARE('ab', 'ab--', '-')", 0
call t "COPIES('ab', 3)", 'ababab'
call t "COPIES('ab', 0)", ''
call t "DELSTR('abcdef', 3, 2)", 'abef'
call t "DELSTR('abcdef', 7)", 'abcdef'
call t "INSERT('123', 'abc', 5, 4, '-')", 'abc--123-'
call t "INSERT('123', 'abc')", '123abc'
call t "LEFT('', 3)", '   '
call t "LEFT('abcdef', 3)", 'abc'
call t "RIGHT('abc', 5, '0')", '00abc'
call t "RIGHT('abcdef', 2)", 'ef'
call t "LENGTH('abcdefghijkl')", 12
call t "OVERLAY('12', 'abc', 6, 3, '.')", 'abc..12.'
call t "OVERLAY('12', 'abcde')", '12cde'
call t "POS('b', 'abc', 4)", 0
call t "POS('', 'abc')", 0
call t "POS('bc', 'abcbc', 3)", 4
call t "LASTPOS('a', 'aXa', 99)", 3
call t "LASTPOS('bc', 'abcbc', 3)", 2
call t "REVERSE('abc')", 'cba'
call t "STRIP('xxaxx', 'T', 'x')", 'xxa'
call t "STRIP('  a b  ')", 'a b'
call t "TRANSLATE('abc')", 'ABC'
call t "TRANSLATE('abc', 'x', 'b')", 'axc'
call t "TRANSLATE('abc', , , '*')", '***'
call t "VERIFY('123', '0123456789')", 0
call t "VERIFY('12a', '0123456789')", 3
call t "VERIFY('abc', '', 'M')", 0
call t "VERIFY('abc', 'b', 'M', 4)", 0
call t "C2X(XRANGE('FE'x, '01'x))", 'FEFF0001'
call t "XRANGE('a', 'e')", 'abcde'
call t "LENGTH(XRANGE())", 256
say checks 'checks,' failed 'failed'
exit

t:  /* expression text, expected value: run here, checked by expect */
  checks = checks + 1
  failed = failed + expect(arg(1), run(arg(1)), arg(2))
  return

run:
  interpret 'return' arg(1)
