total = 0
names = 0
for i in range(1, 500001):
    rec = 'id %d name=user%d score: %d end' % (i, i, i % 97)
    w = rec.split(' ', 2)
    ident = w[1]
    after = w[2].split('=', 1)[1]
    name, after = after.split(' ', 1)
    score = after.split(':', 1)[1].split()[0]
    total += int(score)
    if len(name) > 8:
        names += 1
print(total, names)
