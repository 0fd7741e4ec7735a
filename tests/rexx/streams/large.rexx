/* A large file: 8 million lines (about 264 MB) written and read back */
numeric digits 20
f = 'large.txt'
n = 8000000
do i = 1 to n
  call lineout f, 'record' right(i, 12, '0') 'payload-data'
end
call lineout f
say stream(f, 'C', 'query size')
count = 0
sum = 0
chars = 0
do while lines(f) > 0
  line = linein(f)
  parse var line . num .
  count = count + 1
  sum = sum + num
  chars = chars + length(line)
end
call lineout f
say count sum chars
