/* Line I/O: write 2 million lines, then read them back with LINES/LINEIN */
f = 'lineio.tmp'
n = 2000000
do i = 1 to n
  call lineout f, 'line number' i
end
call lineout f
count = 0
total = 0
do while lines(f) > 0
  line = linein(f)
  count = count + 1
  total = total + length(line)
end
call lineout f
say count total
