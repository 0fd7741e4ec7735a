/* Stream output and input through a file. */
file = 'fault-stream.tmp'
call lineout file, , 1
do i = 1 to 30
  call lineout file, 'record' i copies('=', i)
end
call stream file, 'C', 'CLOSE'
n = 0
do while lines(file) > 0
  l = linein(file)
  n = n + 1
end
say n l
say charin(file, 1, 6)
call stream file, 'C', 'CLOSE'
say stream(file, 'C', 'QUERY EXISTS') <> ''
'rm -f' file
