# Pi to 1,000 places by Machin's formula with decimal at precision 1010,
# 500 times (rounding half up, as REXX arithmetic rounds).
from decimal import Decimal, getcontext, ROUND_HALF_UP

getcontext().prec = 1010
getcontext().rounding = ROUND_HALF_UP
eps = Decimal("1E-1012")


def arctan(x):
    x = Decimal(x)
    x2 = x * x
    term = 1 / x
    total = term
    n = 1
    k = 1
    while term > eps:
        term = term / x2
        n += 2
        if k % 2:
            total = total - term / n
        else:
            total = total + term / n
        k += 1
    return total


for _ in range(500):
    pi = 16 * arctan(5) - 4 * arctan(239)
s = str(pi)
print(s[:8], s[952:1002])
