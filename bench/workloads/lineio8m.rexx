/* Line I/O over an 8 million line file: written with LINEOUT, read back
   with LINEIN, counting lines, words and characters. */
parse arg n .
if n = '' then n = 8000000
f = 'lineio8m.tmp'
do i = 1 to n
  call lineout f, 'rec' i 'of' i // 7
end
call lineout f
count = 0
words = 0
chars = 0
do while lines(f) > 0
  line = linein(f)
  count = count + 1
  words = words + words(line)
  chars = chars + length(line)
end
call lineout f
say count words chars
