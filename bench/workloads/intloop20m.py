n = 20000000
s = 0
for i in range(1, n + 1):
    r = i % 1000
    s = s + r * r % 7
print(s)
