/* IF, WHEN, WHILE and UNTIL on whole-number expressions: comparisons at
   DIGITS and FUZZ, values that are not 0 or 1, operands a 64-bit evaluation
   cannot take. */
n = 1
out = ''
if n < 2 then out = out 'lt'
if n >= 2 then out = out 'ge'
if n - 0 then out = out 'one'
if n - 1 then out = out 'zero'
if (n + 1) = 2 then out = out 'paren'
if n + 0.5 > 1 then out = out 'decimal'
blank = ' 1 '
if blank < 2 then out = out 'blanks'
select
  when n * 3 = 4 then out = out 'when4'
  when n * 3 = 3 then out = out 'when3'
  otherwise out = out 'otherwise'
end
r = 0; do while r + n < 5; r = r + 1; end; out = out 'while'r
r = 0; do until r * n > 5; r = r + 1; end; out = out 'until'r
say out
numeric digits 3
out = ''
if n * 1000 > 999 then out = out 'gt'
if n * 1000 = 1000 then out = out 'eq'
numeric fuzz 1
if n * 1000 > 999 then out = out 'fuzz-gt'
if n * 1000 = 999 then out = out 'fuzz-eq'
if 100 > 99 then out = out 'fuzz-100'
numeric fuzz 0
numeric digits 9
if n * 999999999 > 999999998 then out = out 'digits9'
if n * 999999999999 > 999999999998 then out = out 'long9'
numeric digits 20
if n * 999999999999 > 999999999998 then out = out 'long20'
numeric digits
say out
drop n
if n < 2 then say 'unset compared as text'
n = 1
say two() minus() whileTwo() comma()
trace r
if n < 2 then nop
exit

two: signal on syntax name bad; if n + 1 then return 'then'; return 'else'
minus: signal on syntax name bad; if n - 2 then return 'then'; return 'else'
whileTwo: signal on syntax name bad; do while n + 1; leave; end; return 'ran'
comma: signal on syntax name bad; interpret 'if n < 2, then nop'; return 'ran'
bad: return 'error' rc
