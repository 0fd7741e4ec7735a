import sys
def fib(n):
    if n < 2:
        return n
    return fib(n - 1) + fib(n - 2)
times = int(sys.argv[1]) if len(sys.argv) > 1 else 50
s = 0
for _ in range(times):
    s = s + fib(27)
print(s)
