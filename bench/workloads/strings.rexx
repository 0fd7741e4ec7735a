/* String building and slicing. */
n = 200000
total = 0
count = 0
acc = ''
do i = 1 to n
  s = 'k' || i || '-' || i * 3
  total = total + length(s)
  if substr(s, 2, 1) == '7' then count = count + 1
  if i // 1000 = 0 then acc = acc || substr(s, 1, 4)
end
say total count length(acc) substr(acc, 1, 12)
