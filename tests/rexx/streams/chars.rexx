/* Character I/O: CHARIN, CHAROUT, CHARS and positions */
f = 'chars.bin'
say charout(f, '0123456789')
say charout(f)
say chars(f)
say charin(f, 1, 3) charin(f) charin(f, 8, 5)
say chars(f) stream(f, 'D')
say charin(f, 1, 0) chars(f)
call charout f
say charout(f, 'AB', 3)
call charout f
say charin(f, 1, 10)
say chars('nosuchfile.bin') stream('nosuchfile.bin')
say stream('never.used', 'S') stream('never.used', 'D')
