import sys


def main():
    n = int(sys.argv[1]) if len(sys.argv) > 1 else 2800000
    kinds = ['beta', 'gamma', 'delta', 'epsilon', 'zeta']
    rec = [None] + ['key%d=v%d;alpha%d %s rest of record %d'
                    % (j, j * 7, j, kinds[j % 5], j) for j in range(1, 1001)]
    total = betas = 0
    j = 0
    for i in range(n):
        j += 1
        if j > 1000:
            j = 1
        key, _, after = rec[j].partition('=')
        value, _, after = after.partition(';')
        w1, w2, rest = after.split(' ', 2)
        total += len(key) + len(value) + len(w1) + len(rest)
        if w2 == 'beta':
            betas += 1
    print(total, betas)


main()
