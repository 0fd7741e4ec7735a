syl = 'babebibobucacecicocudadedidodufafefifofugagegigoguhahehihohujajejijojukakekikokulalelilolumame'
x = 1
count = {}
distinct = 0
total = 0
for line in range(250000):
    text = ''
    for k in range(8):
        x = x * 937 % 999983
        a = x % 47 * 2
        b = x // 47 % 47 * 2
        c = x // 2209 % 47 * 2
        text = text + ' ' + syl[a:a + 2] + syl[b:b + 2] + syl[c:c + 2]
    text = text.upper()
    for w in text.split():
        n = count.get(w, 0)
        if n == 0:
            distinct += 1
        count[w] = n + 1
        total += 1
most = 0
for a in range(0, 94, 2):
    for b in range(0, 94, 2):
        for c in range(0, 94, 2):
            w = (syl[a:a + 2] + syl[b:b + 2] + syl[c:c + 2]).upper()
            n = count.get(w, 0)
            if n > most:
                most = n
print(total, distinct, most, count.get('BABABA', 0))
