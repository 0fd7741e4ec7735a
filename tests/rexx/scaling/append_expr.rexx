/* x = x || expression: the value of x before the expression runs, whatever
   the expression does to x; operators that bind less tightly than
   concatenation; views of x; errors part-way; strings long enough that a
   copy at each step would show. */
x = ''
do i = 1 to 200000; x = x || substr('abcdef', 2, 3); end
say length(x) (x == copies('bcd', 200000))
l = 'list'
do i = 1 to 5; l = l || ',' || i; end
m = 'm'; do i = 1 to 3; m = m i i * 2; end
say l '|' m
n = 'n'; n = n || 2 + 3 * 4; n = n || -1 ** 2; n = n || (7 // 4)
say n
/* the expression changes x: the old value is the left operand */
x = 'abc'; x = x || setx() || '.'
say x
x = 'abc'; x = x || value('x', 'Z') || '!'
say x
x = 'abc'; x = x || grow() || grow()
say x
x = 'abc'; y = x; x = x || reverse(y)
say x y
/* operators below concatenation take the whole concatenation */
q = 'q'; q = q || 'a' == 'qa'
r = 'r'; r = r || 'a' = 'b'
t = 1; t = t || '' & 1
say q r t
/* the expression reads x */
v = 'abcdef'; v = v || substr(v, 4); w = 'w'; w = w || (w) || w
say v w
s.1 = 'one'; s.2 = 'two'; k = 2; c = '<'; c = c || s.k || s.1; c = c s.
say c
/* an error in the expression leaves x as it was */
signal on syntax
e = 'keep'
e = e || (1 / 0)
say 'not reached'
syntax:
say 'error' rc e
call local
say z.1
exit
setx:
x = 'NEW'
return 'r'
grow:
x = x || 'z'
return x
local: procedure expose z.
a = 'p'; do i = 1 to 3; a = a || d2x(i + 9); end
z.1 = a
return
