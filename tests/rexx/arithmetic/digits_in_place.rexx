/* A whole number written over the value it replaces: a variable that only
   this program holds, changed by a small amount, must read back exactly as
   the ordinary arithmetic writes it (carries, signs, leading zeros, blanks,
   zero, the 18-digit and DIGITS limits), and so must a loop's control
   variable. */
failed = 0
starts = '0 9 8 5 19 99 109 -5 -1 -10 007 +5 -0 0009 999999998 999999999 99999999999999999 999999999999999998'
steps = '0 1 2 5 9 10 11 -1 -9'
do d = 9 to 20 by 11
  numeric digits d
  do i = 1 to words(starts)
    do j = 1 to words(steps)
      s = word(starts, i); k = word(steps, j)
      x = '' || s
      x = x + k
      y = '' || s
      y = y + k + k
      want = interpreted(s '+' k) interpreted(s '+' k '+' k)
      failed = failed + expect(d s k, x y, want)
    end
  end
  /* Blanks around the number, then steps of one in a row. */
  x = ' ' || 8
  x = x + 1; a = x
  x = x + 1; b = x
  x = x + 1
  failed = failed + expect(d 'blanks', a b x, '9 10 11')
end
numeric digits 9

/* Control variables: carries, negative steps and limits, a body that
   changes the variable, NUMERIC DIGITS changed inside the loop. */
seen = ''
do i = 7 to 12; seen = seen i; end
do i = -3 to 2; seen = seen i; end
do i = 2 to -12 by -7; seen = seen i; end
do i = 95 to 130 by 9; seen = seen i; end
failed = failed + expect('steps', strip(seen), '7 8 9 10 11 12 -3 -2 -1 0 1 2 2 -5 -12 95 104 113 122')
seen = ''
do i = 1 to 12
  if i = 3 then i = '00' || i
  seen = seen i
end
failed = failed + expect('changed', strip(seen), '1 2 003 4 5 6 7 8 9 10 11 12')
seen = ''
do i = 999999997 to 999999999 + 2
  seen = seen i
  if i = 999999999 then numeric digits 12
end
numeric digits 9
failed = failed + expect('digits', strip(seen), '999999997 999999998 999999999 1000000000')
if failed = 0 then say 'ok'
exit failed

/* The expression run from text: no plan and no value in place. */
interpreted: procedure
  parse arg e
  interpret 'return' e
