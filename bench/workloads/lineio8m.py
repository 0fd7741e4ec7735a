import sys


def main():
    n = int(sys.argv[1]) if len(sys.argv) > 1 else 8000000
    f = 'lineio8m.tmp'
    with open(f, 'w') as out:
        for i in range(1, n + 1):
            out.write('rec %d of %d\n' % (i, i % 7))
    count = words = chars = 0
    with open(f) as inp:
        for line in inp:
            line = line.rstrip('\n')
            count += 1
            words += len(line.split())
            chars += len(line)
    print(count, words, chars)


main()
