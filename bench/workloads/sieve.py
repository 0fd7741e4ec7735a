n = 300000
p = {}
for i in range(2, n + 1):
    p[i] = 1
i = 2
while i * i <= n:
    if p[i]:
        for j in range(i * i, n + 1, i):
            p[j] = 0
    i += 1
c = 0
for i in range(2, n + 1):
    c = c + p[i]
print(c)
