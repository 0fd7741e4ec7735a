n = 2000000
for rnd in range(9):
    flag = {}
    i = 2
    while i * i <= n:
        if flag.get(i, 1):
            for j in range(i * i, n + 1, i):
                flag[j] = 0
        i += 1
    c = 0
    for i in range(2, n + 1):
        if flag.get(i, 1):
            c = c + 1
print(c)
