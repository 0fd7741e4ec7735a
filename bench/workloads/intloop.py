n = 1000000
s = 0
for i in range(1, n + 1):
    s = s + i * i % 7
print(s)
