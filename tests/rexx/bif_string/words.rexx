/* Word built-ins: only blanks separate words. */
checks = 0; failed = 0
call t "DELWORD('Now is the time', 2, 2)", 'Now time'
call t "DELWORD('Now is the time ', 3)", 'Now is '
call t "DELWORD('a b', 5)", 'a b'
call t "DELWORD('  a b', 1)", ''
call t "SPACE('  a   b  ', 2, '-')", 'a--b'
call t "SPACE('  a  b c  ')", 'a b c'
call t "SUBWORD('Now is the  time ', 2)", 'is the  time'
call t "SUBWORD('Now is the time', 2, 2)", 'is the'
call t "SUBWORD('Now is the time', 5)", ''
call t "WORD('Now is the time', 3)", 'the'
call t "WORD('Now is the time', 5)", ''
call t "WORDINDEX('Now is  the time', 3)", 9
call t "WORDLENGTH('Now is the times', 4)", 5
call t "WORDPOS('is the', 'now is the time')", 2
call t "WORDPOS('the', 'now is the time the', 4)", 5
call t "WORDS('a' || '09'x || 'b')", 1
call t "WORDS('  now is  the time  ')", 4
call t "WORDS('')", 0
say checks 'checks,' failed 'failed'
exit

t:  /* expression text, expected value: run here, checked by expect */
  checks = checks + 1
  failed = failed + expect(arg(1), run(arg(1)), arg(2))
  return

run:
  interpret 'return' arg(1)
