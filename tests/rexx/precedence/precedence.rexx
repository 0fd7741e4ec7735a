/* Operator precedence, prefix operators, concatenation */
say 2**3**2 (-2**2) (1+2*3) ((1+2)*3) (2*3**2)
say 10-4-3 (100/10/5) (7//3*2) (17%5*5) (2**-1)
say 1 + 2 || 3
say 'a' || 1 + 1
say (1 2 = 1 2) (1 2 = 1 3)
say 3 - -2 (- - 3) (+ '  7 ') (-(2)**2) (\1 | 1)
say 1 + 2 3 + 4
say (2)(3)
say 1 = 1 & 2 = 2
x = 4; y = 'b'
say x*x-1 '|' y||x y x '|' x'%'
say 'a'  'b'   ||   'c' 'd'
z = ''
say '['z']' length(z)
say (((((((((((((((((((((((((1)))))))))))))))))))))))))
