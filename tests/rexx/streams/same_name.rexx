/* A stream used again and again by one name: after a close the name opens a
   new stream; names that differ only in case are other files; another
   spelling of the same file, and the standard streams in any case, find the
   stream already open. */
f = 'one.txt'
do i = 1 to 3; call lineout f, 'line' i; end
call lineout f
say lines(f) linein(f) linein(f) stream(f, 'c', 'query size')
call lineout f
call lineout f, 'fresh'
call lineout f
say linein(f) '|' lines(f)
call lineout f
call lineout 'ONE.TXT', 'other file'
say linein(f) '|' linein('ONE.TXT') '|' linein('One.txt') '|' (stream('One.txt', 'c', 'query exists') = '')
call lineout f
say linein('./one.txt') '|' linein(f)
call lineout 'stdout', 'lower case'
call lineout 'STDOUT', 'upper case'
call lineout 'Stdout', 'mixed case'
g = 'two.txt'
do i = 1 to 4
  call lineout f, 'f' i
  call lineout g, 'g' i
end
call lineout f; call lineout g
do while lines(f) > 0
  say linein(f) '/' linein(g)
end
say lines(g)
