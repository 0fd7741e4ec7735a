/* Hundreds of streams open at once, each found by its name as given, by
   another spelling of the same file, and the standard streams in any case. */
n = 900
do i = 1 to n; call lineout 'f'i'.txt', 'first' i; end
do i = n to 1 by -1; call lineout './f'i'.txt', 'second' i; end
do i = 1 to n by 97; call charout 'F'i'.TXT', 'upper'; end
call lineout 'stdout', 'to stdout'
call lineout 'Stdout:', 'to stdout again'
say stream('STDERR', 'c', 'query exists') <> ''
bad = 0
do i = 1 to n
  call stream 'f'i'.txt', 'c', 'close'
  if linein('f'i'.txt') \== 'first' i then bad = bad + 1
  if linein('./f'i'.txt') \== 'second' i then bad = bad + 1
  call stream 'f'i'.txt', 'c', 'close'
end
say 'mismatches' bad
call stream 'F1.TXT', 'c', 'close'
say lines('F1.TXT') linein('F1.TXT') stream('F1.TXT', 'c', 'query size')
say queued() lineout('QUEUE:', 'q') queued()
parse pull q; say q
