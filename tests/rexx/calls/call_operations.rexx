/* Expressions that start with a function call: each value against the same
   expression in parentheses (evaluated by the general operator loop), at
   several DIGITS, and the errors of each; then the first call's value kept
   while the second call runs. */
failed = 0
cases = 'f(5)+f(3); f(5)-f(7); f(6)*f(7); f(7)/f(2); f(7)%f(2); f(7)//f(2); f(2)**f(10); f(999999999)+f(1)',
  ';f(999999999)*f(999999999); f(-999999999)-f(1); f(99999999999)+f(1); f(1.5)+f(1); f(" 5 ")+f(1); f(1e3)+f(1)',
  ';f(5)+1; f(5)-n; f(5)+f(2)*f(3); f(5)*f(2)+1; f(5)||f(2); f(5) f(2); f(5)=f(5); f(5)>f(3); f(5); f(-5)-f(-5)',
  ';f(123456789012345678)+f(1); f(999)+f(1); f(5)//f(0); f("x")+f(1); f(5)+none();none()+f(1); f(5)+; f(5)+f(1)\',
  ';f(5)+f(1),2; f(500)+f(499); f(500)+f(500); f(0.5)*f(2); f(5)-f(5)+f(0); f(5),2; f(5)\; f(5)<f(6)'
n = 4
do d = 1 to 3
  numeric digits word(9 3 20, d)
  rest = cases
  do while rest \= ''
    parse var rest e ';' rest
    failed = failed + expect(digits() e, run('x =' e), run('x = (' e ')'))
    failed = failed + expect(digits() 'return' e, run('return' e), run('return (' e ')'))
  end
end
numeric digits 9

/* Many evaluations in one routine leave the evaluator's stacks as they were. */
do 3000; x = f(1); y = f(2) + f(3); z = f(4) < f(5); end
failed = failed + expect('repeated', x y z, '1 5 1')

/* The first call's value stays as it was while the second call changes
   the variable it came from (the second call would grow it in place). */
v = 5
failed = failed + expect('kept', pick() + grow() v, '5 50')
w = 7
failed = failed + expect('kept product', pick2() * grow2() w, '7 71')
if failed = 0 then say 'ok'
exit failed

run: procedure expose n
  signal on syntax name failed
  interpret arg(1)
  return x
failed:
  return 'error' rc

f: return arg(1)
none: return
pick: return v
grow: v = v || 0; return 0
pick2: return w
grow2: w = w || 1; return 1
