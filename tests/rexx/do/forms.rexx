/* Every DO form with TO, BY, FOR, WHILE and UNTIL. */
out = ''
do 3; out = out 'c'; end
say 'count:' out
out = ''
do 0; out = 'ran'; end
say 'zero:' out '.'
do i = 1 to 3; end
say 'after 1 to 3:' i
do i = 3 to 1; say 'never'; end
say 'after 3 to 1:' i
out = ''
do i = 1 by -1 to -1; out = out i; end
say 'by -1:' out
out = ''
do i = 1 to 10 for 3; out = out i; end
say 'for 3:' out
out = ''
do i = 0.5 to 2 by 0.5; out = out i; end
say 'decimal step:' out
out = ''
do i = 1 to 10 by 3 while i < 8; out = out i; end
say 'while:' out
out = ''
do i = 1 until i >= 3; out = out i; end
say 'until:' out
out = ''
k = 0
do while k < 3; k = k + 1; out = out k; end
say 'do while:' out
out = ''
do until k = 0; k = k - 1; out = out k; end
say 'do until:' out
n = 0
do forever; n = n + 1; if n = 4 then leave; end
say 'forever:' n
out = ''
do 2 while n > 0; out = out n; n = n - 1; end
say 'count while:' out
out = ''
do i = 1 to 9; if i // 2 then iterate; out = out i; end
say 'iterate:' out
/* the TO value is read once; changing the control variable counts */
t = 3; out = ''
do i = 1 to t; t = 10; out = out i; end
say 'to once:' out
out = ''
do i = 1 to 10; out = out i; i = i + 2; end
say 'changed i:' out
out = ''
do c.1 = 1 to 3; out = out c.1; end
say 'compound:' out c.1
out = ''
do i = 1 to 3 for 0; out = 'ran'; end
say 'for 0:' out '.' i
do i = '  7 ' to 8; say 'padded' i; end
do i = 1e1 to 11; say 'exponent' i; end
/* values taken from the control variable keep their own value */
do i = 1 to 3; k.i = i; last = i; end
say 'kept:' k.1 k.2 k.3 last i
do i = 1 to 3; j = i; i = j; end
say 'reassigned:' i j
say 'done'
