import sys


def main():
    n = int(sys.argv[1]) if len(sys.argv) > 1 else 4000000
    src = 'the quick brown fox jumps over 0123456789 lazy dogs'
    table = str.maketrans('0123456789', 'ABCDEFGHIJ')
    line = ''
    lines = hits = total = k = 0
    last = ''
    for i in range(1, n + 1):
        k += 1
        if k > 45:
            k = 1
        line = line + src[k - 1:k + 5]
        if k == 45:
            t = line.translate(table)
            p = t.find('ABC') + 1
            if p > 0:
                hits += 1
            total += len(t) + p + t.find('zy d', p) + 1
            last = t[99:119]
            lines += 1
            line = ''
    print(lines, hits, total, '[' + last + ']')


main()
