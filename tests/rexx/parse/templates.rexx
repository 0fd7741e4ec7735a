/* PARSE templates: words, literal and positional patterns, placeholders */
parse value '  a  b  ' with x y
say '['x']['y']'
parse value 'abc' with 2 x
say '['x']'
parse value 'abcdef' with 3 x 2 y
say '['x']['y']'
parse value 'a,b' with x ',' y
say '['x']['y']'
parse value 'a b c' with x ';' y
say '['x']['y']'
parse value 'abcdef' with 'c' +2 x
say '['x']'
parse value 'abcdef' with 'd' -2 x +1 y
say '['x']['y']'
parse value 'key=value; rest' with k '=' v ';' r
say '['k']['v']['r']'
s = 'one two three four'
parse var s first . third rest
say '['first']['third']['rest']'
parse var s w1 w2
say '['w1']['w2']'
delim = '/'
parse value 'x/y/z' with p (delim) q (delim) r
say '['p']['q']['r']'
n = 3
parse value 'abcdef' with =(n) x +(n)
say '['x']'
parse value 'abcdef' with 1 x 1 y
say '['x']['y']'
parse value 'abc' with x 10 y
say '['x']['y']'
parse value '' with x y
say '['x']['y']'
parse upper value 'Mixed Case' with u
say u
parse version v
say v
parse value 'a b' with x, y
say '['x']['y']'
