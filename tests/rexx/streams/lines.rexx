/* Line I/O: writing, reading back, line ends, end of data, LINES() */
f = 'lines.txt'
do i = 1 to 3
  call lineout f, 'line' i
end
call lineout f
say lines(f)
do while lines(f) > 0
  say '['linein(f)']'
end
say stream(f, 'S') stream(f, 'D')
say '['linein(f)']' stream(f, 'D')
call lineout f

/* CR LF, lone CR and a last line without a line end */
call charout 'ends.txt', 'A' || '0d0a'x || 'B' || '0d'x || 'C' || '0a'x || 'D'
call charout 'ends.txt'
do 4
  say '['linein('ends.txt')']' stream('ends.txt')
end
say '['linein('ends.txt')']' stream('ends.txt', 'D')
call lineout 'ends.txt'

/* Byte 26 ends a line and the reading goes on after it */
call charout 'eof.txt', 'A' || '1a'x || 'B' || '0d0a'x
call charout 'eof.txt'
say '['linein('eof.txt')']' stream('eof.txt', 'D')
say '['linein('eof.txt')']' stream('eof.txt', 'D')
call lineout 'eof.txt'

/* A long line crosses many read chunks */
long = copies('x', 300)
call lineout 'long.txt', long
call lineout 'long.txt', 'short'
call lineout 'long.txt'
say length(linein('long.txt')) linein('long.txt')
call lineout 'long.txt'

/* LINEIN with line 1 goes back to the start; count 0 reads nothing */
say '['linein(f, 1, 0)']' linein(f)
call lineout f

/* Writing after the end appends; a file ending in byte 26 has it replaced */
call charout 'z.txt', 'abc' || '1a'x
call charout 'z.txt'
call lineout 'z.txt', 'def'
call lineout 'z.txt'
say c2x(charin('z.txt', 1, 20))
