/* Built-ins that only compute: arguments a later argument's routine
   changes, errors after computed arguments, calls within arguments,
   concatenations of temporaries, and words around eight characters. */
x = 'abcdef'
n = 2
say substr(x, n + 1, change()) x
x = 'abcdef'
say substr(x, n, 3) || left(x, change()) x
x = 'abcdef'
say translate(substr(x, n * 2) || reverse(change() x))
do i = 1 to 3
  say try(i) tryNested(i)
end
s = 'stem'
a = substr(s, 2) || 'x' || 'y'
b = (s || '') || 'z'
c = substr(s || 'tail', 3) || '!' || s
d = copies(s, 1) || s
say a b c d s
z = substr(n * 500, 2)
z = z || 'q'
say substr(n + 100, 2) || 'x' z reverse(n - 3) left(n + 998, 5, '.') length(n * 499)
t = ''
do i = 1 to 12
  t = t substr('abcdefghijklmnop', i, 2) || right(i, 2, 0) || left(t, 1)
end
say t
w = 'abcdefgh abcdefghi  x 12345678901234567 abcdefg'
do i = 1 to words(w) + 1
  say i '['word(w, i)']' wordlength(w, i) wordindex(w, i) '['subword(w, i, 2)']'
end
trace i
a = substr(s || 't', 2) || 'x' s || 'y'
exit

change: x = 'CHANGED'; return 4
try: procedure
  signal on syntax
  parse arg n
  return substr('abc', n + 1, n - 5)
syntax: return 'error' rc
tryNested: procedure
  signal on syntax
  parse arg n
  return translate(substr('abc', n + 1, n * 2) || substr('xyz', n, n - 2))
syntax: return 'nested error' rc
