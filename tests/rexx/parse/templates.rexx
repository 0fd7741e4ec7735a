/* PARSE templates: words, literal and positional patterns, placeholders */
parse value '  a  b  ' with xv yv
say '['xv']['yv']'
parse value 'abc' with 2 xv
say '['xv']'
parse value 'abcdef' with 3 xv 2 yv
say '['xv']['yv']'
parse value 'a,b' with xv ',' yv
say '['xv']['yv']'
parse value 'a b c' with xv ';' yv
say '['xv']['yv']'
parse value 'abcdef' with 'c' +2 xv
say '['xv']'
parse value 'abcdef' with 'd' -2 xv +1 yv
say '['xv']['yv']'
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
parse value 'abcdef' with =(n) xv +(n)
say '['xv']'
parse value 'abcdef' with 1 xv 1 yv
say '['xv']['yv']'
parse value 'abc' with xv 10 yv
say '['xv']['yv']'
parse value '' with xv yv
say '['xv']['yv']'
parse upper value 'Mixed Case' with u
say u
parse version v
say v
parse value 'a b' with xv, yv
say '['xv']['yv']'
