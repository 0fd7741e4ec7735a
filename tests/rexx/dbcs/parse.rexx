/* PARSE under EXMODE: positions in characters, double-byte blanks between words */
a = '8260'x; b = '8261'x; dbblank = '8140'x
s = a || b || 'cd'
bad = 'a' || '82'x
options 'exmode'
parse var s x 2 y +1 z
say 'positions' c2x(x) c2x(y) c2x(z)
parse var s 3 x -1 y
say 'backwards' c2x(x) c2x(y)
parse var s =2 x
say 'absolute' c2x(x)
/* The bytes 60 82 61 match only across a character boundary. */
t = '60 82 61'x
parse var s x (t) y
say 'no match' c2x(x) '['y']'
parse var s x (b) y
say 'match' c2x(x) c2x(y)
w = 'one' || dbblank || a || b || ' two' || dbblank || dbblank || 'three'
parse var w w1 w2 w3 w4
say 'words' w1 c2x(w2) w3 '['c2x(w4)']'
/* Upper case leaves double-byte characters alone: 82 81 is one character. */
v = 'ab' || '8281'x
parse upper var v u
say 'upper' c2x(u)
call check "parse var bad x"
options 'noexmode'
parse var s x 2 y +1 z
say 'bytes' c2x(x) c2x(y) c2x(z)
exit

check:
  signal on syntax name caught
  interpret arg(1)
  say 'no error'
  return
caught:
  say 'error' rc
  return
