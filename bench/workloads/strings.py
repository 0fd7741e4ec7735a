n = 200000
total = 0
count = 0
acc = ''
for i in range(1, n + 1):
    s = 'k' + str(i) + '-' + str(i * 3)
    total = total + len(s)
    if s[1:2] == '7':
        count = count + 1
    if i % 1000 == 0:
        acc = acc + s[0:4]
print(total, count, len(acc), acc[0:12])
