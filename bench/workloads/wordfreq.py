vocab = ('the Quick brown fox jumps over The lazy dog and a cat sat on mat'
         ' while rain fell In spain mainly plain of Old town river stone'
         ' tree bird song light dark night day sun moon star sea wind').split()
nv = len(vocab)
x = 1
count = {}
distinct = 0
total = 0
for line in range(20000):
    text = ''
    for k in range(8):
        x = (x * 421 + 1663) % 7875
        text = text + ' ' + vocab[x % nv]
    text = text.upper()
    for w in text.split():
        c = count.get(w, 0)
        if c == 0:
            distinct += 1
        count[w] = c + 1
        total += 1
most = 0
for v in vocab:
    c = count.get(v.upper(), 0)
    if c > most:
        most = c
print(total, distinct, most, count.get('THE', 0))
