f = 'lineio.tmp'
n = 2000000
with open(f, 'w') as out:
    for i in range(1, n + 1):
        out.write('line number %d\n' % i)
count = 0
total = 0
with open(f) as inp:
    for line in inp:
        line = line.rstrip('\n')
        count += 1
        total += len(line)
print(count, total)
