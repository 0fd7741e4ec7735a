/* Reading a file back while it is still open for writing */
f = 'same.txt'
call lineout f, 'alpha'
call lineout f, 'beta'
say linein(f, 1)
say linein(f)
call lineout f, 'gamma'
say chars(f) lines(f) stream(f, 'C', 'seek')
say linein(f, 1) '|' linein(f) '|' linein(f)
call lineout f
say stream(f, 'C', 'query size')
