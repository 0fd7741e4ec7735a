/* LINEIN under EXMODE: a lead byte takes the byte after it, even a line end */
f = 'lines.txt'
call charout f, 'a' || '82'x || '0a'x || 'b' || '0a'x || '8260'x || 'c' || '0a'x
call charout f
say 'plain' c2x(linein(f, 1)) c2x(linein(f)) c2x(linein(f))
options 'exmode'
say 'exmode' c2x(linein(f, 1)) c2x(linein(f))
call lineout f
