/* Strings built by appending to a variable: each step's value, values that
   share the text, and a long string built in linear time. */
x = 'ab'
x = x || 'cd'; x = x'e'; x = x 'f'; x = x || x; x = x x
say x
y = x
x = x || '!'
say y '|' x
z = x; x = x'?'; z = z'#'
say x '|' z
a = 12; a = a || 3; a = a + 1
say a
drop u
u = u || 'v'
say u
e = ''; e = e || ''; e = e''; say '['e']' length(e)
w = 'w'; k = 'k'
w = w k; w = w||k; w = w.7; say w
s = substr('0123456789', 3, 4); s = s || 'x'; say s
call expo
say t
b = ''
do i = 1 to 100000; b = b || 'xy'; end
say length(b) (b == copies('xy', 100000))
c = ''
do i = 1 to 3000; c = c i; end
say length(c) word(c, 3000) words(c)
exit
expo: procedure expose t
  t = 'T'; t = t || 1; t = t 2
  return
