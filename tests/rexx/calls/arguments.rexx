/* Function calls: argument positions, operands kept alive across calls */
x = 'abc'
say x || f() x
say g(,'b',) '|' g('a',,) '|' g() '|' g(,)
say h(1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20)
say fact(10) sq(3)+sq(4)
say max(1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20)
say 'SUBSTR'('abcdef', 3) reverse('abc')
say length(copies('ab', 100)) (1 + length('x') * 2)
a.1 = 'one'; i = 1
say w(a.i) a.i
exit
f: x = 'changed'; return '+'
g: return arg() arg(1,'E') arg(2,'O')
h: return arg() arg(20)
sq: procedure; return arg(1) * arg(1)
fact: procedure
  if arg(1) <= 1 then return 1
  return arg(1) * fact(arg(1) - 1)
w: a.1 = 'two'; return arg(1)
